// Gates, counters, shift register, comparator and monostable, observed on
// their outputs: levels, the sample of every edge, and the statuses readers
// receive.
#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/logic/ug_monostable.h"
#include "tests/dsp/meters/external_programs.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"
#include "tools/host/wav_file.h"

namespace tl::test {
namespace {

// Builds rigs around logic modules, feeds them fixed values or sample streams, and compares what
// listening sinks recorded with expected values. Modules, wires and sinks are set up before Start;
// Run then advances a given number of samples, and the sinks are read afterwards. Samples carry a
// tenth of the voltage, so 5 V is 0.5, and index i of an output is compared with index i of the
// streamed input. Expected values come from tables, from edges worked out on the input, or from a
// Python model. Each test builds its own rigs, so module state does not carry over between tests.
constexpr float kHigh = 0.5f;

// Statuses a sink received at or after `from`, as (time, status).
std::vector<std::pair<SampleTime, int32_t>> StatusesFrom(const Sink& s, SampleTime from) {
    // The bound is inclusive and the order of arrival is kept. Callers pass 1 to leave out
    // statuses at time 0, so that only later changes are counted.
    std::vector<std::pair<SampleTime, int32_t>> out;
    for (const auto& st : s.statuses)
        if (st.time >= from) out.push_back({st.time, st.status});
    return out;
}

TEST(LogicGates, TruthTablesForNoneToThreeWires) {
    // Expected outputs for every pattern of n inputs (bit i: input i high),
    // for n = 0, 1, 2, 3.
    struct Gate {
        // The first index is the wire count and the second the pattern, so table[2][3] is the
        // output with both of two wires high. For AND that is the last character of "0001".
        const char* type;
        const char* table[4];
    };
    // Two rows are easy to get wrong. With no wires AND and NOR are high while NAND is low, and
    // three-wire XOR is high only when exactly one input is high: "01101000" has ones at patterns
    // 1, 2 and 4, and pattern 7 gives 0, unlike a parity gate.
    const Gate gates[] = {
        {"AND Gate", {"1", "01", "0001", "00000001"}},
        {"OR Gate", {"0", "01", "0111", "01111111"}},
        {"XOR Gate", {"0", "01", "0110", "01101000"}},
        {"NAND Gate", {"0", "10", "1110", "11111110"}},
        {"NOR Gate", {"1", "10", "1000", "10000000"}},
    };
    for (const Gate& gate : gates) {
        for (int n = 0; n <= 3; ++n) {
            for (int pattern = 0; pattern < (1 << n); ++pattern) {
                // A fresh rig for each pattern keeps the number of wires exact and lets no earlier
                // level influence the result.
                EngineRig rig;
                ug_base* g = rig.Add(gate.type);
                std::vector<UPlug*> inputs;
                for (int i = 0; i < n; ++i) inputs.push_back(rig.AddDuplicate(g, "Input"));
                Sink* out = rig.Listen(g, "Output");
                // Bit i of the pattern drives input i: pattern 5 of three wires is binary 101, so
                // inputs 0 and 2 get 5 V and input 1 gets 0 V.
                for (int i = 0; i < n; ++i) g->SetPlugValueFromText(inputs[size_t(i)], (pattern >> i) & 1 ? "5" : "0");
                rig.Start();
                // Only the last sample and the run list are checked, which leaves the gate these
                // 256 samples to settle and go to sleep.
                rig.Run(256);
                const float expected = gate.table[n][pattern] == '1' ? kHigh : 0.0f;
                EXPECT_EQ(out->samples.back(), expected) << gate.type << " with " << n << " wires, pattern " << pattern;
                EXPECT_FALSE(rig.InRunList(g)) << gate.type << ": static inputs let it sleep";
            }
        }
    }
}

// A slow triangle 0 -> 5 V -> 0 through "NOT Gate": the output flips once
// each way, at the first sample past 3.33 V going up and below 1.67 V going
// down, with a one-off status at exactly that sample.
TEST(LogicGates, SchmittTriggerHysteresisOnASlowRamp) {
    std::vector<float> triangle;
    // The peak at index 4000 is pushed once, since the way down starts from 3999. That makes 8001
    // samples.
    for (int i = 0; i <= 4000; ++i) triangle.push_back(0.5f * float(i) / 4000.0f);
    for (int i = 3999; i >= 0; --i) triangle.push_back(0.5f * float(i) / 4000.0f);
    // The expected edges are found on the input itself with the same strict comparisons. Going up,
    // 0.5 * 2667 / 4000 = 0.333375 is the first value past the threshold, so up is 2667; going
    // down, step 1333 is the first below, at index 8000 - 1333 = 6667.
    int64_t up = -1, down = -1;
    for (size_t i = 0; i < triangle.size(); ++i) {
        if (up < 0 && triangle[i] > 0.33333334f) up = int64_t(i);
        // Without the check on up, the very first sample, which is already below the lower
        // threshold, would be taken as the falling edge.
        if (up >= 0 && down < 0 && triangle[i] < 0.16666667f) down = int64_t(i);
    }
    ASSERT_GT(up, 0);
    ASSERT_GT(down, up);

    EngineRig rig;
    ug_base* g = rig.Add("NOT Gate");
    rig.Stream(g, "Signal in", triangle);
    Sink* out = rig.Listen(g, "Signal Out");
    rig.Start();
    rig.Run(triangle.size() + 256);
    for (size_t i = 0; i < triangle.size(); ++i) {
        // The input counts as high from up until just before down, including the samples between
        // the two thresholds on the way back. A single threshold would flip too early there.
        const bool high_in = int64_t(i) >= up && int64_t(i) < down;
        ASSERT_EQ(out->samples[i], high_in ? 0.0f : kHigh) << "sample " << i << ", input " << triangle[i] * 10 << " V";
    }
    std::vector<SampleTime> flips;
    for (const auto& [time, status] : StatusesFrom(*out, 1)) {
        EXPECT_EQ(status, ST_ONE_OFF);
        flips.push_back(time);
    }
    // Comparing the whole list also rules out extra flips, such as chatter near a threshold.
    EXPECT_EQ(flips, (std::vector<SampleTime>{SampleTime(up), SampleTime(down)}));
}

// Two streaming inputs of an AND gate: the output's edges land on the exact
// samples inside the blocks, each with its own one-off status.
TEST(LogicGates, EdgesInsideABlockAtTheirSamples) {
    // Input a is high over 37 to 249 and b over 101 to 202, so both are high over 101 to 202 only.
    // The edges of a at 37 and 250 must leave the output and its statuses alone.
    std::vector<float> a(300, 0.0f), b(300, 0.0f);
    for (int i = 37; i < 250; ++i) a[size_t(i)] = kHigh;
    for (int i = 101; i < 203; ++i) b[size_t(i)] = kHigh;
    EngineRig rig;
    ug_base* g = rig.Add("AND Gate");
    UPlug* in_a = rig.AddDuplicate(g, "Input");
    UPlug* in_b = rig.AddDuplicate(g, "Input");
    // The duplicated pins are both added as "Input", so the stream is attached by index rather
    // than by name.
    rig.Stream(g, g->IndexOf(in_a), a);
    rig.Stream(g, g->IndexOf(in_b), b);
    Sink* out = rig.Listen(g, "Output");
    rig.Start();
    rig.Run(400);
    EXPECT_EQ(FirstEqual(out->samples, kHigh), 101);
    // The search starts at 101 because the output is also zero before the pulse, and a search from
    // 0 would stop at the first sample.
    EXPECT_EQ(FirstEqual(out->samples, 0.0f, 101), 203);
    const auto flips = StatusesFrom(*out, 1);
    ASSERT_EQ(flips.size(), 2u);
    EXPECT_EQ(flips[0], (std::pair<SampleTime, int32_t>{101, ST_ONE_OFF}));
    EXPECT_EQ(flips[1], (std::pair<SampleTime, int32_t>{203, ST_ONE_OFF}));
}

// A square wave made by sox (10 Hz, band-limited, +-7.5 V) clocks a "Binary
// Counter": after one second it has counted the ten rising edges, 1010b, and
// each output bit moved in a 4-sample ramp.
TEST(Counters, BinaryCounterCountsASoxSquare) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    // The folder is deleted with this object, so it has to outlive the sox run and the reading of
    // the file.
    ScratchFolder scratch;
    const std::string path = scratch / "square.wav";
    ASSERT_TRUE(RunProgram("sox -D -n -r 44100 -c 1 -b 32 -e floating-point " + path + " synth 1 square 10"));
    host::AudioBuffer square;
    std::string error;
    ASSERT_TRUE(host::ReadWav(path, &square, &error)) << error;
    const std::vector<float>& clock = square.channels.at(0);
    ASSERT_EQ(clock.size(), 44100u);
    std::vector<int64_t> rises;
    // Rising edges are counted here with two thresholds, as in the NOT gate test. A sample between
    // them leaves the state as it was, so ripple around one threshold does not add edges.
    bool high = false;
    for (size_t i = 0; i < clock.size(); ++i) {
        const bool was = high;
        if (clock[i] > 0.33333334f) high = true;
        if (clock[i] < 0.16666667f) high = false;
        if (high && !was) rises.push_back(int64_t(i));
    }
    // The count asserted at the end depends on exactly ten edges in the file, so this stops the
    // test if sox delivers something else.
    ASSERT_EQ(rises.size(), 10u);

