// The frequency analyser's display (Ctl_FreqAn): the spectrum its engine
// module measured, on a linear (bins up to half the sample rate) or a
// logarithmic (40 Hz steps of two octaves) frequency axis, 0 to -60 dB.
//
// Threads: the user-interface thread.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class AnalyserDisplay final : public hasOwnerDrawn {
public:
    static constexpr int32_t kLinearValues = 512;
    static constexpr int32_t kLogValues = 528;
    static constexpr Colour kGridColour = Rgb(0, 80, 0);
    static constexpr Colour kTraceColour = Rgb(0, 255, 0);

    struct Mark {
        int32_t x;
        std::string label;
    };
    // The frequency lines of a window w wide: linear, at sample rate rate,
    // or logarithmic.
    static std::vector<Mark> FrequencyMarks(bool linear, double rate, int32_t w);

    AnalyserDisplay() { linear_.fill(-100.0f); log_.fill(-100.0f); }

    // Takes the spectrum of a ug_freq_anal (data of kNotifyDisplayData).
    void on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) override;
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    Point get_draw_size() const override { return {128, 50}; }

    // Levels in dB.
    std::array<float, kLinearValues>& linear_levels() { return linear_; }
    std::array<float, kLogValues>& log_levels() { return log_; }
    void set_sample_rate(double rate) { rate_ = rate; }

private:
    std::array<float, kLinearValues> linear_{};
    std::array<float, kLogValues> log_{};
    double rate_ = 44100.0;
};

}  // namespace tl::editor
