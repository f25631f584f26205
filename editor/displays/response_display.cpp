/*
 * Paints the cross and, once SetTable has supplied a table, one polyline per trace with the row
 * number as x, whatever the window's width.
 */
#include "editor/displays/response_display.h"

#include <algorithm>

namespace tl::editor {

void ResponseDisplay::draw(CMyOwnerDrawn&, Canvas& canvas, Point size) {
    const int32_t w = size.x, h = size.y;
    canvas.fill_rect({0, 0, w, h}, 0);
    canvas.line({0, h / 2}, {w, h / 2}, kGridColour);
    canvas.line({w / 2, 0}, {w / 2, h}, kGridColour);
    if (!has_table_) return;
    for (int32_t trace = 0; trace < kTraces; ++trace) {
        std::array<Point, kRows> points;
        for (int32_t j = 0; j < kRows; ++j) {
            // Values count pixels up from the bottom edge: 30 in a window 100 high gives y = 70.
            // The 64-bit subtraction cannot overflow before the clamp.
            const int64_t y = int64_t(h) - table_[size_t(j)][size_t(trace)];
            points[size_t(j)] = {j, int32_t(std::clamp<int64_t>(y, -kCoordinateLimit, kCoordinateLimit))};
        }
        canvas.polyline(points.data(), points.size(), kTraceColour);
    }
}

}  // namespace tl::editor
