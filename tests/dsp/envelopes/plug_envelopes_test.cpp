// "ADSR" and "8 Stage Env" rendered sample by sample: where each stage ends,
// where the gate's edges start stages, what the output tells its receivers,
// when the module sleeps, and the quick release a note source asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/envelopes/ug_8_stage.h"
#include "dsp/envelopes/ug_adsr.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

// Samples a fixed-rate segment takes from `from` to `to` at a rate input of
// `volts`, at 44.1 kHz: a full-scale change takes 2^(V - 20/3) seconds, the
// level moves by a float32 per-sample rate, and the count is the truncated
// quotient, at least one.
int32_t PlugSegmentSamples(float from, float to, double volts, double sample_rate = 44100.0) {
    const float x = float(volts * 0.1);
    const float rate = float(1.0 / (std::exp2((1200.0 * 10.0 * double(x) - 8000.0) / 1200.0) * sample_rate));
    const float n = std::fabs(to - from) / rate;
    return n < 1.0f ? 1 : int32_t(n);
}

void QueueNoteStolen(ug_base* env, SampleTime time) {
    env->AddEventWaking(env->NewEvent(time, ug_envelope_base::kNoteStolenEvent));
}

struct AdsrCase {
    double attack, decay, sustain, release;  // volts
};

// Attack ends on full level, decay on the sustain level, release on zero; the
// sample where each first arrives is fixed by the rate formula.
TEST(Adsr, StageEndsFollowTheRateFormula) {
    const AdsrCase cases[] = {
        {0, 5, 7, 4},      // the defaults: attack about 9.8 ms
        {2.5, 0, 3, 1},
        {-10, 2, 10, 0},   // a rate so fast its step count truncates to 0: one sample
        {1, 3, 0, 6},      // sustain 0: release from zero takes one sample
        {4, 1.5, 5, 2.25},
    };
    for (const AdsrCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "A " << c.attack << " D " << c.decay << " S " << c.sustain << " R "
                                        << c.release);
        EngineRig rig;
        ug_base* env = rig.Add("ADSR");
        EngineRig::Set(env, ug_adsr::kAttack, std::to_string(c.attack));
        EngineRig::Set(env, ug_adsr::kDecay, std::to_string(c.decay));
        EngineRig::Set(env, ug_adsr::kSustain, std::to_string(c.sustain));
        EngineRig::Set(env, ug_adsr::kRelease, std::to_string(c.release));
        const float sustain = float(c.sustain * 0.1);
        const int64_t on = 100;
        const int64_t attack = PlugSegmentSamples(0.0f, 1.0f, c.attack);
        const int64_t decay = PlugSegmentSamples(1.0f, sustain, c.decay);
        const int64_t release = PlugSegmentSamples(sustain, 0.0f, c.release);
        const int64_t off = on + attack + decay + 300;
        rig.Gate(env, ug_adsr::kGate, SampleTime(on), off);
        Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
        rig.Start();
        rig.Run(size_t(off + release + 500));
        const std::vector<float>& y = out->samples;

        EXPECT_EQ(y[size_t(on - 1)], 0.0f);
        EXPECT_GT(y[size_t(on)], 0.0f);
        EXPECT_EQ(FirstEqual(y, 1.0f, size_t(on)), on + attack - 1);
        EXPECT_EQ(FirstEqual(y, sustain, size_t(on + attack)), on + attack + decay - 1);
        EXPECT_EQ(y[size_t(off - 1)], sustain);
        EXPECT_EQ(FirstEqual(y, 0.0f, size_t(off)), off + release - 1);
        EXPECT_EQ(y.back(), 0.0f);
    }
}

TEST(Adsr, DefaultsAttackInAboutTenMillisecondsAndSustainAt7V) {
    EngineRig rig;
    ug_base* env = rig.Add("ADSR");
    EngineRig::Set(env, ug_adsr::kAttack, "0");
    EngineRig::Set(env, ug_adsr::kDecay, "5");
    EngineRig::Set(env, ug_adsr::kSustain, "7");
    EngineRig::Set(env, ug_adsr::kRelease, "4");
    EngineRig::Set(env, ug_adsr::kOverallLevel, "10");
    rig.Gate(env, ug_adsr::kGate, 0, -1);
    Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
    rig.Start();
    rig.Run(44100);
    const int64_t peak = FirstEqual(out->samples, 1.0f);
    EXPECT_NEAR(double(peak + 1) / 44100.0, 0.00984, 0.00005);
    EXPECT_EQ(out->samples.back(), 0.7f);
}

