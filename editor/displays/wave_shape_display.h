// The wave shaper's curve editor (Ctl_WaveShape): eleven points on a 0 to
// 100 grid (x = (volts + 5) × 10, y = (5 - volts) × 10), which is also their
// pixel place in the 100 by 100 window. Dragging a point rewrites the
// control's curve text, so the sound follows the drag.
//
// Threads: the user-interface thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "document/model/control.h"
#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class WaveShapeDisplay final : public hasOwnerDrawn {
public:
    static constexpr int32_t kPoints = 11;
    using Points = std::array<Point, kPoints>;

    explicit WaveShapeDisplay(doc::CControl& control);

    // The points of a curve text: "(x,y)" pairs in volts, clamped to ±5 V;
    // an empty text is the identity curve, points a text leaves out sit at
    // (-5 V, +5 V) as the shaper reads them.
    static Points ParseCurve(std::string_view text);
    // "(%3.1f,%3.1f)" per point, in volts.
    static std::string CurveText(const Points& points);

    void on_open(CMyOwnerDrawn& window) override { Reload(); }
    void on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) override;
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    void on_draw_mouse_down(CMyOwnerDrawn& window, uint32_t flags, Point p) override;
    void on_draw_mouse_move(CMyOwnerDrawn& window, uint32_t flags, Point p) override;
    void on_draw_mouse_up(CMyOwnerDrawn& window, uint32_t flags, Point p) override;

    const Points& points() const { return points_; }
    int32_t dragged() const { return dragged_; }

private:
    // Reads the control's text for the current program.
    void Reload();
    void Store();

    doc::CControl& control_;
    Points points_{};
    int32_t dragged_ = -1;
    Point last_{};
};

}  // namespace tl::editor
