// "Phase Dist Osc": every wave at several depths against a model written
// from the wave tables, alternating waves, pitch on both scales, the DC
// high-pass, and the audio thread left without allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/tables/named_tables.h"
#include "dsp/tables/pitch.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

constexpr int32_t kPitch = 0, kDepth = 1, kAudioOut = 2, kWave1 = 3, kWave2 = 4, kFreqScale = 5;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kRate = 44100.0f;

// The waves as corners {x0, y, dx} (position x0 + dx × depth, bent phase y
// in cycles); for the Reso waves {x0, window, -}.
struct ModelWave {
    bool reso;
    std::vector<std::vector<double>> corners;
};
const ModelWave kModelWaves[] = {
    {false, {{0, 0, 0}, {0.5, 0.5, -0.5}, {1, 1, 0}}},
    {false, {{0, 0, 0}, {0, 0, 0.25}, {0.5, 0.5, -0.25}, {0.5, 0.5, 0.25}, {1, 1, -0.25}, {1, 1, 0}}},
    {false, {{0, 0, 0}, {0, 0, 0.5}, {1, 1, -0.5}, {1, 1, 0}}},
    {false, {{0, 0, 0}, {0.5, 1, -0.5}, {1, 2, 0}}},
    {false, {{0, 0, 0}, {0.5, 0.5, 0}, {1, 1, -0.5}, {1, 1, 0}}},
    {true, {{0, 1, 0}, {1, 0, 0}}},
    {true, {{0, 0, 0}, {0.5, 1, 0}, {1, 0, 0}}},
    {true, {{0, 1, 0}, {0.5, 1, 0}, {1, 0, 0}}},
};
const char* const kWaveNames[] = {"Saw", "Square", "Pulse", "Dbl Sine", "Saw-Pulse", "Reso1", "Reso2", "Reso3"};

// One sample of the bent cosine before the high-pass, for phase t in [0, 1).
double Bent(const ModelWave& wave, double t, double depth) {
    const auto& c = wave.corners;
    auto at = [&](size_t i) { return c[i][0] + (wave.reso ? 0.0 : c[i][2] * depth); };
    size_t s = 0;
    while (s + 2 < c.size() && at(s + 1) <= t) ++s;
    const double along = (t - at(s)) / (at(s + 1) - at(s));
    const double v = c[s][1] + along * (c[s + 1][1] - c[s][1]);
    const double cycles = wave.reso ? (10.0 * depth + 1.0) * t : v;
    const double cosine = 0.5 * std::cos(kTwoPi * (cycles - std::floor(cycles)));
    return wave.reso ? 0.5 - 0.5 * v + v * cosine : cosine;
}

// The oscillator sample by sample: the phase accumulator, waves taking turns
// at each wrap (wave2 < 0: none), and the DC-removing high-pass.
std::vector<double> Model(int wave1, int wave2, const std::vector<float>& depths, uint32_t increment, size_t n) {
    const double h = 2.0 * std::sin(7.0 * double(3.1415927f) / double(kRate));
    std::vector<double> out(n);
    uint32_t phase = 0;
    bool second = false;
    double dc = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const double depth = std::clamp(double(depths[k]), 0.0, double(0.97f));
        const double t = double(phase >> 9) / 8388608.0;
        const double w = Bent(kModelWaves[second ? wave2 : wave1], t, depth);
        out[k] = w - dc;
        dc -= h * (dc - w);
        const uint32_t before = phase;
        phase += increment;
        if (phase < before && wave2 >= 0) second = !second;
    }
    return out;
}

// Renders the oscillator at 110 Hz with a constant depth (volts) or a
// streaming one (depth_samples, in sample units).
std::vector<float> Play(int wave1, int wave2, const std::string& depth_volts, const std::vector<float>& depth_samples,
                        size_t n) {
    EngineRig rig;
    ug_base* osc = rig.Add("Phase Dist Osc");
    rig.Set(osc, kPitch, "3");
    rig.Set(osc, kWave1, std::to_string(wave1));
    rig.Set(osc, kWave2, std::to_string(wave2));
    if (depth_samples.empty())
        rig.Set(osc, kDepth, depth_volts);
    else
        rig.Stream(osc, kDepth, depth_samples);
    Sink* out = rig.Listen(osc, kAudioOut);
    rig.Start();
    rig.Run(n);
    return out->samples;
}

TEST(PhaseDistOsc, EveryWaveMatchesTheModelAtEveryDepth) {
    constexpr size_t kN = 2048;  // five cycles at 110 Hz
    const uint32_t increment =
        dsp::pitch_to_increment(0.3f, dsp::FreqScale::kVoltPerOctave, dsp::OscPitchLookup(kRate), kRate);
    // Depths in volts; beyond 0 … 9.7 V they clamp.
    const char* const depths[] = {"0", "5", "9.7", "12", "-3"};
    for (int wave = 0; wave < 8; ++wave) {
        for (const char* volts : depths) {
            SCOPED_TRACE(std::string(kWaveNames[wave]) + " at " + volts + " V");
            const std::vector<float> got = Play(wave, -1, volts, {}, kN);
            const std::vector<double> want = Model(wave, -1, std::vector<float>(kN, float(std::stod(volts) * 0.1)), increment, kN);
            double worst = 0.0;
            for (size_t k = 0; k < kN; ++k) worst = std::max(worst, std::fabs(double(got[k]) - want[k]));
            EXPECT_LT(worst, 1e-4);
        }
    }
    // Waves taking turns cycle by cycle, and a depth that moves every sample.
    struct Pair {
        int wave1, wave2;
    };
    std::vector<float> sweep(kN);
    for (size_t k = 0; k < kN; ++k) sweep[k] = float(0.5 + 0.5 * std::sin(kTwoPi * double(k) / 700.0));
    for (const Pair& p : {Pair{0, 2}, Pair{6, 3}, Pair{1, 1}, Pair{7, 5}}) {
        SCOPED_TRACE(std::string(kWaveNames[p.wave1]) + " then " + kWaveNames[p.wave2]);
        for (bool streaming : {false, true}) {
            const std::vector<float> depth = streaming ? sweep : std::vector<float>(kN, 0.5f);
            const std::vector<float> got = Play(p.wave1, p.wave2, "5", streaming ? sweep : std::vector<float>{}, kN);
            const std::vector<double> want = Model(p.wave1, p.wave2, depth, increment, kN);
            double worst = 0.0;
            for (size_t k = 0; k < kN; ++k) worst = std::max(worst, std::fabs(double(got[k]) - want[k]));
            EXPECT_LT(worst, 1e-4) << (streaming ? "streaming depth" : "depth 5 V");
        }
    }
}

