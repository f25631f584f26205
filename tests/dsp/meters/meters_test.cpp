// Meters and what they hand the display: the FFT against a direct DFT, the
// analyser's bands against a NumPy model, scope triggering and refresh rate,
// the volt meter's read-out, peak meter and LED timing, the monitor's log.
// The display side is played by the test: it takes what was published after
// every host block, as a panel's idle call would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/meters/real_fft.h"
#include "dsp/meters/ug_freq_anal.h"
#include "dsp/meters/ug_led.h"
#include "dsp/meters/ug_monitor.h"
#include "dsp/meters/ug_peak_meter.h"
#include "dsp/meters/ug_scope.h"
#include "dsp/meters/ug_volt_meter.h"
#include "tests/dsp/meters/external_programs.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.141592653589793;

TEST(RealFft, MatchesADirectTransform) {
    for (int32_t n : {4, 16, 1024}) {
        std::mt19937 random{uint32_t(n)};
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<float> x(static_cast<size_t>(n));
        for (float& v : x) v = u(random);
        std::vector<float> packed = x;
        dsp::RealFft(n).Forward(packed.data());
        double scale = 0;
        std::vector<std::complex<double>> direct(size_t(n / 2 + 1));
        for (int32_t k = 0; k <= n / 2; ++k) {
            for (int32_t i = 0; i < n; ++i) direct[size_t(k)] += double(x[size_t(i)]) * std::polar(1.0, -2 * kPi * k * i / n);
            scale = std::max(scale, std::abs(direct[size_t(k)]));
        }
        EXPECT_NEAR(packed[0], direct[0].real(), 1e-5 * scale) << n;
        EXPECT_NEAR(packed[1], direct[size_t(n / 2)].real(), 1e-5 * scale) << n;
        for (int32_t k = 1; k < n / 2; ++k) {
            ASSERT_NEAR(packed[size_t(2 * k)], direct[size_t(k)].real(), 1e-5 * scale) << n << " bin " << k;
            ASSERT_NEAR(packed[size_t(2 * k + 1)], direct[size_t(k)].imag(), 1e-5 * scale) << n << " bin " << k;
            ASSERT_NEAR(dsp::RealFft::Magnitude(packed.data(), k, n), std::abs(direct[size_t(k)]), 1e-5 * scale);
        }
    }
}

// The analyser's first result for a signal (its first 1024 samples).
ug_freq_anal::Spectrum AnalyseOnce(const std::vector<float>& signal) {
    EngineRig rig;
    auto* analyser = static_cast<ug_freq_anal*>(rig.Add("Freq Analyser"));
    rig.Stream(analyser, "Signal in", signal, 0.0f);
    rig.Start();
    rig.Run(1024);
    ug_freq_anal::Spectrum spectrum;
    EXPECT_TRUE(analyser->feed().Take(spectrum));
    EXPECT_EQ(spectrum.end, 1024u);
    return spectrum;
}

// Bands and bins computed by NumPy from the same samples, for the
// definition: sin^2 window, magnitudes (DC halved), bands integrating the
// magnitudes joined by lines between bin centres, then decibels.
std::vector<double> NumpyAnalysis(const std::string& python, const std::vector<float>& signal) {
    ScratchFolder scratch;
    std::ostringstream data;
    data.precision(9);
    for (size_t i = 0; i < 1024; ++i) data << signal[i] << "\n";
    const std::string samples = scratch.Write("x.txt", data.str());
    const std::string model = scratch.Write("model.py", R"(
import sys
import numpy as np
x = np.loadtxt(sys.argv[1])
rate = float(sys.argv[2])
i = np.arange(1024)
X = np.fft.rfft(x * np.sin(i * 3.1415927 / 1024) ** 2)
m = np.abs(X)
m[0] = abs(X[0].real) * 0.5
m[512] = abs(X[512].real)
centres = np.arange(513) + 0.5
J = 11.0 / 528
for b in range(528):
    lo = 10 * 2 ** (b * J - J / 2) / rate * 1024 + 0.5
    hi = min(10 * 2 ** (b * J + J / 2) / rate * 1024 + 0.5, 512.0)
    if lo > 512:
        v = 0.0
    else:
        xs = np.concatenate(([lo], centres[(centres > lo) & (centres < hi)], [hi]))
        v = np.trapz(np.interp(xs, centres, m), xs)
    print(10 * np.log10(max(v, 1e-11) * 0.1025390625))
for k in range(513):
    print(10 * np.log10(max(m[k], 1e-11) * 0.008398438))
)");
    const auto out = RunProgram(python + " " + model + " " + samples + " 44100");
    EXPECT_TRUE(out);
    std::vector<double> values;
    std::istringstream lines(out ? *out : "");
    for (double v; lines >> v;) values.push_back(v);
    return values;
}

