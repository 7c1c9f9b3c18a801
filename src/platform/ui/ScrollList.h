#pragma once
// A vertical list of rows spawned from a template, clipped to the list's rectangle, scrolled
// by a drag, the mouse wheel or held up/down keys (the gamepad's d-pad arrives as those).
//
// Two ways to fill it. Plain rows: every child with a RectTransform is a row, top to bottom,
// each in a slot `rowHeight` tall across the list's width. Bound rows (`SetItems`): the list
// shows `count` items through only as many rows from the template as fit in sight, handing a
// row to `bind` whenever it comes to show another item, so thousands of items cost what a
// screenful costs.

#include <functional>
#include <vector>

#include "platform/engine/Api.h"

class ScrollList : public Component {
public:
    using BindFn = std::function<void(Entity& row, int item)>;

    TemplateRef rowTemplate;
    float rowHeight = 120;  // canvas units
    float spacing = 12;
    float scroll = 0;  // how far the rows have moved up, 0 showing the first row at the top
    float keyScrollSpeed = 1800;  // canvas units a second while up or down is held

    void Update() override;

    Entity* AddRow();  // null, with an error line, when the template cannot be made
    void Clear();
    int rowCount() const;  // plain rows shown, or bound items
    float contentHeight() const;
    // Keeps the last row from leaving the bottom edge of a list `viewHeight` tall.
    void ScrollBy(float units, float viewHeight);

    void SetItems(int count, BindFn bind);
    bool isBound() const { return bound_; }
    // Binds every row again (the items changed, not their number).
    void Rebind();
    // The item a bound row shows; -1 for a plain list or a row in reserve.
    int ItemOf(const Entity& row) const;
    // The row showing an item, if it is in sight.
    Entity* RowOf(int item) const;
    // Scrolls the least that brings an item fully into sight.
    void ScrollTo(int item);

    // The slot a laid-out child sits in, given its order among the shown children.
    int SlotOf(const Entity& child, int order) const;
    // Told by the layout: the height the list is shown at. Bound rows follow it.
    void SetViewHeight(float height);
    float viewHeight() const { return viewHeight_; }

private:
    void Refresh(bool rebindAll);
    float Pitch() const { return rowHeight + spacing; }

    bool bound_ = false;
    int count_ = 0;
    BindFn bind_;
    std::vector<Ref<Entity>> pool_;
    std::vector<int> items_;  // what each pooled row shows, -1 none
    float viewHeight_ = 0;
};
