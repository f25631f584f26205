// A thin line of one or two segments that joins a rotary switch's pointer
// angle to its entry's label. It only draws: never hit, no input.
//
// Threads: the user-interface thread.
#pragma once

#include <vector>

#include "editor/visual/visual_ob.h"

namespace tl::editor {

class LeaderLine final : public CPaintObject {
public:
    // The points in the parent's coordinates; the rectangle becomes their
    // bounding box (one pixel wider and taller, so that the end points draw).
    LeaderLine(const std::vector<Point>& points, Colour colour);

    const std::vector<Point>& points() const { return points_; }  // own coordinates
    Colour colour() const { return colour_; }
    // Its own size: a free group gives children their minimum size.
    Point get_min_size() override { return {rect_.width(), rect_.height()}; }
    void draw_self(Canvas& canvas) override;

private:
    std::vector<Point> points_;
    Colour colour_;
};

}  // namespace tl::editor
