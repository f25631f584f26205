#include "dsp/oscillators/wavetable_set.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace tl::dsp {
namespace {

struct Harmonic {
    int32_t number;
    double amplitude;
};

struct Series {
    std::vector<Harmonic> harmonics;
    bool cosine_phase = false;
};

Series MakeSeries(WaveSeries kind) {
    Series s;
    double scale = 1.0;
    switch (kind) {
        case WaveSeries::kSine:
        case WaveSeries::kCosine:
            s.harmonics.push_back({1, 1.0});
            s.cosine_phase = kind == WaveSeries::kCosine;
            break;
        case WaveSeries::kSaw:
            for (int32_t h = 1; h <= 256; ++h) s.harmonics.push_back({h, -1.0 / h});
            scale = 0.64;
            break;
        case WaveSeries::kTriangle:
            for (int32_t h = 1; h <= 255; h += 2) s.harmonics.push_back({h, 1.0 / (double(h) * h)});
            s.cosine_phase = true;
            scale = 0.81;
            break;
    }
    // Peaks of +-0.5, i.e. +-5 V.
    for (auto& h : s.harmonics) h.amplitude *= scale * 0.5;
    return s;
}

// 2^31 / h × 2^(-1/6): the increment at which harmonic h reaches a whole
// tone below Nyquist.
double BandTop(int32_t h) { return 2147483648.0 / h * std::pow(2.0, -1.0 / 6.0); }

// Sine of 2*pi*k/points, rounded to double. Only the first quarter cycle is
// computed (in extended precision); the rest follows by symmetry, so the
// cycle is exactly odd and exactly 0 at a half cycle, whichever C library
// computes the sines. Harmonics are read at (v * h) mod points, so every
// table is exactly periodic and its guard points equal its first entries.
std::vector<double> CycleSine(int32_t points) {
    std::vector<double> sine(size_t(points), 0.0);
    const long double two_pi = 6.283185307179586476925286766559L;
    const int32_t quarter = points / 4, half = points / 2;
    for (int32_t k = 1; k <= quarter; ++k) sine[size_t(k)] = double(std::sin(two_pi * k / points));
    for (int32_t k = quarter + 1; k < half; ++k) sine[size_t(k)] = sine[size_t(half - k)];
    for (int32_t k = half + 1; k < points; ++k) sine[size_t(k)] = -sine[size_t(points - k)];
    return sine;
}

int32_t IndexShift(int32_t points) {
    int32_t shift = 32;
    for (int32_t p = points; p > 1; p >>= 1) --shift;
    if (points < 64 || points > 65536 || (1 << (32 - shift)) != points) {
        throw std::invalid_argument("wavetable length must be a power of two from 64 to 65536");
    }
    return shift;
}

void FillWavetableSet(WavetableSet& set, WaveSeries kind, bool smoothing, int32_t points,
                      const std::vector<double>& sine) {
    const Series series = MakeSeries(kind);
    const auto& hs = series.harmonics;
    const int32_t count = int32_t(hs.size());

    set.tables.clear();
    set.points_per_cycle = points;
    set.index_shift = IndexShift(points);
    const uint32_t mask = uint32_t(points) - 1u;
    const uint32_t phase = series.cosine_phase ? uint32_t(points / 4) : 0u;

    std::vector<double> weights(size_t(count), 0.0);
    int32_t m = 0;
    for (;;) {
        const double limit = std::sqrt(2.0) * hs[size_t(m)].number;
        int32_t e = m + 1;
        if (m < count - 1) {
            e = m + 1;
            while (e < count - 1 && hs[size_t(e)].number < limit) ++e;
        }

        auto table = std::make_unique<Uwavetable>();
        table->set_size(points + 2);
        table->max_increment = uint32_t(BandTop(hs[size_t(m)].number));
        if (!set.tables.empty()) {
            Uwavetable& poorer = *set.tables.front();
            poorer.min_increment = table->max_increment;
            poorer.min_increment_hysteresis = uint32_t(BandTop(hs[size_t(m)].number) * std::pow(2.0, -1.0 / 12.0));
        }

        for (int32_t i = 0; i <= m; ++i) {
            double w = hs[size_t(i)].amplitude;
            // Rolling off the upper harmonics tames the overshoot at the
            // waveform's corners.
            if (smoothing) w *= 0.54 + 0.46 * std::cos((hs[size_t(i)].number - 1) * double(3.1415927f) / (m + 1));
            weights[size_t(i)] = w;
        }
        // Four entries at a time, each summed from the highest harmonic down:
        // four independent sums keep the multiply-adds in flight. Double sums
        // round to the same floats as extended-precision ones did (checked
        // for every series, at 64, 512 and 4096 points). Only the
        // first half cycle is summed: with an exactly odd sine cycle, the
        // second half mirrors it exactly (negated for sine-phase series).
        const int32_t half = points / 2;
        for (int32_t v = 0; v <= half; v += 4) {
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (int32_t i = m; i >= 0; --i) {
                const uint32_t h = uint32_t(hs[size_t(i)].number);
                const uint32_t k = uint32_t(v) * h + phase;
                const double w = weights[size_t(i)];
                s0 += w * sine[size_t(k & mask)];
                s1 += w * sine[size_t((k + h) & mask)];
                s2 += w * sine[size_t((k + 2 * h) & mask)];
                s3 += w * sine[size_t((k + 3 * h) & mask)];
            }
            table->set_value(v, s0);
            table->set_value(v + 1, s1);
            table->set_value(v + 2, s2);
            table->set_value(v + 3, s3);
        }
        for (int32_t v = half + 1; v < points; ++v) {
            const float mirrored = table->data[size_t(points - v)];
            table->data[size_t(v)] = series.cosine_phase ? mirrored : -mirrored;
        }
        table->data[size_t(points)] = table->data[0];
        table->data[size_t(points) + 1] = table->data[1];
        table->valid = true;
        set.tables.insert(set.tables.begin(), std::move(table));

        if (e >= count) break;
        m = e;
    }
    set.tables.front()->min_increment = 0;
    set.tables.front()->min_increment_hysteresis = 0;
}

}  // namespace

void BuildWavetableSet(WavetableSet& set, WaveSeries kind, bool smoothing, int32_t points) {
    IndexShift(points);
    FillWavetableSet(set, kind, smoothing, points, CycleSine(points));
}

const OscillatorWavetables& SharedOscillatorWavetables() {
    // An object, not a leaked pointer: a plug-in library a host unloads gives
    // the tables back with it.
    static const std::unique_ptr<const OscillatorWavetables> tables = [] {
        auto t = std::make_unique<OscillatorWavetables>();
        const std::vector<double> sine = CycleSine(kOscillatorTablePoints);
        FillWavetableSet(t->sine, WaveSeries::kSine, true, kOscillatorTablePoints, sine);
        FillWavetableSet(t->smooth_saw, WaveSeries::kSaw, true, kOscillatorTablePoints, sine);
        FillWavetableSet(t->plain_saw, WaveSeries::kSaw, false, kOscillatorTablePoints, sine);
        FillWavetableSet(t->triangle, WaveSeries::kTriangle, false, kOscillatorTablePoints, sine);
        t->silent.set_size(kOscillatorTablePoints + 2);
        t->silent.valid = true;
        t->silent.max_increment = 0xFFFFFFFFu;
        t->silent.min_increment = t->sine.tables.front()->max_increment;
        t->silent.min_increment_hysteresis = t->silent.min_increment;
        return t;
    }();
    return *tables;
}

}  // namespace tl::dsp
