// Two-integrator state-variable filter with simultaneous low-, high-,
// band-pass and band-reject outputs.
#pragma once

#include "dsp/filters/filter_pitch.h"
#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

struct StateVariableTables {
    const ULookup* cutoff = nullptr;           // "ug_filter_sv Cutoff"
    const ULookup* resonance_limit = nullptr;  // "ug_filter_sv Resonance Limit"
};

// Frequency coefficient for a cutoff pitch, at most f_limit.
inline float StateVariableFrequency(float pitch, FreqScale scale, float f_limit, const StateVariableTables& t,
                                    float sample_rate) {
    float f;
    if (UsesPitchTable(pitch, scale)) {
        f = t.cutoff->lookup_interpolated(pitch);
    } else {
        f = float(CutoffHz(pitch, scale) * kFilterTwoPi / sample_rate);
    }
    return f < f_limit ? f : f_limit;
}

// Damping q and the largest stable frequency coefficient for a resonance.
inline void StateVariableResonance(float resonance, const StateVariableTables& t, float* q, float* f_limit) {
    float v = resonance > 0.0f ? resonance : 0.0f;  // NaN reads as 0
    if (v > 0.9992f) v = 0.9992f;
    *q = 2.0f - 2.0f * v;
    *f_limit = t.resonance_limit->get(int32_t(512.0f * v));
}

struct StateVariableState {
    float low = 0.0f;
    float band = 0.0f;

    // One sample; returns the high-pass value (band and low are the new state).
    // The band update is the textbook band + f * high with high expanded
    // (high = x - low - (q + f) * band) and grouped so that the next band
    // waits on two operations after the previous band and three after the
    // previous low, where the textbook order takes five: that serial
    // recurrence bounds this filter's speed, and high itself is off it.
    // There is no per-sample denormal guard: the audio thread flushes
    // denormals.
    float Step(float x, float f, float q) {
        const float keep = 1.0f - f * (q + f);  // loop-invariant when f and q are
        const float next_band = keep * band + (f * x - f * low);
        const float high = x - q * band - (low + f * band);
        low = low + f * band;
        band = next_band;
        return high;
    }

    // Once per block: a decayed state is cleared before it can turn
    // denormal, for callers that do not flush denormals.
    void FlushTinyState() {
        low = FlushTiny(low);
        band = FlushTiny(band);
    }
};

}  // namespace tl::dsp