// The gate's edges start the attack and the release at their own samples,
// whatever the host block size and whether the gate streams or steps.
TEST(Adsr, GateEdgesDriveStagesAtTheirSamples) {
    const int64_t on = 1007;
    const int64_t off = 3003;
    const float attack_rate = float(1.0 / (std::exp2(-8000.0 / 1200.0) * 44100.0));
    const float decay_rate = float(1.0 / (std::exp2((12000.0 * double(0.5f) - 8000.0) / 1200.0) * 44100.0));
    const float release_rate = float(1.0 / (std::exp2((12000.0 * double(0.4f) - 8000.0) / 1200.0) * 44100.0));
    std::vector<float> reference;
    for (int32_t host_block : {64, 1, 16, 63, 441, 512, 4096}) {
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(testing::Message() << "host block " << host_block << (streaming ? " streaming" : " static"));
            EngineRig rig(host_block);
            ug_base* env = rig.Add("ADSR");
            EngineRig::Set(env, ug_adsr::kAttack, "0");
            EngineRig::Set(env, ug_adsr::kDecay, "5");
            EngineRig::Set(env, ug_adsr::kSustain, "7");
            EngineRig::Set(env, ug_adsr::kRelease, "4");
            if (streaming) {
                auto* gate = rig.Make<StreamSource>(100);
                gate->samples.assign(5000, 0.0f);
                for (int64_t t = on; t < off; ++t) gate->samples[size_t(t)] = 1.0f;
                EngineRig::Wire(gate, 0, env, ug_adsr::kGate);
            } else {
                rig.Gate(env, ug_adsr::kGate, SampleTime(on), off);
            }
            Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
            rig.Start();
            rig.Run(5000, host_block);
            const std::vector<float>& y = out->samples;
            ASSERT_EQ(y.size(), 5000u);

            EXPECT_EQ(y[size_t(on - 1)], 0.0f);
            EXPECT_NEAR(y[size_t(on)], attack_rate, 1e-7);
            EXPECT_NEAR(y[size_t(off - 2)] - y[size_t(off - 1)], decay_rate, 1e-6);
            EXPECT_NEAR(y[size_t(off - 1)] - y[size_t(off)], release_rate, 1e-6);
            if (reference.empty()) {
                reference = y;
            } else {
                for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], reference[i], 1e-5) << "sample " << i;
            }
        }
    }
}

// A gate released during the attack releases from the level reached; a gate
// that comes back during the release attacks again from where the release
// got to.
TEST(Adsr, EdgesMidStageContinueFromTheLevelReached) {
    EngineRig rig;
    ug_base* env = rig.Add("ADSR");
    EngineRig::Set(env, ug_adsr::kAttack, "3");
    EngineRig::Set(env, ug_adsr::kDecay, "5");
    EngineRig::Set(env, ug_adsr::kSustain, "7");
    EngineRig::Set(env, ug_adsr::kRelease, "5");
    auto* gate = rig.Make<StepSource>(100);
    gate->steps = {{0, 1.0f}, {600, 0.0f}, {2000, 1.0f}};
    EngineRig::Wire(gate, 0, env, ug_adsr::kGate);
    Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
    rig.Start();
    rig.Run(20000);
    const std::vector<float>& y = out->samples;

    const float reached = y[599];
    ASSERT_GT(reached, 0.1f);
    ASSERT_LT(reached, 0.7f);  // still attacking: below the sustain level
    const int64_t release = PlugSegmentSamples(reached, 0.0f, 5.0);
    ASSERT_GT(600 + release, 2000);  // the release is still running at the new edge
    EXPECT_LT(y[600], reached);
    EXPECT_GT(y[600], reached - 0.001f);

    const float resumed = y[1999];
    EXPECT_GT(resumed, 0.0f);
    EXPECT_GT(y[2000], resumed);
    EXPECT_EQ(FirstEqual(y, 1.0f, 2000), 2000 + PlugSegmentSamples(resumed, 1.0f, 3.0) - 1);
}