    EngineRig rig;
    ug_base* counter = rig.Add("Binary Counter");
    rig.Stream(counter, "Clock", clock, 0.0f);
    std::vector<Sink*> bits;
    for (int i = 0; i < 8; ++i) bits.push_back(rig.Listen(counter, "B" + std::to_string(i)));
    rig.Start();
    rig.Run(44100);
    uint32_t count = 0;
    for (int i = 0; i < 8; ++i) {
        const float last = bits[size_t(i)]->samples.back();
        // The comparison is exact: by the last sample a bit must have finished its ramp and landed
        // on 0 or 0.5, not near it.
        ASSERT_TRUE(last == 0.0f || last == kHigh) << "B" << i;
        if (last == kHigh) count |= 1u << i;
    }
    // Ten is 8 + 2, so B3 and B1 are high.
    EXPECT_EQ(std::bitset<8>(count).to_string(), "00001010");

    // The second rising edge takes the count from 1 to 2: B0 ramps down and
    // B1 up over four samples; B1 streams for them and stops on the last.
    const int64_t edge = rises[1];
    const std::vector<float>& b0 = bits[0]->samples;
    const std::vector<float>& b1 = bits[1]->samples;
    EXPECT_EQ(b1[size_t(edge - 1)], 0.0f);
    EXPECT_EQ(b0[size_t(edge - 1)], kHigh);
    for (int k = 0; k < 4; ++k) {
        // The ramp already moves on the edge sample: B1 reads 0.125, 0.25, 0.375 and 0.5 at edge
        // to edge + 3, while B0 mirrors it downwards.
        EXPECT_FLOAT_EQ(b1[size_t(edge + k)], 0.125f * float(k + 1)) << "B1 at edge + " << k;
        EXPECT_FLOAT_EQ(b0[size_t(edge + k)], 0.5f - 0.125f * float(k + 1)) << "B0 at edge + " << k;
    }
    // The window from edge - 1 to edge + 4 is just wide enough to show a stray status on either
    // side of the ramp, and it keeps out later changes of B1.
    std::vector<std::pair<SampleTime, int32_t>> b1_statuses;
    for (const auto& st : StatusesFrom(*bits[1], SampleTime(edge - 1)))
        if (st.first <= SampleTime(edge + 4)) b1_statuses.push_back(st);
    EXPECT_EQ(b1_statuses, (std::vector<std::pair<SampleTime, int32_t>>{{SampleTime(edge), ST_RUN},
                                                                         {SampleTime(edge + 3), ST_STOP}}));
}

// Clock pulses (each 10 samples high, every 100) with "Reset" held high
// between two of them.
struct ClockScript {
    std::vector<float> clock;
    std::vector<float> reset;
    explicit ClockScript(int pulses, int reset_from = -1, int reset_to = -1) {
        // Pulse p is high over p * 100 + 50 to p * 100 + 59. Eight pulses give 850 samples, which
        // leaves 90 low samples after the last one.
        clock.assign(size_t(pulses) * 100 + 50, 0.0f);
        reset.assign(clock.size(), 0.0f);
        for (int p = 0; p < pulses; ++p)
            for (int k = 0; k < 10; ++k) clock[size_t(p * 100 + 50 + k)] = kHigh;
        // The default of -1 fails the i >= 0 test at once and leaves reset low throughout. A given
        // reset_to must not exceed the length of the clock, as the index is not checked.
        for (int i = reset_from; i >= 0 && i < reset_to; ++i) reset[size_t(i)] = kHigh;
    }
    // The index of the high output after each pulse, from the outputs.
    static std::vector<int> HighAfterPulses(const std::vector<Sink*>& outs, int pulses) {
        std::vector<int> seen;
        for (int p = 0; p < pulses; ++p) {
            // Reads 20 samples after the pulse rose, 10 after it fell, when a short output ramp is
            // over. Pulse 0 is read at sample 70.
            const size_t at = size_t(p * 100 + 50 + 20);
            // The value -1 means no output was at the high level and -2 that more than one was.
            // Neither is a valid index, so both faults show up in the compared list.
            int high = -1;
            for (size_t o = 0; o < outs.size(); ++o)
                if (outs[o]->samples[at] == kHigh) high = high == -1 ? int(o) : -2;
            seen.push_back(high);
        }
        return seen;
    }
};

TEST(Counters, StepCounterCyclesItsOutputsAndResetHoldsIt) {
    // Three wired outputs: 0, 1, 2, 0 ...; reset high over pulses 4 and 5
    // brings the count to 0 and blocks the clock.
    ClockScript script(8, 420, 620);
    EngineRig rig;
    ug_base* counter = rig.Add("Step Counter");
    std::vector<UPlug*> outs;
    // The number of "Out" wires sets the length of the cycle: with three, the step after output 2
    // goes back to output 0.
    for (int i = 0; i < 3; ++i) outs.push_back(rig.AddDuplicate(counter, "Out"));
    rig.Stream(counter, "Clock", script.clock, 0.0f);
    rig.Stream(counter, "Reset", script.reset, 0.0f);
    std::vector<Sink*> sinks;
    for (UPlug* o : outs) sinks.push_back(rig.Listen(counter, counter->IndexOf(o)));
    rig.Start();
    rig.Run(script.clock.size() + 64);
    // HighAfterPulses indexes the samples without a range check, so their number is asserted
    // first.
    for (Sink* s : sinks) ASSERT_EQ(s->samples.size(), script.clock.size() + 64);
    EXPECT_EQ(sinks[0]->samples[10], kHigh) << "output 0 is high from the start";
    // Pulse 3 at sample 350 reaches output 1, then reset rises at 420 and returns to 0. Pulses at
    // 450 and 550 fall inside the reset and change nothing; those at 650 and 750 count 1 and 2
    // again.
    EXPECT_EQ(ClockScript::HighAfterPulses(sinks, 8), (std::vector<int>{1, 2, 0, 1, 0, 0, 1, 2}));
}

TEST(Counters, DecadeCounterWrapsAfterTenAndAStepCounterWithoutOutputsDoesNothing) {
    ClockScript script(12);
    EngineRig rig;
    ug_base* decade = rig.Add("Decade Counter");
    ug_base* empty = rig.Add("Step Counter");
    rig.Stream(decade, "Clock", script.clock, 0.0f);
    rig.Stream(empty, "Clock", script.clock, 0.0f);
    std::vector<Sink*> sinks;
    for (int i = 0; i < 10; ++i) sinks.push_back(rig.Listen(decade, "B" + std::to_string(i)));
    rig.Start();
    rig.Run(script.clock.size() + 64);
    EXPECT_EQ(ClockScript::HighAfterPulses(sinks, 12), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));
    // Having no outputs to drive, this counter must stay out of the run list even though its clock
    // is streaming.
    EXPECT_FALSE(rig.InRunList(empty));
}

