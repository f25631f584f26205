// Utility modules on their outputs: sample-and-hold, quantiser (against a
// NumPy model), clipper, the one-in one-out modules with denormals flushed,
// peak follower, the switches, fixed values, voltage to list, the test tone
// (measured by sox), and the types kept only so that patches load.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include "engine/construction/sound_engine.h"
#include "tests/dsp/meters/external_programs.h"
#include "tests/shell/patch_maker.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"
#include "tools/host/wav_file.h"

namespace tl::test {
namespace {

// A list input that records every value it is sent.
class EnumProbe : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<EnumProbe>(); }
    std::string_view ClassName() const override { return "EnumProbe"; }
    // The plug is bound to `value`, so the member already holds the new entry when the state
    // change is reported. Tests assign `items` after making the probe and before the engine
    // starts.
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&value, DR_IN, DT_ENUM, "List", "0", items)); }
    void Open() override {
        ug_base::Open();
        // The probe has no audio to process; it works through OnPlugStateChange alone.
        SetRoutine(&EnumProbe::IdleRoutine);
    }
    void OnPlugStateChange(SampleTime time, Link*, int32_t) override { seen.push_back({time, value}); }

    std::string items;
    int16_t value = 0;
    // Arrivals in order, each with its sample time. Adding one may allocate, so a test that counts
    // allocations has to reserve room first.
    std::vector<std::pair<SampleTime, int16_t>> seen;
};

TEST(SampleAndHold, TakesOnRisingHoldAfterItWasLow) {
    // "Hold" starts high: nothing is taken until it has been low once.
    std::vector<float> hold(600, 0.0f), audio(600);
    // Each sample has its own value, so a held output tells exactly which sample was taken.
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = 0.001f * float(i);
    // Three stretches: high from the very start, a 5 V pulse at 200, and a pulse of a mere 0.1 V
    // at 400, which must still count as high.
    for (int i = 0; i < 100; ++i) hold[size_t(i)] = 0.5f;
    for (int i = 200; i < 300; ++i) hold[size_t(i)] = 0.5f;
    for (int i = 400; i < 450; ++i) hold[size_t(i)] = 0.01f;
    EngineRig rig;
    ug_base* sh = rig.Add("Sample and Hold");
    rig.Stream(sh, "Audio", audio);
    // The last argument is the level that follows once the vector is used up.
    rig.Stream(sh, "Hold", hold, 0.0f);
    Sink* out = rig.Listen(sh, "Output");
    rig.Start();
    rig.Run(700);
    for (size_t i = 0; i < 600; ++i) {
        // The new value appears on the sample where "Hold" rises: 0 up to 199, then 0.2 from 200
        // and 0.4 from 400. Falling edges at 300 and 450 change nothing.
        const float expected = i < 200 ? 0.0f : (i < 400 ? audio[200] : audio[400]);
        ASSERT_EQ(out->samples[i], expected) << i;
    }
    // The value stays held after both input streams have ended.
    EXPECT_EQ(out->samples[650], audio[400]);
}