// The output streams only while a segment moves: the receivers see ST_RUN at
// each stage start and ST_STOP where a level holds, and the module leaves the
// run list while it holds.
TEST(Adsr, OutputStatusesAndSleep) {
    EngineRig rig;
    ug_base* env = rig.Add("ADSR");
    EngineRig::Set(env, ug_adsr::kAttack, "0");
    EngineRig::Set(env, ug_adsr::kDecay, "0");
    EngineRig::Set(env, ug_adsr::kSustain, "5");
    EngineRig::Set(env, ug_adsr::kRelease, "0");
    const int64_t attack = PlugSegmentSamples(0.0f, 1.0f, 0);
    const int64_t decay = PlugSegmentSamples(1.0f, 0.5f, 0);
    const int64_t release = PlugSegmentSamples(0.5f, 0.0f, 0);
    rig.Gate(env, ug_adsr::kGate, 200, 3000);
    Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
    rig.Start();

    rig.Run(128);
    EXPECT_FALSE(rig.InRunList(env)) << "settled at zero before the gate";
    rig.Run(2000 - 128);
    EXPECT_FALSE(rig.InRunList(env)) << "holding the sustain level";
    EXPECT_EQ(out->samples.back(), 0.5f);
    rig.Run(2000);
    EXPECT_FALSE(rig.InRunList(env)) << "released to zero";
    EXPECT_EQ(out->samples.back(), 0.0f);

    std::vector<std::pair<SampleTime, int32_t>> seen;
    for (const Sink::Status& s : out->statuses)
        if (s.time > 0) seen.push_back({s.time, s.status});
    const std::vector<std::pair<SampleTime, int32_t>> expected = {
        {200, ST_RUN},
        {SampleTime(200 + attack + decay), ST_STOP},
        {3000, ST_RUN},
        {SampleTime(3000 + release), ST_STOP},
    };
    EXPECT_EQ(seen, expected);
}

// A streaming level input holds the output on it (times "Overall Level"),
// once the segment has caught up with it.
TEST(Adsr, StreamingSustainIsFollowed) {
    EngineRig rig;
    ug_base* env = rig.Add("ADSR");
    EngineRig::Set(env, ug_adsr::kAttack, "0");
    EngineRig::Set(env, ug_adsr::kDecay, "0");
    EngineRig::Set(env, ug_adsr::kOverallLevel, "5");
    auto* sustain = rig.Make<StreamSource>(100);
    for (int i = 0; i < 8000; ++i) sustain->samples.push_back(0.4f + 0.2f * float(std::sin(i * 0.01)));
    EngineRig::Wire(sustain, 0, env, ug_adsr::kSustain);
    rig.Gate(env, ug_adsr::kGate, 0, -1);
    Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
    rig.Start();
    rig.Run(8000);
    for (size_t i = 2000; i < 8000; ++i) ASSERT_EQ(out->samples[i], sustain->samples[i] * 0.5f) << "sample " << i;
    EXPECT_TRUE(rig.InRunList(env));
}

// A held level that changes reaches the receivers: one constant replacing
// another is announced, not left for them to miss.
TEST(Adsr, ChangedHoldLevelReachesReceivers) {
    EngineRig rig;
    ug_base* env = rig.Add("ADSR");
    EngineRig::Set(env, ug_adsr::kAttack, "0");
    EngineRig::Set(env, ug_adsr::kDecay, "0");
    EngineRig::Set(env, ug_adsr::kSustain, "7");
    rig.Gate(env, ug_adsr::kGate, 0, -1);
    Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
    rig.Start();
    rig.Run(2048);
    ASSERT_EQ(out->samples.back(), 0.7f);
    ASSERT_FALSE(rig.InRunList(env));

    EngineRig::Set(env, ug_adsr::kSustain, "3");
    rig.Run(1024);
    EXPECT_EQ(out->samples.back(), 0.3f);
    ASSERT_FALSE(out->statuses.empty());
    EXPECT_EQ(out->statuses.back().status, ST_ONE_OFF);
    EXPECT_EQ(out->statuses.back().value, 0.3f);
    EXPECT_FALSE(rig.InRunList(env));
}

