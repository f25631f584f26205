/*
 * Measures rendered audio: peak and RMS level over all channels, and the strongest frequency of
 * the channels added together. Analyse goes over the samples once, collecting the level sums and
 * the mix, then hands the mix to StrongestFrequency. That windows a power-of-two stretch,
 * transforms it with Fft and refines the tallest bin. No state is kept between calls.
 */
#include "tools/host/audio_analysis.h"

#include <cmath>
#include <algorithm>
#include <complex>
#include <numbers>

namespace tl::host {

namespace {

// Radix-2 transform in place. The length must be a power of two, which the caller's doubling loop
// provides.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the elements in bit-reversed order; i < j makes each pair swap once. For n = 8, 1
    // trades with 4 and 3 with 6.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double angle = -2 * std::numbers::pi / double(len);
        std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

}  // namespace

double StrongestFrequency(const std::vector<float>& signal, double sample_rate) {
    size_t n = 1;
    while (n * 2 <= signal.size() && n < (size_t(1) << 18)) n *= 2;
    if (n < 64) return 0;
    // The middle of the signal avoids onsets and release tails.
    size_t start = (signal.size() - n) / 2;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
        a[i] = w * signal[start + i];
    }
    Fft(a);
    size_t best = 0;
    double best_mag = 0;
    // Below 20 Hz is offset and drift, not a tone.
    size_t lowest = std::max<size_t>(2, size_t(20.0 * double(n) / sample_rate));
    // Starting at 2 or above and ending at n/2 - 2 keeps both neighbours of the best bin inside
    // the spectrum for the interpolation below.
    for (size_t k = lowest; k < n / 2 - 1; ++k) {
        double m = std::abs(a[k]);
        if (m > best_mag) {
            best_mag = m;
            best = k;
        }
    }
    if (best == 0 || best_mag < 1e-9) return 0;
    double l = std::log(std::abs(a[best - 1]) + 1e-300), c = std::log(best_mag),
           r = std::log(std::abs(a[best + 1]) + 1e-300);
    double denom = l - 2 * c + r;
    double shift = denom != 0 ? 0.5 * (l - r) / denom : 0;
    return (double(best) + shift) * sample_rate / double(n);
}

AudioFigures Analyse(const std::vector<std::vector<float>>& channels, double sample_rate) {
    AudioFigures f;
    if (channels.empty()) return f;
    // The first channel sets the length; the others must hold at least as many samples.
    size_t frames = channels[0].size();
    std::vector<float> mix(frames, 0.f);
    double sum = 0;
    for (const auto& ch : channels) {
        for (size_t i = 0; i < frames; ++i) {
            double v = ch[i];
            if (!std::isfinite(v)) {
                // A bad sample adds nothing to the sums or the mix, yet still counts in the RMS
                // divisor.
                f.finite = false;
                continue;
            }
            f.peak = std::max(f.peak, std::abs(v));
            sum += v * v;
            mix[i] += float(v);
        }
    }
    if (frames) f.rms = std::sqrt(sum / double(frames * channels.size()));
    f.strongest_hz = StrongestFrequency(mix, sample_rate);
    return f;
}

}  // namespace tl::host
