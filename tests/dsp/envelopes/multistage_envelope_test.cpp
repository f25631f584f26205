// "Multistage Env": segment tables from the editor's points text, stage ends
// at the table's rates, tables without an end, program changes, and the
// tables every voice shares.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "document/model/control.h"
#include "dsp/envelopes/envelope_segment_list.h"
#include "dsp/envelopes/ug_envelope_ms.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

// Samples a table segment takes from `from` to `to` at a rate in level units
// per second: the truncated quotient, at least one.
int32_t TableSegmentSamples(float from, float to, float rate_per_second, float sample_rate = 44100.0f) {
    const float n = std::fabs(to - from) / (rate_per_second / sample_rate);
    return n < 1.0f ? 1 : int32_t(n);
}

using dsp::EnvelopeSegment;
using dsp::EnvelopeSegments;
using dsp::kSegmentEnd;
using dsp::kSegmentOrdinary;
using dsp::kSegmentSustain;

struct TextCase {
    const char* text;
    EnvelopeSegments table;
    int32_t sustain;
    int32_t end;
};

TEST(SegmentTables, FromPointsText) {
    const EnvelopeSegments defaults = {
        {1.0f, 10.0f, kSegmentOrdinary},
        {0.8f, float(0.2 / 0.3), kSegmentSustain},
        {0.0f, float(0.8 / 0.6), kSegmentEnd},
        {0.0f, 10.0f, kSegmentEnd},
    };
    const TextCase cases[] = {
        {"(0.1,1.0)S(0.4,0.8)(1.0,0.0)", defaults, 1, 2},
        {"", defaults, 1, 2},
        {"garbage", defaults, 1, 2},
        // Reading stops at the first malformed point.
        {"(0.5,0.5)(1.0,x)(2,0)", {{0.5f, 1.0f, kSegmentEnd}, {0.0f, 10.0f, kSegmentEnd}}, 0, 0},
        // Equal times: the rate divides by 0.0001 s instead of zero.
        {"(0,1) S(0,-0.5)", {{1.0f, 10000.0f, kSegmentOrdinary}, {-0.5f, 15000.0f, kSegmentSustain}, {0.0f, 10.0f, kSegmentEnd}},
         1, 2},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const EnvelopeSegments table = dsp::SegmentsFromPointsText(c.text);
        ASSERT_EQ(table.size(), c.table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_FLOAT_EQ(table[i].level, c.table[i].level) << i;
            EXPECT_FLOAT_EQ(table[i].rate, c.table[i].rate) << i;
            EXPECT_EQ(table[i].kind, c.table[i].kind) << i;
        }
        const dsp::SegmentLayout layout = dsp::LayoutOf(table);
        EXPECT_EQ(layout.sustain, c.sustain);
        EXPECT_EQ(layout.end, c.end);
    }
}

TEST(SegmentTables, LayoutWithoutEndOrSustain) {
    const EnvelopeSegments no_end = {{1.0f, 10.0f, kSegmentOrdinary}, {0.5f, 10.0f, kSegmentOrdinary}};
    EXPECT_EQ(dsp::LayoutOf(no_end).end, 1);
    EXPECT_EQ(dsp::LayoutOf(no_end).sustain, 1);
    const EnvelopeSegments end_first = {{0.3f, 1.0f, kSegmentEnd}, {0.5f, 10.0f, kSegmentSustain}};
    EXPECT_EQ(dsp::LayoutOf(end_first).end, 0);
}

ug_envelope_ms* AddMultistage(EngineRig& rig, std::vector<EnvelopeSegments> programs, int32_t program = 0) {
    auto* env = static_cast<ug_envelope_ms*>(rig.Add("Multistage Env"));
    env->SetSegmentTables(std::move(programs), program);
    return env;
}

// Each table segment ends where its rate puts it; the sustain entry holds
// while the gate is high and the end entry stops the envelope, which sleeps.
TEST(Multistage, StageEndsFollowTheTable) {
    EngineRig rig;
    const EnvelopeSegments table = dsp::SegmentsFromPointsText(dsp::kDefaultEnvelopePoints);
    ug_envelope_ms* env = AddMultistage(rig, {table});
    const int64_t on = 50;
    const int64_t off = 30000;
    rig.Gate(env, ug_envelope_ms::kGate, SampleTime(on), off);
    Sink* out = rig.Listen(env, ug_envelope_ms::kSignalOut);
    rig.Start();
    rig.Run(60000);
    const std::vector<float>& y = out->samples;

    EXPECT_EQ(y[size_t(on - 1)], 0.0f);
    const int64_t first = on + TableSegmentSamples(0.0f, 1.0f, table[0].rate) - 1;
    EXPECT_EQ(FirstEqual(y, 1.0f, size_t(on)), first);
    const int64_t second = first + TableSegmentSamples(1.0f, 0.8f, table[1].rate);
    EXPECT_EQ(FirstEqual(y, 0.8f, size_t(first + 1)), second);
    EXPECT_EQ(y[size_t(off - 1)], 0.8f);
    EXPECT_EQ(FirstEqual(y, 0.0f, size_t(off)), off + TableSegmentSamples(0.8f, 0.0f, table[2].rate) - 1);
    EXPECT_EQ(y.back(), 0.0f);
    EXPECT_FALSE(rig.InRunList(env));
}