TEST(Quantiser, MatchesANumpyModel) {
    const std::string python = PythonWithNumpy();
    if (python.empty()) GTEST_SKIP() << "python3 with numpy is not installed";
    // A fixed seed repeats the same inputs on each run, so a failure can be reproduced.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.2f, 1.2f), step(0.0f, 0.2f);
    std::vector<float> in(3000), steps(3000);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = value(random);
        // Mostly positive steps; some 0, negative and tiny ones.
        steps[i] = i % 50 == 0 ? 0.0f : i % 50 == 1 ? -0.1f : i % 50 == 2 ? 3e-10f : step(random);
    }
    ScratchFolder scratch;
    std::ostringstream data;
    // Nine significant digits bring a float back exactly from its decimal text, so the model works
    // on the same inputs as the module.
    data.precision(9);
    for (size_t i = 0; i < in.size(); ++i) data << in[i] << " " << steps[i] << "\n";
    const std::string data_path = scratch.Write("in.txt", data.str());
    // The model keeps to 32-bit floats because the comparison below is exact and wider arithmetic
    // would round differently. Steps under 1e-9, including 0 and negative ones, are replaced by
    // 1e-9, so there is no division by zero.
    const std::string model = scratch.Write("model.py", R"(
import sys
import numpy as np
d = np.loadtxt(sys.argv[1], dtype=np.float64).astype(np.float32)
x, step = d[:, 0], d[:, 1]
step = np.where(step >= np.float32(1e-9), step, np.float32(1e-9)).astype(np.float32)
out = step * np.floor((x + step * np.float32(0.5)) / step)
for v in out.astype(np.float32):
    print(repr(float(v)))
)");
    const auto expected = RunProgram(python + " " + model + " " + data_path);
    // Stops here if the program gave no result, since the value is dereferenced below.
    ASSERT_TRUE(expected);

    EngineRig rig;
    ug_base* q = rig.Add("Quantiser");
    rig.Stream(q, "Signal In", in);
    rig.Stream(q, "Step Size", steps);
    Sink* out = rig.Listen(q, "Signal Out");
    rig.Start();
    rig.Run(in.size());
    std::istringstream lines(*expected);
    for (size_t i = 0; i < in.size(); ++i) {
        double want;
        ASSERT_TRUE(lines >> want);
        // Compared for equality, so even a change in the order of the module's float operations
        // can show up here.
        ASSERT_EQ(out->samples[i], float(want)) << "input " << in[i] << ", step " << steps[i];
    }
    // A whole-volt step from the default "Step Size" (1 V) on a static input.
    EngineRig fixed;
    ug_base* whole = fixed.Add("Quantiser");
    EngineRig::Set(whole, "Signal In", "3.6");
    Sink* o = fixed.Listen(whole, "Signal Out");
    fixed.Start();
    fixed.Run(200);
    // 3.6 V is 0.36 and the step is 0.1: (0.36 + 0.05) / 0.1 = 4.1, floored to 4, gives 0.4.
    EXPECT_FLOAT_EQ(o->samples.back(), 0.4f);
    // With a constant input the module must leave the run list once its output has settled.
    EXPECT_FALSE(fixed.InRunList(whole));
}

TEST(Clipper, LimitsWithTheHighLimitFirst) {
    struct Case {
        const char *in, *hi, *lo;
        float out;
    };
    // In the crossed row "2", "1", "3" the input is above the high limit and below the low one, so
    // it tells the two orders apart: testing high first gives 1 V, low first would give 3 V.
    const Case cases[] = {
        {"7", "5", "-2", 0.5f}, {"-3", "5", "-2", -0.2f}, {"1", "5", "-2", 0.1f},
        // Crossed limits: above the high one gives it, else below the low one gives that.
        {"7", "1", "3", 0.1f}, {"2", "1", "3", 0.1f}, {"0", "1", "3", 0.3f},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        ug_base* clip = rig.Add("Clipper");
        EngineRig::Set(clip, "Signal In", c.in);
        EngineRig::Set(clip, "Hi Limit", c.hi);
        EngineRig::Set(clip, "Lo Limit", c.lo);
        Sink* out = rig.Listen(clip, "Signal Out");
        rig.Start();
        // Long enough for the static inputs to take effect and for the module to go to sleep,
        // which is checked below.
        rig.Run(200);
        EXPECT_FLOAT_EQ(out->samples.back(), c.out) << c.in << " V within " << c.lo << " .. " << c.hi;
        EXPECT_FALSE(rig.InRunList(clip));
    }
}

// Hosts run the audio thread with denormals flushed to zero and read as
// zero; the denormal tools look at the bits, so they work all the same.
TEST(OneInOneOut, RectifierInverterAndDenormalToolsWithDenormalsFlushed) {
    // Built from bits to get the exact patterns: an exponent of zero with a nonzero fraction is a
    // denormal. 0x80000001 is the negative one nearest zero, and 0x00800000 is the smallest normal
    // number, one step above the denormals.
    const float denormal = std::bit_cast<float>(0x00000F00u);
    const float negative_denormal = std::bit_cast<float>(0x80000001u);
    const float smallest_normal = std::bit_cast<float>(0x00800000u);
    const std::vector<float> in = {0.25f, -0.75f, denormal, 0.0f, negative_denormal, smallest_normal, -0.0f, 1e-30f};
#if defined(__SSE__) || defined(_M_X64)
    // The previous mode is kept because the setting belongs to the thread and would otherwise
    // carry over into later tests.
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040);  // flush to zero, denormals are zero
#endif
    EngineRig rig;
    std::vector<std::pair<const char*, Sink*>> outs;
    for (const char* type : {"Rectifier", "Inverter", "Denormal Detector", "Denormal Cleaner"}) {
        ug_base* m = rig.Add(type);
        rig.Stream(m, "Signal in", in);
        // The results are picked out by position below, so the order of the type list matters.
        outs.push_back({type, rig.Listen(m, "Signal Out")});
    }
    rig.Start();
    rig.Run(64);