TEST(FreqAnalyser, BandsAndBinsMatchANumpyModel) {
    const std::string python = PythonWithNumpy();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy is not installed";
    // A 1 kHz sine over white noise: every band well above rounding noise.
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> signal(1024);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.4f * float(std::sin(2 * kPi * 1000 * double(i) / kRate)) + noise(random);
    const ug_freq_anal::Spectrum spectrum = AnalyseOnce(signal);
    const std::vector<double> model = NumpyAnalysis(python, signal);
    ASSERT_EQ(model.size(), size_t(ug_freq_anal::kBands + ug_freq_anal::kBins));
    for (int32_t b = 0; b < ug_freq_anal::kBands; ++b)
        ASSERT_NEAR(spectrum.bands[size_t(b)], model[size_t(b)], 0.01) << "band " << b;
    for (int32_t k = 0; k < ug_freq_anal::kBins; ++k)
        ASSERT_NEAR(spectrum.bins[size_t(k)], model[size_t(ug_freq_anal::kBands + k)], 0.01) << "bin " << k;
}

TEST(FreqAnalyser, ASinePeaksInTheBandOfItsStrongestBin) {
    // Band i is centred on 10 Hz * 2^(i * 11 / 528) and 1/48 octave wide;
    // the band levels integrate the magnitudes joined between bin centres,
    // so a sine peaks in the band that holds its strongest bin: 1 kHz
    // (strongest bin 23, 989.8 Hz) in band 318, 5 kHz (bin 116, 4995.7 Hz)
    // in band 430.
    const struct {
        double hz;
        int32_t band;
    } cases[] = {{1000.0, 318}, {23 * kRate / 1024, 318}, {5000.0, 430}, {12000.0, 491}};
    for (const auto& c : cases) {
        std::vector<float> sine(1024);
        for (size_t i = 0; i < sine.size(); ++i) sine[i] = 0.5f * float(std::sin(2 * kPi * c.hz * double(i) / kRate));
        const ug_freq_anal::Spectrum spectrum = AnalyseOnce(sine);
        const auto peak = std::max_element(spectrum.bands.begin(), spectrum.bands.end()) - spectrum.bands.begin();
        EXPECT_EQ(peak, c.band) << c.hz << " Hz";
        const double bin_hz = std::round(c.hz / kRate * 1024) * kRate / 1024;
        const double centre = 10 * std::pow(2.0, double(c.band) * 11 / 528);
        EXPECT_LT(std::fabs(std::log2(bin_hz / centre)), 0.5 * 11 / 528) << c.hz << " Hz against band centre " << centre;
    }
}

TEST(FreqAnalyser, WaitsForTheDisplayBeforeTheNextAnalysis) {
    EngineRig rig;
    auto* analyser = static_cast<ug_freq_anal*>(rig.Add("Freq Analyser"));
    rig.Stream(analyser, "Signal in", rig.SineSamples(440, 0.5f, 20000));
    rig.Start();
    rig.Run(5000);
    EXPECT_EQ(analyser->feed().published(), 1u) << "not taken: nothing new";
    ug_freq_anal::Spectrum spectrum;
    ASSERT_TRUE(analyser->feed().Take(spectrum));
    EXPECT_EQ(spectrum.end, 1024u);
    rig.Run(2048);
    ASSERT_TRUE(analyser->feed().Take(spectrum));
    // Collection resumed with the first samples after the take.
    EXPECT_EQ(spectrum.end, 5000u + 1024u);
    EXPECT_EQ(spectrum.frequency_scale, 1);
}

struct ScopeRun {
    std::vector<ug_scope::Capture> captures;
    uint64_t published = 0;
};

