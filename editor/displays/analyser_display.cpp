/*
 * Draws a measured spectrum as a trace over a grid of level and frequency lines. A notification
 * from the engine module copies both the linear and the logarithmic levels, and draw picks one set
 * by the module's current setting, so changing the axis needs no new measurement.
 */
#include "editor/displays/analyser_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/meters/ug_freq_anal.h"
#include "editor/displays/display_text.h"
#include "engine/tl_audio_master.h"

namespace tl::editor {

namespace {

// "Frequency Scale" says "0" for the linear axis.
bool AnalyserIsLinear(const doc::CUG& module) {
    // A module without this plug gets the logarithmic axis.
    const doc::CPlug2* plug = module.FindPlug("Frequency Scale");
    return plug != nullptr && plug->value() == "0";
}

std::string KilohertzLabel(double hz) {
    char text[32];
    std::snprintf(text, sizeof text, hz > 999.0 ? "%.1f" : "%.2f", hz / 1000.0);
    std::string label = text;
    // Labels are kept short: 40 Hz becomes "0.04" and then ".04", 2560 Hz stays "2.6", and 40960
    // Hz goes from "41.0" to "41", which leaves room for the "k".
    if (label.size() >= 2 && label.compare(label.size() - 2, 2, ".0") == 0) label.resize(label.size() - 2);
    if (label.compare(0, 2, "0.") == 0) label.erase(0, 1);
    if (label.size() < 3) label += "k";
    return label;
}

}  // namespace

std::vector<AnalyserDisplay::Mark> AnalyserDisplay::FrequencyMarks(bool linear, double rate, int32_t w) {
    std::vector<Mark> marks;
    if (linear) {
        const int64_t r = std::max<int64_t>(1, int64_t(rate));
        // Integer division rounds half the rate down to a multiple of 5000: 44100 gives 20000, so
        // the first marks fall at 5, 10, 15 and 20 kHz. The maximum above keeps the later division
        // by r from being one by zero.
        const int64_t f0 = r / 2 / 5000 * 5000;
        for (int64_t k = 0; k <= 4; ++k) {
            const int64_t u = f0 * (k + 1) / 4 / 1000 * 1000;
            marks.push_back({int32_t(u * 2 * w / r), std::to_string(u / 1000) + "k"});
        }
    } else {
        // Each step of two octaves takes 2/11 of the width: in a window 110 wide, 40 Hz is at x 20
        // and 160 Hz at 40.
        double f = 40.0;
        for (int32_t k = 0; k <= 5; ++k, f *= 4.0)
            marks.push_back({int32_t(double(w) * (2 * k + 2) / 11 + 0.5), KilohertzLabel(f)});
    }
    return marks;
}

void AnalyserDisplay::on_module_notify(CMyOwnerDrawn&, int32_t code, intptr_t data) {
    if (code != kNotifyDisplayData || data == 0) return;
    auto* analyser = dynamic_cast<ug_freq_anal*>(reinterpret_cast<ug_base*>(data));
    if (analyser == nullptr) return;
    auto spectrum = std::make_unique<ug_freq_anal::Spectrum>();
    // With nothing new in the feed, the previous trace stays.
    if (!analyser->feed().Take(*spectrum)) return;
    std::copy_n(spectrum->bins.begin(), kLinearValues, linear_.begin());
    std::copy_n(spectrum->bands.begin(), kLogValues, log_.begin());
    if (analyser->master != nullptr) rate_ = analyser->master->sample_rate();
}

void AnalyserDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    const int32_t w = size.x, h = size.y;
    canvas.fill_rect({0, 0, w, h}, 0);
    for (int32_t k = 0; k <= 3; ++k) {
        // The height spans 75 dB with 5 dB of headroom above 0: at h 75 the lines are at y 5, 25,
        // 45 and 65. The trace below uses the same scale, so a change here must be made there too.
        const int32_t y = (5 * h + 20 * h * k) / 75;
        canvas.line({15, y}, {w, y}, kGridColour);
        DrawTtyText(window, canvas, 5, y - 5, std::to_string(-20 * k));
    }
    const bool linear = AnalyserIsLinear(window.module());
    for (const Mark& mark : FrequencyMarks(linear, rate_, w)) {
        canvas.line({mark.x, 8}, {mark.x, h}, kGridColour);
        DrawTtyText(window, canvas, mark.x, 0, mark.label);
    }
    const float* values = linear ? linear_.data() : log_.data();
    const int32_t count = linear ? kLinearValues : kLogValues;
    std::vector<Point> points(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Infinite or NaN levels are drawn as -100 dB, below the bottom edge; the clamp then keeps
        // y within what the integer cast can hold.
        const double v = std::isfinite(values[i]) ? double(values[i]) : -100.0;
        const double y = std::clamp(std::round((5.0 - v) * h / 75.0), 0.0, 1000.0);
        points[size_t(i)] = {int32_t(int64_t(i) * w / count), int32_t(y)};
    }
    canvas.polyline(points.data(), points.size(), kTraceColour);
}

}  // namespace tl::editor