#if defined(__SSE__) || defined(_M_X64)
    // Put back before the checks, so the comparisons run under the thread's usual rules for
    // denormals.
    _mm_setcsr(saved);
#endif
    const std::vector<float>& rectified = outs[0].second->samples;
    const std::vector<float>& inverted = outs[1].second->samples;
    const std::vector<float>& detected = outs[2].second->samples;
    const std::vector<float>& cleaned = outs[3].second->samples;
    EXPECT_EQ(rectified[0], 0.25f);
    EXPECT_EQ(rectified[1], 0.75f);
    EXPECT_EQ(inverted[0], -0.25f);
    EXPECT_EQ(inverted[1], 0.75f);
    // The detector writes a raw 5 for a denormal of either sign and 0 for the rest. Zeros of both
    // signs, the smallest normal number and 1e-30 are not denormals.
    const std::vector<float> flags = {0, 0, 5, 0, 5, 0, 0, 0};
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(detected[i], flags[i]) << "sample " << i;
        // A denormal becomes positive zero, losing its sign, while other values pass bit for bit.
        // Bits are compared because -0.0 equals 0.0 as a float, which would hide a lost sign.
        const uint32_t want = flags[i] != 0 ? 0u : std::bit_cast<uint32_t>(in[i]);
        EXPECT_EQ(std::bit_cast<uint32_t>(cleaned[i]), want) << "sample " << i;
    }
}

TEST(PeakFollower, StepResponseFollowsTheTimeConstants) {
    // A 5 V step for 2000 samples, then 0 V: attack 1 V (1 ms), decay 2 V
    // (2 ms) at 44.1 kHz.
    std::vector<float> step(2000, 0.5f);
    EngineRig rig;
    ug_base* follower = rig.Add("Peak Follower");
    rig.Stream(follower, "Signal in", step, 0.0f);
    EngineRig::Set(follower, "Attack", "1");
    EngineRig::Set(follower, "Decay", "2");
    Sink* out = rig.Listen(follower, "Signal Out");
    rig.Start();
    rig.Run(10000);
    // This is 1/e, the share of a step still to go after one time constant.
    const double e = std::exp(-1.0);
    // After one time constant (44.1 samples): 63 % of the way.
    EXPECT_NEAR(out->samples[43] + (out->samples[44] - out->samples[43]) * 0.1, 0.5 * (1 - e), 2e-4);
    EXPECT_NEAR(out->samples[1999], 0.5, 1e-6);
    // Decay starts after sample 1999 and two milliseconds are 88.2 samples, so the value is read a
    // fifth of the way from sample 2087 to 2088: 0.5/e, about 0.184.
    EXPECT_NEAR(out->samples[1999 + 88] + (out->samples[2000 + 88] - out->samples[1999 + 88]) * 0.2, 0.5 * e, 2e-4);
    // The level settles just above the denormals (where the rounding of the
    // flush step holds it), far below anything audible.
    EXPECT_LT(out->samples[9999], 1e-20f);
    // Decay alone would be near 2e-40 by now, 8000 samples or about 90.7 time constants after the
    // step, which is below the smallest normal float.
    EXPECT_GE(std::fabs(out->samples[9999]), std::numeric_limits<float>::min());
    // The level has not reached 0, so the follower goes on running.
    EXPECT_TRUE(rig.InRunList(follower));
    ASSERT_FALSE(out->statuses.empty());
    EXPECT_EQ(out->statuses.front().status, ST_RUN);

    // "Attack" 0 V is taken as 0.001 V: a 10 us time constant.
    EngineRig fast;
    ug_base* f = fast.Add("Peak Follower");
    fast.Stream(f, "Signal in", step, 0.0f);
    EngineRig::Set(f, "Attack", "0");
    Sink* o = fast.Listen(f, "Signal Out");
    fast.Start();
    fast.Run(64);
    // Here one sample spans 1/0.441 = 2.27 time constants, so the first output is already 0.5 × (1
    // - 0.1036), about 0.448.
    EXPECT_NEAR(o->samples[0], 0.5 * (1 - std::exp(-100.0 / (44100 * 0.001))), 1e-6);
}

