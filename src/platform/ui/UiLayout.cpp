/*
 * Flattens the canvases into lists of rectangles and finds the widget under a point in them.
 * LayoutScreen picks and sorts the canvases, LayoutCanvas works out the space of each, and
 * LayoutChildren walks its tree depth first, appending a node for each widget in drawing order.
 * HitTest reads the same lists backwards, so what was drawn last is found first. Laying out is not
 * read-only: it clamps the scroll of each enabled list it meets and tells that list its height.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>

#include "platform/ui/ScreenSpace.h"
#include "platform/ui/Widgets.h"

namespace {

bool HasWidget(const Entity& e) {
    return e.GetComponent<Text>() || e.GetComponent<Image>() || e.GetComponent<Slider>();
}

// Canvas units from a parent's own frame: a widget's scale (an animator's pop) shrinks its
// rectangle about its pivot, and its children with it.
struct Frame {
    Vector2 offset;
    Vector2 scale{1, 1};
    // A point p lands at offset + scale * p, while sizes are only scaled.
    Rect Map(const Rect& r) const {
        return {offset.x + scale.x * r.x, offset.y + scale.y * r.y, scale.x * r.width,
                scale.y * r.height};
    }
};

// The visible part of the canvas, in canvas units. While `on` is false nothing is cut off and
// `rect` is not used.
struct Clip {
    Rect rect;
    bool on = false;
    // A list inside a list shows only where both do. Spans 0 to 100 and 80 to 180 leave 80 to 100;
    // spans that do not meet, such as 0 to 100 and 150 to 200, give a width of 0 instead of -50.
    Clip Within(const Rect& r) const {
        if (!on) return {r, true};
        float x0 = std::max(rect.x, r.x), y0 = std::max(rect.y, r.y);
        float x1 = std::min(rect.x + rect.width, r.x + r.width);
        float y1 = std::min(rect.y + rect.height, r.y + r.height);
        return {{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)}, true};
    }
};

// `parentRect` is what children are laid out in; `parentWide` what a screen-wide child spans.
void LayoutChildren(Entity& parent, const Rect& parentRect, const Rect& parentWide,
                    const Frame& frame, Clip clip, CanvasLayout& out) {
    auto* list = parent.GetComponent<ScrollList>();
    // A disabled list places its children as an ordinary parent would.
    if (list && !list->isActiveAndEnabled()) list = nullptr;
    if (list) {
        // Content of 1000 in a view of 400 scrolls from 0 to 600; content shorter than the view
        // stays at 0. Clamping here also pulls the list back when its rows have become fewer.
        list->scroll = Mathf::Clamp(list->scroll, 0.0f,
                                    std::max(0.0f, list->contentHeight() - parentRect.height));
        // Rows are placed in the parent's own units, but clips are compared with drawn rectangles,
        // so the clip goes through the frame. `clip` is a copy, so siblings of the list keep the
        // wider one.
        clip = clip.Within(frame.Map(parentRect));
        // Done before the loop over the children, because bound rows follow this height.
        list->SetViewHeight(parentRect.height);
    }
    int row = 0;
    for (Entity* child : parent.transform().children()) {
        if (!child->activeInHierarchy() || child->isDestroying()) continue;
        if (child->GetComponent<Canvas>()) continue;  // its own layer
        Rect r = parentRect, wide = parentWide;
        Frame f = frame;
        if (auto* rt = child->GetComponent<RectTransform>()) {
            Rect slot = parentRect, slotWide = parentWide;
            if (list) {
                // Hidden children and those without a RectTransform never get this far, so they
                // use up no order number.
                int slotIndex = list->SlotOf(*child, row++);
                // A negative slot keeps the row and everything under it out of the layout.
                if (slotIndex < 0) continue;
                // With y up, slots count down from the top edge. For a list at y 0 and 400 tall,
                // rows of 120 and spacing 12, slot 1 has its top at 268 and its bottom at 148; a
                // scroll of 50 lifts both by 50.
                float top = parentRect.y + parentRect.height + list->scroll -
                            float(slotIndex) * (list->rowHeight + list->spacing);
                slot = {parentRect.x, top - list->rowHeight, parentRect.width, list->rowHeight};
                // A screen-wide child of a list spans its row, not the screen.
                slotWide = slot;
                // Rows out of sight are neither drawn nor pressed.
                if (slot.y >= parentRect.y + parentRect.height ||
                    slot.y + slot.height <= parentRect.y)
                    continue;
            }
            RectTransform::Placement place = rt->PlaceIn(slot, slotWide);
            r = place.layout;
            wide = place.wide;
            Vector3 ls = child->transform().localScale;
            Vector2 k{ls.x, ls.y};
            // The pivot, the one point that scaling leaves in place.
            Vector2 q{r.x + rt->pivot.x * r.width, r.y + rt->pivot.y * r.height};
            // f(p) = frame(q + k (p - q))
            f.offset = {frame.offset.x + frame.scale.x * q.x * (1 - k.x),
                        frame.offset.y + frame.scale.y * q.y * (1 - k.y)};
            // With a plain parent frame, a pivot at x 100 and k 0.5, the offset is 50: x 100 stays
            // at 100 and x 140 moves to 120.
            f.scale = {frame.scale.x * k.x, frame.scale.y * k.y};
            // Added before the recursion, so a parent comes before its children; HitTest relies on
            // this to find a label before the button beneath it. The node takes the drawn
            // rectangle, while the children are laid out in `r`.
            out.nodes.push_back({child, f.Map(place.drawn), f.scale, clip.rect, clip.on});
        }
        LayoutChildren(*child, r, wide, f, clip, out);
    }
}

// A control catches the pointer even when it is disabled; an Image must be an enabled raycast
// target and visible.
bool CatchesPointer(const Entity& e) {
    if (e.GetComponent<Button>() || e.GetComponent<Toggle>() || e.GetComponent<Slider>())
        return true;
    const Image* img = e.GetComponent<Image>();
    return img && img->raycastTarget && img->isActiveAndEnabled() && img->color.a > 0.004f;
}

Component* ControlOf(const Entity& e) {
    if (auto* b = e.GetComponent<Button>()) return b;
    if (auto* t = e.GetComponent<Toggle>()) return t;
    if (auto* s = e.GetComponent<Slider>()) return s;
    return nullptr;
}

}  // namespace

CanvasSpace CanvasSpaceFor(const Canvas* canvas, float width, float height) {
    Rect ref = Canvas::Reference(canvas);
    float share = canvas ? canvas->minHeightShare : CanvasSpace::kMinHeightShare;
    return CanvasSpace::For({ref.width, ref.height}, width, height, share, ScreenSpace::Density());
}

CanvasLayout LayoutCanvas(Canvas& canvas, float width, float height) {
    CanvasLayout layout;
    layout.canvas = &canvas;
    layout.space = CanvasSpaceFor(&canvas, width, height);
    auto* ray = canvas.GetComponent<GraphicRaycaster>();
    layout.takesPointer = ray && ray->isActiveAndEnabled();
    // The canvas entity itself gets no node, only what lies below it.
    LayoutChildren(canvas.entity(), layout.space.column, layout.space.rect, Frame{}, Clip{},
                   layout);
    return layout;
}

std::vector<CanvasLayout> LayoutScreen(const Engine& engine, float width, float height) {
    std::vector<CanvasLayout> out;
    // The type index gives canvases in creation order, so ties in sortOrder keep it.
    for (Canvas* c : engine.FindObjectsOfType<Canvas>()) {
        // Nested canvases turn up in this loop too, which is why LayoutChildren skips them.
        if (c->entity().isDestroying() || !c->isActiveAndEnabled()) continue;
        out.push_back(LayoutCanvas(*c, width, height));
    }
    std::stable_sort(out.begin(), out.end(), [](const CanvasLayout& a, const CanvasLayout& b) {
        return a.canvas->sortOrder < b.canvas->sortOrder;
    });
    return out;
}

// Starts at the widget itself and passes over disabled lists to one further up.
ScrollList* ScrollListOf(Entity* widget) {
    for (Entity* e = widget; e; e = e->transform().parentEntity())
        if (auto* l = e->GetComponent<ScrollList>(); l && l->isActiveAndEnabled()) return l;
    return nullptr;
}

// Only the entity's own RectTransform decides, not whether a canvas lies above it.
std::vector<Entity*> WorldSpaceWidgets(const Engine& engine) {
    std::vector<Entity*> out;
    for (const auto& e : engine.entities()) {
        if (!e->activeInHierarchy() || e->isDestroying()) continue;
        if (e->GetComponent<RectTransform>() || !HasWidget(*e)) continue;
        out.push_back(e.get());
    }
    return out;
}

// The scale is applied after TextPixels, so 40 pixels in a panel at half height come out as 20.
float TextPixelsOf(const CanvasLayout& canvas, const UiNode& node, int fontSize) {
    return canvas.space.TextPixels(float(fontSize)) * node.scale.y;
}

bool IsPressable(const Component* control) {
    if (!control || !control->isActiveAndEnabled()) return false;
    if (auto* b = dynamic_cast<const Button*>(control)) return b->interactable;
    if (auto* t = dynamic_cast<const Toggle*>(control)) return t->interactable;
    if (auto* s = dynamic_cast<const Slider*>(control)) return s->interactable;
    return false;
}

PointerHit HitTest(const std::vector<CanvasLayout>& screen, Vector2 pixels) {
    for (auto c = screen.rbegin(); c != screen.rend(); ++c) {
        if (!c->takesPointer) continue;
        Vector2 p = c->space.ToCanvas(pixels);
        for (auto n = c->nodes.rbegin(); n != c->nodes.rend(); ++n) {
            if (!n->rect.Contains(p) || !CatchesPointer(*n->entity)) continue;
            // A row partly scrolled out takes presses only on the part that shows.
            if (n->clipped && !n->clip.Contains(p)) continue;
            PointerHit hit;
            hit.entity = n->entity;
            // Points into `screen`, so a hit must not outlive the layout it came from.
            hit.canvas = &*c;
            hit.rect = n->rect;
            // A press on a button's label or icon belongs to the button.
            for (Entity* e = n->entity; e && e != &c->canvas->entity();
                 e = e->transform().parentEntity()) {
                // The nearest control ends the climb even if it cannot be pressed. The hit then
                // has an entity but no control, and no control further up gets the press.
                if (Component* ctl = ControlOf(*e)) {
                    if (IsPressable(ctl)) {
                        hit.control = ctl;
                        // The press covers the whole control, not just the label that was hit. A
                        // control without a node of its own leaves the label's rectangle.
                        for (const UiNode& m : c->nodes)
                            if (m.entity == e) hit.rect = m.rect;
                    }
                    break;
                }
            }
            return hit;
        }
    }
    return {};
}
