/*
 * Clears the window and draws the volt axes, the identity diagonal, the ticks and the labels as a
 * background for a curve. Positions are offsets from the window's centre, with g scaling the
 * distance per volt.
 */
#include "editor/displays/wave_shape_grid.h"

#include <cstdio>
#include <cstdlib>

#include "editor/displays/display_text.h"
#include "editor/displays/owner_drawn.h"

namespace tl::editor {

void DrawWaveShapeGrid(const CMyOwnerDrawn& window, Canvas& canvas, Point size, double g) {
    const int32_t w = size.x, h = size.y, cx = w / 2, cy = h / 2;
    canvas.fill_rect({0, 0, w, h}, 0);
    canvas.line({0, cy}, {w, cy}, kShapeGridColour);
    canvas.line({cx, 0}, {cx, h}, kShapeGridColour);
    canvas.line({0, h - 1}, {w, -1}, kShapeGridColour);
    // Both axes take their tick spacing from the height, as the labels of the vertical one do.
    for (int32_t v = -5; v <= 5; ++v) {
        // With h = 100 and g = 1 a volt is 10 pixels, so v = 3 lies 30 above and 30 right of the
        // centre. The cast truncates toward zero, which keeps v and -v symmetrical.
        const int32_t off = int32_t(v * h / 10.0 * g);
        const int32_t half = (v == 0 || std::abs(v) == 5) ? 4 : 2;
        canvas.line({cx - half, cy - off}, {cx + half + 1, cy - off}, kShapeGridColour);
        canvas.line({cx + off, cy - half}, {cx + off, cy + half + 1}, kShapeGridColour);
    }
    // Moves the labels of the vertical axis up by half a character, so that they centre on their
    // ticks.
    const int32_t half_char = TtyCharHeight(window) / 2;
    char label[16];
    for (int32_t v : {-5, -3, 1, 3, 5}) {
        std::snprintf(label, sizeof label, "%2.0f", double(v));
        DrawTtyText(window, canvas, cx + 4, cy - int32_t(v * h / 10.0 * g) - half_char, label);
    }
    for (int32_t v : {-4, -2, 0, 2, 4}) {
        std::snprintf(label, sizeof label, "%2.0f", double(v));
        DrawTtyText(window, canvas, cx + int32_t(v * w / 10.0 * g), cy + 4, label, kAlignCentre);
    }
}

}  // namespace tl::editor
