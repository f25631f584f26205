/*
 * Copies captures out of the scope's engine module and plots them over a volt grid.
 * on_module_notify fills a_ and b_ when a capture can be taken, and draw only reads them, so the
 * last traces stay on screen until another arrives. Grid, labels and traces share one scale from
 * PixelsPerVolt, with 0 V at half the height.
 */
#include "editor/displays/scope_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/meters/ug_scope.h"
#include "editor/displays/display_text.h"

namespace tl::editor {

namespace {

bool ScopeInputConnected(const doc::CUG& module, std::string_view name) {
    const doc::CPlug2* plug = module.FindPlug(name);
    return plug != nullptr && !plug->connections().empty();
}

}  // namespace

void ScopeDisplay::on_module_notify(CMyOwnerDrawn&, int32_t code, intptr_t data) {
    if (code != kNotifyDisplayData || data == 0) return;
    // The sender must have made data from a ug_base pointer, since reinterpret_cast adjusts
    // nothing; dynamic_cast then turns away other module types.
    auto* scope = dynamic_cast<ug_scope*>(reinterpret_cast<ug_base*>(data));
    if (scope == nullptr) return;
    ug_scope::Capture capture;
    if (!scope->feed().Take(capture)) return;
    for (int32_t i = 0; i < kPoints; ++i) {
        a_[size_t(i)] = capture.a[size_t(i)];
        b_[size_t(i)] = capture.b[size_t(i)];
    }
}

void ScopeDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    const int32_t w = size.x, h = size.y, y0 = h / 2;
    canvas.fill_rect({0, 0, w, h}, 0);
    canvas.line({0, y0}, {w, y0}, kGridColour);
    canvas.line({w / 2, 0}, {w / 2, h}, kGridColour);
    const double k = PixelsPerVolt(h);
    // For h = 86, k is about 4 and y0 is 43, so 10 V lies near row 3.
    auto y_of_volts = [&](double v) { return int32_t(y0 - v * k); };
    // Every volt; in a low window every 4 V.
    const int32_t step = h < 50 ? 4 : 1;
    for (int32_t v = -10; v <= 10; ++v) {
        if (v % step != 0) continue;
        const int32_t half = v % 5 == 0 ? 4 : 2;
        canvas.line({w / 2 - half, y_of_volts(v)}, {w / 2 + half + 1, y_of_volts(v)}, kGridColour);
    }
    if (h > 30) {
        const int32_t half_char = TtyCharHeight(window) / 2;
        for (int32_t v = -10; v <= 10; v += 5) {
            char label[16];
            std::snprintf(label, sizeof label, "%2.0f", double(v));
            DrawTtyText(window, canvas, w / 2 + 4, y_of_volts(v) - half_char, label);
        }
    }
    auto trace = [&](const std::array<float, kPoints>& values, Colour c) {
        Point points[kPoints];
        for (int32_t i = 0; i < kPoints; ++i) {
            // The limits keep the later conversion to int32_t in range, and a NaN or infinity is
            // plotted as 0 V.
            const double s = std::isfinite(values[size_t(i)]) ? std::clamp(double(values[size_t(i)]), -100.0, 100.0) : 0.0;
            points[i] = {i == 0 ? 0 : w * i / kPoints, int32_t(y0 - s * 10.0 * k)};
        }
        canvas.polyline(points, kPoints, c);
    };
    if (ScopeInputConnected(window.module(), "Signal A")) trace(a_, kTraceA);
    if (ScopeInputConnected(window.module(), "Signal B")) trace(b_, kTraceB);
}

}  // namespace tl::editor
