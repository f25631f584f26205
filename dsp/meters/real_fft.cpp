#include "dsp/meters/real_fft.h"

#include <cmath>
#include <stdexcept>

namespace tl::dsp {

RealFft::RealFft(int32_t size) : size_(size) {
    if (size < 4 || (size & (size - 1)) != 0) throw std::invalid_argument("an FFT size is a power of two from 4");
    const int32_t half = size / 2;
    bit_reverse_.resize(size_t(half));
    int32_t bits = 0;
    while ((1 << bits) < half) ++bits;
    for (int32_t i = 0; i < half; ++i) {
        int32_t r = 0;
        for (int32_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        bit_reverse_[size_t(i)] = r;
    }
    const double pi = 3.14159265358979323846;
    twiddles_.resize(size_t(half / 2));
    for (int32_t j = 0; j < half / 2; ++j)
        twiddles_[size_t(j)] = {float(std::cos(2 * pi * j / half)), float(-std::sin(2 * pi * j / half))};
    split_.resize(size_t(half));
    for (int32_t k = 0; k < half; ++k)
        split_[size_t(k)] = {float(std::cos(2 * pi * k / size)), float(-std::sin(2 * pi * k / size))};
}

void RealFft::Forward(float* data) const {
    // The even and odd samples as one complex signal of half the size.
    const int32_t half = size_ / 2;
    auto* z = reinterpret_cast<std::complex<float>*>(data);
    for (int32_t i = 0; i < half; ++i) {
        const int32_t r = bit_reverse_[size_t(i)];
        if (r > i) std::swap(z[i], z[r]);
    }
    // Radix-2 butterflies, the twiddle factor outermost: written this way
    // the compiler keeps every product in registers (pairing the real and
    // imaginary parts into vectors made the transform five times slower).
    for (int32_t length = 2; length <= half; length <<= 1) {
        const int32_t stride = half / length;
        const int32_t h = length / 2;
        for (int32_t j = 0; j < h; ++j) {
            const float wr = twiddles_[size_t(j * stride)].real();
            const float wi = twiddles_[size_t(j * stride)].imag();
            for (int32_t start = j; start < half; start += length) {
                float* a = data + 2 * start;
                float* b = data + 2 * (start + h);
                const float br = b[0] * wr - b[1] * wi;
                const float bi = b[0] * wi + b[1] * wr;
                const float ar = a[0], ai = a[1];
                a[0] = ar + br;
                a[1] = ai + bi;
                b[0] = ar - br;
                b[1] = ai - bi;
            }
        }
    }
    // Untangle the spectra of the even and odd samples:
    // X[k] = E[k] + W^k O[k], with E and O from Z[k] and conj(Z[half - k]).
    const float z0r = data[0], z0i = data[1];
    data[0] = z0r + z0i;
    data[1] = z0r - z0i;
    for (int32_t k = 1; k <= half / 2; ++k) {
        const int32_t m = half - k;
        const float ar = data[2 * k], ai = data[2 * k + 1];
        const float br = data[2 * m], bi = -data[2 * m + 1];  // conj(Z[half - k])
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        // odd = -i/2 (a - b)
        const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
        const std::complex<float> w = split_[size_t(k)];
        const float wor = w.real() * or_ - w.imag() * oi;
        const float woi = w.real() * oi + w.imag() * or_;
        data[2 * k] = er + wor;
        data[2 * k + 1] = ei + woi;
        if (m != k) {
            // X[half - k] = conj(even - W^k odd)
            data[2 * m] = er - wor;
            data[2 * m + 1] = -(ei - woi);
        }
    }
}

float RealFft::Magnitude(const float* packed, int32_t bin, int32_t size) {
    if (bin == 0) return std::fabs(packed[0]);
    if (bin == size / 2) return std::fabs(packed[1]);
    return std::hypot(packed[2 * bin], packed[2 * bin + 1]);
}

}  // namespace tl::dsp
