/*
 * Lays out child visuals in a grid, at free positions or inside a frame. Sizes flow up through
 * get_min_size and back down through set_rect, which gives children rectangles relative to their
 * parent's top-left corner. The grid keeps two lists, the children it owns and the cells they
 * occupy, and both must name the same visuals. Minimum sizes are asked for afresh at each layout,
 * not cached.
 */
#include "editor/visual/groups.h"

#include <algorithm>
#include <numeric>

namespace tl::editor {

// --- CGroup ----------------------------------------------------------------------

CGroup::~CGroup() {
    items_.clear();
    std::vector<CVisualOb*> doomed;
    // The list is emptied before any child is deleted and each child loses its parent first, so a
    // child's destructor cannot reach back into a half-destroyed group.
    doomed.swap(children_);
    for (CVisualOb* child : doomed) {
        child->set_parent(nullptr);
        delete child;
    }
}

std::unique_ptr<GenericIterator> CGroup::create_child_iterator() { return std::make_unique<it_visual_ob_group>(*this); }

CVisualOb* it_visual_ob_group::remove_current() {
    CVisualOb* child = it_visual_ob_list::remove_current();
    // The cell has to go along with the child, or the next Measure would call a visual that is no
    // longer in the group.
    if (child != nullptr) group_.Forget(child);
    return child;
}

void CGroup::Forget(const CVisualOb* visual) {
    // Compares pointers only. highest_row_ is left alone, so next_row does not go back after a
    // removal.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const Item& i) { return i.visual == visual; }),
                 items_.end());
}

// The group becomes the owner. Negative cells count as 0, and several items may share a cell,
// which then fits the largest of them. Nothing is placed here: that waits for place_items or a
// set_rect that changes the size.
void CGroup::add_item(CVisualOb* visual, int32_t row, int32_t column) {
    children_.push_back(visual);
    visual->set_parent(this);
    visual->clear_flags(kUnlinkOnDestroy);
    items_.push_back({visual, std::max(row, 0), std::max(column, 0)});
    highest_row_ = std::max(highest_row_, std::max(row, 0));
}

CGroup::Grid CGroup::Measure() {
    Grid g;
    for (const Item& item : items_) {
        const Point m = item.visual->get_min_size();
        // Indexes that were skipped get size 0 but still cost a gap. Items 30 and 20 wide in
        // columns 0 and 2 with gap 2 give widths 30, 0, 20 and a minimum of 56.
        if (size_t(item.row) >= g.heights.size()) g.heights.resize(size_t(item.row) + 1, 0);
        if (size_t(item.column) >= g.widths.size()) g.widths.resize(size_t(item.column) + 1, 0);
        g.heights[size_t(item.row)] = std::max(g.heights[size_t(item.row)], m.y);
        g.widths[size_t(item.column)] = std::max(g.widths[size_t(item.column)], m.x);
        if (item.visual->flags() & kStretchWidth) g.stretch_column = item.column;
        if (item.visual->flags() & kStretchHeight) g.stretch_row = item.row;
    }
    return g;
}

Point CGroup::get_min_size() {
    const Grid g = Measure();
    int32_t w = 0, h = 0;
    for (int32_t x : g.widths) w += x + column_gap_;
    for (int32_t y : g.heights) h += y + row_gap_;
    return {w, h};
}

void CGroup::set_rect(const Rect& r) {
    // A pure move needs no layout, because the items' rectangles are relative to the group. It
    // also means that a changed item minimum is not picked up at an unchanged size; place_items
    // has to be called for that.
    if (r.width() == rect_.width() && r.height() == rect_.height()) {
        CPaintObject::set_rect(r);
        return;
    }
    const Point min = get_min_size();
    Rect placed = r;
    if (placed.width() < min.x) placed.right = placed.left + min.x;
    if (placed.height() < min.y) placed.bottom = placed.top + min.y;
    // The rectangle must be stored before place_items, which works out the spare size from rect_.
    CPaintObject::set_rect(placed);
    place_items();
}

