/*
 * Stores a line relative to its own bounding box, which becomes its rectangle in the parent, and
 * draws it segment by segment.
 */
#include "editor/module_controls/leader_line.h"

#include <algorithm>

namespace tl::editor {

LeaderLine::LeaderLine(const std::vector<Point>& points, Colour colour) : colour_(colour) {
    flags_ |= kHitChildren | kOwnedByParent;
    if (points.empty()) return;
    Rect box{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (const Point& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x + 1);
        box.bottom = std::max(box.bottom, p.y + 1);
    }
    rect_ = box;
    // Points (10, 5) and (14, 2) give the box 10, 2, 15, 6 and are stored as (0, 3) and (4, 0).
    for (const Point& p : points) points_.push_back({p.x - box.left, p.y - box.top});
}

void LeaderLine::draw_self(Canvas& canvas) {
    for (size_t i = 1; i < points_.size(); ++i) canvas.line(points_[i - 1], points_[i], colour_);
}

}  // namespace tl::editor