TEST(PhaseDistOsc, PlaysThePitchItIsGivenOnBothScales) {
    struct Case {
        const char* scale;
        const char* pitch;
        double hz;
    };
    const Case cases[] = {
        {"0", "5", 440.0}, {"0", "3", 110.0}, {"0", "7.5", 440.0 * std::pow(2.0, 2.5)},
        {"1", "1", 1000.0}, {"1", "0.25", 250.0},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        ug_base* osc = rig.Add("Phase Dist Osc");
        rig.Set(osc, kDepth, "0");  // a plain cosine
        rig.Set(osc, kFreqScale, c.scale);
        rig.Set(osc, kPitch, c.pitch);
        Sink* out = rig.Listen(osc, kAudioOut);
        rig.Start();
        rig.Run(size_t(kRate) * 2);
        const double hz = test::ZeroCrossingFrequency(out->samples, kRate);
        EXPECT_NEAR(1200.0 * std::log2(hz / c.hz), 0.0, 0.01) << c.pitch << " V, scale " << c.scale;
    }
    // A streaming pitch: 4 V, then 6 V.
    EngineRig rig;
    ug_base* osc = rig.Add("Phase Dist Osc");
    rig.Set(osc, kDepth, "0");
    rig.Stream(osc, kPitch, std::vector<float>(44100, 0.4f), 0.6f);
    Sink* out = rig.Listen(osc, kAudioOut);
    rig.Start();
    rig.Run(88200);
    const std::vector<float> first(out->samples.begin() + 1000, out->samples.begin() + 44000);
    const std::vector<float> second(out->samples.begin() + 45000, out->samples.end());
    EXPECT_NEAR(test::ZeroCrossingFrequency(first, kRate), 220.0, 0.01);
    EXPECT_NEAR(test::ZeroCrossingFrequency(second, kRate), 880.0, 0.02);
}

TEST(PhaseDistOsc, AConstantComponentDecaysToZero) {
    // No pitch: the phase stands at 0 and the wave at +5 V; the output starts
    // there and falls away.
    {
        EngineRig rig;
        ug_base* osc = rig.Add("Phase Dist Osc");
        rig.Set(osc, kFreqScale, "1");
        rig.Set(osc, kPitch, "0");
        Sink* out = rig.Listen(osc, kAudioOut);
        rig.Start();
        rig.Run(44100);
        EXPECT_FLOAT_EQ(out->samples[0], 0.5f);
        EXPECT_TRUE(std::is_sorted(out->samples.rbegin(), out->samples.rend()));
        EXPECT_LT(out->samples.back(), 1e-12f);  // the state's precision, some -250 dB
        EXPECT_GE(out->samples.back(), 0.0f);
    }
    // Reso1's window fades the wave towards +5 V, a large constant part that
    // the output loses within a second.
    EngineRig rig;
    ug_base* osc = rig.Add("Phase Dist Osc");
    rig.Set(osc, kWave1, "5");
    rig.Set(osc, kWave2, "-1");
    rig.Set(osc, kPitch, "3");
    Sink* out = rig.Listen(osc, kAudioOut);
    rig.Start();
    rig.Run(88200);
    auto mean = [&](size_t begin, size_t end) {
        double sum = 0.0;
        for (size_t k = begin; k < end; ++k) sum += out->samples[k];
        return sum / double(end - begin);
    };
    const size_t cycle = 401;  // 110 Hz: about 400.9 samples
    EXPECT_GT(mean(0, cycle), 0.15);
    EXPECT_LT(std::fabs(mean(88200 - 40 * cycle, 88200)), 1e-4);
}

TEST(PhaseDistOsc, ChangesWhilePlayingNeverAllocate) {
    EngineRig rig;
    ug_base* osc = rig.Add("Phase Dist Osc");
    std::vector<float> pitch(100000), depth(100000);
    for (size_t k = 0; k < pitch.size(); ++k) {
        pitch[k] = float(0.5 + 0.3 * std::sin(double(k) / 5000.0));
        depth[k] = float(0.5 + 0.6 * std::sin(double(k) / 777.0));
    }
    rig.Stream(osc, kPitch, pitch);
    rig.Stream(osc, kDepth, depth);
    Sink* out = rig.Listen(osc, kAudioOut);
    rig.Start();
    rig.Run(1024);
    uint64_t allocations = 0;
    for (int wave = 0; wave < 8; ++wave) {
        rig.Set(osc, kWave1, std::to_string(wave));
        rig.Set(osc, kWave2, std::to_string(7 - wave));
        AllocationCounter::Begin();
        rig.Run(2048);
        allocations += AllocationCounter::End();
    }
    EXPECT_EQ(allocations, 0u);
    for (float v : out->samples) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace tl::test