TEST(Switches, OneToManyRetargetsWhileStreaming) {
    EngineRig rig;
    ug_base* sw = rig.Add("Switch (1->Many)");
    UPlug* first = rig.AddDuplicate(sw, "Spare Output");
    UPlug* second = rig.AddDuplicate(sw, "Spare Output");
    std::vector<float> sine = rig.SineSamples(440, 0.5f, 4000);
    rig.Stream(sw, "Input", sine);
    // Listeners take a plug index, so the pointers returned for the added outputs are turned into
    // positions once both exist.
    Sink* one = rig.Listen(sw, sw->IndexOf(first));
    Sink* two = rig.Listen(sw, sw->IndexOf(second));
    rig.Start();
    rig.Run(640);
    EngineRig::Set(sw, "Choice", "1");  // taken at the next block, sample 640
    rig.Run(1360);
    EngineRig::Set(sw, "Choice", "7");  // beyond the outputs: the last one
    rig.Run(640);
    for (size_t i = 0; i < 2640; ++i) {
        // The output that is left drops to 0 on sample 640 itself, with no leftover from the old
        // block.
        ASSERT_EQ(one->samples[i], i < 640 ? sine[i] : 0.0f) << i;
        ASSERT_EQ(two->samples[i], i < 640 ? 0.0f : sine[i]) << i;
    }
    // Collects every status sent at one time, so a duplicate or an extra status fails the
    // comparison as well.
    auto statuses_at = [](const Sink* s, SampleTime t) {
        std::vector<int32_t> out;
        for (const auto& st : s->statuses)
            if (st.time == t) out.push_back(st.status);
        return out;
    };
    // The abandoned output is now constant and reports a single change, while the newly chosen one
    // starts streaming.
    EXPECT_EQ(statuses_at(one, 640), std::vector<int32_t>{ST_ONE_OFF});
    EXPECT_EQ(statuses_at(two, 640), std::vector<int32_t>{ST_RUN});
    EXPECT_TRUE(statuses_at(two, 2000).empty()) << "the clamped choice is the same output";
}

TEST(Switches, ManyToOneFollowsThePickedInputAndIdlesWithoutInputs) {
    EngineRig rig;
    ug_base* sw = rig.Add("Switch (Many->1)");
    std::vector<UPlug*> ins;
    for (int i = 0; i < 3; ++i) ins.push_back(rig.AddDuplicate(sw, "Spare Input"));
    std::vector<float> sine = rig.SineSamples(440, 0.5f, 4000);
    // Two inputs hold fixed voltages and the third streams, so changing the choice moves between a
    // constant and a running source.
    sw->SetPlugValueFromText(ins[0], "1");
    sw->SetPlugValueFromText(ins[1], "2");
    rig.Stream(sw, sw->IndexOf(ins[2]), sine);
    Sink* out = rig.Listen(sw, "Output");
    // A switch whose spare input was never duplicated has nothing to pick from. It must stay
    // silent and sleep.
    ug_base* empty = rig.Add("Switch (Many->1)");
    Sink* silent = rig.Listen(empty, "Output");
    rig.Start();
    rig.Run(640);
    EngineRig::Set(sw, "Choice", "2");
    rig.Run(640);
    EngineRig::Set(sw, "Choice", "1");
    rig.Run(640);
    EXPECT_FLOAT_EQ(out->samples[600], 0.1f);
    for (size_t i = 640; i < 1280; ++i) ASSERT_EQ(out->samples[i], sine[i]) << i;
    EXPECT_FLOAT_EQ(out->samples[1280], 0.2f);
    EXPECT_FLOAT_EQ(out->samples[1919], 0.2f);
    // Statuses at time 0 come from start-up and are left out. What remains must be one ST_RUN when
    // the sine is picked and one ST_ONE_OFF when the constant returns.
    std::vector<std::pair<SampleTime, int32_t>> statuses;
    for (const auto& st : out->statuses)
        if (st.time > 0) statuses.push_back({st.time, st.status});
    EXPECT_EQ(statuses, (std::vector<std::pair<SampleTime, int32_t>>{{640, ST_RUN}, {1280, ST_ONE_OFF}}));
    // Sleeping is right here even though the third input still streams, because that input is no
    // longer the one picked.
    EXPECT_FALSE(rig.InRunList(sw));
    EXPECT_FALSE(rig.InRunList(empty));
    EXPECT_EQ(silent->samples.back(), 0.0f);
}