// The shift register against a small Python model of it, over a random
// clock, data and reset script.
TEST(ShiftRegister, MatchesAPythonModel) {
    const std::string python = PythonWithNumpy();
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    // The fixed seed gives the same script on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(7);
    const int steps = 400;  // 20 samples each
    std::vector<float> clock, input, reset;
    std::ostringstream script;
    for (int s = 0; s < steps; ++s) {
        const bool c = random() % 2, d = random() % 2, r = random() % 23 == 0;
        script << c << d << r << "\n";
        for (int k = 0; k < 20; ++k) {
            // Data and reset move 5 samples before the clock does.
            clock.push_back(c && k >= 5 ? kHigh : 0.0f);
            input.push_back(d ? kHigh : 0.0f);
            reset.push_back(r ? kHigh : 0.0f);
        }
    }
    ScratchFolder scratch;
    const std::string steps_path = scratch.Write("steps.txt", script.str());
    // The model clears on the rising edge of reset only, and before it shifts. With the register
    // full, a step "111" therefore gives 0 and then 1, and a reset still high in the next step
    // does not clear again. The mask keeps ten bits, dropping the oldest.
    const std::string model = scratch.Write("model.py", R"(
import sys
# Each step is 20 samples: the clock, when set, rises 5 samples in (so
# every set step is a new rising edge); reset and data hold for the step.
reg, reset = 0, False
for line in open(sys.argv[1]):
    c, d, r = (ch == '1' for ch in line.strip())
    if r and not reset:
        reg = 0
    reset = r
    if c:
        reg = ((reg << 1) | int(d)) & 0x3FF
    print(reg)
)");
    const auto expected = RunProgram(python + " " + model + " " + steps_path);
    ASSERT_TRUE(expected);

    EngineRig rig;
    ug_base* shift = rig.Add("Shift Register");
    rig.Stream(shift, "Clock", clock, 0.0f);
    rig.Stream(shift, "Input", input, 0.0f);
    rig.Stream(shift, "Reset", reset, 0.0f);
    std::vector<Sink*> bits;
    for (int i = 0; i < 10; ++i) bits.push_back(rig.Listen(shift, "B" + std::to_string(i)));
    rig.Start();
    rig.Run(clock.size());
    std::istringstream lines(*expected);
    for (int s = 0; s < steps; ++s) {
        uint32_t want = 0;
        ASSERT_TRUE(lines >> want);
        uint32_t got = 0;
        for (int i = 0; i < 10; ++i) {
            // This is the last sample of the step, 14 after the clock's rise, so the bits have
            // settled and must be exactly low or high.
            const float v = bits[size_t(i)]->samples[size_t(s * 20 + 19)];
            ASSERT_TRUE(v == 0.0f || v == kHigh);
            // The model shifts new data into bit 0, so B0 has to hold the newest bit and B9 the
            // oldest.
            if (v == kHigh) got |= 1u << i;
        }
        ASSERT_EQ(got, want) << "step " << s;
    }
}