// Runs a scope on `signal` for n samples; the display takes a capture after
// every host block unless told not to.
ScopeRun RunScope(const std::vector<float>& signal, size_t n, bool display_takes = true) {
    EngineRig rig;
    auto* scope = static_cast<ug_scope*>(rig.Add("Scope"));
    rig.Stream(scope, "Signal A", signal);
    rig.Stream(scope, "Signal B", std::vector<float>(signal.size(), 0.25f));
    rig.Start();
    ScopeRun run;
    for (size_t done = 0; done < n; done += 64) {
        rig.Run(64);
        ug_scope::Capture c;
        if (display_takes && scope->feed().Take(c)) run.captures.push_back(c);
    }
    run.published = scope->feed().published();
    return run;
}

TEST(Scope, TriggersOnUpwardZeroCrossingsAtMostThreeTimesASecond) {
    // 100 Hz: plenty of crossings, but a third of a second between captures.
    std::vector<float> sine(3 * 44100);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = 0.5f * float(std::sin(2 * kPi * 100 * (double(i) + 0.3) / kRate));
    const ScopeRun run = RunScope(sine, sine.size());
    ASSERT_GE(run.captures.size(), 8u);
    EXPECT_LE(run.captures.size(), 9u);
    SampleTime previous = 0;
    for (size_t c = 0; c < run.captures.size(); ++c) {
        const ug_scope::Capture& cap = run.captures[c];
        ASSERT_TRUE(cap.triggered);
        ASSERT_GT(cap.start, 0u);
        EXPECT_LE(sine[cap.start - 1], 0.0f) << "capture " << c;
        EXPECT_GT(sine[cap.start], 0.0f) << "capture " << c;
        for (size_t i = 0; i < ug_scope::kCaptureLength; ++i) {
            ASSERT_EQ(cap.a[i], sine[cap.start + i]);
            ASSERT_EQ(cap.b[i], 0.25f);
        }
        if (c > 0) {
            EXPECT_GE(cap.start - previous, 44100u / 3) << "capture " << c;
        }
        previous = cap.start;
    }
}

TEST(Scope, FreeRunsOnAConstantAndKeepsAnUntakenCapture) {
    const std::vector<float> constant(8, 0.2f);  // then held
    const ScopeRun run = RunScope(constant, 3 * 44100);
    // One capture per hold-off plus capture: 44100 / 3 + 102 samples.
    EXPECT_EQ(run.captures.size(), size_t(3 * 44100 / (14700 + 102)));
    for (const auto& c : run.captures) EXPECT_FALSE(c.triggered);

    // Nobody takes: the first capture stays as it was, no other is stored.
    const ScopeRun untaken = RunScope(constant, 3 * 44100, false);
    EXPECT_EQ(untaken.published, 1u);
}

TEST(VoltMeter, ReadsDcAndAcRms) {
    struct Case {
        const char* mode;
        bool sine;       // else DC
        const char* text;
    };
    const Case cases[] = {{"0", false, "2.50"}, {"1", true, "3.54"}, {"1", false, "2.50"}};
    for (const Case& c : cases) {
        EngineRig rig;
        auto* meter = static_cast<ug_volt_meter*>(rig.Add("Volt Meter"));
        EngineRig::Set(meter, "Mode", c.mode);
        if (c.sine)
            rig.Stream(meter, "Signal in", rig.SineSamples(1000, 0.5f, 88200));  // +-5 V
        else
            EngineRig::Set(meter, "Signal in", "2.5");
        rig.Start();
        rig.Run(88200);
        float value = 0;
        ASSERT_TRUE(meter->feed().Take(value));
        EXPECT_EQ(ug_volt_meter::VoltMeterText(value, meter->ac_rms()), c.text) << "mode " << c.mode;
    }
    EXPECT_EQ(ug_volt_meter::VoltMeterText(0.0345f, false), "0.345");
    EXPECT_EQ(ug_volt_meter::VoltMeterText(-0.5f, false), "-5.000");
    EXPECT_EQ(ug_volt_meter::VoltMeterText(15.0f, false), "150.0");
}

TEST(VoltMeter, RefreshesTwiceOrFiveTimesASecondAndStopsWhenSettled) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> noise(88200);
    for (float& v : noise) v = u(random);
    for (const auto& [rate, per_second] : {std::pair<const char*, int>{"2", 2}, {"5", 5}, {"0", 2}}) {
        EngineRig rig;
        auto* meter = static_cast<ug_volt_meter*>(rig.Add("Volt Meter"));
        EngineRig::Set(meter, "Update Rate", rate);
        rig.Stream(meter, "Signal in", noise, 0.0f);
        rig.Start();
        rig.Run(88200);
        EXPECT_EQ(meter->feed().published(), uint64_t(2 * per_second)) << "rate " << rate;
        // Silence from then on: the mean decays, then stops changing.
        rig.Run(30 * 44100);
        const uint64_t settled = meter->feed().published();
        rig.Run(44100);
        EXPECT_EQ(meter->feed().published(), settled) << "rate " << rate;
        EXPECT_FALSE(rig.InRunList(meter));
    }
}