TEST(FixedValues, HoldTheirPresetVoltagesWithoutRunning) {
    EngineRig rig;
    ug_base* fixed = rig.Add("Fixed Values");
    UPlug* a = rig.AddDuplicate(fixed, "Spare Value");
    UPlug* b = rig.AddDuplicate(fixed, "Spare Value");
    // Texts are in volts and samples are a tenth of that, so "2.5" is expected as 0.25 and "-1" as
    // -0.1.
    fixed->SetPlugValueFromText(a, "2.5");
    fixed->SetPlugValueFromText(b, "-1");
    Sink* sa = rig.Listen(fixed, fixed->IndexOf(a));
    Sink* sb = rig.Listen(fixed, fixed->IndexOf(b));
    rig.Start();
    rig.Run(300);
    EXPECT_FLOAT_EQ(sa->samples[299], 0.25f);
    EXPECT_FLOAT_EQ(sb->samples[299], -0.1f);
    // The outputs are constant, so after start-up the module costs no processing time.
    EXPECT_FALSE(rig.InRunList(fixed));
}

// A ramp 0 -> 10 V -> 0 V into "Voltage To List" and the entries a list
// input received, with their samples.
std::vector<std::pair<SampleTime, int16_t>> ListRamp(const std::string& items, std::vector<float>* ramp_out = nullptr) {
    std::vector<float> ramp;
    // Each sample moves 0.001 V. The peak is at index 10000 and occurs once, because the way down
    // starts at 9999.
    for (int i = 0; i <= 10000; ++i) ramp.push_back(float(i) / 10000.0f);
    for (int i = 9999; i >= 0; --i) ramp.push_back(float(i) / 10000.0f);
    EngineRig rig;
    ug_base* v = rig.Add("Voltage To List");
    auto* probe = rig.Make<EnumProbe>(EngineRig::kSinkSort);
    probe->items = items;
    rig.Stream(v, "Signal in", ramp);
    EngineRig::Wire(v, "List Out", probe, 0);
    rig.Start();
    // The extra 64 samples let the end of the ramp through.
    rig.Run(ramp.size() + 64);
    if (ramp_out) *ramp_out = ramp;
    // Returned as a copy, since the probe belongs to the rig that ends with this function.
    return probe->seen;
}

// Returns the first sample strictly above the voltage. The limit is rounded to float like the
// ramp, so both sides of the comparison have the same precision. If nothing matches the result is
// 0, which is also a real position.
SampleTime FirstAbove(const std::vector<float>& ramp, double volts, size_t from = 0) {
    for (size_t i = from; i < ramp.size(); ++i)
        if (ramp[i] > float(volts / 10)) return SampleTime(i);
    return 0;
}
// `from` has to be the top of the ramp for a falling crossing; searching from 0 would match the
// low start of the rise.
SampleTime FirstBelow(const std::vector<float>& ramp, double volts, size_t from) {
    for (size_t i = from; i < ramp.size(); ++i)
        if (ramp[i] < float(volts / 10)) return SampleTime(i);
    return 0;
}

