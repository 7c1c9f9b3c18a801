#include "platform/render/WorldLabels.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/render/Font.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace {

// World units per font point for text drawn in the world: a 40-point room number is 0.4 units
// tall, a damage number about a quarter unit.
constexpr float kWorldUnitsPerPoint = 0.01f;

Rect Union(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width),
          y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const Rect& a, const Rect& b, float gap) {
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

// What moves as one: the topmost entity under any canvas.
Entity* GroupOf(Entity* e) {
    for (Entity* p = e->transform().parentEntity(); p && !p->GetComponent<Canvas>();
         p = p->transform().parentEntity())
        e = p;
    return e;
}

struct Group {
    Entity* root;
    size_t order;  // of creation
    Rect extent;
    bool stacks = false;
    Vector2 shift{0, 0};
};

// The nearest place for `r` inside `area` clear of every one of `taken`: above one of them
// first, then beside, and below only when nothing else fits. `r` itself when none is clear.
Rect ClearOf(const Rect& r, const std::vector<Rect>& taken, const Camera::ScreenBox& area,
             float gap) {
    // Places are built to sit exactly on an edge or exactly a gap apart; float rounding must
    // not make them all look taken (a number on the play area's edge then found no place and
    // stayed on the others).
    constexpr float kSlack = 0.01f;  // pixels
    auto clear = [&](const Rect& c) {
        if (c.x < area.left - kSlack || c.x + c.width > area.right + kSlack ||
            c.y < area.bottom - kSlack || c.y + c.height > area.top + kSlack)
            return false;
        return std::none_of(taken.begin(), taken.end(),
                            [&](const Rect& t) { return Overlap(c, t, gap - kSlack); });
    };
    if (clear(r)) return r;
    Rect best = r;
    float bestCost = 1e30f;
    auto consider = [&](Rect c, float cost) {
        if (cost < bestCost && clear(c)) best = c, bestCost = cost;
    };
    for (const Rect& t : taken) {
        float up = t.y + t.height + gap, down = t.y - gap - r.height;
        float left = t.x - gap - r.width, right = t.x + t.width + gap;
        consider({r.x, up, r.width, r.height}, std::fabs(up - r.y));
        consider({left, r.y, r.width, r.height}, 1.5f * std::fabs(left - r.x));
        consider({right, r.y, r.width, r.height}, 1.5f * std::fabs(right - r.x));
        consider({r.x, down, r.width, r.height}, 3 * std::fabs(down - r.y));
        for (float x : {left, right})
            consider({x, up, r.width, r.height}, std::fabs(up - r.y) + 1.5f * std::fabs(x - r.x));
    }
    return best;
}

}  // namespace

std::vector<WorldLabel> LayoutWorldLabels(const Engine& engine, const WorldView& view,
                                          FontAtlas& font, HeldPlaces* held) {
    const float w = view.width, h = view.height;
    std::vector<WorldLabel> out;
    std::vector<Entity*> groupOf;
    std::unordered_map<Entity*, Group> groups;
    const float tanHalf = std::tan(view.fovY * kDeg2Rad / 2);
    const float minWorldText = CanvasSpace::kMinTextPoints * ScreenSpace::Density();
    for (Entity* e : WorldSpaceWidgets(engine)) {
        ScreenPoint sp = ProjectToScreen(view.viewProj, view.view, e->transform().position(), w, h);
        if (sp.depth <= 0) continue;
        // Pixels per world unit at this distance, and per font point.
        float ppu = h / (2 * sp.depth * tanHalf);
        WorldLabel d{e,
                     {},
                     ppu * kWorldUnitsPerPoint * std::fabs(e->transform().lossyScale().y),
                     0,
                     sp.depth};
        Vector2 c = sp.pixels;
        bool stacks = false;
        if (auto* s = e->GetComponent<Slider>(); s && s->enabled()) {
            // A bar a unit wide: about an enemy's width.
            d.rect = {c.x - 50 * d.perPoint, c.y - 7 * d.perPoint, 100 * d.perPoint,
                      14 * d.perPoint};
        } else if (auto* t = e->GetComponent<::Text>(); t && t->enabled()) {
            d.textPixels = std::max(float(t->fontSize) * d.perPoint, minWorldText);
            float width = font.LineWidth(t->text, FontAtlas::Face::Bold, d.textPixels);
            d.rect = {c.x - width / 2, c.y - d.textPixels / 2, width, d.textPixels};
            stacks = t->stacks;
        } else {
            d.rect = {c.x - 25 * d.perPoint, c.y - 25 * d.perPoint, 50 * d.perPoint,
                      50 * d.perPoint};
        }
        Entity* g = GroupOf(e);
        auto [it, fresh] = groups.try_emplace(g, Group{g, groups.size(), d.rect});
        if (!fresh) it->second.extent = Union(it->second.extent, d.rect);
        it->second.stacks = it->second.stacks || stacks;
        out.push_back(d);
        groupOf.push_back(g);
    }

    Camera::ScreenBox area = view.area;
    if (area.right <= area.left || area.top <= area.bottom) area = {0, w, 0, h};
    auto within = [](float lo, float size, float min, float max) {
        if (size >= max - min) return (min + max) / 2 - (lo + size / 2);
        return lo < min ? min - lo : lo + size > max ? max - (lo + size) : 0.0f;
    };
    // Only ever pushed down from under the HUD: a label below the play area (the room number
    // painted on the floor by the near wall) is out of sight, not lifted into it.
    std::vector<Group*> stacking;
    std::vector<Rect> taken;
    for (auto& [g, group] : groups) {
        Rect& u = group.extent;
        group.shift = {within(u.x, u.width, area.left, area.right),
                       std::min(0.0f, within(u.y, u.height, area.bottom, area.top))};
        u.x += group.shift.x, u.y += group.shift.y;
        if (group.stacks)
            stacking.push_back(&group);
        else
            taken.push_back(u);
    }
    // Older numbers keep their places and newer ones find room around them; a number keeps
    // the place it had while that stays clear, so none hops from side to side as it rises.
    std::sort(stacking.begin(), stacking.end(),
              [](const Group* a, const Group* b) { return a->order < b->order; });
    HeldPlaces now;
    for (Group* group : stacking) {
        // About a space: two numbers side by side must not read as one.
        const float gap = std::max(0.3f * group->extent.height, 0.1f * minWorldText);
        Rect& u = group->extent;
        Rect moved = u;
        auto was = held ? held->find(group->root) : HeldPlaces::iterator{};
        if (held && was != held->end()) {
            Rect kept{u.x - group->shift.x + was->second.x, u.y - group->shift.y + was->second.y,
                      u.width, u.height};
            moved = ClearOf(kept, taken, area, gap);
            if (moved.x != kept.x || moved.y != kept.y) moved = ClearOf(u, taken, area, gap);
        } else {
            moved = ClearOf(u, taken, area, gap);
        }
        group->shift.x += moved.x - u.x;
        group->shift.y += moved.y - u.y;
        now[group->root] = group->shift;
        taken.push_back(moved);
    }
    if (held) *held = std::move(now);

    for (size_t i = 0; i < out.size(); ++i) {
        Vector2 k = groups[groupOf[i]].shift;
        out[i].rect.x += k.x, out[i].rect.y += k.y;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const WorldLabel& a, const WorldLabel& b) { return a.depth > b.depth; });
    return out;
}
