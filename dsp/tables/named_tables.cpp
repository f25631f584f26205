/*
 * Each accessor hands the shared registry a name, a key and a fill lambda; the registry runs the
 * lambda on the first request for that pair and afterwards returns the stored table. Most fills go
 * through FillCurve, which evaluates a formula in double for 514 entries and stores floats, while
 * the oscillator pitch table and the sinc kernel write their own layouts. Fills run while the
 * registry holds its non-recursive mutex, so a fill that called another accessor would deadlock.
 * LadderScaleTable therefore computes LadderKp itself and does not read LadderKpTable.
 */
#include "dsp/tables/named_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/tables/shared_lookups.h"

namespace tl::dsp {
namespace {

// Stored patches were tuned against tables built with these single-precision
// constants; keep them rather than the exact values.
constexpr double kTwoPi = double(6.2831855f);
constexpr double kPi = double(3.1415927f);

// The formula is also evaluated at i = 512 and 513, so it must be defined past the last step;
// interpolation from step 511 reads entry 512.
template <class Formula>
void FillCurve(ULookup& t, Formula formula) {
    t.set_size(kCurveTableSize);
    for (int32_t i = 0; i < kCurveTableSize; ++i) t.set_value(i, formula(i));
}

// c is the cutoff as a fraction of Nyquist, capped at 1, so the result runs from near -1 at low
// pitches through 0.4 at c = 0.5 to 1.0 at Nyquist.
double LadderKp(int32_t i, double sr) {
    const double c = 2.0 * std::min(TablePitchHz(i), sr / 2.0) / sr;
    return 3.6 * c - 1.6 * c * c - 1.0;
}

}  // namespace

// Truncates, so 44100.7 and 44100 share one table, computed for whichever rate asked first.
int32_t SampleRateKey(float sample_rate) { return int32_t(sample_rate); }

// Entry 0 is 13.75 Hz, entry 256 is 440 Hz and entry 512 is 14080 Hz, which makes 51.2 entries per
// octave.
double TablePitchHz(int32_t i) { return 440.0 * std::pow(2.0, double(i) * 10.0 / 512.0 - 5.0); }

const ULookup_Integer& OscPitchLookup(float sample_rate) {
    const double sr = sample_rate;
    return get_shared_lookup_integer("osc pitch lookup", SampleRateKey(sample_rate), [sr](ULookup_Integer& t) {
        t.set_size(kCurveTableSize);
        // The step is 1/5120, so 512 steps cover 0.1, or 1 V: about 3520 Hz at entry 0 and 7040 Hz
        // at entry 512. pitch_to_increment reads entry i + 1, so it needs entry 512 too.
        for (int32_t i = 0; i < kCurveTableSize; ++i) {
            // The octave position is formed from single-precision steps and
            // summed in double, as the tuning of existing patches expects.
            const double x = double(float(i) * 0.0001953125f) + double(0.8f);
            const double hz = 440.0 * std::pow(2.0, x * 10.0 - 5.0);
            t.set_value(i, uint32_t(std::floor(hz * 4294967296.0 / sr + 0.5)));
        }
    });
}

const ULookup& OnePoleCoefficientTable(float sample_rate) {
    const double sr = sample_rate;
    return get_shared_lookup("1 pole l", SampleRateKey(sample_rate), [sr](ULookup& t) {
        // The cap keeps the cutoff just under Nyquist. The axis ends near 14.3 kHz, so it acts
        // only at sample rates below about 28.8 kHz.
        FillCurve(t, [sr](int32_t i) { return std::exp(-kTwoPi * std::min(TablePitchHz(i), 0.495 * sr) / sr); });
    });
}

const ULookup& AllpassRadiusTable() {
    return get_shared_lookup("ug_filter_allpass A", kNoSampleRateKey, [](ULookup& t) {
        FillCurve(t, [](int32_t i) { return std::exp(-kTwoPi * i / 512.0); });
    });
}

const ULookup& AllpassCosineTable() {
    return get_shared_lookup("ug_filter_allpass B", kNoSampleRateKey, [](ULookup& t) {
        // One full turn over 512 steps: 2 at entry 0, about 0 at 128, -2 at 256.
        FillCurve(t, [](int32_t i) { return 2.0 * std::cos(kTwoPi * i / 512.0); });
    });
}

const ULookup& LadderKpTable(float sample_rate) {
    const double sr = sample_rate;
    return get_shared_lookup("Moog LP kp", SampleRateKey(sample_rate), [sr](ULookup& t) {
        FillCurve(t, [sr](int32_t i) { return LadderKp(i, sr); });
    });
}

const ULookup& LadderScaleTable(float sample_rate) {
    const double sr = sample_rate;
    return get_shared_lookup("Moog LP Scale", SampleRateKey(sample_rate), [sr](ULookup& t) {
        // Falls as kp rises: about 4 at kp = -1 and exactly 1 at kp = 1.
        FillCurve(t, [sr](int32_t i) { return std::exp((1.0 - (LadderKp(i, sr) + 1.0) / 2.0) * 1.386249); });
    });
}

const ULookup& StateVariableCutoffTable(float sample_rate) {
    const double sr = sample_rate;
    return get_shared_lookup("ug_filter_sv Cutoff", SampleRateKey(sample_rate), [sr](ULookup& t) {
        FillCurve(t, [sr](int32_t i) { return std::min(TablePitchHz(i), sr / 2.0) * (kPi / sr) * 2.0; });
    });
}

const ULookup& StateVariableResonanceLimitTable() {
    return get_shared_lookup("ug_filter_sv Resonance Limit", kNoSampleRateKey, [](ULookup& t) {
        // Rises from 0.78 at entry 0 to about 1.896 at entry 512.
        FillCurve(t, [](int32_t i) { return (i * (i * 0.000025 + 0.009) + 7.8) * 0.1; });
    });
}

const ULookup& EqualPowerCurve() {
    return get_shared_lookup("Equal Power Curve", kNoSampleRateKey, [](ULookup& t) {
        FillCurve(t, [](int32_t i) { return std::sqrt(i / 512.0); });
    });
}

const ULookup& SinEqualPowerCurve() {
    return get_shared_lookup("Sin Equal Power Curve", kNoSampleRateKey, [](ULookup& t) {
        FillCurve(t, [](int32_t i) { return std::sin(i * kPi / 1024.0); });
    });
}

const ULookup& DecibelCurve() {
    return get_shared_lookup("db Curve", kNoSampleRateKey, [](ULookup& t) {
        FillCurve(t, [](int32_t i) {
            double d = i * 50.0 / 512.0 - 50.0;
            // Below -40 dB the slope triples without a jump: -45 becomes -55, and entry 0 goes
            // from -50 to -70, a stored value of 1e-7.
            if (d < -40.0) d = (d + 40.0) * 3.0 - 40.0;
            return std::pow(10.0, d * 0.1);
        });
    });
}

const ULookup& TruncatedExpCurve() {
    return get_shared_lookup("UVCA Trunc Exp Curve", kNoSampleRateKey, [](ULookup& t) {
        FillCurve(t, [](int32_t i) {
            // The division pins the ends to 0 at entry 0 and 1 at entry 512; entry 256 is about
            // 0.18.
            return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - i / 512.0))) / (1.0 - std::exp(-3.0));
        });
    });
}