TEST(VoltageToList, PicksTheNearestEntryWithHysteresis) {
    // Three entries: the nearest to v * 2, moving only a third of a step
    // past the rounding point (2.5 V and 7.5 V): up at 4.17 V and 9.17 V,
    // down at 5.83 V and 0.83 V.
    std::vector<float> ramp;
    auto seen = ListRamp("a,b,c", &ramp);
    const size_t top = 10000;
    const std::vector<std::pair<SampleTime, int16_t>> three = {
        {0, 0},
        {FirstAbove(ramp, 25.0 / 6), 1},
        {FirstAbove(ramp, 55.0 / 6), 2},
        {FirstBelow(ramp, 35.0 / 6, top), 1},
        {FirstBelow(ramp, 5.0 / 6, top), 0},
    };
    EXPECT_EQ(seen, three);
    // A check that does not rely on FirstAbove: 25/6 V at 0.001 V a sample is sample 4167.
    EXPECT_NEAR(double(three[1].first), 4167, 1);

    // Two entries reach both ends of a 0-10 V sweep: up at 8.33 V, down at
    // 1.67 V.
    seen = ListRamp("Off,On");
    // The positions come from the ramp kept by the first call, which holds here because ListRamp
    // builds the same ramp each time.
    EXPECT_EQ(seen, (std::vector<std::pair<SampleTime, int16_t>>{
                        {0, 0}, {FirstAbove(ramp, 50.0 / 6), 1}, {FirstBelow(ramp, 10.0 / 6, top), 0}}));

    // A range gives its values, a list its entries' own values; the first
    // sample picks the nearest entry.
    auto values = [](const std::vector<std::pair<SampleTime, int16_t>>& seen) {
        std::vector<int16_t> v;
        for (const auto& s : seen) v.push_back(s.second);
        return v;
    };
    // The leading 0 is the value sent at the start, before the first sample picks an entry. The
    // four values then go up from 3 to 6 and back down without a skip.
    EXPECT_EQ(values(ListRamp("range 3,6")), (std::vector<int16_t>{0, 3, 4, 5, 6, 5, 4, 3}));
    // An entry without a value of its own continues from the one before, so "All=-1,1,2" holds -1,
    // 0 and 1; the names "1" and "2" are not the values sent.
    EXPECT_EQ(values(ListRamp("All=-1,1,2")), (std::vector<int16_t>{0, -1, 0, 1, 0, -1}));

    // One entry: that entry, whatever the input; no list: 0.
    seen = ListRamp("Only=7");
    ASSERT_FALSE(seen.empty());
    // The last arrival is at time 0, so the rest of the ramp moved nothing.
    EXPECT_EQ(seen.back(), (std::pair<SampleTime, int16_t>{0, 7}));
    for (const auto& [time, value] : ListRamp("")) EXPECT_EQ(value, 0) << "at " << time;
}

// One second of "1 KHz Tone" measured by sox: 1 kHz at half scale (5 V).
TEST(TestTone, SoxMeasuresOneKilohertzAtHalfScale) {
    EngineRig rig;
    ug_base* tone = rig.Add("1 KHz Tone");
    Sink* out = rig.Listen(tone, "Signal Out");
    rig.Start();
    rig.Run(44100);
    ASSERT_EQ(out->samples.size(), 44100u);
    ASSERT_FALSE(out->statuses.empty());
    EXPECT_EQ(out->statuses.front().status, ST_RUN);
    // The checks above need no outside program and run first, so they still count where sox is
    // missing.
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    ScratchFolder scratch;
    host::AudioBuffer audio;
    audio.channels.push_back(out->samples);
    std::string error;
    ASSERT_TRUE(host::WriteFloatWav(scratch / "tone.wav", audio, &error)) << error;
    const auto stat = RunProgram("sox " + (scratch / "tone.wav") + " -n stat");
    ASSERT_TRUE(stat);
    // Finds a label in the sox report and reads the number after the next colon. The label must
    // match sox's spacing exactly, as in "RMS     amplitude". A missing label gives NaN, which
    // fails any EXPECT_NEAR.
    auto figure = [&](const std::string& name) -> double {
        const size_t at = stat->find(name);
        if (at == std::string::npos) return NAN;
        return std::stod(stat->substr(stat->find(':', at) + 1));
    };
    EXPECT_NEAR(figure("Maximum amplitude"), 0.5, 1e-4) << *stat;
    // A sine with a peak of 0.5 has an RMS level of 0.5 / sqrt(2), about 0.3536.
    EXPECT_NEAR(figure("RMS     amplitude"), 0.5 / std::sqrt(2.0), 1e-4) << *stat;
    EXPECT_NEAR(figure("Rough   frequency"), 1000, 5) << *stat;
}

