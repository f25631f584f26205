// "Midi to CV": what its gate, pitch, velocity and aftertouch outputs carry,
// sample by sample, for notes, legato, portamento and the bender.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/engine/polyphony/synth_patch.h"

namespace tl::test {
namespace {

using Events = std::multimap<SampleTime, uint32_t>;

// The four outputs of one voice, each summed (alone) into a sink.
struct CvPatch {
    // The four listeners are attached here, before a test sets its pins and calls Start.
    explicit CvPatch(int32_t host_block, int16_t polyphony = 1) : rig(host_block, polyphony) {
        for (const char* name : {"Gate", "Pitch", "Velocity", "Aftertouch"}) outs[name] = rig.Listen(rig.notes, name);
    }
    // The name must be one of the four listened to, because operator[] would add a null Sink* for
    // any other and the dereference would follow it. The reference is to the sink's own vector, so
    // it also sees samples added by a later Play.
    const std::vector<float>& Out(const char* name) { return outs[name]->samples; }
    NotePatch rig;
    std::map<std::string, Sink*> outs;
};

// The status is in the low byte, then the low 7 bits of the value, then the high 7. The centre
// 8192 gives 0x4000E0 on channel 0 and the top 16383 gives 0x7F7FE0. Values must stay within 0 to
// 16383.
uint32_t BendMsg(int32_t value14, int32_t channel = 0) {
    return uint32_t(0xE0 | channel) | uint32_t(value14 & 0x7F) << 8 | uint32_t(value14 >> 7) << 16;
}

// When no sample reaches the level the result is the size, one past the last index, so a
// comparison with an expected position fails instead of matching by chance.
SampleTime FirstAtOrAbove(const std::vector<float>& x, float level) {
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] >= level) return SampleTime(i);
    return SampleTime(x.size());
}

TEST(MidiToCv, GateRisesThreeSamplesAfterTheNoteOnForEveryHostBlockSize) {
    for (int32_t block : {1, 16, 63, 441, 512, 4096}) {
        SCOPED_TRACE(block);
        const int32_t k = 8;
        // Puts the note-on inside a block rather than at its start: 42 samples into a block of 63,
        // 2730 into one of 4096. Only a block of 1 gives 0.
        const int32_t d = block * 2 / 3;
        const SampleTime on = SampleTime(k * block + d);
        // A second note whose note-off follows one sample after its note-on.
        const SampleTime blip = on + 300;
        // Small blocks need the second term to reach the samples read after the blip: with a block
        // of 1, ten blocks are 10 samples, but blip + 200 is 508.
        const SampleTime total = std::max<SampleTime>(SampleTime((k + 2) * block), blip + 200);
        // Three voices, and a first short note on voice 0 (the one that reads
        // MIDI), so that the timed notes play on voices of their own.
        CvPatch patch(block, 3);
        patch.rig.Start();
        patch.rig.Play(total, block,
                         {{0, NoteOnMsg(40, 127)}, {1, NoteOffMsg(40)}, {on, NoteOnMsg(69, 127)},
                          {on + 100, NoteOffMsg(69)}, {blip, NoteOnMsg(72, 127)}, {blip + 1, NoteOffMsg(72)}});
        // The later notes must have left voice 0 alone, or its note would no longer be 40.
        EXPECT_EQ(patch.rig.synth->voices[0]->note, 40);
        const auto& gate = patch.Out("Gate");
        ASSERT_EQ(gate.size(), size_t(total));
        EXPECT_EQ(gate[3], 1.0f);
        EXPECT_EQ(gate[4], 0.0f);
        // The search starts at 5 to pass the first note's pulse at sample 3, and adding 5 turns
        // the result back into an index of the whole output. Even with a block of 1 the timed note
        // starts at 8, after that pulse.
        EXPECT_EQ(FirstAtOrAbove(std::vector<float>(gate.begin() + 5, gate.end()), 0.5f) + 5, on + 3);
        EXPECT_EQ(gate[on + 3], 1.0f);
        EXPECT_EQ(gate[on + 99], 1.0f);
        // The fall has no delay: the gate is low on the note-off's own sample, while the rise
        // comes three samples after the note-on.
        EXPECT_EQ(gate[on + 100], 0.0f);
        // The short note still gives a one-sample pulse, then the gate is low.
        EXPECT_EQ(gate[blip + 2], 0.0f);
        EXPECT_EQ(gate[blip + 3], 1.0f);
        EXPECT_EQ(gate[blip + 4], 0.0f);
        EXPECT_EQ(gate[blip + 150], 0.0f);
        // The voices' pitches are summed: this note's 5 V and the first note's.
        EXPECT_NEAR(patch.Out("Pitch")[on + 3], 0.5f + ((40 - 69) / 120.0f + 0.5f), 1e-6);
    }
}

