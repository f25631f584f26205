// Peaking equaliser: a second-order section with boost or cut around the
// cutoff, bandwidth in octaves.
#pragma once

#include <algorithm>
#include <cmath>

#include "dsp/filters/filter_pitch.h"

namespace tl::dsp {

struct PeakingEqCoefficients {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;  // normalised by a0
};

// Coefficients for a centre pitch, a resonance (bandwidth of 10 octaves per
// unit) and a boost (10 dB per volt). Computed in double and kept finite and
// stable for every input: the centre is held to 0 … pi (at 0 the section is
// transparent; near pi the bandwidth term would overflow sinh), a negative
// bandwidth means none, the boost is held to its +-10 V range, and the
// bandwidth term is capped where the poles would reach the unit circle in
// single precision.
inline PeakingEqCoefficients PeakingEqCoefficientsFor(float pitch, float resonance, float boost, FreqScale scale,
                                                      float sample_rate) {
    constexpr double kPi = 3.141592653589793;
    const double w = std::min(CutoffHz(pitch, scale) * kFilterTwoPi / sample_rate, kPi);
    const double s = std::sin(w);
    const double bandwidth = resonance > 0.0f ? 10.0 * double(resonance) : 0.0;
    const double g = std::clamp(double(boost), -1.0, 1.0);
    const double A = boost == boost ? std::pow(10.0, 2.5 * g) : 1.0;
    double alpha = 0.0;
    if (w > 0.0 && bandwidth > 0.0) {
        // s * sinh(ln2/2 * bw * w / s); its limit as w -> 0 is 0.
        const double x = std::min(std::log(2.0) / 2.0 * bandwidth * w / std::max(s, 1e-300), 60.0);
        alpha = std::min({s * std::sinh(x), 1e4 * A, 1e4});
    }
    const double cw = std::cos(w);
    const double a0 = 1.0 + alpha / A;
    PeakingEqCoefficients c;
    c.b0 = float((1.0 + alpha * A) / a0);
    c.b1 = float(-2.0 * cw / a0);
    c.b2 = float((1.0 - alpha * A) / a0);
    c.a1 = float(-2.0 * cw / a0);
    c.a2 = float((1.0 - alpha / A) / a0);
    return c;
}

struct PeakingEqState {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float Step(float x, const PeakingEqCoefficients& c) {
        const float y = FlushTiny(c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    bool Finite() const { return std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2); }
};

}  // namespace tl::dsp
