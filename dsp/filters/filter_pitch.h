// Cutoff conversions shared by the filters. A cutoff is a pitch sample value,
// 1 V/octave or 1 V/kHz by the filter's "Freq Scale".
#pragma once

#include "dsp/tables/pitch.h"

namespace tl::dsp {

// Single-precision 2*pi, as the coefficient tables were built with it.
inline constexpr double kFilterTwoPi = double(6.2831855f);

// Cutoff in Hz, never negative and never NaN: a negative frequency (the kHz
// scale below 0 V) or a NaN pitch would turn every filter's recursion
// unstable, so both mean 0 Hz.
inline double CutoffHz(float pitch, FreqScale scale) {
    const double hz = PitchToHz(pitch, scale);
    return hz > 0.0 ? hz : 0.0;
}

// True where the filters read their coefficient from a table: the octave
// scale from 0 V up (above 10 V the top entry is used).
inline bool UsesPitchTable(float pitch, FreqScale scale) {
    return scale == FreqScale::kVoltPerOctave && pitch >= 0.0f;
}

// Adding and removing a tiny constant flushes denormal and near-denormal
// state to exactly zero, so decaying filters never run on the slow path.
inline float FlushTiny(float x) { return x + 1e-18f - 1e-18f; }

}  // namespace tl::dsp
