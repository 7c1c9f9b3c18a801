/*
 * Takes the input events queued since the last frame and turns them into widget presses, list
 * scrolling, key state and joystick axes. BeginFrame empties the queue in order and Dispatch sends
 * each event to the pointer it belongs to, the mouse's own or one looked up by finger id. Enter,
 * Space and Escape go through KeyButton instead, which asks the hit test whether a press could
 * reach the button. Once the events are done, the keys or the stick drive the joystick. CancelAll
 * drops every gesture, on a scene change and on ReleaseAll.
 */
#include "platform/ui/UiInput.h"

#include "platform/ui/ScreenSpace.h"
#include "platform/ui/Widgets.h"

UiInput& UiInput::Of(Engine& engine) {
    if (auto* in = engine.GetSystem<UiInput>()) return *in;
    return *engine.AddSystem(std::make_unique<UiInput>());
}

// Searches from the top layer down and returns the first button that passes. One that is covered
// at its centre, or clipped away there by a scroll list, is passed over and the search goes on
// below it.
Button* KeyButton(const std::vector<CanvasLayout>& screen, bool back) {
    for (auto c = screen.rbegin(); c != screen.rend(); ++c) {
        if (!c->takesPointer) continue;
        for (auto n = c->nodes.rbegin(); n != c->nodes.rend(); ++n) {
            auto* b = n->entity->GetComponent<Button>();
            if (!b || !(back ? b->backKey : b->confirmKey) || !IsPressable(b)) continue;
            // Behind a dialog's shade it cannot be reached, so the key does not reach it either.
            if (HitTest(screen, c->space.ToPixels(n->rect.center())).control == b) return b;
        }
    }
    return nullptr;
}

void UiInput::BeginFrame() {
    Engine* engine = Engine::Current();
    Input::BeginFrame();
    // Without a current engine the events stay queued for a later call.
    if (!engine) return;
    Vector2 size = ScreenSpace::Size();
    // A handler may load a scene or queue more; what it queues waits for the next frame.
    std::vector<InputEvent> events;
    // The swap also means a Push from a handler cannot reallocate the vector being looped over.
    events.swap(queue_);
    for (const InputEvent& e : events)
        Dispatch(*engine, e, size);
    // Keys and the stick share the joystick's axes; the stronger wins.
    Vector2 axes = KeyboardAxes();
    // Squared lengths are compared, and a tie keeps the keys. stick_ holds its last value until
    // another Stick event or ReleaseAll.
    if (stick_.sqrMagnitude() > axes.sqrMagnitude()) axes = stick_;
    // pointer() looks for a joystick holder first, so the last argument is true whichever pointer
    // holds it.
    keyFeed_.Feed(engine->FindObjectOfType<VirtualJoystick>(), axes,
                  pointer().joystick() != nullptr);
}

void UiInput::OnSceneUnloading() {
    // Nothing held on the old screen carries over to the new one.
    CancelAll();
}

// Each finger is cancelled before its entry goes, because erasing the entry alone would not tell a
// held joystick to let go.
void UiInput::CancelAll() {
    pointer_.Cancel();
    pointerDown_ = false;
    for (Finger& f : fingers_)
        f.pointer.Cancel();
    fingers_.clear();
}

const UiPointer& UiInput::pointer() const {
    if (pointer_.joystick()) return pointer_;
    for (const Finger& f : fingers_)
        if (f.pointer.joystick()) return f.pointer;
    for (const Finger& f : fingers_)
        if (f.pointer.pressed()) return f.pointer;
    return pointer_;
}

// An unknown finger id gets a new entry. The reference points into fingers_, so adding or clearing
// fingers makes it invalid, and `down` is only a copy of the stored flag.
UiPointer& UiInput::PointerFor(long long finger, bool& down) {
    if (finger == 0) {
        down = pointerDown_;
        return pointer_;
    }
    for (Finger& f : fingers_)
        if (f.id == finger) {
            down = f.down;
            return f.pointer;
        }
    fingers_.push_back({finger, {}, false});
    down = false;
    return fingers_.back().pointer;
}

void UiInput::Dispatch(Engine& engine, const InputEvent& e, Vector2 size) {
    // Laid out afresh for each event that needs it, since a handler run by an earlier event may
    // have changed the widgets.
    auto screen = [&] { return LayoutScreen(engine, size.x, size.y); };
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::PointerDown: {
            bool down = false;
            UiPointer& p = PointerFor(e.finger, down);
            // One joystick: a second finger may press buttons but not take the walk over.
            bool joystickHeld = pointer_.joystick() != nullptr;
            for (const Finger& f : fingers_)
                if (&f.pointer != &p && f.pointer.joystick()) joystickHeld = true;
            // A pointer's own hold does not count against it: Down cancels first, so it may take
            // the joystick again.
            if (&p == &pointer_ && p.joystick()) joystickHeld = false;
            p.Down(engine, screen(), e.at, size.x, size.y, !joystickHeld);
            if (e.finger == 0)
                pointerDown_ = true;
            else
                for (Finger& f : fingers_)
                    if (f.id == e.finger) f.down = true;
            break;
        }
        case K::PointerMove: {
            bool down = false;
            UiPointer& p = PointerFor(e.finger, down);
            if (down) p.Move(screen(), e.at);
            break;
        }
        case K::PointerUp: {
            bool down = false;
            UiPointer& p = PointerFor(e.finger, down);
            // After CancelAll the late release of a forgotten press ends here and clicks nothing.
            if (!down) break;
            p.Up(screen(), e.at);
            // A click handler may have led to CancelAll and emptied fingers_, so the entry is
            // erased by id and not through `p`.
            if (e.finger == 0)
                pointerDown_ = false;
            else
                std::erase_if(fingers_, [&](const Finger& f) { return f.id == e.finger; });
            break;
        }
        case K::Wheel:
            pointer_.Wheel(screen(), e.at, e.notches);
            break;
        case K::Key: {
            // Read before SetKey overwrites it, so a repeated key-down does not press the button
            // again.
            bool was = Input::GetKey(e.key);
            Input::SetKey(e.key, e.down);
            if (!e.down || was) break;
            if (e.key == KeyCode::Return || e.key == KeyCode::Space)
                PressByKey(engine, false, size);
            if (e.key == KeyCode::Escape) PressByKey(engine, true, size);
            break;
        }
        case K::Stick:
            stick_ = e.axes;
            break;
        case K::ReleaseAll:
            // Focus went elsewhere: keys released there never come back as key-ups.
            for (int k = 0; k < int(KeyCode::Count); ++k)
                Input::SetKey(KeyCode(k), false);
            CancelAll();
            stick_ = {};
            break;
    }
}

void UiInput::PressByKey(Engine& engine, bool back, Vector2 size) {
    if (Button* b = KeyButton(LayoutScreen(engine, size.x, size.y), back)) b->Click();
}
