// Second-order all-pass phase shifter (direct form II).
#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/filters/filter_pitch.h"
#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

struct AllpassTables {
    const ULookup* radius = nullptr;  // "ug_filter_allpass A": exp(-2*pi*x)
    const ULookup* cosine = nullptr;  // "ug_filter_allpass B": 2*cos(2*pi*x)
};

struct AllpassCoefficients {
    float a1 = 0.0f;
    float a2 = 0.0f;
};

// Lowest normalised cutoff. At 0 the two poles sit on z = 1 and the state
// grows without bound (a cutoff of 0 Hz or below on the kHz scale); this keeps
// them strictly inside the unit circle in single precision.
inline constexpr double kAllpassMinCutoff = 1e-5;

inline AllpassCoefficients AllpassCoefficientsFor(float pitch, float resonance, FreqScale scale,
                                                  const AllpassTables& t, float sample_rate) {
    float m = 1.5f * resonance + 0.5f;
    if (!(m >= 0.5f)) m = 0.5f;
    if (m > 4.0f) m = 4.0f;
    const double d = std::clamp(CutoffHz(pitch, scale) / sample_rate, kAllpassMinCutoff, 0.5);
    AllpassCoefficients c;
    if (pitch < 0.0f) {
        c.a1 = float(2.0 * std::exp(-kFilterTwoPi / 2 * d * m) * std::cos(kFilterTwoPi * d));
        c.a2 = float(std::exp(-kFilterTwoPi * d * m));
    } else {
        const float width = float(std::min(d * m, 1.0));
        c.a1 = t.radius->lookup_interpolated(width / 2) * t.cosine->lookup_interpolated(float(d));
        c.a2 = t.radius->lookup_interpolated(width);
    }
    return c;
}

struct AllpassState {
    float w1 = 0.0f;
    float w2 = 0.0f;

    float Step(float x, const AllpassCoefficients& c) {
        const float w0 = FlushTiny(x + c.a1 * w1 - c.a2 * w2);
        const float y = w2 + c.a2 * w0 - c.a1 * w1;
        w2 = w1;
        w1 = w0;
        return y;
    }
};

}  // namespace tl::dsp