TEST(Comparator, HighOnlyWhenAIsAboveB) {
    struct Case {
        const char *a, *b, *hi, *lo;
        float out;
    };
    // The equal pair 2 V and 2 V expects the low value, which pins the comparison as strict. The
    // last case has a low value of 1 V, hence 0.1.
    const Case cases[] = {
        {"3", "2", "5", "-5", 0.5f}, {"2", "2", "5", "-5", -0.5f}, {"1", "2", "5", "-5", -0.5f},
        {"3", "2", "7.5", "0", 0.75f}, {"-1", "0", "7.5", "1", 0.1f},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        ug_base* cmp = rig.Add("Comparator");
        EngineRig::Set(cmp, "Input A", c.a);
        EngineRig::Set(cmp, "Input B", c.b);
        EngineRig::Set(cmp, "Hi Out Val", c.hi);
        EngineRig::Set(cmp, "Lo Out Val", c.lo);
        Sink* out = rig.Listen(cmp, "Output");
        rig.Start();
        rig.Run(200);
        EXPECT_FLOAT_EQ(out->samples.back(), c.out) << c.a << " against " << c.b;
        EXPECT_FALSE(rig.InRunList(cmp));
    }
    // Streaming: the output follows sample by sample.
    EngineRig rig;
    ug_base* cmp = rig.Add("Comparator");
    std::vector<float> sine = rig.SineSamples(441, 0.5f, 500);
    rig.Stream(cmp, "Input A", sine, 0.0f);
    EngineRig::Set(cmp, "Input B", "1");
    Sink* out = rig.Listen(cmp, "Output");
    rig.Start();
    rig.Run(500);
    // Input B at 1 V is 0.1 in samples. The high and low values are not set here, so this also
    // relies on their defaults giving 0.5 and -0.5.
    for (size_t i = 0; i < sine.size(); ++i) ASSERT_EQ(out->samples[i], sine[i] > 0.1f ? 0.5f : -0.5f) << i;
}

