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
    // No per-sample denormal guard: the audio thread runs with denormals
    // flushed, and a guard's two extra additions on each state variable
    // would lengthen the loop-carried chain that bounds this filter's speed.
    float Step(float x, float f, float q) {
        low = low + f * band;
        const float high = x - q * band - low;
        band = band + f * high;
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
