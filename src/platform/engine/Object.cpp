/*
 * Gives each object a table slot at construction and takes it back at destruction, reusing the
 * most recently freed slot first.
 */
#include "platform/engine/Object.h"

namespace {
using Slot = Object::Entry;
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is the null handle
    std::vector<uint32_t> freeSlots;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

Object::Object() {
    Table& t = table();
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
        // Growing the vector may move its storage, so the view that Resolve reads must be
        // refreshed here.
        entries_ = t.slots.data();
        entryCount_ = t.slots.size();
    }
    Slot& s = t.slots[slot_];
    s.gen += 1;
    if (s.gen == 0) s.gen = 1;  // generation 0 never names a live object
    s.obj = this;
    gen_ = s.gen;
}

Object::~Object() {
    Table& t = table();
    Slot& s = t.slots[slot_];
    s.obj = nullptr;
    s.gen += 1;
    t.freeSlots.push_back(slot_);
}
