#include "app/AutoplayBotFinger.h"

#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/Widgets.h"

bool BotFinger::Tap(Button& button) {
    Engine* e = Engine::Current();
    if (!e || down_ || !IsPressable(&button)) return false;
    Vector2 size = ScreenSpace::Size();
    // One layout serves both where the button is drawn and what a press there would hit.
    auto screen = LayoutScreen(*e, size.x, size.y);
    std::optional<Rect> r;
    for (const CanvasLayout& c : screen)
        for (const UiNode& n : c.nodes)
            if (n.entity == &button.entity()) r = c.space.ToPixels(n.rect);
    if (!r) return false;
    // The middle first, then the four quarters, as a finger would try another spot.
    const Vector2 spots[] = {{0.5f, 0.5f}, {0.3f, 0.3f}, {0.7f, 0.3f}, {0.3f, 0.7f}, {0.7f, 0.7f}};
    for (Vector2 s : spots) {
        Vector2 p{r->x + r->width * s.x, r->y + r->height * s.y};
        if (HitTest(screen, p).control != &button) continue;
        UiInput::Of(*e).Push(InputEvent::Pointer(InputEvent::Kind::PointerDown, p));
        down_ = true;
        downFrame_ = e->time().frameCount;
        at_ = p;
        return true;
    }
    return false;
}

void BotFinger::Update() {
    Engine* e = Engine::Current();
    if (!e || !down_ || e->time().frameCount <= downFrame_) return;
    UiInput::Of(*e).Push(InputEvent::Pointer(InputEvent::Kind::PointerUp, at_));
    down_ = false;
}

void BotFinger::Stick(float horizontal, float vertical) {
    if (Engine* e = Engine::Current())
        UiInput::Of(*e).Push(InputEvent::Stick({horizontal, vertical}));
}