// The bar positions a peak meter hands over, one per update.
std::vector<float> PeakMeterBars(const std::vector<float>& signal, const char* response, size_t n) {
    EngineRig rig;
    auto* meter = static_cast<ug_peak_meter*>(rig.Add("Peak Meter"));
    EngineRig::Set(meter, "Response", response);
    rig.Stream(meter, "Signal in", signal, 0.0f);
    rig.Start();
    std::vector<float> bars;
    for (size_t done = 0; done < n; done += 64) {
        rig.Run(64);
        float v;
        if (meter->feed().Take(v)) bars.push_back(v);
    }
    return bars;
}

TEST(PeakMeter, DecibelAndLinearBarsFallAtTwentyAnUpdate) {
    const std::vector<float> sine = EngineRig().SineSamples(1000, 0.5f, 44100);  // 5 V peak, one second
    const std::vector<float> db = PeakMeterBars(sine, "0", 6 * 44100);
    ASSERT_GE(db.size(), 8u);
    EXPECT_NEAR(db[3], 90.0f, 0.01f) << "5 V peak is 90";
    // Silence after one second: down 20 per update to the floor of 1e-12.
    const std::vector<float> expected_fall = {70, 50, 30, 10, -10};
    for (size_t i = 0; i < expected_fall.size(); ++i) EXPECT_NEAR(db[6 + i], expected_fall[i], 0.01f) << i;
    EXPECT_NEAR(db.back(), -180.0f, 0.01f);
    // Six updates at 90, fourteen falling; then the bar rests and updates
    // stop.
    EXPECT_EQ(db.size(), 20u);

    const std::vector<float> linear = PeakMeterBars(EngineRig().SineSamples(1000, 1.0f, 44100), "1", 30000);
    EXPECT_NEAR(linear[2], 100.0f, 0.01f) << "10 V peak is full scale";

    // Not rectified: a negative-only signal reads as nothing.
    std::vector<float> negative = EngineRig().SineSamples(1000, 0.25f, 44100);
    for (float& v : negative) v = -std::fabs(v) - 0.1f;
    const std::vector<float> floor = PeakMeterBars(negative, "0", 88200);
    EXPECT_NEAR(floor.back(), -180.0f, 0.01f);
}

// LED values as the display takes them after every host block, with the
// block's end.
std::vector<std::pair<size_t, float>> LedValues(ug_led* led, EngineRig& rig, size_t n) {
    std::vector<std::pair<size_t, float>> seen;
    for (size_t done = 0; done < n; done += 64) {
        rig.Run(64);
        float v;
        if (led->feed().Take(v)) seen.push_back({done + 64, v});
    }
    return seen;
}

TEST(Led, AOneSampleCrossingStaysLitForAPeriod) {
    std::vector<float> in(60000, 0.0f);
    in[1000] = 0.4f;  // above 3.333 V for one sample
    EngineRig rig;
    auto* led = static_cast<ug_led*>(rig.Add("LED Indicator"));
    rig.Stream(led, "Signal in", in);
    rig.Start();
    const auto seen = LedValues(led, rig, 60000);
    // Lit in the block of the crossing; the update closing that period keeps
    // it lit, the next (two periods of 7350 samples from the start) puts it
    // out.
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, float>>{{1024, 100.0f}, {14720, 0.0f}}));
}

TEST(Led, StaticInputsShowTheirStateAndLetTheModuleSleep) {
    EngineRig rig;
    auto* led = static_cast<ug_led*>(rig.Add("LED Indicator"));
    rig.Gate(led, "Signal in", 2000, 20000, 0.5f);  // 5 V from 2000 to 20000
    rig.Start();
    const auto seen = LedValues(led, rig, 60000);
    // On at once; off within two periods of the drop (the first keeps it
    // lit, the second shows the new state), at 20000 + 2 * 7350.
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, float>>{{2048, 100.0f}, {34752, 0.0f}}));
    EXPECT_FALSE(rig.InRunList(led));
}

