// Band-limited wavetable sets: for one waveform, a series of tables each
// holding only the harmonics that stay below the Nyquist frequency over its
// band of phase increments. Index 0 holds the most harmonics.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

enum class WaveSeries { kSine, kCosine, kSaw, kTriangle };

// Tables of a set; the band search walks them by increment.
struct WavetableSet {
    std::vector<std::unique_ptr<Uwavetable>> tables;  // index 0 holds the most harmonics
    int32_t points_per_cycle = 0;                     // table entries per cycle (a power of two)
    int32_t index_shift = 0;                          // phase >> index_shift is the entry index
};

// Builds the set for a harmonic series. Each new table reaches about sqrt(2)
// times the previous one's highest harmonic; a table's band ends where its
// highest harmonic reaches a whole tone below Nyquist, and the next poorer
// table is kept a semitone below that border on the way down.
// points_per_cycle must be a power of two from 64 to 65536; every table has
// points_per_cycle + 2 entries (two guard points for interpolation).
// Construction thread.
void BuildWavetableSet(WavetableSet& set, WaveSeries series, bool smoothing, int32_t points_per_cycle);

// Entry points per cycle of the oscillator's tables. Linear interpolation of
// a coarser table mirrors each harmonic h to N - h, and those images fold
// back above Nyquist; at 4096 points every such image of a saw or pulse stays
// below -80 dB relative to the fundamental (512 points give about -60 dB).
inline constexpr int32_t kOscillatorTablePoints = 4096;

// The oscillator's process-wide sets. Their contents do not depend on the
// sample rate, so they are built once (on first use, thread-safe) and never
// changed or freed.
struct OscillatorWavetables {
    WavetableSet sine;        // waveform Sine
    WavetableSet smooth_saw;  // Saw, Ramp and Pulse with "Smooth Peaks" on
    WavetableSet plain_saw;   // the same with "Smooth Peaks" off
    WavetableSet triangle;
    Uwavetable silent;        // any pitch above the highest band
};
const OscillatorWavetables& SharedOscillatorWavetables();

}  // namespace tl::dsp