TEST(MidiToCv, PitchAndVelocityFollowTheVoltageConvention) {
    struct Case {
        int32_t note, velocity;
        float pitch, level;
    };
    // Pitch is 0.5 + (note - 69) / 120, where 1.0 stands for 10 V, so an octave is 0.1: note 81
    // gives 0.6 and note 57 gives 0.4. Note 0 gives -0.075, which checks that pitch is not clamped
    // at zero.
    const Case cases[] = {{69, 127, 0.5f, 1.0f}, {81, 64, 0.6f, 64.0f / 127.0f}, {57, 1, 0.4f, 1.0f / 127.0f},
                          {0, 100, 0.5f - 69.0f / 120.0f, 100.0f / 127.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        CvPatch patch(64);
        patch.rig.Start();
        patch.rig.Play(512, 64, {{100, NoteOnMsg(c.note, c.velocity)}});
        EXPECT_NEAR(patch.Out("Pitch")[200], c.pitch, 1e-6);
        EXPECT_NEAR(patch.Out("Velocity")[200], c.level, 1e-6);
        EXPECT_EQ(patch.Out("Gate")[200], 1.0f);
    }
}

TEST(MidiToCv, MonoLegatoWithoutRetriggerKeepsTheGateAndGlidesOverThePortamentoTime) {
    CvPatch patch(64);
    patch.rig.Set(patch.rig.notes, "Mono Mode", "1");
    patch.rig.Set(patch.rig.notes, "Retrigger", "0");
    patch.rig.Set(patch.rig.notes, "Portamento Time", "5");
    patch.rig.Start();
    const SampleTime second = 2000;
    patch.rig.Play(12000, 64, {{1000, NoteOnMsg(60, 100)}, {second, NoteOnMsg(72, 100)}});
    const auto& gate = patch.Out("Gate");
    const auto& pitch = patch.Out("Pitch");
    for (SampleTime t = 1003; t < 12000; ++t) ASSERT_EQ(gate[t], 1.0f) << t;

    // 5 V: 2^((3 * 1200 - 8000) / 1200) seconds.
    const double glide = std::exp2((3.0 * 1200.0 - 8000.0) / 1200.0) * 44100.0;
    // The glide is about 3472 samples long, so it runs from sample 2000 to about 5472, from 0.425
    // to 0.525.
    const float from = (60 - 69) / 120.0f + 0.5f, to = (72 - 69) / 120.0f + 0.5f;
    EXPECT_NEAR(pitch[second - 1], from, 1e-6);
    // Halfway in time must be halfway in pitch, 0.475. The slope is about 0.00003 a sample, so the
    // tolerance allows some 70 samples of error here; the two checks around the end are tighter.
    EXPECT_NEAR(pitch[second + SampleTime(glide / 2)], (from + to) / 2, 2e-3);
    EXPECT_LT(pitch[second + SampleTime(glide) - 50], to);
    EXPECT_NEAR(pitch[second + SampleTime(glide) + 2], to, 1e-6);
    EXPECT_NEAR(pitch.back(), to, 1e-6);
}

TEST(MidiToCv, RetriggerDropsTheGateForThreeSamplesAndNoPortamentoMeansNoGlide) {
    CvPatch patch(64);
    patch.rig.Set(patch.rig.notes, "Mono Mode", "1");
    patch.rig.Set(patch.rig.notes, "Retrigger", "1");
    patch.rig.Start();
    const SampleTime second = 2000;
    patch.rig.Play(4000, 64, {{1000, NoteOnMsg(60, 100)}, {second, NoteOnMsg(72, 100)}});
    const auto& gate = patch.Out("Gate");
    EXPECT_EQ(gate[second - 1], 1.0f);
    // The gate drops on the second note-on itself and is low for samples 2000 to 2002, the same
    // three-sample wait as for a first note.
    EXPECT_EQ(gate[second], 0.0f);
    EXPECT_EQ(gate[second + 2], 0.0f);
    EXPECT_EQ(gate[second + 3], 1.0f);
    // The new pitch is already there on the note-on's sample, three samples before the gate rises
    // again.
    EXPECT_NEAR(patch.Out("Pitch")[second], (72 - 69) / 120.0f + 0.5f, 1e-6);
}

TEST(MidiToCv, FullBendWithRangeTwelveRaisesAnOctaveOverASixtiethOfASecond) {
    CvPatch patch(64);
    patch.rig.Set(patch.rig.notes, "Bend Range", "12");
    patch.rig.Start();
    const SampleTime bend = 1000;
    patch.rig.Play(4000, 64, {{500, NoteOnMsg(69, 100)}, {bend, BendMsg(16383)}});
    const auto& pitch = patch.Out("Pitch");
    // The bend is counted from the centre 8192, so the top value 16383 is 8191 steps up, a hair
    // short of the full octave of 0.1.
    const float top = 0.5f + 0.1f * 8191.0f / 8192.0f;
    EXPECT_NEAR(pitch[bend - 1], 0.5f, 1e-6);
    // A sixtieth of a second is 735 samples, so 367 is the middle of the ramp and 740 is just past
    // its end.
    EXPECT_NEAR(pitch[bend + 367], (0.5f + top) / 2, 1e-3);
    EXPECT_NEAR(pitch[bend + 740], top, 1e-5);
    EXPECT_NEAR(pitch[3999], top, 1e-5);

    // The next note on the channel starts bent.
    patch.rig.Play(1000, 64, {{4500, NoteOnMsg(57, 100)}});
    // The second Play continues the same timeline from sample 4000, so its event times and this
    // index count from Start, not from the call.
    EXPECT_NEAR(pitch[4700], 0.4f + 0.1f * 8191.0f / 8192.0f, 1e-5);
}

TEST(MidiToCv, ChannelPressureRampsTheAftertouchOfTheChannelsVoices) {
    CvPatch patch(64, 2);
    patch.rig.Set(patch.rig.notes, "Channel", "-1");
    patch.rig.Start();
    // Channel pressure has one data byte, in bits 8 to 15. The last message is for channel 1 while
    // the note is on channel 0; had it been applied, the output would end near 64/127 instead of
    // 1.
    patch.rig.Play(2000, 64,
                     {{100, NoteOnMsg(60, 100, 0)}, {1000, uint32_t(0xD0 | 0) | 127u << 8}, {1500, uint32_t(0xD1) | 64u << 8}});
    const auto& touch = patch.Out("Aftertouch");
    EXPECT_EQ(touch[999], 0.0f);
    // The ramp takes four samples, its first step falling on the message's own sample: 0.25 at
    // 1000 and 1.0 at 1003.
    EXPECT_NEAR(touch[1000], 0.25f, 1e-6);
    EXPECT_NEAR(touch[1003], 1.0f, 1e-6);
    // Pressure on a channel no voice plays changes nothing.
    EXPECT_NEAR(touch[1999], 1.0f, 1e-6);
}

TEST(MidiToCv, MonoModeVelocityMovesOnASmoothRampSizedByTheStep) {
    CvPatch patch(64);
    patch.rig.Set(patch.rig.notes, "Mono Mode", "1");
    patch.rig.Start();
    const SampleTime on = 500;
    patch.rig.Play(2000, 64, {{on, NoteOnMsg(60, 127)}});
    const auto& velocity = patch.Out("Velocity");
    // From 0 to 10 V: (1 + 1) * 60 samples on 3u^2 - 2u^3.
    auto curve = [](double u) { return 3 * u * u - 2 * u * u * u; };
    EXPECT_EQ(velocity[on - 1], 0.0f);
    // The ramp's first step falls on the note-on's sample, so sample on + n is at u = (n + 1) /
    // 120. Hence on + 29 is a quarter of the way (0.15625), on + 59 the middle and on + 119 the
    // end.
    EXPECT_NEAR(velocity[on], curve(1.0 / 120), 1e-6);
    EXPECT_NEAR(velocity[on + 29], curve(0.25), 1e-6);
    EXPECT_NEAR(velocity[on + 59], 0.5, 1e-6);
    EXPECT_EQ(velocity[on + 119], 1.0f);
    EXPECT_EQ(velocity[1999], 1.0f);
}

}  // namespace
}  // namespace tl::test