TEST(Monitor, LogsStatusesRoutinesVoltagesAndMidi) {
    EngineRig rig;
    ug_base* monitor = rig.Add("Monitor");
    EngineRig::Set(monitor, "Print Time", "1");
    EngineRig::Set(monitor, "Disp Mode", "2");  // "In Voltage"
    rig.Gate(monitor, "Signal in", 100, -1, 0.25f);
    auto* midi = rig.Make<MidiSource>(EngineRig::kSourceSort);
    EngineRig::Wire(midi, 0, monitor, "MIDI In");
    Sink* out = rig.Listen(monitor, "Signal Out");
    rig.Start();
    rig.Run(64);
    midi->Emit(200, 0x90 | (0x3C << 8) | (0x64 << 16));
    rig.Run(44100 - 64);
    std::vector<std::string> lines;
    std::string line;
    auto& log = static_cast<ug_monitor*>(monitor)->log();
    while (log.Take(line)) lines.push_back(line);
    const std::vector<std::string> expected = {
        "@0 status ONE_OFF 0.000 V", "@100 status ONE_OFF 2.500 V", "@200 MIDI 90 3C 64",
        "@22049 in 2.500 V",         "@44099 in 2.500 V",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(out->samples[150], 0.25f);
}

TEST(Monitor, TheLogIsBoundedAndCountsWhatItDrops) {
    EngineRig rig;
    ug_base* monitor = rig.Add("Monitor");
    EngineRig::Set(monitor, "Print 'tick' processing", "1");
    rig.Start();
    rig.Run(64 * 300);  // one line per block, nobody reading
    auto& log = static_cast<ug_monitor*>(monitor)->log();
    EXPECT_EQ(log.dropped(), uint64_t(300 + 2 - dsp::TextLog::kLines));  // and two status/routine lines
    std::string line;
    size_t count = 0;
    while (log.Take(line)) ++count;
    EXPECT_EQ(count, size_t(dsp::TextLog::kLines));
    rig.Run(64);
    EXPECT_TRUE(log.Take(line));
    EXPECT_EQ(line, "tick 64");
}

TEST(Meters, NoAllocationOnTheAudioThreadWhileTheDisplayTakes) {
    EngineRig rig;
    std::vector<float> sine = rig.SineSamples(220, 0.5f, 1 << 17);
    auto* scope = static_cast<ug_scope*>(rig.Add("Scope"));
    rig.Stream(scope, "Signal A", sine);
    auto* analyser = static_cast<ug_freq_anal*>(rig.Add("Freq Analyser"));
    rig.Stream(analyser, "Signal in", sine);
    auto* led = static_cast<ug_led*>(rig.Add("LED Indicator"));
    rig.Stream(led, "Signal in", sine);
    auto* peak = static_cast<ug_peak_meter*>(rig.Add("Peak Meter"));
    rig.Stream(peak, "Signal in", sine);
    auto* volts = static_cast<ug_volt_meter*>(rig.Add("Volt Meter"));
    rig.Stream(volts, "Signal in", sine);
    auto* monitor = static_cast<ug_monitor*>(rig.Add("Monitor"));
    EngineRig::Set(monitor, "Disp Mode", "3");
    rig.Stream(monitor, "Signal in", sine);
    auto* midi = rig.Make<MidiSource>(EngineRig::kSourceSort);
    EngineRig::Wire(midi, 0, monitor, "MIDI In");
    rig.Start();
    rig.Run(256);
    auto capture = std::make_unique<ug_scope::Capture>();
    auto spectrum = std::make_unique<ug_freq_anal::Spectrum>();
    std::string line;
    line.reserve(256);
    uint64_t allocations = 0;
    for (int block = 0; block < 2000; ++block) {
        AllocationCounter::Begin();
        midi->Emit(rig.master().SampleClock() + 10, 0x90 | (0x40 << 8) | (0x70 << 16));
        rig.Run(64);
        allocations += AllocationCounter::End();
        float v;
        scope->feed().Take(*capture);
        analyser->feed().Take(*spectrum);
        led->feed().Take(v);
        peak->feed().Take(v);
        volts->feed().Take(v);
        while (monitor->log().Take(line)) {
        }
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(scope->feed().published(), 4u);
    EXPECT_GT(analyser->feed().published(), 50u);
}

}  // namespace
}  // namespace tl::test
