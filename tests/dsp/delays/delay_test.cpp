// "Delay" and "Delay2": delay length, modulation, interpolation and feedback
// in engine graphs, and the plug-in's audio input against sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"
#include "tools/host/wav_file.h"

namespace tl::test {
namespace {

constexpr int32_t kSignalIn = 0, kModulation = 1, kSignalOut = 2, kDelayTime = 3, kInterpolate = 4, kFeedback = 5;

std::vector<float> Impulse(size_t n) {
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    return x;
}

// Uniform noise in ±0.8 on the 16-bit grid, from a fixed seed.
std::vector<float> Noise(size_t n, uint32_t seed) {
    std::vector<float> x(n);
    for (auto& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = float(int32_t(seed >> 16) - 32768) / 32768.0f * 0.8f;
        v = std::round(v * 32768.0f) / 32768.0f;
    }
    return x;
}

std::vector<size_t> NonZeroAt(const std::vector<float>& x) {
    std::vector<size_t> at;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) at.push_back(i);
    return at;
}

TEST(Delay, AnImpulseEchoesAtTheDelayWithTheFeedbackGain) {
    struct Case {
        const char* type;
        const char* seconds;
        const char* feedback;  // volts
        size_t period;         // samples at 44.1 kHz
        float gain;            // of each echo relative to the one before
    };
    const Case cases[] = {
        {"Delay", "0.01", "5", 441, 0.5f},
        {"Delay2", "0.01", "5", 441, 0.5f},
        {"Delay", "0.1", "10", 4410, 1.0f},  // full feedback recirculates for ever
        {"Delay", "0", "0", 1, 0.0f},        // one sample: the previous input
        {"Delay", "20", "0", 441000, 0.0f},  // at most ten seconds
        {"Delay", "1e30", "0", 441000, 0.0f},
        {"Delay", "nan", "0", 1, 0.0f},
        {"Delay", "-3", "0", 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.seconds + " s, feedback " + c.feedback + " V");
        EngineRig rig;
        ug_base* delay = rig.Add(c.type);
        rig.Set(delay, kDelayTime, c.seconds);
        rig.Set(delay, kFeedback, c.feedback);
        rig.Stream(delay, kSignalIn, Impulse(1), 0.0f);
        Sink* out = rig.Listen(delay, kSignalOut);
        rig.Start();
        const size_t echoes = c.gain > 0.0f ? 5 : 1;
        rig.Run(c.period * echoes + 100);
        const std::vector<size_t> at = NonZeroAt(out->samples);
        ASSERT_EQ(at.size(), echoes);
        float expected = 1.0f;
        for (size_t e = 0; e < echoes; ++e) {
            EXPECT_EQ(at[e], c.period * (e + 1));
            EXPECT_FLOAT_EQ(out->samples[at[e]], expected);
            expected *= c.gain;
        }
    }
}

TEST(Delay, ModulationPlacesTheReadAcrossTheBuffer) {
    struct Case {
        const char* type;
        const char* volts;
        size_t delay;  // samples, of a 441-sample buffer
    };
    const Case cases[] = {
        // Half way (220.5 samples) the first sample of the blend is at 220.
        {"Delay", "5", 441},   {"Delay", "0", 220},    {"Delay", "-5", 1},    {"Delay", "-20", 1},
        {"Delay", "20", 441},  {"Delay", "-4.99", 1},  {"Delay2", "10", 441}, {"Delay2", "5", 220},
        {"Delay2", "0", 1},    {"Delay2", "-3", 1},    {"Delay2", "15", 441},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + c.volts + " V");
        EngineRig rig;
        ug_base* delay = rig.Add(c.type);
        rig.Set(delay, kDelayTime, "0.01");
        rig.Set(delay, kModulation, c.volts);
        rig.Set(delay, kInterpolate, "1");
        rig.Stream(delay, kSignalIn, Impulse(1), 0.0f);
        Sink* out = rig.Listen(delay, kSignalOut);
        rig.Start();
        rig.Run(1000);
        const std::vector<size_t> at = NonZeroAt(out->samples);
        ASSERT_GE(at.size(), 1u);
        EXPECT_EQ(at[0], c.delay);
        // The shortest read is one whole sample, never a blend with the
        // oldest one at the other end of the buffer.
        if (c.delay == 1) {
            EXPECT_EQ(at.size(), 1u);
        }
    }
}

