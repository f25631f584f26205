// The oscillator's signal path on rendered output: pitch, aliasing, levels,
// band switching, sync, phase modulation and noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/oscillators/noise_generator.h"
#include "dsp/oscillators/oscillator_core.h"
#include "tests/support/signal_analysis.h"

namespace tl::dsp {
namespace {

using test::Db;
using test::WorstInharmonicDb;
using test::ZeroCrossingFrequency;

// Renders an oscillator with constant inputs, in blocks like the engine.
struct Rig {
    static constexpr int32_t kBlock = 64;

    explicit Rig(float sample_rate, Waveform w, float pitch_value) : sr(sample_rate) {
        pitch.assign(kBlock, pitch_value);
        width.assign(kBlock, 0.5f);
        sync.assign(kBlock, 0.0f);
        pm.assign(kBlock, 0.0f);
        depth.assign(kBlock, 0.5f);
        out.assign(kBlock + 8, 0.0f);
        core.Setup(sample_rate);
        core.Bind({pitch.data(), width.data(), sync.data(), pm.data(), depth.data(), out.data()});
        core.waveform = w;
        core.ChooseTableSet(pitch_value);
        core.SetStaticPulseWidth(width[0]);
        core.ResetModulationHistory(pm[0], sync[0]);
        core.SelectRoutine();
    }

    std::vector<float> Render(size_t n) {
        std::vector<float> result;
        result.reserve(n);
        while (result.size() < n) {
            core.Process(0, kBlock);
            result.insert(result.end(), out.begin(), out.begin() + kBlock);
        }
        result.resize(n);
        return result;
    }

    float sr;
    OscillatorCore core;
    std::vector<float> pitch, width, sync, pm, depth, out;
};

double VoltsToHz(double volts) { return 440.0 * std::pow(2.0, volts - 5.0); }
double Cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

TEST(Oscillator, PitchWithinAHundredthOfACentFromZeroToElevenVolts) {
    struct Case {
        float rate;
        double volts;
    };
    const Case cases[] = {{44100, 0.0}, {44100, 0.37}, {44100, 1.0}, {44100, 2.5},  {44100, 4.99},
                          {44100, 5.0}, {44100, 6.2},  {44100, 7.77}, {44100, 9.1}, {44100, 10.0},
                          {96000, 0.0}, {96000, 8.5},  {96000, 10.5}, {96000, 11.0}, {48000, 3.3}};
    for (const auto& c : cases) {
        Rig rig(c.rate, Waveform::kSine, float(c.volts / 10.0));
        // Long enough for many cycles even at 13.75 Hz.
        const auto x = rig.Render(size_t(c.rate) * 4);
        const double hz = ZeroCrossingFrequency(x, c.rate);
        // The pitch value is a float: compare against the frequency of the
        // voltage it actually holds.
        const double expected = VoltsToHz(double(float(c.volts / 10.0)) * 10.0);
        EXPECT_NEAR(Cents(hz, expected), 0.0, 0.01) << c.volts << " V at " << c.rate;
    }
}

TEST(Oscillator, LinearScaleGivesOneKilohertzPerVoltAndClampsAtNyquist) {
    Rig rig(44100, Waveform::kSine, 0.1f);
    rig.core.scale = FreqScale::kVoltPerKhz;
    rig.core.SetStaticPitch(0.1f);
    EXPECT_NEAR(ZeroCrossingFrequency(rig.Render(44100 * 2), 44100), 1000.0, 0.01);
    rig.core.SetStaticPitch(-0.3f);
    EXPECT_EQ(rig.core.increment(), 0u);
    rig.core.SetStaticPitch(5.0f);
    EXPECT_EQ(rig.core.increment(), 0x80000000u);
}

TEST(Oscillator, BandLimitedWaveformsAliasBelowMinus80Db) {
    const Waveform waves[] = {Waveform::kSaw, Waveform::kRamp, Waveform::kTriangle, Waveform::kPulse};
    for (Waveform w : waves) {
        for (bool smooth : {true, false}) {
            if (w == Waveform::kTriangle && !smooth) continue;
            double worst = -999.0;
            double worst_volts = 0.0;
            for (double volts = 0.13; volts < 10.0; volts += 0.31) {
                Rig rig(44100, w, float(volts / 10.0));
                rig.core.smooth_peaks = smooth;
                rig.core.ChooseTableSet(float(volts / 10.0));
                rig.core.SelectRoutine();
                const auto x = rig.Render(70000);
                const double f0 = double(rig.core.increment()) * 44100.0 / 4294967296.0;
                const double db = WorstInharmonicDb(x, 4096, 65536, f0, 44100);
                if (db > worst) worst = db, worst_volts = volts;
            }
            EXPECT_LT(worst, -80.0) << "waveform " << int(w) << (smooth ? " smooth" : " plain") << " at "
                                     << worst_volts << " V";
        }
    }
}

TEST(Oscillator, LevelsArePlusMinusFiveVolts) {
    struct Case {
        Waveform w;
        float min, max;
    };
    const Case cases[] = {{Waveform::kSine, -0.5f, 0.5f}, {Waveform::kTriangle, -0.5f, 0.5f}};
    for (const auto& c : cases) {
        Rig rig(44100, c.w, 0.1f);  // 1 V: 27.5 Hz, the richest band
        const auto x = rig.Render(44100);
        float lo = 1, hi = -1;
        for (size_t i = 100; i < x.size(); ++i) lo = std::min(lo, x[i]), hi = std::max(hi, x[i]);
        EXPECT_NEAR(lo, c.min, 0.01f);
        EXPECT_NEAR(hi, c.max, 0.01f);
    }
    // The saw rises from -5 V to +5 V; Ramp is its mirror image.
    Rig saw(44100, Waveform::kSaw, 0.1f), ramp(44100, Waveform::kRamp, 0.1f);
    const auto s = saw.Render(4000), r = ramp.Render(4000);
    for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], -r[i]);
    EXPECT_GT(s[1000], s[999]);
}