// A table with no end entry ends at its last entry: the envelope never plays
// past the table, however the gate moves.
TEST(Multistage, TableWithoutEndCannotRunAway) {
    EngineRig rig;
    ug_envelope_ms* env = AddMultistage(
        rig, {{{1.0f, 100.0f, kSegmentOrdinary}, {0.5f, 100.0f, kSegmentOrdinary}, {0.25f, 100.0f, kSegmentOrdinary}}});
    auto* gate = rig.Make<StepSource>(100);
    gate->steps = {{10, 1.0f}, {5000, 0.0f}, {6000, 1.0f}, {6100, 0.0f}, {6200, 1.0f}};
    EngineRig::Wire(gate, 0, env, ug_envelope_ms::kGate);
    Sink* out = rig.Listen(env, ug_envelope_ms::kSignalOut);
    rig.Start();
    for (int i = 0; i < 200; ++i) {
        rig.Run(64);
        ASSERT_LE(env->current_segment(), 3);
    }
    for (float v : out->samples) ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
    EXPECT_EQ(out->samples[4999], 0.25f);
    EXPECT_EQ(out->samples.back(), 0.25f);
    EXPECT_EQ(env->current_segment(), 2);
}

// A program change swaps the table: a held sustain whose level moved glides
// to the new level at the new entry's rate; "Ignore Program Change" keeps the
// table.
TEST(Multistage, ProgramChangeSelectsTheProgramsTable) {
    const EnvelopeSegments low = {{1.0f, 50.0f, kSegmentOrdinary}, {0.4f, 50.0f, kSegmentSustain}, {0.0f, 5.0f, kSegmentEnd}};
    const EnvelopeSegments high = {{1.0f, 50.0f, kSegmentOrdinary}, {0.6f, 20.0f, kSegmentSustain}, {0.0f, 5.0f, kSegmentEnd}};
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignoring" : "following");
        EngineRig rig;
        ug_envelope_ms* env = AddMultistage(rig, {low, high});
        EngineRig::Set(env, ug_envelope_ms::kIgnoreProgramChange, ignore ? "1" : "0");
        rig.Gate(env, ug_envelope_ms::kGate, 0, -1);
        Sink* out = rig.Listen(env, ug_envelope_ms::kSignalOut);
        rig.Start();
        rig.Run(4096);
        ASSERT_EQ(out->samples.back(), 0.4f);
        env->PostProgramChange(4100, 1);
        rig.Run(8192);
        const std::vector<float>& y = out->samples;
        if (ignore) {
            EXPECT_EQ(y.back(), 0.4f);
            continue;
        }
        EXPECT_EQ(y[4099], 0.4f);
        EXPECT_GT(y[4100], 0.4f);
        EXPECT_EQ(FirstEqual(y, 0.6f, 4100), 4100 + TableSegmentSamples(0.4f, 0.6f, 20.0f) - 1);
        EXPECT_EQ(y.back(), 0.6f);
    }
}

// The module takes its tables from the editor's points texts, program by
// program, and every voice's clone plays them.
TEST(Multistage, StoredTablesAreSharedByClones) {
    StoredValues values;
    values.texts.assign(128, "(0.01,0.5)S(0.02,0.5)(0.1,0)");
    values.texts[3] = "(0.01,1)S(0.1,0.9)(0.2,0)";

    EngineRig rig;
    auto* env = static_cast<ug_envelope_ms*>(rig.Add("Multistage Env"));
    env->TakeStoredValues(values);
    auto* clone = static_cast<ug_envelope_ms*>(rig.Adopt(env->Clone(), 10));
    EngineRig::Set(clone, ug_envelope_ms::kOverallLevel, "10");
    rig.Gate(env, ug_envelope_ms::kGate, 0, -1);
    auto* gate = rig.Make<StepSource>(100);
    gate->steps = {{0, 1.0f}};
    EngineRig::Wire(gate, 0, clone, ug_envelope_ms::kGate);
    Sink* a = rig.Listen(env, ug_envelope_ms::kSignalOut);
    Sink* b = rig.Listen(clone, ug_envelope_ms::kSignalOut);
    rig.Start();
    rig.Run(4096);
    EXPECT_EQ(a->samples.back(), 0.5f);
    EXPECT_EQ(a->samples, b->samples);

    env->PostProgramChange(4100, 3);
    clone->PostProgramChange(4100, 3);
    rig.Run(20000);
    EXPECT_EQ(a->samples.back(), 0.9f);
    EXPECT_EQ(a->samples, b->samples);
}

