// Measurements on rendered signals: pitch by zero crossings, level and phase
// at one frequency, the strongest component near a pitch, and a windowed
// spectrum for finding aliases.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace tl::test {

inline constexpr double kPi = 3.141592653589793;

// Samples begin..end of x, cut at its end.
inline std::vector<float> Slice(const std::vector<float>& x, size_t begin, size_t end) {
    return std::vector<float>(x.begin() + std::ptrdiff_t(begin), x.begin() + std::ptrdiff_t(std::min(end, x.size())));
}

// Frequency from the first and last rising zero crossings (linear
// interpolation between samples). 0 if fewer than two crossings.
inline double ZeroCrossingFrequency(const std::vector<float>& x, double sample_rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + double(x[i - 1]) / (double(x[i - 1]) - double(x[i]));
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * sample_rate / (last - first);
}

// Complex amplitude of the component at hz over x[begin, end), using a
// Hann window so that other components leak little. For a sinusoid
// a·cos(wt + p) the result is a·e^{ip}.
inline std::complex<double> ToneAt(const std::vector<float>& x, size_t begin, size_t end, double hz,
                                   double sample_rate) {
    const double w = 2.0 * kPi * hz / sample_rate;
    const size_t n = end - begin;
    std::complex<double> sum = 0.0;
    double window_sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double win = 0.5 - 0.5 * std::cos(2.0 * kPi * (double(i) + 0.5) / double(n));
        const double t = double(begin + i);
        sum += win * double(x[begin + i]) * std::complex<double>(std::cos(w * t), -std::sin(w * t));
        window_sum += win;
    }
    return 2.0 * sum / window_sum;
}

// The strongest component within +-2 Hz of hz over x[begin, end): 0.1 Hz
// steps, then 0.01 Hz steps around the best one. Returns its frequency;
// level receives its amplitude.
inline double PeakNear(const std::vector<float>& x, size_t begin, size_t end, double hz, double* level = nullptr,
                       double sample_rate = 44100.0) {
    double best = -1.0, best_hz = hz;
    auto scan = [&](double from, double to, double step) {
        for (double f = from; f <= to + 1e-9; f += step) {
            const double a = std::abs(ToneAt(x, begin, end, f, sample_rate));
            if (a > best) best = a, best_hz = f;
        }
    };
    scan(hz - 2.0, hz + 2.0, 0.1);
    const double coarse = best_hz;
    scan(coarse - 0.1, coarse + 0.1, 0.01);
    if (level) *level = best;
    return best_hz;
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Magnitude spectrum (n a power of two) of x[begin, begin + n) with a
// 4-term Blackman-Harris window (side lobes below -92 dB).
inline std::vector<double> MagnitudeSpectrum(const std::vector<float>& x, size_t begin, size_t n) {
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double p = 2.0 * kPi * double(i) / double(n);
        const double win = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        a[i] = win * double(x[begin + i]);
    }
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * kPi / double(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> mag(n / 2 + 1);
    for (size_t i = 0; i <= n / 2; ++i) mag[i] = std::abs(a[i]);
    return mag;
}

// Loudest component that is not a harmonic of f0, in dB relative to the
// fundamental. Bins within `guard` of a harmonic (or of DC) are skipped.
inline double WorstInharmonicDb(const std::vector<float>& x, size_t begin, size_t n, double f0,
                                double sample_rate, double guard = 8.0) {
    const auto mag = MagnitudeSpectrum(x, begin, n);
    const double bin_hz = sample_rate / double(n);
    double fundamental = 0.0;
    const double f0_bin = f0 / bin_hz;
    for (size_t b = 0; b < mag.size(); ++b) {
        if (std::fabs(double(b) - f0_bin) <= guard) fundamental = std::max(fundamental, mag[b]);
    }
    double worst = 0.0;
    for (size_t b = 0; b < mag.size(); ++b) {
        const double harmonic = std::round(double(b) / f0_bin);
        if (std::fabs(double(b) - harmonic * f0_bin) <= guard) continue;
        worst = std::max(worst, mag[b]);
    }
    return Db(worst / fundamental);
}

}  // namespace tl::test
