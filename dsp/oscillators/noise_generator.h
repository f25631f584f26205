// The linear congruential generator that every noise oscillator of the
// process advances. Its state starts at 0 when the library loads.
//
// Audio threads of several plug-in instances may share it, so the state is an
// atomic: a block loads it once and stores it back once (relaxed; concurrent
// engines may interleave, but nothing tears). Within one engine modules run
// one after another, so the sequence is the exact recurrence.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace tl::dsp {

std::atomic<uint32_t>& SharedNoiseState();

inline uint32_t NextNoiseState(uint32_t state) { return state * 1664525u + 1013904223u; }

// Uniform in [-0.5, 0.5): the state's low 23 bits as the mantissa of a number
// in [1, 2).
inline float NoiseSample(uint32_t state) {
    const uint32_t bits = (state & 0x7FFFFFu) | 0x3F800000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.5f;
}

}  // namespace tl::dsp
