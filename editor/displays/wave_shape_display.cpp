/*
 * Keeps a pixel copy of a control's curve text and lets the mouse edit it. Mouse down picks a
 * point, a move shifts it and writes the text back through Store, and mouse up ends the drag.
 * dragged_ ties these together: it holds the index of the held point or -1, and while it is set
 * Reload leaves points_ alone, so a value notification that arrives mid-drag cannot replace the
 * points under the mouse.
 */
#include "editor/displays/wave_shape_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/shaping/wave_shape_curve.h"
#include "editor/displays/display_text.h"
#include "editor/displays/wave_shape_grid.h"

namespace tl::editor {

WaveShapeDisplay::WaveShapeDisplay(doc::CControl& control) : control_(control) { Reload(); }

WaveShapeDisplay::Points WaveShapeDisplay::ParseCurve(std::string_view text) {
    // Blank text has to be swapped for the default curve before the parse, because points a text
    // leaves out stay at (0, 0).
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) text = dsp::kDefaultPointsCurve;
    dsp::CurvePoints read{};  // (0, 0): -5 V, +5 V
    dsp::ParseCurvePoints(text, read);
    Points points{};
    for (size_t k = 0; k < points.size(); ++k) points[k] = {read[k].x, read[k].y};
    return points;
}

std::string WaveShapeDisplay::CurveText(const Points& points) {
    std::string text;
    char pair[64];
    for (const Point& p : points) {
        // One pixel is 0.1 V, so a single decimal loses nothing: x = 75, y = 25 becomes
        // "(2.5,2.5)". The y axis is flipped because pixels count downwards.
        std::snprintf(pair, sizeof pair, "(%3.1f,%3.1f)", p.x / 10.0 - 5.0, 5.0 - p.y / 10.0);
        text += pair;
    }
    return text;
}

void WaveShapeDisplay::Reload() {
    if (dragged_ < 0) points_ = ParseCurve(control_.ValueTextFor(-1));
}

void WaveShapeDisplay::Store() { control_.SetValueFor(-1, CurveText(points_)); }

void WaveShapeDisplay::on_module_notify(CMyOwnerDrawn&, int32_t code, intptr_t) {
    if (code == doc::kNotifyValueChanged) Reload();
}

void WaveShapeDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    DrawWaveShapeGrid(window, canvas, size, 1.0);
    canvas.polyline(points_.data(), points_.size(), kShapeCurveColour);
    canvas.set_pixel(points_.back().x, points_.back().y, kShapeCurveColour);
    for (const Point& p : points_) canvas.frame_rect({p.x - 3, p.y - 3, p.x + 3, p.y + 3}, kShapeCurveColour);
    if (dragged_ >= 0) {
        const Point& p = points_[size_t(dragged_)];
        char text[64];
        std::snprintf(text, sizeof text, "%3.1f,%3.1f", p.x / 10.0 - 5.0, 5.0 - p.y / 10.0);
        DrawTtyText(window, canvas, 0, 0, text);
    }
}

void WaveShapeDisplay::on_draw_mouse_down(CMyOwnerDrawn&, uint32_t, Point p) {
    dragged_ = -1;
    // Searches in the reverse of the drawing order, so where handles overlap the one drawn last,
    // with the highest index, is picked.
    for (int32_t i = kPoints - 1; i >= 0; --i) {
        const Point& q = points_[size_t(i)];
        if (p.x >= q.x - 3 && p.x < q.x + 3 && p.y >= q.y - 3 && p.y < q.y + 3) {
            dragged_ = i;
            break;
        }
    }
    last_ = p;
}

void WaveShapeDisplay::on_draw_mouse_move(CMyOwnerDrawn& window, uint32_t, Point p) {
    if (dragged_ < 0) return;
    Point& q = points_[size_t(dragged_)];
    int32_t x = q.x + (p.x - last_.x);
    // The end points stay pinned to x = 0 and 100. An inner point keeps a pixel away from its
    // neighbours: between 20 and 40 it is held to 21..39. The std::max stops the upper bound from
    // falling below the lower one, which std::clamp does not allow, when the text has neighbours
    // out of order.
    if (dragged_ == 0)
        x = 0;
    else if (dragged_ == kPoints - 1)
        x = 100;
    else
        x = std::clamp(x, points_[size_t(dragged_ - 1)].x + 1, std::max(points_[size_t(dragged_ - 1)].x + 1,
                                                                        points_[size_t(dragged_ + 1)].x - 1));
    q = {x, std::clamp(q.y + (p.y - last_.y), 0, 100)};
    // Measuring the next move from the clamped point, not from the mouse, puts the point back
    // under the pointer as soon as the pointer returns into range.
    last_ = q;
    window.repaint();
    Store();
}

void WaveShapeDisplay::on_draw_mouse_up(CMyOwnerDrawn& window, uint32_t, Point) {
    if (dragged_ < 0) return;
    // Cleared before the calls below, so that a value notification may reload points_ again.
    dragged_ = -1;
    window.module().notifier().notify(kNotifyDisplayRefresh);
    Store();
}

}  // namespace tl::editor