const ULookup& SincInterpolationKernel() {
    return get_shared_lookup("Sine-C Interpolation", kNoSampleRateKey, [](ULookup& t) {
        constexpr int32_t kTaps = 8;
        constexpr int32_t kPhases = 32;
        t.set_size(320);
        std::vector<double> w(size_t(t.size), 0.0);
        for (int32_t j = 0; j < kPhases; ++j) {
            for (int32_t k = 0; k < kTaps; ++k) {
                const double d = double(j) / kPhases - 4.0 + k;
                const double window = std::cos(kPi * d / 8.0);
                // Taps are stored in reverse, so distance 0 (j = 0, k = 4) lands at index 3. The
                // squared cosine window reaches zero at distance 4.
                w[size_t(kTaps * j + 7 - k)] = std::sin(kPi * d) / (kPi * d) * window * window;
            }
        }
        w[3] = 1.0;  // the tap at distance 0, where the formula is 0/0
        // The last row is the first shifted by one tap, for the phase that
        // reaches the next sample.
        w[256] = 0.0;
        for (int32_t k = 0; k < 7; ++k) w[size_t(257 + k)] = w[size_t(k)];
        w[264] = w[7];
        // Runs after the copy so that the 33rd row is scaled too; unit sums give a constant signal
        // the same level at every phase.
        for (int32_t r = 0; r <= kPhases; ++r) {
            double sum = 0.0;
            for (int32_t k = 0; k < kTaps; ++k) sum += w[size_t(kTaps * r + k)];
            for (int32_t k = 0; k < kTaps; ++k) w[size_t(kTaps * r + k)] /= sum;
        }
        for (int32_t i = 0; i < t.size; ++i) {
            const float v = float(w[size_t(i)]);
            t.data[size_t(i)] = std::fpclassify(v) == FP_SUBNORMAL ? 0.0f : v;
        }
    });
}

}  // namespace tl::dsp
