// The shared tables by name, each filled on first use. Tables that depend on
// the sample rate are kept per integer rate (see shared_lookups.h).
//
// Construction thread only; the returned tables are then read-only and may be
// read from any thread for the life of the process.
#pragma once

#include <cstdint>

#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

inline constexpr int32_t kCurveTableSize = 514;  // 512 steps and two guard entries
inline constexpr int32_t kCurveSteps = 512;

// The key of a sample-rate dependent table.
int32_t SampleRateKey(float sample_rate);

// Frequency in Hz of entry i of a table on the pitch axis (0 … 10 V).
double TablePitchHz(int32_t i);

// "osc pitch lookup": phase increments for one octave, 8 V … 9 V.
const ULookup_Integer& OscPitchLookup(float sample_rate);
// "1 pole l": one-pole feedback coefficient over the pitch axis.
const ULookup& OnePoleCoefficientTable(float sample_rate);
// "ug_filter_allpass A" and "ug_filter_allpass B".
const ULookup& AllpassRadiusTable();
const ULookup& AllpassCosineTable();
// "Moog LP kp" and "Moog LP Scale".
const ULookup& LadderKpTable(float sample_rate);
const ULookup& LadderScaleTable(float sample_rate);
// "ug_filter_sv Cutoff" and "ug_filter_sv Resonance Limit".
const ULookup& StateVariableCutoffTable(float sample_rate);
const ULookup& StateVariableResonanceLimitTable();
// "Equal Power Curve", "Sin Equal Power Curve", "db Curve", "UVCA Trunc Exp Curve".
const ULookup& EqualPowerCurve();
const ULookup& SinEqualPowerCurve();
const ULookup& DecibelCurve();
const ULookup& TruncatedExpCurve();
// "Sine-C Interpolation": 33 phase rows of 8 windowed-sinc taps for sample
// playback, each row summing to 1.
const ULookup& SincInterpolationKernel();

}  // namespace tl::dsp
