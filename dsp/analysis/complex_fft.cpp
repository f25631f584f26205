/*
 * Computes a radix-2 transform in place. The constructor builds a permutation and the twiddle
 * tables; Forward reorders the input with the first, then merges transforms of length 1, 2, 4 and
 * so on with the second until one of full size remains.
 */
#include "dsp/analysis/complex_fft.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tl::dsp {

ComplexFft::ComplexFft(int32_t order) {
    if (order < 1 || order > 16) throw std::invalid_argument("FFT order outside 1-16");
    n_ = 1 << order;
    bit_reverse_.resize(size_t(n_));
    for (int32_t i = 0; i < n_; ++i) {
        int32_t r = 0;
        // Mirrors the low order bits: with order 3, i = 3 (011) gives r = 6 (110).
        for (int32_t b = 0; b < order; ++b)
            if (i & (1 << b)) r |= 1 << (order - 1 - b);
        bit_reverse_[size_t(i)] = r;
    }
    cos_.resize(size_t(n_ / 2));
    sin_.resize(size_t(n_ / 2));
    const double pi = 3.14159265358979323846;
    for (int32_t k = 0; k < n_ / 2; ++k) {
        cos_[size_t(k)] = std::cos(2.0 * pi * k / n_);
        sin_[size_t(k)] = std::sin(2.0 * pi * k / n_);
    }
}

void ComplexFft::Forward(float* re, float* im, float scale) const {
    for (int32_t i = 0; i < n_; ++i) {
        const int32_t j = bit_reverse_[size_t(i)];
        // Bit reversal is its own inverse, so each pair must be swapped once; without the test the
        // second visit would undo the first.
        if (j > i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (int32_t half = 1; half < n_; half *= 2) {
        // The tables hold angles for the full size, so shorter stages step through them: with n_ =
        // 8 and half = 2, k = 1 reads entry 2, a quarter turn.
        const int32_t stride = n_ / (2 * half);
        for (int32_t start = 0; start < n_; start += 2 * half) {
            for (int32_t k = 0; k < half; ++k) {
                const double c = cos_[size_t(k * stride)];
                const double s = -sin_[size_t(k * stride)];
                const int32_t a = start + k, b = a + half;
                const double tr = re[b] * c - im[b] * s;
                const double ti = re[b] * s + im[b] * c;
                re[b] = float(re[a] - tr);
                im[b] = float(im[a] - ti);
                re[a] = float(re[a] + tr);
                im[a] = float(im[a] + ti);
            }
        }
    }
    if (scale != 1.0f)
        for (int32_t i = 0; i < n_; ++i) {
            re[i] *= scale;
            im[i] *= scale;
        }
}

}  // namespace tl::dsp
