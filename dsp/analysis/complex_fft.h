// In-place radix-2 complex FFT of a fixed power-of-two size, with its
// twiddle factors and bit-reversal permutation made at construction, so a
// transform on the audio thread never allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tl::dsp {

class ComplexFft {
public:
    // Construction: 2^order points (order 1 to 16).
    explicit ComplexFft(int32_t order);
    int32_t size() const { return n_; }
    // Audio thread: forward transform of re + i im (each size() long),
    // X[k] = sum x[j] e^(-2 pi i jk / n), scaled by `scale`.
    void Forward(float* re, float* im, float scale = 1.0f) const;
    // The index bit reversal sends i to.
    int32_t BitReverse(int32_t i) const { return bit_reverse_[size_t(i)]; }

private:
    int32_t n_;
    std::vector<int32_t> bit_reverse_;
    std::vector<double> cos_;  // cos(2 pi k / n), k < n/2
    std::vector<double> sin_;
};

}  // namespace tl::dsp
