/*
 * Scrolls a column of rows in one of two modes. Unbound, the rows are the entity's own shown
 * children and are simply counted. After SetItems the list is bound: a small pool of rows made
 * from the template is reused for however many items there are, and Refresh decides which item
 * each pooled row shows. Layout reports the visible height through SetViewHeight, and the next
 * Update acts on it; Clear returns the list to the unbound mode.
 */
#include "platform/ui/ScrollList.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

namespace {
bool IsShownRow(const Entity& e) {
    return e.GetComponent<RectTransform>() && e.activeInHierarchy() && !e.isDestroying();
}
}  // namespace

void ScrollList::Update() {
    float dir =
        (Input::GetKey(KeyCode::Down) ? 1.0f : 0.0f) - (Input::GetKey(KeyCode::Up) ? 1.0f : 0.0f);
    if (dir != 0 && viewHeight_ > 0)
        ScrollBy(dir * keyScrollSpeed * Time::unscaledDeltaTime(), viewHeight_);
    // Runs even without a key press, so a newly noted view height or a destroyed row is picked up
    // here.
    if (bound_) Refresh(false);
}

Entity* ScrollList::AddRow() {
    return Instantiate(rowTemplate, {}, {}, &entity());
}

void ScrollList::Clear() {
    for (Entity* child : transform().children())
        Destroy(child);
    pool_.clear();
    items_.clear();
    bound_ = false;
    count_ = 0;
    bind_ = nullptr;
    scroll = 0;
}

int ScrollList::rowCount() const {
    if (bound_) return count_;
    int n = 0;
    for (Entity* child : transform().children())
        n += IsShownRow(*child) ? 1 : 0;
    return n;
}

float ScrollList::contentHeight() const {
    int n = rowCount();
    // Gaps lie only between rows: 3 rows of 100 with spacing 10 make 320.
    return n > 0 ? float(n) * rowHeight + float(n - 1) * spacing : 0;
}

void ScrollList::ScrollBy(float units, float viewHeight) {
    // Content shorter than the view makes the upper limit 0, which pins the list to its top.
    scroll = Mathf::Clamp(scroll + units, 0.0f, std::max(0.0f, contentHeight() - viewHeight));
    if (bound_) Refresh(false);
}

void ScrollList::SetItems(int count, BindFn bind) {
    bound_ = true;
    count_ = std::max(0, count);
    bind_ = std::move(bind);
    float view = viewHeight_ > 0 ? viewHeight_ : 0;
    // The position survives a change of items and is pulled back only if the new content is too
    // short for it.
    scroll = Mathf::Clamp(scroll, 0.0f, std::max(0.0f, contentHeight() - view));
    Refresh(true);
}

void ScrollList::Rebind() {
    if (bound_) Refresh(true);
}

int ScrollList::ItemOf(const Entity& row) const {
    for (size_t k = 0; k < pool_.size(); ++k)
        if (pool_[k].get() == &row) return items_[k];
    return -1;
}

Entity* ScrollList::RowOf(int item) const {
    // Hidden rows hold -1 and unbound ones -2, so without the `item >= 0` test a negative item
    // could match them.
    for (size_t k = 0; k < pool_.size(); ++k)
        if (items_[k] == item && item >= 0) return pool_[k].get();
    return nullptr;
}

void ScrollList::ScrollTo(int item) {
    // Moves no further than needed, and not at all if the row is fully in view. With a pitch of
    // 110, rows of 100, a view of 300 and scroll 0, item 3 ends at 430, so a long enough list
    // scrolls by 130.
    float top = float(item) * Pitch();
    float view = viewHeight_ > 0 ? viewHeight_ : rowHeight;
    if (top < scroll)
        ScrollBy(top - scroll, view);
    else if (top + rowHeight > scroll + view)
        ScrollBy(top + rowHeight - (scroll + view), view);
}

int ScrollList::SlotOf(const Entity& child, int order) const {
    // A pooled row's place among its siblings says nothing about its item, so a bound list answers
    // with the item index, or -1 for a row showing none.
    if (!bound_) return order;
    return ItemOf(child);
}

void ScrollList::SetViewHeight(float height) {
    // Only noted: the layout is walking the rows, so they change in the next update.
    viewHeight_ = height;
}

void ScrollList::Refresh(bool rebindAll) {
    // Until the first layout says how tall the list is: its own height when fixed, else a
    // portrait screen's worth.
    float view = viewHeight_;
    if (view <= 0) {
        const auto* rt = GetComponent<RectTransform>();
        view = rt && rt->anchorMin.y == rt->anchorMax.y ? rt->size.y : 1920;
    }
    int first = std::max(0, static_cast<int>(std::floor(scroll / Pitch())));
    // The extra row covers a view that starts partway through one: a view of 300 at pitch 110
    // needs 3 + 1 rows, since at scroll 100 items 0 to 3 all show.
    size_t need = static_cast<size_t>(std::ceil(view / Pitch())) + 1;
    // Rows the template did not make, or that something destroyed, are made again.
    for (size_t k = 0; k < pool_.size(); ++k)
        if (!pool_[k]) items_[k] = -2;
    while (pool_.size() < need) {
        Entity* row = AddRow();
        if (!row) break;
        pool_.emplace_back(row);
        items_.push_back(-2);
    }
    for (size_t k = 0; k < pool_.size(); ++k) {
        Entity* row = pool_[k].get();
        if (!row) {
            row = AddRow();
            if (!row) continue;
            pool_[k] = row;
        }
        // Each row keeps the items congruent to its place, so a scroll by one row rebinds
        // only the row that wraps around.
        int p = static_cast<int>(pool_.size());
        // With 4 rows and first = 5, rows 0 to 3 take items 8, 5, 6, 7; at first = 6 only row 1
        // changes, from 5 to 9. Adding p before the second remainder is needed because `%` gives a
        // negative result when k < first.
        int item = first + ((static_cast<int>(k) - first) % p + p) % p;
        // The pool never shrinks here, so after the view gets smaller the surplus rows fall past
        // `need` and are hidden.
        bool shows = item < first + static_cast<int>(need) && item < count_;
        if (!shows) {
            if (row->activeSelf()) row->SetActive(false);
            // Forgetting the item means the row is bound afresh when it shows again, even for the
            // same item.
            items_[k] = -1;
            continue;
        }
        if (!row->activeSelf()) row->SetActive(true);
        if ((rebindAll || items_[k] != item) && bind_) bind_(*row, item);
        items_[k] = item;
    }
}

VC_REGISTER_COMPONENT(ScrollList) {
    return ComponentDef<ScrollList>("ScrollList")
        .Field("rowTemplate", &ScrollList::rowTemplate)
        .Field("rowHeight", &ScrollList::rowHeight)
        .Field("spacing", &ScrollList::spacing)
        .Field("keyScrollSpeed", &ScrollList::keyScrollSpeed);
}
