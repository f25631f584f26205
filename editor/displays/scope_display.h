// The oscilloscope's display (Ctl_Scope): a centre cross with a volt scale
// (±10 V fill 20/43 of the height each way) and the traces of the inputs
// that are connected, from the newest capture of the scope's engine module.
//
// Threads: the user-interface thread.
#pragma once

#include <array>

#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class ScopeDisplay final : public hasOwnerDrawn {
public:
    static constexpr int32_t kPoints = 100;
    static constexpr Colour kGridColour = Rgb(0, 100, 0);
    static constexpr Colour kTraceA = Rgb(0, 255, 0);
    static constexpr Colour kTraceB = Rgb(250, 250, 0);

    // Pixels per volt for a window of height h.
    static double PixelsPerVolt(int32_t h) { return h * 0.4651162790697674 * 0.1; }

    // Takes the capture of a ug_scope (data of kNotifyDisplayData).
    void on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) override;
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    Point get_draw_size() const override { return {10, 10}; }

    // Signal values (1.0 = 10 V) of the two channels.
    std::array<float, kPoints>& channel_a() { return a_; }
    std::array<float, kPoints>& channel_b() { return b_; }

private:
    std::array<float, kPoints> a_{};
    std::array<float, kPoints> b_{};
};

}  // namespace tl::editor