TEST(KeptForOldPatches, ObsoleteAndInactiveTypesReportOnceAndStaySilent) {
    EngineRig rig;
    std::vector<ug_base*> kept;
    for (const char* type : {"Switch", "Switch2", "Button", "Thrasher", "Sound Out", "Sound In", "Freq Response Test"})
        kept.push_back(rig.Add(type));
    Sink* switch_out = rig.Listen(kept[0], "Output 1");
    Sink* button_out = rig.Listen(kept[2], "Signal Out");
    // A live signal on the disabled switch's input must neither reach its output nor keep it in
    // the run list.
    rig.Stream(kept[0], "Input", rig.SineSamples(440, 0.5f, 1000));
    rig.Start();
    rig.Run(1000);
    std::vector<std::string> messages;
    // Takes messages until none is left, so a message sent twice would show up as an extra entry.
    for (std::string text; rig.master().TakeMessage(text);) messages.push_back(text);
    // Sorted because the order in which modules report is not part of what is tested.
    std::sort(messages.begin(), messages.end());
    const std::string obsolete = " :  This patch contains an obsolete module, it will be disabled";
    const std::string inactive = " : This module does nothing in the plug-in";
    // Seven modules give exactly seven messages, each starting with the class name, not the type
    // name used to add the module.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "UFreqResp" + inactive, "UThrasher" + inactive, "ug_obs_UPushButton" + obsolete,
                            "ug_obs_USwitch2_v1" + obsolete, "ug_obs_USwitch_v1" + obsolete,
                            "ug_soundcard_in" + inactive, "ug_soundcard_out" + inactive}));
    for (ug_base* m : kept) EXPECT_FALSE(rig.InRunList(m)) << m->ClassName();
    EXPECT_EQ(switch_out->samples.back(), 0.0f);
    EXPECT_EQ(button_out->samples.back(), 0.0f);
    // Types that are other modules under an old name.
    for (const char* type : {"Phaser", "Tester", "UConverter_SB", "UConverter_BS_Midi"})
        EXPECT_EQ(rig.Add(type)->ClassName(), "ug_inverter");
    // This old name stands for a whole different module, so the class behind it is checked rather
    // than its sound.
    EXPECT_EQ(rig.Add("Z-Filter obsolete")->ClassName(), "ug_switch");
}

// A patch whose inactive modules have wires into plugs far down their lists
// builds, plays, and says once per module that they do nothing.
TEST(KeptForOldPatches, APatchWithInactiveModulesIsNotRefused) {
    RegistryUse registry;
    PatchMaker p;
    doc::CUG* tone = p.Add("1 KHz Tone");
    doc::CUG* thrasher = p.Add("Thrasher");
    doc::CUG* sound_out = p.Add("Sound Out");
    // Guards the access to plug 12 below, which needs a list of at least 13.
    ASSERT_GE(thrasher->plugs().size(), 13u);
    PatchMaker::Wire(PatchMaker::Plug(*tone, "Signal Out"), *thrasher->plugs()[12]);
    PatchMaker::Wire(PatchMaker::Plug(*tone, "Signal Out"), *sound_out->plugs()[1]);
    PatchMaker::Wire(PatchMaker::Plug(*tone, "Signal Out"), *sound_out->plugs()[0]);
    // The tone also goes to the host, so the patch has an output that plays beside the inactive
    // modules.
    p.ToHost(PatchMaker::Plug(*tone, "Signal Out"));
    std::unique_ptr<SoundEngine> engine;
    // A refused patch would show up as an exception, so starting without one is the main point of
    // the test.
    ASSERT_NO_THROW(engine = SoundEngine::Start(*p.top(), *CurrentRegistry(), nullptr, nullptr, {512, 44100.f}));
    engine->master().SetRunning(true);
    // Eight blocks are 4096 samples, enough for a message repeated with each block to appear more
    // than once.
    for (int i = 0; i < 8; ++i) engine->master().ProcessBlock(512);
    std::vector<std::string> messages;
    for (std::string text; engine->master().TakeMessage(text);) messages.push_back(text);
    std::sort(messages.begin(), messages.end());
    // Messages in a built patch begin with the type name, such as "Sound Out", where the rig test
    // above sees the class name.
    EXPECT_EQ(messages, (std::vector<std::string>{"Sound Out : This module does nothing in the plug-in",
                                                  "Thrasher : This module does nothing in the plug-in"}));
}

