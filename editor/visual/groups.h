// Visuals that lay out other visuals: the grid (CGroup), the free layout
// (GroupLoose) and the frame with one child group (CBorder).
#pragma once

#include <vector>

#include "editor/visual/visual_ob.h"

namespace tl::editor {

// Items in rows and columns. Each row is as tall as its tallest item's
// minimum height and each column as wide as its widest item; a gap follows
// every row and column, the last ones too. Spare size goes to the column of
// the last item with kStretchWidth and the row of the last with
// kStretchHeight; a group is never made smaller than its minimum.
class CGroup : public CPaintObject {
public:
    CGroup() = default;
    // Deletes its items: a group owns what it lays out.
    ~CGroup() override;

    std::unique_ptr<GenericIterator> create_child_iterator() override;
    Point get_min_size() override;
    void set_rect(const Rect& r) override;

    // Appends the visual as a child in that cell.
    void add_item(CVisualOb* visual, int32_t row, int32_t column);
    // The row after the lowest one used.
    int32_t next_row() const { return highest_row_ + 1; }
    void set_gaps(int32_t column_gap, int32_t row_gap) {
        column_gap_ = column_gap;
        row_gap_ = row_gap;
    }

    // Places the items in their cells for the current size.
    void place_items();

private:
    friend class it_visual_ob_group;
    struct Item {
        CVisualOb* visual;
        int32_t row;
        int32_t column;
    };
    struct Grid {
        std::vector<int32_t> heights, widths;
        int32_t stretch_row = -1, stretch_column = -1;
    };
    Grid Measure();
    void Forget(const CVisualOb* visual);

    std::vector<CVisualOb*> children_;
    std::vector<Item> items_;
    int32_t highest_row_ = -1;
    int32_t column_gap_ = 2;
    int32_t row_gap_ = 4;
};

// A group's children; removing one also removes its grid cell.
class it_visual_ob_group final : public it_visual_ob_list {
public:
    explicit it_visual_ob_group(CGroup& group) : it_visual_ob_list(group.children_), group_(group) {}
    CVisualOb* remove_current() override;

private:
    CGroup& group_;
};

// Children keep their own positions; the group is as large as they reach.
class GroupLoose : public CPaintObject {
public:
    ~GroupLoose() override { DestroyChildren(children_); }
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_list>(children_);
    }
    // The largest left + minimum width and top + minimum height of the children.
    Point get_min_size() override;
    // Gives every child its minimum size where it stands.
    void set_rect(const Rect& r) override;
    // Moves the children so that the smallest left and top become 0.
    void normalise();

private:
    std::vector<CVisualOb*> children_;
};

// A frame around one child group, with an edge of 1 pixel (3 under
// kResizable) drawn only outside the panel.
class CBorder : public CPaintObject {
public:
    ~CBorder() override;
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_single>(child_);
    }
    // The group's minimum plus the edge.
    Point get_min_size() override;
    // Grows to at least the group's minimum plus the edge and gives the group
    // the size less the edge, at 0,0.
    void set_rect(const Rect& r) override;
    void draw_self(Canvas& canvas) override;

protected:
    int32_t edge() const { return (flags_ & kResizable) ? 3 : 1; }
    CVisualOb* child_ = nullptr;
};

}  // namespace tl::editor
