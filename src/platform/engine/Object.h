#pragma once
// Base of entities and components, and the null-safe handle `Ref<T>`.
// A Ref to a destroyed object reads as null: every object owns a slot in one process-wide
// table and the slot's generation moves on when the object dies.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }
    // Stable for the object's life, never reused: [generation:32][slot:32].
    uint64_t instanceId() const { return (uint64_t(gen_) << 32) | slot_; }

    // Looks up a live object by slot and generation. Inline: every Ref read comes here.
    static Object* Resolve(uint32_t slot, uint32_t gen) {
        if (slot == 0 || slot >= entryCount_) return nullptr;
        const Entry& e = entries_[slot];
        return e.gen == gen ? e.obj : nullptr;
    }

    // Asks for the slot's entry ahead of a Resolve that would otherwise wait for it.
    static void AskFor(uint32_t slot) {
        if (slot < entryCount_) __builtin_prefetch(entries_ + slot);
    }

    struct Entry {
        Object* obj = nullptr;
        uint32_t gen = 0;
    };

private:
    // A view of the table, kept by the constructor; constant-initialised, so it reads as empty
    // until the first object exists, whatever the order of start-up.
    static inline const Entry* entries_ = nullptr;
    static inline size_t entryCount_ = 0;

    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit, like assigning a pointer
        if (p) {
            slot_ = p->slot();
            gen_ = p->generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : slot_(o.rawSlot()), gen_(o.rawGen()) {}  // NOLINT: upcast

    T* get() const {
        Object* o = Object::Resolve(slot_, gen_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }  // NOLINT
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() { slot_ = gen_ = 0; }

    // Downcast; null when the object is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    void AskFor() const { Object::AskFor(slot_); }
    uint32_t rawSlot() const { return slot_; }
    uint32_t rawGen() const { return gen_; }

private:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};
