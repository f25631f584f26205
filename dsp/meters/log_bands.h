// Spectrum levels on a logarithmic frequency axis: each band integrates the
// FFT magnitudes between its edges, with the magnitudes joined by straight
// lines between bin centres. Band positions are worked out once for a sample
// rate; Compute is for the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tl::dsp {

class LogBands {
public:
    // Construction: `count` bands from `lowest_hz` over `octaves`, band i
    // centred on lowest_hz * 2^(i * octaves / count), for magnitudes of an
    // fft_size-point transform at sample_rate.
    LogBands(int32_t count, double lowest_hz, double octaves, int32_t fft_size, double sample_rate);
    int32_t count() const { return int32_t(lo_.size()); }

    // Audio thread: band values from fft_size/2 + 1 magnitudes (bin 0 to the
    // Nyquist bin). A band above the Nyquist bin is 0.
    void Compute(const float* magnitudes, float* bands) const;

    // Band edges as bin positions: frequency / rate * fft_size + 0.5, so bin
    // k sits at k + 0.5; the upper edge is clamped to fft_size / 2.
    double lower(int32_t band) const { return lo_[size_t(band)]; }
    double upper(int32_t band) const { return hi_[size_t(band)]; }

private:
    double Interpolated(const float* magnitudes, double position) const;

    int32_t half_;
    std::vector<double> lo_;
    std::vector<double> hi_;
};

}  // namespace tl::dsp