TEST(Monostable, PulseLengthsAndIgnoredRetriggers) {
    struct Case {
        const char* length;  // volts
        int64_t samples;
    };
    // 10 V = one second; 0 V and below give one sample.
    const Case cases[] = {{"0", 1}, {"-3", 1}, {"0.001", 4}, {"0.1", 441}, {"1", 4410}, {"10", 44100}};
    for (const Case& c : cases) {
        EngineRig rig;
        ug_base* mono = rig.Add("Monostable");
        EngineRig::Set(mono, "Pulse Length", c.length);
        // Rising at 1000, and again during the pulse (at 1003 for the
        // shortest, ignored unless it already ended).
        std::vector<float> in(60000, 0.0f);
        // The low sample at 1002 separates the two triggers, so 1003 is a new rising edge and not
        // a continuation of the first.
        for (int i = 1000; i < 1002; ++i) in[size_t(i)] = kHigh;
        for (int i = 1003; i < 1005; ++i) in[size_t(i)] = kHigh;
        rig.Stream(mono, "Signal in", in, 0.0f);
        Sink* out = rig.Listen(mono, "Signal Out");
        rig.Start();
        rig.Run(60000);
        EXPECT_EQ(FirstEqual(out->samples, kHigh), 1000) << c.length << " V";
        const int64_t end = FirstEqual(out->samples, 0.0f, 1000);
        EXPECT_EQ(end - 1000, c.samples) << c.length << " V";
        // A one-sample pulse is over at 1001, so the edge at 1003 starts another. The 0.001 V
        // pulse lasts 4 samples (4.41 cut to 4) and ends at 1004: the edge at 1003 falls inside it
        // and is lost, although the input is still high when it ends.
        if (c.samples < 3) {
            EXPECT_EQ(FirstEqual(out->samples, kHigh, size_t(end)), 1003) << "a new pulse once the last ended";
        } else {
            EXPECT_EQ(FirstEqual(out->samples, kHigh, size_t(end)), -1) << c.length << " V: retrigger ignored";
        }
    }
    // Bounded lengths for outlandish inputs.
    EXPECT_EQ(ug_monostable::PulseSamples(1e9f, 44100.0f), ug_monostable::kMaxPulseSamples);
    // Infinity and NaN have no defined conversion to an integer in C++, so both need a settled
    // result: the upper limit for infinity, the one-sample minimum for NaN.
    EXPECT_EQ(ug_monostable::PulseSamples(INFINITY, 44100.0f), ug_monostable::kMaxPulseSamples);
    EXPECT_EQ(ug_monostable::PulseSamples(NAN, 44100.0f), 1);
}

