// Pitch conventions: a sample value of 1.0 is 10 V. On the octave scale
// 5 V is 440 Hz and each volt doubles the frequency; on the linear scale one
// volt is 1 kHz. Oscillator phase is a 32-bit accumulator (2^32 per cycle).
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

// The "Freq Scale" choice of oscillators and filters.
enum class FreqScale : int16_t { kVoltPerOctave = 0, kVoltPerKhz = 1 };

// Frequency in Hz for a pitch sample value. Not clamped: callers limit it to
// what their formula can take. NaN stays NaN.
inline double PitchToHz(float pitch, FreqScale scale) {
    if (scale == FreqScale::kVoltPerKhz) return double(pitch) * 10000.0;
    return 440.0 * std::exp2(double(pitch) * 10.0 - 5.0);
}

// Phase increment for a pitch sample value, using the shared
// "osc pitch lookup" table for the sample rate on the octave scale. Results at
// or above one cycle per sample saturate to 0xFFFFFFFF; the linear scale
// clamps to 0 … sample_rate/2. NaN pitches give 0 (silence, not garbage).
// Any thread; no allocation.
inline uint32_t pitch_to_increment(float pitch, FreqScale scale, const ULookup_Integer& pitch_table,
                                   float sample_rate) {
    if (scale == FreqScale::kVoltPerKhz) {
        float hz = pitch * 10000.0f;
        const float nyquist = sample_rate * 0.5f;
        if (!(hz > 0.0f)) hz = 0.0f;
        if (hz > nyquist) hz = nyquist;
        return uint32_t(double(hz) * 4294967296.0 / double(sample_rate) + 0.5);
    }

    const double volts = double(pitch) * 10.0;
    if (volts != volts) return 0;
    // The table holds the octave from 8 V to 9 V; whole volts shift it.
    if (volts >= 17.0) return 0xFFFFFFFFu;
    if (volts < -24.0) return 0;
    const double whole = std::floor(volts);
    const int32_t octave = int32_t(whole);
    // Rounding can carry a fraction just below 1 up to a whole cycle.
    const double scaled = (volts - whole) * 4294967296.0;
    const uint32_t fraction = scaled >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(scaled);
    const int32_t i = int32_t(fraction >> 23);
    const uint64_t r = fraction & 0x7FFFFFu;
    const uint32_t lo = pitch_table.get(i);
    const uint32_t step = pitch_table.get(i + 1) - lo;
    const uint64_t base = lo + ((uint64_t(step) * r) >> 23);

    if (octave > 8) {
        const uint64_t shifted = base << (octave - 8);
        return shifted > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(shifted);
    }
    const int32_t down = 8 - octave;
    return down >= 32 ? 0u : uint32_t(base >> down);
}

}  // namespace tl::dsp