// A rate too slow for the step counter runs as long as the counter allows,
// and one so slow that it underflows to zero leaves the level where it is:
// neither overflows the counter or jumps to the target.
TEST(Adsr, SlowestRatesNeitherOverflowNorJump) {
    for (const char* attack : {"30", "200"}) {
        SCOPED_TRACE(attack);
        EngineRig rig;
        ug_base* env = rig.Add("ADSR");
        EngineRig::Set(env, ug_adsr::kAttack, attack);
        rig.Gate(env, ug_adsr::kGate, 0, -1);
        Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
        rig.Start();
        rig.Run(4096);
        const std::vector<float>& y = out->samples;
        EXPECT_LT(y.back(), 1e-6f);
        EXPECT_GE(y.back(), 0.0f);
        if (std::string(attack) == "30") {
            EXPECT_GT(y.back(), 0.0f);
        }
        for (size_t i = 1; i < y.size(); ++i) ASSERT_GE(y[i], y[i - 1]);
        EXPECT_EQ(static_cast<ug_envelope_base*>(env)->current_segment(), 0);
    }
}

struct QuickReleaseCase {
    const char* name;
    const char* sustain;  // volts
    bool streaming_overall;
};

// The note source's quick release takes any level to zero within 15 samples,
// even with the gate still high, and the envelope then rests until the next
// rising gate, which attacks from zero.
TEST(Adsr, QuickReleaseOnVoiceStealing) {
    const QuickReleaseCase cases[] = {
        {"from full level", "10", false},
        {"from the sustain level", "7", false},
        {"with a streaming overall level", "7", true},
    };
    for (const QuickReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        ug_base* env = rig.Add("ADSR");
        EngineRig::Set(env, ug_adsr::kAttack, "0");
        EngineRig::Set(env, ug_adsr::kDecay, "0");
        EngineRig::Set(env, ug_adsr::kSustain, c.sustain);
        float overall = 1.0f;
        if (c.streaming_overall) {
            auto* o = rig.Make<StreamSource>(100);
            o->samples.assign(20000, 0.5f);
            EngineRig::Wire(o, 0, env, ug_adsr::kOverallLevel);
            overall = 0.5f;
        }
        auto* gate = rig.Make<StepSource>(100);
        gate->steps = {{0, 1.0f}, {5000, 0.0f}, {8000, 1.0f}};
        EngineRig::Wire(gate, 0, env, ug_adsr::kGate);
        Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
        rig.Start();
        rig.Run(1984);
        const float held = out->samples.back();
        ASSERT_EQ(held, std::stof(c.sustain) * 0.1f * overall);

        QueueNoteStolen(env, 2000);
        rig.Run(16);
        rig.Run(2000);
        const std::vector<float>& y = out->samples;
        EXPECT_EQ(y[1999], held);
        const int64_t zero = FirstEqual(y, 0.0f, 2000);
        ASSERT_GE(zero, 2000);
        EXPECT_LE(zero - 2000 + 1, 15);
        EXPECT_GE(zero - 2000 + 1, 14);
        for (int64_t t = 2000; t <= zero; ++t) ASSERT_LT(y[size_t(t)], y[size_t(t - 1)]);
        EXPECT_EQ(y.back(), 0.0f) << "no new attack while the gate stays high";
        if (!c.streaming_overall) {
            EXPECT_FALSE(rig.InRunList(env));
        }

        const size_t statuses = out->statuses.size();
        rig.Run(4000);  // the gate falls at 5000: already released, nothing happens
        EXPECT_EQ(out->statuses.size(), statuses);
        rig.Run(1000);  // and rises at 8000
        EXPECT_EQ(y[7999], 0.0f);
        EXPECT_GT(y[8000], 0.0f);
        EXPECT_EQ(FirstEqual(y, overall, 8000), 8000 + PlugSegmentSamples(0.0f, 1.0f, 0) - 1);
    }
}

