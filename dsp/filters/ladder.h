// Four-pole resonant low-pass ladder: four one-pole stages with a zero at
// Nyquist each, global feedback from the last stage, and a cubic soft limit on
// the last stage.
#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/filters/filter_pitch.h"
#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

struct LadderTables {
    const ULookup* kp = nullptr;     // "Moog LP kp"
    const ULookup* scale = nullptr;  // "Moog LP Scale"
};

struct LadderCoefficients {
    float p = 0.0f;      // stage gain (k + 1) / 2
    float k = 0.0f;      // stage feedback
    float scale = 0.0f;  // resonance scaling for the cutoff
    float r = 0.0f;      // global feedback
};

inline LadderCoefficients LadderCoefficientsFor(float pitch, float resonance, FreqScale scale, const LadderTables& t,
                                                float sample_rate) {
    LadderCoefficients c;
    if (UsesPitchTable(pitch, scale)) {
        const float u = std::min(pitch, 1.0f);
        c.k = t.kp->lookup_interpolated(u);
        c.scale = t.scale->lookup_interpolated(u);
    } else {
        const double cut = 2.0 * std::min(CutoffHz(pitch, scale), 0.495 * sample_rate) / sample_rate;
        const double k = 3.6 * cut - 1.6 * cut * cut - 1.0;
        c.k = float(k);
        c.scale = float(std::exp((1.0 - (k + 1.0) / 2.0) * 1.386249));
    }
    c.p = (c.k + 1.0f) * 0.5f;
    c.r = resonance * c.scale;
    return c;
}

struct LadderState {
    float t_prev = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f, y4 = 0.0f;

    float Step(float x, const LadderCoefficients& c) {
        const float t = x - c.r * y4;
        const float n1 = FlushTiny(c.p * (t + t_prev) - c.k * y1);
        const float n2 = FlushTiny(c.p * (n1 + y1) - c.k * y2);
        const float n3 = FlushTiny(c.p * (n2 + y2) - c.k * y3);
        float n4 = c.p * (n3 + y3) - c.k * y4;
        n4 = n4 - n4 * n4 * n4 * 0.16666667f;
        t_prev = t;
        y1 = n1;
        y2 = n2;
        y3 = n3;
        y4 = FlushTiny(n4);
        return y4;
    }

    bool Finite() const { return std::isfinite(y4) && std::isfinite(y1) && std::isfinite(y2) && std::isfinite(y3) && std::isfinite(t_prev); }
};

}  // namespace tl::dsp