// Every routine (interpolation × modulation streaming × feedback streaming)
// against the delay line written out sample by sample: the buffer holds
// v[k] = y[k] × feedback[k] + x[k], the read position is (center - m) × size,
// and the output blends the two samples around it.
TEST(Delay, EveryRoutineMatchesTheLinearInterpolationModel) {
    constexpr size_t kN = 6000;
    constexpr int32_t kSize = 441;
    const std::vector<float> x = Noise(kN, 7);
    std::vector<float> sweep(kN), swell(kN);
    for (size_t n = 0; n < kN; ++n) {
        sweep[n] = float(0.45 * std::sin(2.0 * 3.141592653589793 * double(n) / 1777.0));
        swell[n] = float(0.3 + 0.2 * std::sin(2.0 * 3.141592653589793 * double(n) / 911.0));
    }
    for (const char* type : {"Delay", "Delay2"}) {
        const float center = std::string(type) == "Delay" ? 0.5f : 1.0f;
        for (int variant = 0; variant < 8; ++variant) {
            const bool interpolated = variant & 1, modulated = variant & 2, fed_back = variant & 4;
            SCOPED_TRACE(std::string(type) + (interpolated ? " interpolated" : " plain") +
                         (modulated ? ", streaming modulation" : "") + (fed_back ? ", streaming feedback" : ""));
            std::vector<float> m(kN, center == 0.5f ? 0.1f : 0.6f), fb(kN, 0.35f);
            if (modulated)
                for (size_t n = 0; n < kN; ++n) m[n] = sweep[n] + (center - 0.5f);
            if (fed_back) fb = swell;

            EngineRig rig;
            ug_base* delay = rig.Add(type);
            rig.Set(delay, kDelayTime, "0.01");
            rig.Set(delay, kInterpolate, interpolated ? "1" : "0");
            rig.Stream(delay, kSignalIn, x);
            if (modulated)
                rig.Stream(delay, kModulation, m);
            else
                rig.Set(delay, kModulation, std::to_string(m[0] * 10.0f));
            if (fed_back)
                rig.Stream(delay, kFeedback, fb);
            else
                rig.Set(delay, kFeedback, std::to_string(fb[0] * 10.0f));
            Sink* out = rig.Listen(delay, kSignalOut);
            rig.Start();
            rig.Run(kN);

            std::vector<double> v(kN, 0.0);
            auto written = [&](int64_t k) { return k < 0 ? 0.0 : v[size_t(k)]; };
            double worst = 0.0;
            for (size_t n = 0; n < kN; ++n) {
                float a = (center - m[n]) * float(kSize);
                a = std::fmin(std::fmax(a, 0.0f), float(kSize - 1));
                const int32_t offset = int32_t(a);
                const double f = interpolated ? double(a) - offset : 0.0;
                const int64_t back = kSize - offset;  // samples since the read sample was written
                const double y = (1.0 - f) * written(int64_t(n) - back) + f * written(int64_t(n) - back + 1);
                v[n] = y * double(fb[n]) + double(x[n]);
                worst = std::fmax(worst, std::fabs(y - double(out->samples[n])));
            }
            EXPECT_LT(worst, 1e-6);
        }
    }
}

TEST(Delay, ANewTimeWhilePlayingClearsTheLineWithoutAllocating) {
    EngineRig rig;
    ug_base* delay = rig.Add("Delay");
    rig.Set(delay, kDelayTime, "0.05");
    rig.Set(delay, kFeedback, "5");
    rig.Set(delay, kInterpolate, "1");
    rig.Stream(delay, kSignalIn, {}, 0.25f);  // a constant input
    StreamSource* sweep = rig.Stream(delay, kModulation, std::vector<float>(200000, 0.0f));
    for (size_t n = 0; n < sweep->samples.size(); ++n) sweep->samples[n] = float(0.4 * std::sin(double(n) / 3000.0));
    Sink* out = rig.Listen(delay, kSignalOut);
    rig.Start();
    rig.Run(10000);

    // The time moves on the control side between blocks; the audio thread
    // takes each new time without allocating.
    uint64_t allocations = 0;
    for (const char* seconds : {"0.001", "9.5", "0.3", "nan", "0", "1e9", "0.02"}) {
        rig.Set(delay, kDelayTime, seconds);
        AllocationCounter::Begin();
        rig.Run(4096);
        allocations += AllocationCounter::End();
    }
    EXPECT_EQ(allocations, 0u);

    // The last time (0.02 s, read about halfway along): silence while the
    // cleared line refills, then the constant input with its echoes.
    const size_t changed = out->samples.size() - 4096;
    EXPECT_EQ(out->samples[changed], 0.0f);
    EXPECT_GT(out->samples.back(), 0.25f);
    EXPECT_LT(out->samples.back(), 0.5f);
}

#if defined(__linux__)
// The build tree this suite belongs to (build/<kind>/tests/test_dsp_delays),
// its tool, and this file's fixtures (__FILE__ is relative to the build tree).
std::filesystem::path BuildTree() { return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path(); }
std::filesystem::path Tool() { return BuildTree() / "tools" / "tonelathe"; }
std::filesystem::path Fixture(const char* name) {
    const std::filesystem::path source(__FILE__);
    return (source.is_relative() ? BuildTree() / source : source).parent_path() / "fixtures" / name;
}

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(Delay, TheHostInputThroughTheDefaultDelayEqualsSox) {
    ASSERT_EQ(Shell("sox --version"), 0) << "sox is missing (scripts/install-deps installs it)";
    ASSERT_TRUE(std::filesystem::exists(Tool())) << Tool() << " is missing: build the tonelathe tool";
    std::random_device entropy;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tl-delay-sox-" + std::to_string(entropy() % 1000000));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "noise.wav").string(), expected = (dir / "sox.wav").string(),
                      doc = (dir / "delay.tldoc").string(), got = (dir / "plugin.wav").string();

    host::AudioBuffer noise;
    noise.channels.push_back(Noise(44100, 12345));
    std::string error;
    ASSERT_TRUE(host::WriteFloatWav(in, noise, &error)) << error;
    ASSERT_EQ(Shell("sox '" + in + "' '" + expected + "' delay 0.25"), 0);
    const std::string tool = Tool().string();
    const std::string patch = Fixture("delay_effect.tlpatch").string();
    ASSERT_EQ(Shell("'" + tool + "' build '" + patch + "' -o '" + doc + "'"), 0);
    ASSERT_EQ(Shell("'" + tool + "' render '" + doc + "' --input '" + in + "' -o '" + got + "'"), 0);

    host::AudioBuffer a, b;
    ASSERT_TRUE(host::ReadWav(expected, &a, &error)) << error;
    ASSERT_TRUE(host::ReadWav(got, &b, &error)) << error;
    ASSERT_EQ(a.frames(), 44100u + 11025u);
    ASSERT_GE(b.frames(), a.frames());
    size_t differing = 0;
    for (size_t i = 0; i < a.frames(); ++i) differing += a.channels[0][i] != b.channels[0][i];
    EXPECT_EQ(differing, 0u);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace tl::test