// A quick release of an envelope that has already finished changes nothing.
TEST(Adsr, QuickReleaseOfSilentEnvelopeDoesNothing) {
    EngineRig rig;
    ug_base* env = rig.Add("ADSR");
    rig.Gate(env, ug_adsr::kGate, 0, 100);
    Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
    rig.Start();
    rig.Run(44100);
    ASSERT_EQ(out->samples.back(), 0.0f);
    const size_t statuses = out->statuses.size();
    QueueNoteStolen(env, 44200);
    rig.Run(512);
    EXPECT_EQ(out->statuses.size(), statuses);
    EXPECT_EQ(out->samples.back(), 0.0f);
    EXPECT_FALSE(rig.InRunList(env));
}

struct Stage {
    float to;
    double volts;
};
struct EightStageCase {
    const char* name;
    const char* sus_seg;
    const char* end_seg;
    float rest;  // the end segment's level, where the envelope rests when opened
    std::vector<Stage> held;      // stages while the gate is high
    std::vector<Stage> released;  // stages after it falls
};

// Every stage of the 8-stage envelope ends where the formula puts it; "Sus
// Seg" holds until the gate falls, "None" runs straight to "End Seg", and an
// "End Seg" beyond the segments stops at the last one.
TEST(EightStage, StageEndsAndSegmentChoice) {
    const std::vector<Stage> defaults = {{1.0f, 2}, {0.6f, 5}, {0.8f, 6}, {0.2f, 3}, {0.0f, 6},
                                         {0.0f, 6}, {0.0f, 6}, {0.0f, 6}};
    const EightStageCase cases[] = {
        {"sustain 2, end 4", "2", "4", 0.0f, {defaults[0], defaults[1], defaults[2]}, {defaults[3], defaults[4]}},
        {"no sustain, end 4", "10", "4", 0.0f, {defaults[0], defaults[1], defaults[2], defaults[3], defaults[4]}, {}},
        {"no sustain, end 2", "10", "2", 0.8f, {defaults[0], defaults[1], defaults[2]}, {}},
        {"end beyond the segments", "10", "99", 0.0f, defaults, {}},
    };
    for (const EightStageCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        ug_base* env = rig.Add("8 Stage Env");
        const char* rates[] = {"2", "5", "6", "3", "6", "6", "6", "6"};
        const char* levels[] = {"10", "6", "8", "2", "0", "0", "0", "0"};
        for (int32_t i = 0; i < 8; ++i) {
            EngineRig::Set(env, ug_8_stage::RatePlug(i), rates[i]);
            EngineRig::Set(env, ug_8_stage::LevelPlug(i), levels[i]);
        }
        EngineRig::Set(env, ug_8_stage::kSusSeg, c.sus_seg);
        EngineRig::Set(env, ug_8_stage::kEndSeg, c.end_seg);
        const int64_t off = 200000;
        rig.Gate(env, ug_8_stage::kGate, 10, off);
        Sink* out = rig.Listen(env, ug_8_stage::kSignalOut);
        rig.Start();
        rig.Run(size_t(off) + 100000);
        const std::vector<float>& y = out->samples;

        EXPECT_EQ(y[9], c.rest);
        float level = c.rest;
        int64_t end = 9;
        for (const Stage& s : c.held) {
            const int64_t expected = end + PlugSegmentSamples(level, s.to, s.volts);
            EXPECT_EQ(FirstEqual(y, s.to, size_t(end + 1)), expected) << "stage to " << s.to;
            end = expected;
            level = s.to;
        }
        ASSERT_LT(end, off);
        EXPECT_EQ(y[size_t(off - 1)], level);
        end = off - 1;
        for (const Stage& s : c.released) {
            const int64_t expected = end + PlugSegmentSamples(level, s.to, s.volts);
            EXPECT_EQ(FirstEqual(y, s.to, size_t(end + 1)), expected) << "released stage to " << s.to;
            end = expected;
            level = s.to;
        }
        EXPECT_EQ(y.back(), level);
        EXPECT_FALSE(rig.InRunList(env));
    }
}

}  // namespace
}  // namespace tl::test
