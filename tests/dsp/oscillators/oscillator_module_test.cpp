// The "Oscillator" module in an engine graph: settings from the document,
// pitch on both scales, waveform changes while running, and noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/oscillators/noise_generator.h"
#include "tests/support/engine_rig.h"
#include "tests/support/signal_analysis.h"

namespace tl::dsp {
namespace {

using test::EngineRig;
using test::ZeroCrossingFrequency;

constexpr float kRate = 44100.0f;
enum { kPitch, kPulseWidth, kWaveform, kAudioOut, kSync, kPhaseMod, kFreqScale, kPmDepth, kSmooth };

// An oscillator whose pulse width and phase-modulation depth are 0 V.
ug_base* AddOscillator(EngineRig& rig, const std::string& type, int32_t sort) {
    ug_base* osc = rig.Add(type, sort);
    EngineRig::Set(osc, kPulseWidth, "0");
    EngineRig::Set(osc, kPmDepth, "0");
    return osc;
}

TEST(OscillatorModule, PlaysThePitchItIsGivenOnBothScales) {
    struct Case {
        const char* type;
        const char* waveform;
        const char* scale;
        const char* pitch;
        double hz;
    };
    const Case cases[] = {
        {"Oscillator", "1", "0", "5", 440.0},  {"New Osc", "0", "0", "3", 110.0},
        {"Oscillator", "3", "0", "7.5", 440.0 * std::pow(2.0, 2.5)},
        {"Oscillator", "0", "1", "1", 1000.0}, {"Oscillator", "4", "1", "0.25", 250.0},
    };
    for (const auto& c : cases) {
        EngineRig g;
        ug_base* osc = AddOscillator(g, c.type, 0);
        EngineRig::Set(osc, kWaveform, c.waveform);
        EngineRig::Set(osc, kFreqScale, c.scale);
        EngineRig::Set(osc, kPitch, c.pitch);
        g.Start();
        const auto x = g.Render(osc, kAudioOut, size_t(kRate) * 2);
        EXPECT_NEAR(1200.0 * std::log2(ZeroCrossingFrequency(x, kRate) / c.hz), 0.0, 0.01) << c.type << " " << c.pitch;
        EXPECT_EQ(osc->GetPlug(kAudioOut)->status, ST_RUN);
    }
}

TEST(OscillatorModule, StreamingPitchFromAnotherModule) {
    EngineRig g;
    // 4 V then 6 V: 220 Hz, then 880 Hz.
    std::vector<float> pitch(44100, 0.4f);
    ug_base* osc = AddOscillator(g, "Oscillator", 0);
    g.Stream(osc, kPitch, pitch, 0.6f);
    EngineRig::Set(osc, kWaveform, "0");
    g.Start();
    const auto x = g.Render(osc, kAudioOut, 44100 * 2);
    const std::vector<float> first(x.begin() + 1000, x.begin() + 44000), second(x.begin() + 45000, x.end());
    EXPECT_NEAR(ZeroCrossingFrequency(first, kRate), 220.0, 0.01);
    EXPECT_NEAR(ZeroCrossingFrequency(second, kRate), 880.0, 0.02);
}

TEST(OscillatorModule, WaveformChangeWhileRunningKeepsThePhase) {
    EngineRig g;
    ug_base* osc = AddOscillator(g, "Oscillator", 0);
    EngineRig::Set(osc, kPitch, "2");  // 55 Hz: slow enough that no jump is a cycle edge
    EngineRig::Set(osc, kWaveform, "0");
    g.Start();
    auto x = g.Render(osc, kAudioOut, 4096);
    EngineRig::Set(osc, kWaveform, "3");  // triangle
    const auto y = g.Render(osc, kAudioOut, 4096);
    x.insert(x.end(), y.begin(), y.end());
    // The new shape starts where the old one left off in the cycle: one step
    // at the change, none after it.
    int steps = 0;
    for (size_t i = 1; i < x.size(); ++i) steps += std::fabs(x[i] - x[i - 1]) > 0.01f;
    EXPECT_LE(steps, 1);
    // Now a triangle: peaks of +-0.5 at the cycle start, linear in between.
    EXPECT_NEAR(*std::max_element(y.begin() + 2000, y.end()), 0.5f, 0.01f);
    EXPECT_NEAR(*std::min_element(y.begin() + 2000, y.end()), -0.5f, 0.01f);
}

TEST(OscillatorModule, WhiteNoiseContinuesTheSharedSequence) {
    SharedNoiseState().store(0);
    EngineRig g;
    ug_base* osc = AddOscillator(g, "Oscillator", 0);
    EngineRig::Set(osc, kPitch, "0");
    EngineRig::Set(osc, kWaveform, "5");
    g.Start();
    const auto x = g.Render(osc, kAudioOut, 64);
    uint32_t state = 1013904223u;  // the first value's state
    for (float v : x) {
        const uint32_t bits = (state & 0x7FFFFF) | 0x3F800000;
        float f;
        std::memcpy(&f, &bits, 4);
        ASSERT_EQ(v, f - 1.5f);
        state = state * 1664525u + 1013904223u;
    }
}

TEST(OscillatorModule, HardSyncFromAnotherOscillator) {
    // A 100 Hz square syncs a 330 Hz sine: the slave's period becomes the
    // master's.
    EngineRig g;
    ug_base* master_osc = AddOscillator(g, "Oscillator", 10);
    ug_base* slave = AddOscillator(g, "Oscillator", 0);
    EngineRig::Set(master_osc, kWaveform, "4");
    EngineRig::Set(master_osc, kFreqScale, "1");
    EngineRig::Set(master_osc, kPitch, "0.1");
    EngineRig::Set(slave, kWaveform, "0");
    EngineRig::Set(slave, kFreqScale, "1");
    EngineRig::Set(slave, kPitch, "0.33");
    EngineRig::Wire(master_osc, kAudioOut, slave, kSync);
    g.Start();
    const auto x = g.Render(slave, kAudioOut, 44100);
    // Autocorrelation peak at the master's period (441 samples).
    auto corr = [&](size_t lag) {
        double s = 0;
        for (size_t i = 2000; i < 40000; ++i) s += double(x[i]) * x[i + lag];
        return s;
    };
    EXPECT_GT(corr(441), 0.95 * corr(0));
    EXPECT_LT(corr(134), 0.9 * corr(0));  // the slave's own period no longer repeats
}

}  // namespace
}  // namespace tl::dsp