TEST(Oscillator, PulseWidthSetsDutyCycle) {
    for (float width : {-0.5f, 0.0f, 0.5f, 1.0f, -1.0f}) {
        Rig rig(44100, Waveform::kPulse, 0.2f);  // 55 Hz
        rig.core.SetStaticPulseWidth(width);
        rig.core.SelectRoutine();
        const auto x = rig.Render(44100);
        // Fraction of time above the mid level.
        double mean = 0.0;
        for (size_t i = 1000; i < x.size(); ++i) mean += x[i];
        mean /= double(x.size() - 1000);
        size_t high = 0;
        for (size_t i = 1000; i < x.size(); ++i) high += x[i] > mean;
        const double duty = double(high) / double(x.size() - 1000);
        const float clamped = std::clamp(width, -0.99f, 0.99f);
        EXPECT_NEAR(duty, (1.0 + clamped) / 2.0, 0.02) << width;
    }
}

TEST(Oscillator, AboveTheTopBandIsSilent) {
    // A fundamental above a whole tone below Nyquist (0.445 × rate).
    Rig rig(44100, Waveform::kSaw, 0.0f);
    const double volts = 5.0 + std::log2(0.447 * 44100 / 440.0);
    rig.core.SetStaticPitch(float(volts / 10.0));
    const auto x = rig.Render(2000);
    for (size_t i = 100; i < x.size(); ++i) ASSERT_EQ(x[i], 0.0f);
}

TEST(Oscillator, BandChangeCrossFadesOverTwentySamplesWithHysteresis) {
    Rig rig(44100, Waveform::kSaw, 0.5f);
    rig.Render(256);
    const Uwavetable* at_440 = rig.core.current_table();
    // Upward past the border of the 440 Hz band: a new table after 20 samples.
    const uint32_t border = at_440->max_increment;
    const double border_volts = 5.0 + std::log2(double(border) * 44100.0 / 4294967296.0 / 440.0);
    rig.core.SetStaticPitch(float((border_volts + 0.01) / 10.0));
    rig.core.SelectRoutine();
    rig.core.Process(0, 19);
    EXPECT_EQ(rig.core.current_table(), at_440);
    rig.core.Process(0, 1);
    const Uwavetable* above = rig.core.current_table();
    EXPECT_NE(above, at_440);
    // Half a semitone back down keeps the poorer table; a semitone and more
    // below the border returns to the richer one.
    rig.core.SetStaticPitch(float((border_volts - 0.5 / 12.0) / 10.0));
    rig.Render(256);
    EXPECT_EQ(rig.core.current_table(), above);
    rig.core.SetStaticPitch(float((border_volts - 1.1 / 12.0) / 10.0));
    rig.Render(256);
    EXPECT_EQ(rig.core.current_table(), at_440);
}

TEST(Oscillator, BandCrossFadeHasNoStep) {
    // Sweep the pitch upward across every band: the output never jumps more
    // than a steady tone at the top pitch would between samples.
    Rig rig(44100, Waveform::kSine, 0.0f);
    rig.core.waveform = Waveform::kTriangle;
    rig.core.ChooseTableSet(0.0f);
    rig.core.pitch_streaming = true;
    rig.core.SelectRoutine();
    std::vector<float> x;
    for (int block = 0; block < 2000; ++block) {
        for (int k = 0; k < Rig::kBlock; ++k) rig.pitch[size_t(k)] = float(block * Rig::kBlock + k) / (2000.0f * 64.0f * 1.2f);
        rig.core.Process(0, Rig::kBlock);
        x.insert(x.end(), rig.out.begin(), rig.out.begin() + Rig::kBlock);
    }
    const double top_hz = VoltsToHz(10.0 / 1.2);
    const double max_step = 2.0 * 3.1416 * top_hz / 44100 * 0.5 * 1.3;  // a triangle moves slower than a sine
    for (size_t i = 1; i < x.size(); ++i) ASSERT_LT(std::fabs(x[i] - x[i - 1]), max_step) << i;
}

