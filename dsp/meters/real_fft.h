// Forward FFT of real signals, for the spectrum displays and the patch
// analysis. The tables are made once per size; a transform works in place
// and never allocates, so it may run on the audio thread.
//
// Packed result for size N: data[0] is the DC term, data[1] the Nyquist term
// (both real), and data[2k], data[2k + 1] the real and imaginary parts of
// bin k for k = 1 ... N/2 - 1, where X[k] = sum x[n] exp(-2 pi i k n / N)
// (not scaled).
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace tl::dsp {

class RealFft {
public:
    // Construction: size is a power of two, at least 4.
    explicit RealFft(int32_t size);
    int32_t size() const { return size_; }
    // Audio thread (any thread on its own data): transforms size() values.
    void Forward(float* data) const;
    // Magnitude of bin k (0 ... size/2) of a packed spectrum.
    static float Magnitude(const float* packed, int32_t bin, int32_t size);

private:
    int32_t size_;
    std::vector<int32_t> bit_reverse_;            // for the half-size complex transform
    std::vector<std::complex<float>> twiddles_;   // exp(-2 pi i j / (size/2)), j < size/4
    std::vector<std::complex<float>> split_;      // exp(-2 pi i k / size), k < size/2
};

}  // namespace tl::dsp
