#include "dsp/meters/log_bands.h"

#include <algorithm>
#include <cmath>

namespace tl::dsp {

LogBands::LogBands(int32_t count, double lowest_hz, double octaves, int32_t fft_size, double sample_rate)
    : half_(fft_size / 2) {
    const double step = octaves / count;
    lo_.resize(size_t(count));
    hi_.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const double lo_hz = lowest_hz * std::pow(2.0, i * step - step / 2);
        const double hi_hz = lowest_hz * std::pow(2.0, i * step + step / 2);
        lo_[size_t(i)] = lo_hz / sample_rate * fft_size + 0.5;
        hi_[size_t(i)] = std::min(hi_hz / sample_rate * fft_size + 0.5, double(half_));
    }
}

double LogBands::Interpolated(const float* m, double position) const {
    // Bin k at k + 0.5; flat beyond the first and the last bin.
    const double x = position - 0.5;
    if (x <= 0.0) return m[0];
    if (x >= half_) return m[half_];
    const int32_t k = int32_t(x);
    const double t = x - k;
    return m[k] + (double(m[k + 1]) - m[k]) * t;
}

void LogBands::Compute(const float* m, float* bands) const {
    for (size_t i = 0; i < lo_.size(); ++i) {
        const double lo = lo_[i], hi = hi_[i];
        if (lo > half_) {
            bands[i] = 0.0f;
            continue;
        }
        // The integral of a piecewise-linear curve: each piece between bin
        // centres is its middle value times its width.
        double sum = 0.0;
        for (double x = lo; x < hi;) {
            const double next = std::min(hi, std::floor(x - 0.5) + 1.5);
            sum += Interpolated(m, 0.5 * (x + next)) * (next - x);
            x = next;
        }
        bands[i] = float(sum);
    }
}

}  // namespace tl::dsp
