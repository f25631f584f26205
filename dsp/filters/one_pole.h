// One-pole low-pass (and its complement, the high-pass).
#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/filters/filter_pitch.h"
#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

// Feedback coefficient for a cutoff pitch; the table is "1 pole l".
inline float OnePoleCoefficient(float pitch, FreqScale scale, const ULookup& table, float sample_rate) {
    if (UsesPitchTable(pitch, scale)) return table.lookup_interpolated(std::min(pitch, 1.0f));
    const double hz = std::min(CutoffHz(pitch, scale), 0.495 * sample_rate);
    return float(std::exp(-kFilterTwoPi * hz / sample_rate));
}

struct OnePoleState {
    float y = 0.0f;

    // One sample of the low-pass; the high-pass output is x - y.
    float Step(float x, float a) {
        y = FlushTiny(x + a * (y - x));
        return y;
    }
};

}  // namespace tl::dsp
