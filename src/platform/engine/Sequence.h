#pragma once
// Timed sequences: C++20 coroutines owned by a component, resumed by the engine.
//
//   Sequence Gate::Open(float delay) {
//       co_await WaitForSeconds(delay);
//       PlayOpenSFX();
//       co_await NextFrame();
//   }
//   StartSequence(Open(0.5f));
//
// Write sequences as member functions taking their parameters by value. Never make a
// capturing lambda a coroutine: its captures die with the lambda while the sequence runs.
// A sequence may co_await another Sequence; the outer one resumes when the inner one ends.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

class Component;
struct SequenceState;

enum class WaitKind : uint8_t {
    None,         // runnable
    NextFrame,    // after the next frame's updates
    Seconds,      // scaled game time
    Realtime,     // unscaled time
    Until,        // predicate checked once per frame after the updates
    FixedUpdate,  // after the next physics step
    EndOfFrame,   // after this frame's render
};

class Sequence {
public:
    struct promise_type {
        SequenceState* state = nullptr;
        std::coroutine_handle<> continuation;  // set when awaited by an outer sequence

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }

    Handle Release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a sequence runs it inside the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> outer) noexcept;
    void await_resume() noexcept {}

private:
    Handle h_;
};

// Identifies one started sequence, for StopSequence.
struct SequenceId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const SequenceId&) const = default;
};

namespace sequence_detail {
void Suspend(std::coroutine_handle<> h, WaitKind kind, double param,
             std::function<bool()> pred = {});
}

struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        sequence_detail::Suspend(h, WaitKind::Seconds, seconds);
    }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        sequence_detail::Suspend(h, WaitKind::Realtime, seconds);
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        sequence_detail::Suspend(h, WaitKind::NextFrame, 0);
    }
    void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        sequence_detail::Suspend(h, WaitKind::FixedUpdate, 0);
    }
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        sequence_detail::Suspend(h, WaitKind::EndOfFrame, 0);
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> pred;
    explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        sequence_detail::Suspend(h, WaitKind::Until, 0, std::move(pred));
    }
    void await_resume() const noexcept {}
};

struct WaitWhile {
    std::function<bool()> pred;
    explicit WaitWhile(std::function<bool()> p) : pred(std::move(p)) {}
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        sequence_detail::Suspend(h, WaitKind::Until, 0, [p = std::move(pred)] { return !p(); });
    }
    void await_resume() const noexcept {}
};

// Engine-side record of one running sequence.
struct SequenceState {
    Sequence::Handle root;
    std::coroutine_handle<> leaf;  // the innermost frame to resume
    Component* owner = nullptr;
    uint64_t id = 0;
    WaitKind kind = WaitKind::None;
    double until = 0;
    uint64_t waitFrame = 0;  // frame in which the wait began
    std::function<bool()> pred;
    bool done = false;
    bool dead = false;  // handle destroyed; drop from the lists
    bool running = false;
    bool stopRequested = false;
    bool queued = false;  // sits in one of the engine's wait lists
};