void CGroup::place_items() {
    Grid g = Measure();
    const Point min = get_min_size();
    const int32_t spare_w = rect_.width() - min.x, spare_h = rect_.height() - min.y;
    // With a minimum of 56 and a width of 100, the stretch column grows by 44. Without a stretch
    // column the spare space stays empty at the right.
    if (spare_w > 0 && g.stretch_column >= 0) g.widths[size_t(g.stretch_column)] += spare_w;
    if (spare_h > 0 && g.stretch_row >= 0) g.heights[size_t(g.stretch_row)] += spare_h;
    for (const Item& item : items_) {
        int32_t left = 0, top = 0;
        for (int32_t c = 0; c < item.column; ++c) left += g.widths[size_t(c)] + column_gap_;
        for (int32_t row = 0; row < item.row; ++row) top += g.heights[size_t(row)] + row_gap_;
        const int32_t cell_w = g.widths[size_t(item.column)], cell_h = g.heights[size_t(item.row)];
        const Point m = item.visual->get_min_size();
        const uint32_t f = item.visual->flags();
        const int32_t w = (f & kStretchWidth) ? cell_w : m.x;
        const int32_t h = (f & kStretchHeight) ? cell_h : m.y;
        // Across, an item sits at the left of its cell unless it asks for centring; down, one that
        // does not stretch is always centred. An item 20 wide centred in a cell of 64 moves 22 to
        // the right.
        if (!(f & kStretchWidth) && (f & kCentreInCell)) left += (cell_w - w) / 2;
        if (!(f & kStretchHeight)) top += (cell_h - h) / 2;
        item.visual->set_rect({left, top, left + w, top + h});
    }
}

// --- GroupLoose ------------------------------------------------------------------

Point GroupLoose::get_min_size() {
    // Measured from 0,0 rather than from the leftmost child, so space before the first child
    // counts until normalise removes it.
    Point size{};
    for (CVisualOb* c : children_) {
        const Rect r = c->get_rect();
        const Point m = c->get_min_size();
        size.x = std::max(size.x, r.left + m.x);
        size.y = std::max(size.y, r.top + m.y);
    }
    return size;
}

void GroupLoose::set_rect(const Rect& r) {
    CPaintObject::set_rect(r);
    for (CVisualOb* c : children_) {
        const Rect at = c->get_rect();
        const Point m = c->get_min_size();
        c->set_rect({at.left, at.top, at.left + m.x, at.top + m.y});
    }
}

void GroupLoose::normalise() {
    if (children_.empty()) return;
    // Starts from a real child, not from 0, so that children lying wholly to the right or below
    // are pulled back too: lefts of 12 and 30 become 0 and 18.
    int32_t left = children_[0]->get_rect().left, top = children_[0]->get_rect().top;
    for (CVisualOb* c : children_) {
        left = std::min(left, c->get_rect().left);
        top = std::min(top, c->get_rect().top);
    }
    for (CVisualOb* c : children_) c->set_rect(Offset(c->get_rect(), -left, -top));
}

// --- CBorder ---------------------------------------------------------------------

CBorder::~CBorder() {
    std::vector<CVisualOb*> child;
    if (child_ != nullptr) child.push_back(child_);
    // Cleared before the child is destroyed, so that child_ never points to a deleted visual.
    child_ = nullptr;
    DestroyChildren(child);
}

Point CBorder::get_min_size() {
    const Point m = child_ ? child_->get_min_size() : Point{};
    // The edge is added once per axis, not once per side: a 40 by 20 child under kResizable needs
    // 43 by 23.
    return {m.x + edge(), m.y + edge()};
}

void CBorder::set_rect(const Rect& r) {
    Rect placed = r;
    // A closed frame lays out its child even at an unchanged size; an open one then only moves.
    if (r.width() != rect_.width() || r.height() != rect_.height() || !is_open()) {
        const Point min = get_min_size();
        placed.right = placed.left + std::max(placed.width(), min.x);
        placed.bottom = placed.top + std::max(placed.height(), min.y);
        CPaintObject::set_rect(placed);
        if (child_ != nullptr) child_->set_rect({0, 0, placed.width() - edge(), placed.height() - edge()});
        return;
    }
    CPaintObject::set_rect(placed);
}

void CBorder::draw_self(Canvas& canvas) {
    if (get_view_kind() == kViewPanel) return;
    const Rect c = get_client_rect();
    if (flags_ & kFillFace) canvas.fill_rect(c, Rgb(240, 240, 240));
    const Colour shadow = Rgb(160, 160, 160), light = Rgb(180, 180, 180);
    canvas.fill_rect({c.left, c.top, c.right, c.top + 1}, light);
    canvas.fill_rect({c.left, c.top, c.left + 1, c.bottom}, light);
    canvas.fill_rect({c.left, c.bottom - 1, c.right, c.bottom}, shadow);
    canvas.fill_rect({c.right - 1, c.top, c.right, c.bottom}, shadow);
}

}  // namespace tl::editor
