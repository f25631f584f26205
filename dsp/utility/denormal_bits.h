// Single-precision denormals recognised by their bits, not by arithmetic:
// hosts run the audio thread with denormals flushed to zero, where a
// comparison would see them as 0.
#pragma once

#include <bit>
#include <cstdint>

namespace tl::dsp {

inline bool IsDenormal(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

}  // namespace tl::dsp