// A static trigger: the pulse still ends on its sample, from an event, while
// the routine writes nothing.
TEST(Monostable, ALongPulseFromAStaticInputEndsOnItsSample) {
    EngineRig rig;
    ug_base* mono = rig.Add("Monostable");
    EngineRig::Set(mono, "Pulse Length", "0.5");  // 2205 samples
    rig.Gate(mono, "Signal in", 300, -1);
    Sink* out = rig.Listen(mono, "Signal Out");
    rig.Start();
    rig.Run(4000);
    EXPECT_EQ(FirstEqual(out->samples, kHigh), 300);
    EXPECT_EQ(FirstEqual(out->samples, 0.0f, 300), 2505);
    const auto statuses = StatusesFrom(*out, 1);
    // The pulse covers 300 to 2504, and 300 + 2205 = 2505 is the first low sample. Exactly two
    // statuses are expected, so nothing may be sent while the pulse lasts.
    EXPECT_EQ(statuses, (std::vector<std::pair<SampleTime, int32_t>>{{300, ST_ONE_OFF}, {2505, ST_ONE_OFF}}));
}

TEST(LogicModules, NoAllocationOnTheAudioThread) {
    EngineRig rig;
    std::vector<float> clock(4096), data(4096), sine = rig.SineSamples(300, 0.5f, 4096);
    for (size_t i = 0; i < clock.size(); ++i) {
        // The clock flips every 37 samples and the data every 91. These have no common factor, so
        // the edges keep shifting against each other and fall at varied places in the blocks.
        clock[i] = (i / 37) % 2 ? kHigh : 0.0f;
        data[i] = (i / 91) % 2 ? kHigh : 0.0f;
    }
    std::vector<ug_base*> modules;
    for (const char* type : {"AND Gate", "OR Gate", "XOR Gate", "NAND Gate", "NOR Gate"}) {
        ug_base* g = rig.Add(type);
        UPlug* a = rig.AddDuplicate(g, "Input");
        UPlug* b = rig.AddDuplicate(g, "Input");
        rig.Stream(g, g->IndexOf(a), clock);
        rig.Stream(g, g->IndexOf(b), data);
        rig.Listen(g, "Output");
    }
    ug_base* counter = rig.Add("Step Counter");
    // The counter needs wired outputs here, since without them it leaves the run list and would
    // exercise nothing.
    rig.AddDuplicate(counter, "Out");
    rig.AddDuplicate(counter, "Out");
    rig.Stream(counter, "Clock", clock);
    ug_base* n = rig.Add("NOT Gate");
    rig.Stream(n, "Signal in", clock);
    for (const char* type : {"Decade Counter", "Binary Counter"}) rig.Stream(rig.Add(type), "Clock", clock);
    ug_base* shift = rig.Add("Shift Register");
    rig.Stream(shift, "Clock", clock);
    rig.Stream(shift, "Input", data);
    ug_base* cmp = rig.Add("Comparator");
    rig.Stream(cmp, "Input A", sine);
    ug_base* mono = rig.Add("Monostable");
    // This pulse lasts about 88 samples and data rises every 182, so each one ends before the next
    // trigger. The other monostable runs about 220 samples on a clock rising every 74, so triggers
    // arrive during its pulse.
    EngineRig::Set(mono, "Pulse Length", "0.02");
    rig.Stream(mono, "Signal in", data);
    ug_base* long_mono = rig.Add("Monostable");
    EngineRig::Set(long_mono, "Pulse Length", "0.05");
    rig.Stream(long_mono, "Signal in", clock);
    rig.Start();
    // A first run outside the count lets start-up work finish. Together with the counted 3800
    // samples it makes 4056, within the 4096 streamed, so the inputs keep moving throughout.
    rig.Run(256);
    // Only the run stands between Begin and End, because building the rig and its vectors
    // allocates by design.
    AllocationCounter::Begin();
    rig.Run(3800);
    EXPECT_EQ(AllocationCounter::End(), 0u);
}

}  // namespace
}  // namespace tl::test