TEST(UtilityModules, NoAllocationOnTheAudioThread) {
    EngineRig rig;
    std::vector<float> sine = rig.SineSamples(300, 0.5f, 8192), gate(8192), ramp(8192);
    for (size_t i = 0; i < gate.size(); ++i) {
        // The gate flips every 53 samples, which does not divide the 128-sample blocks, so its
        // edges fall at changing places within them. The ramp passes through 0, which takes "Step
        // Size" and "Attack" to their lower bounds as well.
        gate[i] = (i / 53) % 2 ? 0.5f : 0.0f;
        ramp[i] = float(i % 2000) / 2000.0f;
    }
    ug_base* sh = rig.Add("Sample and Hold");
    rig.Stream(sh, "Audio", sine);
    rig.Stream(sh, "Hold", gate);
    for (const char* type : {"Rectifier", "Inverter", "Denormal Detector", "Denormal Cleaner"})
        rig.Stream(rig.Add(type), "Signal in", sine);
    ug_base* q = rig.Add("Quantiser");
    rig.Stream(q, "Signal In", sine);
    rig.Stream(q, "Step Size", ramp);
    ug_base* clip = rig.Add("Clipper");
    rig.Stream(clip, "Signal In", sine);
    rig.Stream(clip, "Hi Limit", ramp);
    ug_base* follower = rig.Add("Peak Follower");
    rig.Stream(follower, "Signal in", sine);
    rig.Stream(follower, "Attack", ramp);
    ug_base* one_to_many = rig.Add("Switch (1->Many)");
    rig.AddDuplicate(one_to_many, "Spare Output");
    rig.AddDuplicate(one_to_many, "Spare Output");
    rig.Stream(one_to_many, "Input", sine);
    ug_base* many_to_one = rig.Add("Switch (Many->1)");
    UPlug* in = rig.AddDuplicate(many_to_one, "Spare Input");
    rig.AddDuplicate(many_to_one, "Spare Input");
    rig.Stream(many_to_one, many_to_one->IndexOf(in), sine);
    ug_base* list = rig.Add("Voltage To List");
    auto* probe = rig.Make<EnumProbe>(EngineRig::kSinkSort);
    probe->items = "a,b,c,d,e";
    // Recording happens inside the counted stretch, so the room is set aside now; otherwise the
    // probe's own growth would be counted.
    probe->seen.reserve(4096);
    rig.Stream(list, "Signal in", ramp);
    EngineRig::Wire(list, "List Out", probe, 0);
    rig.Add("1 KHz Tone");
    rig.Add("Fixed Values");
    for (const char* type : {"Switch", "Switch2"}) rig.Stream(rig.Add(type), 1, sine);
    for (const char* type : {"Button", "Thrasher", "Sound Out", "Sound In", "Freq Response Test"}) rig.Add(type);
    rig.Start();
    // Opening and first-time work may allocate, so the counting starts after two blocks' worth of
    // samples.
    rig.Run(256);
    uint64_t allocations = 0;
    // 60 runs of 128 samples after the first 256 end at 7936, short of the 8192 samples supplied,
    // so the inputs stream throughout.
    for (int k = 0; k < 60; ++k) {
        // A new choice, as the user-interface thread sends it (counted
        // apart: that thread may allocate).
        if (k % 10 == 0) EngineRig::Set(one_to_many, "Choice", k % 20 ? "1" : "0");
        // Begins after the new choice was sent and ends right after the run, so each count covers
        // nothing but the processing.
        AllocationCounter::Begin();
        rig.Run(128);
        allocations += AllocationCounter::End();
    }
    EXPECT_EQ(allocations, 0u);
    // Shows that the list output really moved during the run, so a count of zero does not come
    // from idle modules.
    EXPECT_GT(probe->seen.size(), 4u);
}

}  // namespace
}  // namespace tl::test