// A flat stretch of the drawing has a zero rate in the table: reached from
// another level (a new program's sustain), it is one step, not a stall.
TEST(Multistage, ZeroRateEntryIsOneStep) {
    EngineRig rig;
    const EnvelopeSegments first = {{0.5f, 100.0f, kSegmentOrdinary}, {0.5f, 0.0f, kSegmentSustain}, {0.0f, 5.0f, kSegmentEnd}};
    const EnvelopeSegments second = {{0.5f, 100.0f, kSegmentOrdinary}, {0.7f, 0.0f, kSegmentSustain}, {0.0f, 5.0f, kSegmentEnd}};
    ug_envelope_ms* env = AddMultistage(rig, {first, second});
    rig.Gate(env, ug_envelope_ms::kGate, 0, -1);
    Sink* out = rig.Listen(env, ug_envelope_ms::kSignalOut);
    rig.Start();
    rig.Run(1024);
    ASSERT_EQ(out->samples.back(), 0.5f);
    env->PostProgramChange(1100, 1);
    rig.Run(1024);
    EXPECT_EQ(out->samples[1099], 0.5f);
    EXPECT_EQ(out->samples[1100], 0.7f);
}

// The quick release works the same on table envelopes.
TEST(Multistage, QuickRelease) {
    EngineRig rig;
    ug_envelope_ms* env = AddMultistage(rig, {dsp::SegmentsFromPointsText(dsp::kDefaultEnvelopePoints)});
    rig.Gate(env, ug_envelope_ms::kGate, 0, -1);
    Sink* out = rig.Listen(env, ug_envelope_ms::kSignalOut);
    rig.Start();
    rig.Run(44100);
    ASSERT_EQ(out->samples.back(), 0.8f);
    env->AddEventWaking(env->NewEvent(44200, ug_envelope_base::kNoteStolenEvent));
    rig.Run(1000);
    const int64_t zero = FirstEqual(out->samples, 0.0f, 44200);
    EXPECT_GE(zero, 44200 + 13);
    EXPECT_LE(zero, 44200 + 14);
    EXPECT_EQ(out->samples.back(), 0.0f);
}

}  // namespace
}  // namespace tl::test

namespace tl::test {
namespace {

// The panel's editor hands a running envelope a new table: a note holding its
// sustain glides to the new sustain level, the next note plays the new
// table, and taking it allocates nothing on the audio thread.
TEST(Multistage, LiveTableFromTheEditorPlaysAtOnce) {
    EngineRig rig;
    ug_envelope_ms* env = AddMultistage(rig, {dsp::SegmentsFromPointsText(dsp::kDefaultEnvelopePoints)});
    auto* gate = rig.Make<StepSource>(100);
    gate->steps = {{50, 1.0f}, {30000, 0.0f}, {60000, 1.0f}};
    EngineRig::Wire(gate, 0, env, ug_envelope_ms::kGate);
    Sink* out = rig.Listen(env, ug_envelope_ms::kSignalOut);
    rig.Start();
    rig.Run(20000);
    ASSERT_EQ(out->samples.back(), 0.8f);  // holding the old sustain

    const dsp::EnvelopeSegments edited = dsp::SegmentsFromPointsText("(0.1,1.0)S(0.4,0.3)(1.0,0.0)");
    ASSERT_TRUE(env->live_segments().Publish(0, edited));
    env->PostUiNotify(ug_envelope_ms::kNotifyLiveSegments, 0);
    AllocationCounter::Begin();
    rig.Run(9900);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_EQ(out->samples.back(), 0.3f);  // glided to the new sustain

    rig.Run(60000);
    const std::vector<float>& y = out->samples;
    const size_t second_attack = size_t(FirstEqual(y, 1.0f, 60000));
    const int64_t to_sustain = TableSegmentSamples(1.0f, 0.3f, edited[1].rate);
    EXPECT_EQ(FirstEqual(y, 0.3f, second_attack + 1), int64_t(second_attack) + to_sustain);

    // More entries than a live table holds are refused whole.
    EXPECT_FALSE(env->live_segments().Publish(0, dsp::EnvelopeSegments(size_t(dsp::LiveSegments::kCapacity) + 1)));
    EXPECT_EQ(env->live_segments().published(), 1u);
}

}  // namespace
}  // namespace tl::test
