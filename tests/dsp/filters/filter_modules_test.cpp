// Filter modules on rendered output: magnitude (and all-pass phase) against
// the transfer function of their difference equations, settling to sleep,
// waking, and staying finite and denormal-free on hostile inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>

#include "tests/support/engine_rig.h"
#include "tests/support/signal_analysis.h"

namespace tl::dsp {
namespace {

using test::EngineRig;
using test::ToneAt;
using Complex = std::complex<double>;

// The expected responses are computed at this rate, so it has to match the rate the rig runs at.
// Otherwise the computed cutoffs and test tones would be off by the ratio of the two.
constexpr float kRate = 44100.0f;
constexpr double kPi = 3.141592653589793;

// One octave per volt around 5 V = 440 Hz: 6 V gives 880 Hz, 3 V gives 110 Hz and 8.5 V about 4978
// Hz.
double OctaveHz(double volts) { return 440.0 * std::pow(2.0, volts - 5.0); }

// Response of the filter at hz measured as output tone over input tone.
Complex Measure(const std::string& type, int32_t out_plug, double hz, const std::function<void(ug_base*)>& setup,
                float amplitude = 0.1f) {
    // A rig of its own for each measurement keeps filter state from one frequency or setting out
    // of the next.
    EngineRig g;
    // The first 32768 samples let the filter's start-up transient die away; only the last 16384
    // are analysed. The 64 extra sine samples given to the source are a margin, so the tone does
    // not end inside the window.
    const size_t settle = 32768, window = 16384;
    ug_base* f = g.Add(type, 0);
    auto* src = g.Stream(f, 0, g.SineSamples(hz, amplitude, settle + window + 64), 0.0f);
    g.Listen(f, out_plug);
    setup(f);
    g.Start();
    // Input and output of the same samples.
    std::vector<float> in(settle + window), out(settle + window);
    const int32_t block = g.master().block_size();
    // Each pass copies a whole block, so the 49152 samples must be a multiple of the block size,
    // or the last copy would run past the end of both vectors.
    for (size_t done = 0; done < in.size(); done += size_t(block)) {
        g.master().ProcessBlock(block);
        const float* a = src->SampleBuffer(src->GetPlug(0));
        const float* b = f->SampleBuffer(f->GetPlug(out_plug));
        std::copy(a, a + block, in.begin() + ptrdiff_t(done));
        std::copy(b, b + block, out.begin() + ptrdiff_t(done));
    }
    // Dividing the two complex tones cancels the input's amplitude and starting phase and leaves
    // the filter's own gain and phase shift at hz.
    return ToneAt(out, settle, settle + window, hz, kRate) / ToneAt(in, settle, settle + window, hz, kRate);
}

// Resonance at 0 V where the filter has one.
void SetResonanceOff(ug_base* f) {
    // The lookup goes by name because index 2, the resonance on the other filters, is the output
    // of the one-pole modules. A filter without the plug is left alone.
    if (f->GetPlugByName("Resonance")) EngineRig::Set(f, "Resonance", "0");
}

// A one-sample delay as a complex factor on the unit circle. Putting it into a transfer function
// gives the response at hz; at a quarter of the sample rate, for example, it is -j.
Complex ZInverse(double hz) { return std::polar(1.0, -2.0 * kPi * hz / kRate); }

struct ResponseCase {
    double pitch_volts;
    double resonance_volts;
};

// Frequencies around the cutoff, kept below Nyquist.
std::vector<double> TestFrequencies(double cutoff) {
    std::vector<double> f;
    // The limit is 19845 Hz. A 9.5 V cutoff is about 9956 Hz, so its 2.5 multiple (24890 Hz) is
    // dropped and four frequencies remain; at 9 V the 17600 Hz point still counts.
    for (double m : {0.3, 0.7, 1.0, 1.3, 2.5})
        if (cutoff * m < 0.45 * kRate) f.push_back(cutoff * m);
    return f;
}

// Compares magnitudes only, within 0.5 dB (about 6 %); a test that cares about phase has to check
// it itself. The notch branch is reached, for instance, by the fourth SV output at a 440 Hz cutoff
// and 0 V resonance, where the expected magnitude is about 1.6e-4.
void ExpectResponse(const std::string& label, Complex measured, Complex expected, double hz) {
    // In a deep notch the measurement meets the floor of single-precision
    // arithmetic; there it only has to be deep too.
    if (std::abs(expected) < 1e-3) {
        EXPECT_LT(std::abs(measured), 2e-3) << label << " at " << hz << " Hz";
        return;
    }
    const double db = 20.0 * std::log10(std::abs(measured) / std::abs(expected));
    EXPECT_LT(std::fabs(db), 0.5) << label << " at " << hz << " Hz: " << 20 * std::log10(std::abs(measured))
                                  << " dB measured, " << 20 * std::log10(std::abs(expected)) << " dB expected";
}

TEST(FilterResponse, StateVariableAllFourOutputs) {
    const ResponseCase cases[] = {{5.0, 0.0}, {7.0, 5.0}, {8.5, 8.0}, {3.0, 9.5}};
    for (const auto& c : cases) {
        const double hz_c = OctaveHz(c.pitch_volts);
        const double v = std::clamp(c.resonance_volts / 10.0, 0.0, 0.9992);
        // Damping falls as resonance rises: 0 V gives 2, 5 V gives 1 and 9.5 V gives 0.1. The
        // clamp on v keeps it above zero, so the poles stay damped.
        const double q = 2.0 - 2.0 * v;
        const int i = int(512.0 * v);
        const double f_limit = (i * (i * 0.000025 + 0.009) + 7.8) * 0.1;
        // The limit on f rises with resonance. At 8.5 V pitch and 8 V resonance i is 409 and the
        // limit about 1.566, while f is about 0.709, so the tuning is unchanged there.
        const double f = std::min(2.0 * kPi * hz_c / kRate, f_limit);
        for (double hz : TestFrequencies(hz_c)) {
            const Complex d = ZInverse(hz);
            // Solves one loop: band-pass is f times the running sum of high-pass, low-pass is f
            // times the running sum of the previous band-pass, and high-pass is the input minus
            // low-pass minus q times the previous band-pass. The outputs therefore share this
            // denominator. At DC d is 1, which leaves low-pass at 1 and the other two at 0.
            const Complex den = (1.0 - d) * (1.0 - d) + q * f * d * (1.0 - d) + f * f * d;
            const Complex lp = f * f * d / den, hp = (1.0 - d) * (1.0 - d) / den, bp = f * (1.0 - d) / den;
            // The order must follow output plugs 3 to 6, because the loop uses the same index for
            // the plug and the expectation. The last entry, the sum of low-pass and high-pass, is
            // the notch.
            const Complex expected[] = {lp, hp, bp, lp + hp};
            for (int out = 0; out < 4; ++out) {
                const Complex m = Measure("SV Filter", 3 + out, hz, [&](ug_base* flt) {
                    EngineRig::Set(flt, 1, std::to_string(c.pitch_volts));
                    EngineRig::Set(flt, 2, std::to_string(c.resonance_volts));
                });
                ExpectResponse("SV output " + std::to_string(out) + " pitch " + std::to_string(c.pitch_volts), m,
                               expected[out], hz);
            }
        }
    }
}

TEST(FilterResponse, OnePoleLowAndHighPass) {
    for (double volts : {3.0, 6.0, 9.0}) {
        // Feedback coefficient of y = (1 - a) * x + a * previous y. At 3 V (110 Hz) it is about
        // 0.984; the cap at 0.495 of the sample rate keeps the cutoff below Nyquist.
        const double a = std::exp(-2.0 * kPi * std::min(OctaveHz(volts), 0.495 * kRate) / kRate);
        for (double hz : TestFrequencies(OctaveHz(volts))) {
            const Complex lp = (1.0 - a) / (1.0 - a * ZInverse(hz));
            auto setup = [&](ug_base* flt) { EngineRig::Set(flt, 1, std::to_string(volts)); };
            ExpectResponse("1 Pole LP", Measure("1 Pole LP", 2, hz, setup), lp, hz);
            // High-pass is the input minus the low-pass. The subtraction has to be done on complex
            // values, since the low-pass is also shifted in phase.
            ExpectResponse("1 Pole HP", Measure("1 Pole HP", 2, hz, setup), 1.0 - lp, hz);
        }
    }
}

TEST(FilterResponse, AllPassKeepsLevelAndShiftsPhase) {
    const ResponseCase cases[] = {{5.0, 5.0}, {7.5, 2.0}, {3.0, 0.0}};
    for (const auto& c : cases) {
        const double d = OctaveHz(c.pitch_volts) / kRate;
        // Bandwidth as a multiple of the centre frequency: 0 V gives 0.5, 2 V gives 0.8 and 5 V
        // gives 1.25.
        const double m = std::clamp(1.5 * c.resonance_volts / 10.0 + 0.5, 0.5, 4.0);
        // Coefficients read from 512-step tables by linear interpolation.
        auto table = [](double (*fn)(double), double x) {
            // The interpolation is reproduced because the phase check below is tight. At 3 V d is
            // about 0.0025, or 1.28 table steps, so the value read lies between entries 1 and 2
            // instead of on the exact curve.
            const double p = x * 512.0;
            const double i = std::floor(p);
            return fn(i / 512.0) + (p - i) * (fn((i + 1) / 512.0) - fn(i / 512.0));
        };
        auto radius = [](double x) { return std::exp(-2.0 * kPi * x); };
        auto cosine = [](double x) { return 2.0 * std::cos(2.0 * kPi * x); };
        const double width = std::min(d * m, 1.0);
        // The radius at half the width is the pole radius and at the full width its square, as a
        // pole pair needs: a1 is twice the radius times the cosine (the table already holds the
        // 2), a2 the radius squared.
        const double a1 = table(radius, width / 2) * table(cosine, d), a2 = table(radius, width);
        for (double hz : TestFrequencies(OctaveHz(c.pitch_volts))) {
            const Complex z = ZInverse(hz);
            // The numerator is the denominator with its coefficients reversed, which makes the
            // magnitude 1 at any frequency. The level alone would not tell this filter from a
            // plain wire, so the phase is checked too.
            const Complex expected = (a2 - a1 * z + z * z) / (1.0 - a1 * z + a2 * z * z);
            const Complex measured = Measure("All Pass", 3, hz, [&](ug_base* flt) {
                EngineRig::Set(flt, 1, std::to_string(c.pitch_volts));
                EngineRig::Set(flt, 2, std::to_string(c.resonance_volts));
            });
            ExpectResponse("All Pass", measured, expected, hz);
            // Taking the angle of the quotient avoids a false jump of a full turn when both phases
            // lie near plus or minus pi.
            EXPECT_NEAR(std::arg(measured / expected), 0.0, 0.02) << "phase at " << hz;
        }
    }
}

TEST(FilterResponse, LadderSmallSignal) {
    const ResponseCase cases[] = {{5.0, 0.0}, {6.0, 2.0}, {8.0, 4.0}, {9.5, 1.0}};
    for (const auto& c : cases) {
        // Cutoff as a fraction of Nyquist. At 8 V it is about 0.160, which gives p near 0.267 and
        // k near -0.466.
        const double cut = 2.0 * std::min(OctaveHz(c.pitch_volts), 0.495 * kRate) / kRate;
        const double k = 3.6 * cut - 1.6 * cut * cut - 1.0;
        const double p = (k + 1.0) / 2.0;
        // The exponential raises feedback at low cutoffs, from a factor of 1 at p = 1 to about 4
        // as p nears 0. At 8 V pitch and 4 V resonance, r is 0.4 * 2.76, about 1.105.
        const double r = c.resonance_volts / 10.0 * std::exp((1.0 - p) * 1.386249);
        for (double hz : TestFrequencies(OctaveHz(c.pitch_volts))) {
            const Complex d = ZInverse(hz);
            const Complex stage = p * (1.0 + d) / (1.0 + k * d);
            const Complex g4 = stage * stage * stage * stage;
            // Four equal stages inside a feedback loop that is one sample late, hence the extra d.
            // Each stage has unity gain at DC, so the whole ladder passes 1 / (1 + r) there.
            const Complex expected = g4 / (1.0 + r * d * g4);
            // The formula is linear, so the tone is 0.001 instead of the default 0.1, to keep
            // level-dependent behaviour out of the comparison.
            const Complex measured = Measure("Moog Filter", 3, hz, [&](ug_base* flt) {
                EngineRig::Set(flt, 1, std::to_string(c.pitch_volts));
                EngineRig::Set(flt, 2, std::to_string(c.resonance_volts));
            }, 0.001f);
            ExpectResponse("Moog Filter pitch " + std::to_string(c.pitch_volts), measured, expected, hz);
        }
    }
}

TEST(FilterResponse, ParametricEqPeaksAndDips) {
    struct Case {
        double pitch_volts, resonance_volts, boost_volts;
    };
    const Case cases[] = {{6.0, 1.0, 1.0}, {8.0, 2.0, -1.5}, {4.0, 0.5, 2.0}, {6.0, 1.0, 0.0}};
    for (const auto& c : cases) {
        const double w = 2.0 * kPi * OctaveHz(c.pitch_volts) / kRate;
        const double s = std::sin(w), bw = c.resonance_volts;
        // The gain at the centre is A squared: 1 V gives A = 1.778 and a gain of 3.162, or 10 dB,
        // and -1.5 V gives -15 dB. At 0 V A is 1, numerator and denominator are equal, and the
        // filter has to pass the signal unchanged.
        const double A = std::pow(10.0, 2.5 * c.boost_volts / 10.0);
        const double alpha = s * std::sinh(std::log(2.0) / 2.0 * bw * w / s);
        const double b0 = 1 + alpha * A, b1 = -2 * std::cos(w), b2 = 1 - alpha * A;
        const double a0 = 1 + alpha / A, a1 = -2 * std::cos(w), a2 = 1 - alpha / A;
        for (double hz : TestFrequencies(OctaveHz(c.pitch_volts))) {
            const Complex d = ZInverse(hz);
            const Complex expected = (b0 + b1 * d + b2 * d * d) / (a0 + a1 * d + a2 * d * d);
            const Complex measured = Measure("Parametric EQ", 3, hz, [&](ug_base* flt) {
                EngineRig::Set(flt, 1, std::to_string(c.pitch_volts));
                EngineRig::Set(flt, 2, std::to_string(c.resonance_volts));
                EngineRig::Set(flt, 5, std::to_string(c.boost_volts));
            });
            ExpectResponse("Parametric EQ", measured, expected, hz);
        }
    }
    // At the centre, +1 V of boost is +10 dB.
    const double hz = OctaveHz(6.0);
    const Complex peak = Measure("Parametric EQ", 3, hz, [&](ug_base* flt) {
        EngineRig::Set(flt, 1, "6");
        EngineRig::Set(flt, 2, "1");
        EngineRig::Set(flt, 5, "1");
    });
    EXPECT_NEAR(20.0 * std::log10(std::abs(peak)), 10.0, 0.1);
}

// A sine for a while, then a constant: the filter settles, its outputs stop
// and it leaves the run list, holding the output it had reached.
struct SettleCase {
    std::string type;
    int32_t out_plug;
    int32_t resonance_plug;  // -1: none
    double settled;          // expected resting output for input 0.3
};

TEST(FilterSettling, SleepsOnceTheInputIsStaticAndHoldsItsTrueOutput) {
    // The resting values are the DC gains times 0.3: low-pass, notch and the equaliser pass DC at
    // unity, the high-passes block it.
    const SettleCase cases[] = {
        {"SV Filter", 3, 2, 0.3}, {"SV Filter", 6, 2, 0.3}, {"SV Filter", 4, 2, 0.0},
        {"1 Pole LP", 2, -1, 0.3}, {"1 Pole HP", 2, -1, 0.0}, {"Parametric EQ", 3, 2, 0.3},
        {"Moog Filter", 3, 2, -1.0},  // below the input: resonance feeds back
    };
    for (const auto& c : cases) {
        EngineRig g;
        ug_base* f = g.Add(c.type, 0);
        g.Stream(f, 0, g.SineSamples(300.0, 0.2f, 4410), 0.3f);
        g.Listen(f, c.out_plug);
        EngineRig::Set(f, 1, "6");
        if (c.resonance_plug >= 0) EngineRig::Set(f, c.resonance_plug, "5");
        g.Start();
        // The sine lasts 4410 samples, a tenth of a second; the rest of the four seconds is for
        // settling. The comparison loop below starts at sample 22050, 17640 samples after the
        // input became constant.
        const auto out = g.Render(f, c.out_plug, size_t(kRate) * 4);
        EXPECT_TRUE(f->idle) << c.type;
        // Being idle is not enough: the output must also be marked as static, or its receivers
        // would go on treating it as a running signal.
        EXPECT_EQ(f->GetPlug(c.out_plug)->status, ST_STOP) << c.type;
        const float last = out.back();
        // A negative value means there is no exact figure to compare; the ladder is held to a
        // range further down instead.
        if (c.settled >= 0.0) {
            EXPECT_NEAR(last, c.settled, 2e-6) << c.type;
        }
        // No step where it went to sleep: the held value is where it was.
        for (size_t i = size_t(kRate) / 2; i < out.size(); ++i) ASSERT_NEAR(out[i], last, 1e-4) << c.type << " " << i;
        // With the formulas of the ladder response test, 6 V pitch and 5 V resonance give r of
        // about 1.81, so an input of 0.3 rests near 0.107, well inside these bounds.
        if (c.type == "Moog Filter") {
            // The ladder rests below its input (about x / (1 + r)).
            EXPECT_LT(last, 0.25f);
            EXPECT_GT(last, 0.05f);
        }
    }
}

TEST(FilterSettling, WakesWhenAnyInputChanges) {
    EngineRig g;
    ug_base* f = g.Add("SV Filter", 0);
    EngineRig::Set(f, 0, "3");  // a static signal of 3 V
    EngineRig::Set(f, 1, "6");
    EngineRig::Set(f, 2, "2");
    g.Start();
    auto out = g.Render(f, 3, size_t(kRate) * 3);
    EXPECT_TRUE(f->idle);
    EXPECT_NEAR(out.back(), 0.3f, 1e-6f);
    // A new signal value: back to processing, then asleep at the new value.
    EngineRig::Set(f, 0, "-2");
    // The render must stay short: it has to end while the filter is still moving, or the checks
    // for a woken filter would find it asleep again.
    out = g.Render(f, 3, 256);
    EXPECT_FALSE(f->idle);
    EXPECT_EQ(f->GetPlug(3)->status, ST_RUN);
    out = g.Render(f, 3, size_t(kRate) * 3);
    EXPECT_TRUE(f->idle);
    EXPECT_NEAR(out.back(), -0.2f, 1e-6f);
    // A cutoff change alone also restarts it, and it settles again.
    EngineRig::Set(f, 1, "7");
    // The low-pass output rests at the input's value whatever the cutoff, so the idle flag, not
    // the level, shows that the filter restarted.
    g.Render(f, 3, 256);
    EXPECT_FALSE(f->idle);
    g.Render(f, 3, size_t(kRate) * 3);
    EXPECT_TRUE(f->idle);
}

// Inputs that must not make any filter blow up, produce NaN or leave
// denormals behind.
TEST(FilterRobustness, HostileCutoffsStayFinite) {
    struct Case {
        std::string type;
        int32_t out_plug;
        const char* scale;  // "Freq Scale" value
        const char* pitch;  // volts
    };
    const Case cases[] = {
        {"SV Filter", 3, "1", "-1"},       {"SV Filter", 4, "1", "-1"},       {"1 Pole LP", 2, "1", "-1"},
        {"1 Pole HP", 2, "1", "-1"},       {"Moog Filter", 3, "1", "-1"},     {"All Pass", 3, "1", "-1"},
        {"All Pass", 3, "1", "0"},         {"Parametric EQ", 3, "1", "-1"},   {"Parametric EQ", 3, "1", "0"},
        {"Parametric EQ", 3, "1", "2.205"}, {"Parametric EQ", 3, "1", "2.2049"}, {"Parametric EQ", 3, "1", "50"},
        {"Parametric EQ", 3, "0", "-30"},  {"SV Filter", 3, "0", "40"},       {"Moog Filter", 3, "0", "40"},
    };
    for (const auto& c : cases) {
        EngineRig g;
        // Full-scale noise followed by a DC step: a stressful input.
        std::vector<float> x(44100);
        uint32_t state = 1;
        for (auto& v : x) {
            // A fixed seed and unsigned wrap-around give the same noise on each run. The top 24
            // bits fit a float exactly and map to -0.5 up to, but not including, 0.5; the first
            // sample is about -0.2635.
            state = state * 1664525u + 1013904223u;
            v = float(state >> 8) / float(1 << 24) - 0.5f;
        }
        ug_base* f = g.Add(c.type, 0);
        g.Stream(f, 0, x, 0.5f);
        g.Listen(f, c.out_plug);
        EngineRig::Set(f, 1, c.pitch);
        SetResonanceOff(f);
        // "Freq Scale" is addressed as the last plug because its index differs between the filter
        // types.
        EngineRig::Set(f, f->PlugCount() - 1, c.scale);
        g.Start();
        const auto out = g.Render(f, c.out_plug, 88200);
        double peak = 0.0;
        for (float v : out) {
            ASSERT_TRUE(std::isfinite(v)) << c.type << " pitch " << c.pitch;
            peak = std::max(peak, double(std::fabs(v)));
        }
        // Finite samples alone would let a slowly growing output through, so the peak is bounded
        // as well.
        EXPECT_LT(peak, 1e3) << c.type << " pitch " << c.pitch << " scale " << c.scale;
    }
}

TEST(FilterRobustness, DecayNeverLeavesDenormals) {
    const std::pair<std::string, int32_t> filters[] = {{"SV Filter", 3}, {"SV Filter", 5}, {"1 Pole LP", 2},
                                                       {"1 Pole HP", 2}, {"Moog Filter", 3}, {"All Pass", 3},
                                                       {"Parametric EQ", 3}};
    for (const auto& [type, plug] : filters) {
        EngineRig g;
        // One sample of 1 and then silence, so the output is pure decay. At 3 V the one-pole
        // low-pass would fall below the smallest normal float (about 1.2e-38) after some 5300
        // samples, far inside the 200000 rendered. An exact zero passes the check.
        std::vector<float> impulse(200000, 0.0f);
        impulse[0] = 1.0f;
        ug_base* f = g.Add(type, 0);
        g.Stream(f, 0, impulse, 0.0f);
        g.Listen(f, plug);
        EngineRig::Set(f, 1, "3");
        SetResonanceOff(f);
        g.Start();
        const auto out = g.Render(f, plug, impulse.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NE(std::fpclassify(out[i]), FP_SUBNORMAL) << type << " sample " << i;
    }
}

TEST(FilterRobustness, NonFiniteLadderStateClearsAtTheNextCheck) {
    EngineRig g;
    std::vector<float> x(1000, 0.1f);
    // A single bad sample; the input is clean again from sample 11, so a later NaN can only come
    // from the filter's own state.
    x[10] = std::numeric_limits<float>::quiet_NaN();
    ug_base* f = g.Add("Moog Filter", 0);
    g.Stream(f, 0, x, 0.1f);
    EngineRig::Set(f, 1, "6");
    SetResonanceOff(f);
    g.Start();
    const auto out = g.Render(f, 3, size_t(kRate) * 3);
    // Shows that the NaN did lodge in the feedback state; without this the next check could pass
    // for a filter that was never upset. It also means the state must not be cleared before sample
    // 100.
    EXPECT_TRUE(std::isnan(out[100]));
    EXPECT_TRUE(std::isfinite(out.back()));
}

}  // namespace
}  // namespace tl::dsp
