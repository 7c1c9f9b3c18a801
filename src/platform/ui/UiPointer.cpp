/*
 * Follows one press from Down through Move to Up or Cancel. Down settles what the press holds: a
 * control, a scroll list around the hit widget, both, or the joystick if no widget was hit. Move
 * then works from the rectangles and spaces copied at Down, while Up tests the current layout
 * again before it clicks. Positions arrive in window pixels and are converted with the space of
 * the canvas concerned.
 */
#include "platform/ui/UiPointer.h"

#include "platform/ui/Widgets.h"

namespace {

// Null when the entity has no node, as when it is hidden or scrolled out of sight. `node` is then
// left untouched, and otherwise points into `screen`.
const CanvasLayout* CanvasOf(const std::vector<CanvasLayout>& screen, const Entity& e,
                             const UiNode** node) {
    for (const auto& c : screen)
        for (const auto& n : c.nodes)
            if (n.entity == &e) {
                if (node) *node = &n;
                return &c;
            }
    return nullptr;
}

// The joystick's canvas when the joystick sits under one without being laid out itself.
const CanvasLayout* EnclosingCanvas(const std::vector<CanvasLayout>& screen, const Entity& e) {
    for (const Entity* p = &e; p; p = p->transform().parentEntity())
        for (const auto& c : screen)
            if (&c.canvas->entity() == p) return &c;
    return nullptr;
}

}  // namespace

Rect JoystickArea(const std::vector<CanvasLayout>& screen, const VirtualJoystick& joystick,
                  float width, float height) {
    const UiNode* node = nullptr;
    if (const CanvasLayout* c = CanvasOf(screen, joystick.entity(), &node))
        return c->space.ToPixels(node->rect);
    // With y up this is the bottom part: in a window 1920 high, from 0 to 1152.
    return {0, 0, width, height * 0.6f};
}

CanvasSpace JoystickSpace(const std::vector<CanvasLayout>& screen, const VirtualJoystick& joystick,
                          float width, float height) {
    if (const CanvasLayout* c = EnclosingCanvas(screen, joystick.entity())) return c->space;
    return CanvasSpace::For({1080, 1920}, width, height);
}

void UiPointer::Down(const Engine& engine, const std::vector<CanvasLayout>& screen, Vector2 pixels,
                     float width, float height, bool mayTakeJoystick) {
    // A second Down without an Up drops the earlier gesture without clicking.
    Cancel();
    PointerHit hit = HitTest(screen, pixels);
    if (hit.entity) {
        if (ScrollList* list = ScrollListOf(hit.entity)) {
            const UiNode* node = nullptr;
            // The list is remembered before the control is looked at, so a drag that starts on a
            // bare panel or a disabled button in a row can still scroll.
            if (CanvasOf(screen, list->entity(), &node)) {
                list_ = list;
                listHeight_ = node->rect.height;
                listSpace_ = hit.canvas->space;
                downAt_ = lastAt_ = pixels;
                scrolling_ = false;
            }
        }
        if (!hit.control) return;  // a panel or a disabled control swallows the press
        control_ = hit.control;
        controlRect_ = hit.rect;
        controlSpace_ = hit.canvas->space;
        over_ = true;
        // The slider jumps to the pressed point at once, without waiting for a move.
        if (dynamic_cast<Slider*>(hit.control)) DragSlider(pixels);
        return;
    }
    if (!mayTakeJoystick) return;
    VirtualJoystick* j = engine.FindObjectOfType<VirtualJoystick>();
    if (!j || !j->isActiveAndEnabled()) return;
    // A joystick under a canvas that takes no pointer input is out of reach; one under no canvas
    // at all passes.
    if (const CanvasLayout* c = EnclosingCanvas(screen, j->entity()); c && !c->takesPointer) return;
    if (!JoystickArea(screen, *j, width, height).Contains(pixels)) return;
    CanvasSpace space = JoystickSpace(screen, *j, width, height);
    joystick_ = j;
    joystickScale_ = space.scale;
    j->PointerDown(space.ToCanvas(pixels));
}

