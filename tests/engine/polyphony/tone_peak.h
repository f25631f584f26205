// Frequency and level of the strongest component near an expected pitch.
#pragma once

#include <complex>
#include <vector>

#include "tests/support/signal_analysis.h"

namespace tl::poly_test {

// Searches +-2 Hz around hz over x[begin, end): 0.1 Hz steps, then 0.01 Hz
// steps around the best one. level receives the component's amplitude.
inline double PeakNear(const std::vector<float>& x, size_t begin, size_t end, double hz, double* level = nullptr) {
    double best = -1.0, best_hz = hz;
    auto scan = [&](double from, double to, double step) {
        for (double f = from; f <= to + 1e-9; f += step) {
            const double a = std::abs(dsp::testing::ToneAt(x, begin, end, f, 44100.0));
            if (a > best) best = a, best_hz = f;
        }
    };
    scan(hz - 2.0, hz + 2.0, 0.1);
    const double coarse = best_hz;
    scan(coarse - 0.1, coarse + 0.1, 0.01);
    if (level) *level = best;
    return best_hz;
}

}  // namespace tl::poly_test
