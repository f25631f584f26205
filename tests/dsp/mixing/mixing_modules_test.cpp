// Amplifier, panner, cross-fader and arithmetic modules on rendered output:
// gains against the curves, and the static-output behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "tests/support/engine_rig.h"

namespace tl::dsp {
namespace {

using test::EngineRig;

// Each test builds a fresh engine rig, sets plugs by index from text as a document would, renders
// a module's output and compares it with a gain or voltage worked out in the test. StaticGain
// serves the tables of fixed settings, while the remaining tests drive the rig directly to see
// status, idling and streamed control inputs. Text is in volts and buffers hold a tenth of that,
// so "5" appears as 0.5. Plugs must be set and streams attached before Start, except where a
// change during the run is the subject.
constexpr double kPi = 3.141592653589793;

// Gain from a static setting: a streaming input of alternating +-0.5 through
// the module, output over input.
double StaticGain(const std::string& type, int32_t in_plug, int32_t out_plug,
                  const std::vector<std::pair<int32_t, std::string>>& settings) {
    EngineRig g;
    std::vector<float> x(4096);
    // Odd samples are +0.5 and even ones -0.5, so a stuck or constant output can't pass for a
    // signal.
    for (size_t i = 0; i < x.size(); ++i) x[i] = (i & 1) ? 0.5f : -0.5f;
    ug_base* m = g.Add(type, 0);
    g.Stream(m, in_plug, x, 0.0f);
    for (const auto& [plug, text] : settings) EngineRig::Set(m, plug, text);
    g.Start();
    const auto out = g.Render(m, out_plug, 1024);
    // Index 1001 is odd, so its input was +0.5 and the quotient keeps the sign of the gain. It is
    // also well inside the 4096 streamed samples, before the source falls back to holding 0.
    return double(out[1001]) / 0.5;
}

TEST(VcaGain, MatchesTheResponseCurves) {
    struct Case {
        const char* curve;  // "Response Curve" index
        const char* volume;
        double gain;
    };
    const double e3 = std::exp(-3.0);
    // With u = volts / 10, curve "0" is 10^(5u - 5), three times as steep below an exponent of -4:
    // 2 V gives exactly -4, and 1 V gives -4.5, which becomes -0.5 * 3 - 4 = -5.5. Curve "1" is
    // exponential and "2" is linear, with negative volumes clamped to 0 but volumes above 10 V
    // still amplifying.
    const Case cases[] = {
        {"0", "10", 1.0},   {"0", "2", 1e-4},   {"0", "6", std::pow(10.0, -2.0)}, {"0", "12", 10.0},
        {"0", "1", std::pow(10.0, -5.5)},          {"1", "10", 1.0},                 {"1", "0.0001", 0.0},
        {"1", "5", 1.0 - (1.0 - std::exp(-1.5)) / (1.0 - e3)},                      {"2", "10", 1.0},
        {"2", "2.5", 0.25}, {"2", "-3", 0.0},   {"2", "15", 1.5},
    };
    for (const auto& c : cases) {
        const double g = StaticGain("VCA", 0, 2, {{1, c.volume}, {3, c.curve}});
        EXPECT_NEAR(g, c.gain, 1e-5 * std::max(1.0, c.gain) + c.gain * 1e-4) << "curve " << c.curve << " at " << c.volume << " V";
    }
}

TEST(VcaGain, StreamingVolumeFollowsTheCurveTables) {
    for (const char* curve : {"0", "1", "2"}) {
        EngineRig g;
        std::vector<float> ramp(2048);
        // Sweeps from -0.1 to just under 1.2, so the curves are also checked below zero and above
        // the 10 V unity point.
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = -0.1f + 1.3f * float(i) / float(ramp.size());
        ug_base* vca = g.Add("VCA", 0);
        g.Stream(vca, 1, ramp, 0.0f);
        EngineRig::Set(vca, 0, "5");  // a static signal of 0.5
        EngineRig::Set(vca, 3, curve);
        g.Start();
        const auto out = g.Render(vca, 2, ramp.size());
        for (size_t i = 1; i < ramp.size(); ++i) {
            const double u = std::max(0.0, double(ramp[i]));
            double gain;
            if (curve[0] == '0') {
                double c = 5 * u - 5;
                // The steeper segment meets the main one at -4, so there is no jump; at u = 0 it
                // ends at (-5 + 4) * 3 - 4 = -7.
                if (c < -4) c = (c + 4) * 3 - 4;
                gain = std::pow(10.0, c);
            } else if (curve[0] == '1') {
                gain = 1 - (1 - std::exp(-3 * (1 - u))) / (1 - std::exp(-3.0));
            } else {
                gain = u;
            }
            // The tolerance is relative because the decibel gains span about eight decades; the
            // 1e-6 term covers the lowest ones.
            ASSERT_NEAR(out[i] / 0.5, gain, 2e-3 * gain + 1e-6) << "curve " << curve << " volume " << ramp[i];
        }
    }
}

TEST(VcaStatus, SilentStaticVolumeGivesAConstantAndIdles) {
    EngineRig g;
    ug_base* vca = g.Add("VCA", 0);
    EngineRig::Set(vca, 0, "5");
    EngineRig::Set(vca, 1, "0");
    EngineRig::Set(vca, 3, "0");
    g.Start();
    const auto out = g.Render(vca, 2, 512);
    // Zero volts on the decibel curve is a gain of 1e-7, not true silence, so the constant
    // expected is 0.5e-7.
    EXPECT_NEAR(out.back(), 0.5 * 1e-7, 1e-12);
    EXPECT_TRUE(vca->idle);
}

TEST(VcaStatus, ACurveChangeReachesTheModulesDownstream) {
    // Everything static: a new curve changes the VCA's constant, and the
    // module reading it must hear of it.
    EngineRig g;
    // The higher sort order runs the VCA before its reader, so the reader sees the current block's
    // value.
    ug_base* vca = g.Add("VCA", 10);
    ug_base* reader = g.Add("Level Adj", 0);
    EngineRig::Wire(vca, 2, reader, 0);
    // 10 V makes the level adjuster a unity gain, so the reader's output is the VCA's constant
    // unchanged.
    EngineRig::Set(reader, 1, "10");
    EngineRig::Set(vca, 0, "5");
    EngineRig::Set(vca, 1, "5");
    EngineRig::Set(vca, 3, "2");  // linear: 0.25
    g.Start();
    EXPECT_NEAR(g.Render(reader, 2, 256).back(), 0.5f * 0.5f, 1e-6f);
    EngineRig::Set(vca, 3, "0");  // decibel: 5 V is -2.5 bels
    EXPECT_NEAR(g.Render(reader, 2, 256).back(), 0.5 * std::pow(10.0, -2.5), 1e-7);
}

TEST(PanGain, MatchesTheFadeLaws) {
    struct Case {
        const char* law;
        const char* pan;
        double left, right;
    };
    const double s45 = std::sin(kPi / 4);
    // Pan maps to p = (pan + 5) / 10, so 2.5 V is 0.75. Law "0" gives right p and left 1 - p, "1"
    // takes the sine of a quarter turn times each share, and "2" the square root of each. The -9
    // case shows that positions past the end are clamped.
    const Case cases[] = {
        {"0", "-5", 1, 0},     {"1", "-5", 1, 0},   {"2", "-5", 1, 0},   {"0", "5", 0, 1},
        {"0", "0", 0.5, 0.5},  {"1", "0", s45, s45}, {"2", "0", std::sqrt(0.5), std::sqrt(0.5)},
        {"0", "2.5", 0.25, 0.75}, {"1", "2.5", std::sin(kPi / 8), std::sin(3 * kPi / 8)},
        {"2", "2.5", 0.5, std::sqrt(0.75)}, {"1", "-9", 1, 0},
    };
    for (const auto& c : cases) {
        const std::vector<std::pair<int32_t, std::string>> settings = {{1, c.pan}, {4, "10"}, {5, c.law}};
        EXPECT_NEAR(StaticGain("Pan", 0, 2, settings), c.left, 1e-5) << "law " << c.law << " pan " << c.pan;
        EXPECT_NEAR(StaticGain("Pan", 0, 3, settings), c.right, 1e-5) << "law " << c.law << " pan " << c.pan;
    }
    // Volume: 5 V is -25 on the decibel scale.
    EXPECT_NEAR(StaticGain("Pan", 0, 2, {{1, "-5"}, {4, "5"}}), std::pow(10.0, -2.5), 1e-7);
}

TEST(CrossFade, MixSelectsAndBlendsTheInputs) {
    struct Case {
        const char* law;
        const char* mix;
        double a, b;
    };
    const double s45 = std::sin(kPi / 4);
    const Case cases[] = {{"1", "5", 1, 0},       {"1", "-5", 0, 1},   {"0", "0", 0.5, 0.5},
                          {"1", "0", s45, s45},   {"2", "2.5", std::sqrt(0.75), 0.5}};
    for (const auto& c : cases) {
        // The other input is held at 0, so the output holds one input's share alone. Positive mix
        // favours the first input: at 2.5 V the square-root law gives sqrt(0.75) and sqrt(0.25) =
        // 0.5.
        EXPECT_NEAR(StaticGain("X-Mix", 0, 3, {{1, "0"}, {2, c.mix}, {4, c.law}}), c.a, 1e-5) << c.mix;
        EXPECT_NEAR(StaticGain("X-Mix", 1, 3, {{0, "0"}, {2, c.mix}, {4, c.law}}), c.b, 1e-5) << c.mix;
    }
}

TEST(Arithmetic, OperationsInVolts) {
    struct Case {
        const char* type;
        const char* in1;
        const char* in2;  // nullptr: one-input module
        double volts;
    };
    // Level Adj and Ring Modulator multiply sample values (0.5 * 0.2 = 0.1, or 1 V), whereas
    // Multiply works on the volts themselves, 5 * 2 = 10 V.
    const Case cases[] = {
        {"Level Adj", "5", "2", 1.0},  {"Ring Modulator", "5", "-2", -1.0}, {"Multiply", "5", "2", 10.0},
        {"Divide", "5", "2", 2.5},     {"Subtract", "5", "2", 3.0},          {"Floor", "2.5", nullptr, 2.0},
        {"Ceil", "2.5", nullptr, 3.0}, {"Floor", "-2.5", nullptr, -3.0},     {"Ceil", "-0.5", nullptr, 0.0},
    };
    for (const auto& c : cases) {
        // Static inputs: a constant, then the module idles.
        EngineRig g;
        ug_base* m = g.Add(c.type, 0);
        const int32_t out_plug = c.in2 ? 2 : 1;
        EngineRig::Set(m, 0, c.in1);
        if (c.in2) EngineRig::Set(m, 1, c.in2);
        g.Start();
        const auto out = g.Render(m, out_plug, 512);
        EXPECT_NEAR(out.back() * 10.0, c.volts, 1e-5) << c.type;
        EXPECT_TRUE(m->idle) << c.type;

        // Streaming first input: the same result sample by sample.
        EngineRig s;
        ug_base* n = s.Add(c.type, 0);
        // The stream outlasts the 512 samples rendered, so the output must still report ST_RUN
        // although its value never changes.
        s.Stream(n, 0, std::vector<float>(1024, float(std::atof(c.in1) / 10.0)), 0.0f);
        if (c.in2) EngineRig::Set(n, 1, c.in2);
        s.Start();
        const auto streamed = s.Render(n, out_plug, 512);
        EXPECT_NEAR(streamed[300] * 10.0, c.volts, 1e-5) << c.type;
        EXPECT_EQ(n->GetPlug(out_plug)->status, ST_RUN) << c.type;
    }
}

TEST(Arithmetic, ZeroShortCutAndDivisionByZero) {
    // A static zero on either input of a multiplier makes the output static
    // even while the other input streams.
    EngineRig g;
    ug_base* mult = g.Add("Multiply", 0);
    g.Stream(mult, 0, std::vector<float>(4096, 0.3f), 0.0f);
    EngineRig::Set(mult, 1, "0");
    g.Start();
    const auto out = g.Render(mult, 2, 512);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_TRUE(mult->idle);

    // Division by zero, or by a divisor so small that the quotient
    // overflows, gives 0 instead of an infinity.
    for (const char* divisor : {"0", "-0", "1e-39"}) {
        EngineRig d;
        ug_base* div = d.Add("Divide", 0);
        EngineRig::Set(div, 0, "5");
        EngineRig::Set(div, 1, divisor);
        d.Start();
        EXPECT_EQ(d.Render(div, 2, 64).back(), 0.0f) << divisor;
    }
}

TEST(Arithmetic, FloorOfTwoAndAHalfVolts) {
    EngineRig g;
    ug_base* m = g.Add("Floor", 0);
    EngineRig::Set(m, 0, "2.5");
    g.Start();
    // Rounding happens in volts: 2.5 V is stored as 0.25 and must become 0.2, where flooring the
    // raw sample would give 0.
    EXPECT_FLOAT_EQ(g.Render(m, 1, 64).back(), 0.2f);
}

}  // namespace
}  // namespace tl::dsp