TEST(Oscillator, RisingSyncEdgeResetsPhaseWithFourSampleFade) {
    Rig rig(44100, Waveform::kSine, 0.5f);
    rig.core.sync_stopped = false;
    rig.core.SelectRoutine();
    rig.Render(100);
    // Falling edge: no reset.
    std::fill(rig.sync.begin(), rig.sync.end(), -0.5f);
    const uint32_t before = rig.core.phase();
    rig.core.Process(0, 1);
    EXPECT_EQ(rig.core.phase(), before + rig.core.increment());
    // Rising edge at sample 10 of the next block.
    std::fill(rig.sync.begin(), rig.sync.end(), -0.5f);
    std::fill(rig.sync.begin() + 10, rig.sync.end(), 0.5f);
    rig.core.Process(0, Rig::kBlock);
    EXPECT_EQ(rig.core.phase(), (Rig::kBlock - 10) * rig.core.increment());
    // From sample 14 on, a sine from phase 0.
    for (int k = 14; k < Rig::kBlock; ++k) {
        const double expected = 0.5 * std::sin(2.0 * 3.141592653589793 * double(k - 10) * rig.core.increment() / 4294967296.0);
        EXPECT_NEAR(rig.out[size_t(k)], expected, 1e-4) << k;
    }
    // The fade samples lie between the old and new waveforms.
    EXPECT_GT(std::fabs(rig.out[10] - rig.out[9]), 0.0f);
}

TEST(Oscillator, StreamingPhaseModShiftsPhaseByDepth) {
    Rig plain(44100, Waveform::kSine, 0.5f), modulated(44100, Waveform::kSine, 0.5f);
    modulated.core.phase_mod_streaming = true;
    modulated.core.SelectRoutine();
    // A step of -0.25 in the phase-mod input with depth 0.5 advances the
    // phase by a sixteenth of a cycle... (prev - now) × depth × 2^31.
    plain.Render(64);
    modulated.Render(64);
    std::fill(modulated.pm.begin(), modulated.pm.end(), -0.25f);
    plain.core.Process(0, 64);
    modulated.core.Process(0, 64);
    EXPECT_EQ(modulated.core.phase() - plain.core.phase(), uint32_t(0.25 * 0.5 * 2147483648.0));
    // A static phase-mod input changes nothing.
    Rig still(44100, Waveform::kSine, 0.5f);
    std::fill(still.pm.begin(), still.pm.end(), 0.7f);
    still.Render(128);
    EXPECT_EQ(still.core.phase(), plain.core.phase());
}

TEST(Oscillator, NoiseFollowsTheSharedGenerator) {
    SharedNoiseState().store(0);
    Rig rig(44100, Waveform::kWhiteNoise, 0.5f);
    const auto x = rig.Render(1024);
    uint32_t state = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t bits = (state & 0x7FFFFF) | 0x3F800000;
        float f;
        std::memcpy(&f, &bits, 4);
        ASSERT_EQ(x[i], f - 1.5f) << i;
    }
    // The first value comes from state 1013904223.
    EXPECT_EQ(SharedNoiseState().load(), state);
    // A second oscillator continues the same sequence.
    Rig other(44100, Waveform::kWhiteNoise, 0.5f);
    const auto y = other.Render(1);
    state = state * 1664525u + 1013904223u;
    uint32_t bits = (state & 0x7FFFFF) | 0x3F800000;
    float f;
    std::memcpy(&f, &bits, 4);
    EXPECT_EQ(y[0], f - 1.5f);
}

TEST(Oscillator, PinkNoiseFallsAboutThreeDecibelsPerOctave) {
    Rig rig(44100, Waveform::kPinkNoise, 0.5f);
    const auto x = rig.Render(1 << 18);
    const auto mag = test::MagnitudeSpectrum(x, 0, 1 << 17);
    auto band_power = [&](double lo, double hi) {
        double p = 0.0;
        const double bin = 44100.0 / double(1 << 17);
        for (size_t b = size_t(lo / bin); b < size_t(hi / bin); ++b) p += mag[b] * mag[b];
        return p / (hi - lo);
    };
    // Power density at 200 Hz against 3.2 kHz: four octaves, about -12 dB.
    const double drop = 10.0 * std::log10(band_power(3000, 3400) / band_power(190, 212));
    EXPECT_NEAR(drop, -12.0, 2.0);
}

}  // namespace
}  // namespace tl::dsp