void UiPointer::Move(const std::vector<CanvasLayout>&, Vector2 pixels) {
    if (VirtualJoystick* j = joystick_.get()) {
        j->PointerDrag(pixels / joystickScale_);
        return;
    }
    // A drag that goes far enough inside a scroll list scrolls it instead of pressing a row's
    // button; a slider in a row keeps its drag.
    if (ScrollList* list = list_.get(); list && !dynamic_cast<Slider*>(control_.get())) {
        // kScrollStart is in canvas units and the movement in pixels, so at a scale of 0.5 the
        // drag starts after 12 pixels, in any direction. Once started it goes on even if the
        // pointer comes back.
        if (!scrolling_ && (pixels - downAt_).magnitude() >= kScrollStart * listSpace_.scale) {
            scrolling_ = true;
            // With the control let go, Up finds nothing held and does not click the row.
            control_.reset();
            over_ = false;
        }
        if (scrolling_) {
            // Dragging up raises `scroll` and brings later rows; 30 pixels at a scale of 0.5 make
            // 60 units. lastAt_ still equals the press point on the first step, so the distance
            // spent reaching the threshold is scrolled too.
            list->ScrollBy((pixels.y - lastAt_.y) / listSpace_.scale, listHeight_);
            lastAt_ = pixels;
            return;
        }
    }
    if (!control_) return;
    // Sets only the pressed look. The control stays held, so sliding off and back on again still
    // allows a click.
    over_ = controlRect_.Contains(controlSpace_.ToCanvas(pixels));
    if (dynamic_cast<Slider*>(control_.get())) DragSlider(pixels);
}

void UiPointer::Up(const std::vector<CanvasLayout>& screen, Vector2 pixels) {
    if (VirtualJoystick* j = joystick_.get()) {
        j->PointerUp();
        joystick_.reset();
        return;
    }
    // The gesture is cleared before Click runs, so a handler that leads to Cancel, by loading a
    // scene for instance, finds nothing held.
    Ref<Component> held = control_;
    control_.reset();
    over_ = false;
    list_.reset();
    scrolling_ = false;
    // A slider took its value during Down and Move, so its release has nothing left to do.
    if (!held || dynamic_cast<Slider*>(held.get())) return;
    // Released over the same control it went down on, and that control is still usable.
    PointerHit hit = HitTest(screen, pixels);
    if (hit.control != held.get()) return;
    if (auto* b = dynamic_cast<Button*>(held.get())) b->Click();
    if (auto* t = dynamic_cast<Toggle*>(held.get())) t->Click();
}

// Clears the references but not the copied rectangles and spaces, which are read only while a
// reference is set.
void UiPointer::Cancel() {
    if (VirtualJoystick* j = joystick_.get()) j->PointerUp();
    joystick_.reset();
    control_.reset();
    over_ = false;
    list_.reset();
    scrolling_ = false;
}

// Needs no press and leaves a gesture in progress alone. With rows of 120 and spacing 12, one
// notch towards the reader adds 66 to `scroll`.
void UiPointer::Wheel(const std::vector<CanvasLayout>& screen, Vector2 pixels, float notches) {
    PointerHit hit = HitTest(screen, pixels);
    ScrollList* list = hit.entity ? ScrollListOf(hit.entity) : nullptr;
    const UiNode* node = nullptr;
    if (!list || !CanvasOf(screen, list->entity(), &node)) return;
    // Away from the reader (positive) shows earlier rows, half a row a notch.
    list->ScrollBy(-notches * (list->rowHeight + list->spacing) / 2, node->rect.height);
}

void UiPointer::DragSlider(Vector2 pixels) {
    auto* s = dynamic_cast<Slider*>(control_.get());
    // Checked on each move, since the slider may be disabled in the middle of a drag.
    if (!s || !IsPressable(s)) return;
    Vector2 p = controlSpace_.ToCanvas(pixels);
    // Over a rectangle from x 100 to 300, a point at 150 gives 0.25, so a range of 0 to 10 is set
    // to 2.5. Points past either end are held to that end, and a rectangle without width gives the
    // minimum.
    float t =
        controlRect_.width > 0 ? Mathf::Clamp01((p.x - controlRect_.x) / controlRect_.width) : 0;
    s->SetValue(s->minValue + (s->maxValue - s->minValue) * t);
}
