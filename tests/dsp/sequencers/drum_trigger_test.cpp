// "Drum Trigger" played by MIDI as a host sends it: which trigger rises, and
// when; the velocity it carries; the minimum gate; the hi-hat decay; pairs
// that drive nothing.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "dsp/sequencers/ug_drum_trigger.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

using Events = std::multimap<SampleTime, uint32_t>;
using DT = ug_drum_trigger;

constexpr int32_t kTriggers[DT::kSlots] = {DT::kKickTrig,  DT::kSnareTrig, DT::kHiHatTrig, DT::kCowBellTrig,
                                           DT::kTom1Trig,  DT::kTom2Trig,  DT::kTom3Trig,  DT::kClapTrig,
                                           DT::kCrashTrig, DT::kTambTrig,  DT::kRideTrig,  DT::kUser1Trig,
                                           DT::kUser2Trig, DT::kUser3Trig, DT::kUser4Trig};
enum Slot { kKick, kSnare, kHiHat, kCowBell, kTom1, kTom2, kTom3, kClap, kCrash, kTamb, kRide, kUser1, kUser2,
            kUser3, kUser4, kNone = -1 };

// A drum trigger in a container of its own, fed by a host-like MIDI source,
// with a sink on the trigger and velocity of every pair asked for (each sink
// becomes that drum's voice) and on "Hi Hat Decay".
struct DrumRig {
    explicit DrumRig(std::vector<int32_t> connected = {kKick, kSnare, kHiHat, kCowBell, kTom1, kTom2, kTom3, kClap,
                                                       kCrash, kTamb, kRide, kUser1, kUser2, kUser3, kUser4}) {
        drums_box = rig.AddVoiceContainer(6);
        drums = static_cast<DT*>(rig.Add("Drum Trigger", 10, drums_box));
        midi = rig.Make<MidiSource>(EngineRig::kSourceSort);
        rig.Wire(midi, 0, drums, "MIDI In");
        for (int32_t s : connected) {
            triggers[s] = Listen(kTriggers[s]);
            velocities[s] = Listen(kTriggers[s] + 1);
        }
        if (triggers[kHiHat]) decay = Listen(DT::kHiHatDecay);
    }
    Sink* Listen(int32_t plug) {
        auto* s = rig.Make<Sink>(EngineRig::kSinkSort, drums_box);
        rig.Wire(drums, plug, s, 0);
        return s;
    }
    void Play(size_t samples, const Events& events, int32_t host_block = 64) {
        rig.Start();
        rig.Run(samples, host_block, midi, events);
    }

    EngineRig rig;
    ug_container* drums_box = nullptr;
    DT* drums = nullptr;
    MidiSource* midi = nullptr;
    std::map<int32_t, Sink*> triggers;
    std::map<int32_t, Sink*> velocities;
    Sink* decay = nullptr;
};

TEST(DrumTrigger, EachMappedNoteRaisesItsTriggerThreeSamplesAfterTheNoteOnAndOthersDoNothing) {
    struct Case {
        int32_t note;
        int32_t slot;
    };
    const std::vector<Case> cases = {
        {35, kKick},  {36, kKick},  {37, kUser4},  {38, kSnare},   {39, kClap}, {40, kSnare}, {41, kTom1},
        {42, kHiHat}, {43, kTom1},  {44, kHiHat},  {45, kTom1},    {46, kHiHat}, {47, kTom2}, {48, kTom2},
        {49, kCrash}, {50, kTom3},  {51, kRide},   {52, kNone},    {53, kNone}, {54, kTamb}, {55, kNone},
        {56, kCowBell}, {57, kCrash}, {62, kUser1}, {0, kUser1},   {1, kUser2}, {2, kUser3}, {3, kUser4},
        {4, kNone},   {58, kNone},  {60, kNone},   {64, kUser2},   {70, kUser3}, {100, kNone}, {127, kNone},
    };
    // Notes 2000 samples apart, each released after 100 (the trigger stays
    // up for the 20 ms minimum), at velocities that tell them apart.
    constexpr SampleTime kSpacing = 2000, kFirst = 1000;
    Events events;
    for (size_t i = 0; i < cases.size(); ++i) {
        const SampleTime on = kFirst + kSpacing * i;
        events.insert({on, NoteOnMsg(cases[i].note, 20 + int32_t(i))});
        events.insert({on + 100, NoteOffMsg(cases[i].note)});
    }
    DrumRig d;
    d.Play(kFirst + kSpacing * cases.size(), events, 64);

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.note);
        const size_t on = kFirst + kSpacing * i;
        for (const auto& [slot, sink] : d.triggers) {
            const std::vector<float>& x = sink->samples;
            ASSERT_GT(x.size(), on + kSpacing - 1);
            EXPECT_EQ(x[on - 1], 0.0f) << slot;
            EXPECT_EQ(x[on + 2], 0.0f) << slot;
            EXPECT_EQ(x[on + 3], slot == c.slot ? 1.0f : 0.0f) << slot;
            // Down again by the next note.
            EXPECT_EQ(x[on + kSpacing - 1], 0.0f) << slot;
        }
        if (c.slot != kNone) {
            EXPECT_EQ(d.velocities[c.slot]->samples[on + 3], float(20 + int32_t(i)) * 0.007874016f);
        }
    }
}

TEST(DrumTrigger, TriggerLastsAtLeastTwentyMillisecondsAndANewerNoteKeepsItUp) {
    // 20 ms at 44.1 kHz: 882 samples.
    DrumRig d({kKick, kSnare});
    d.Play(12000, {
                      {1000, NoteOnMsg(36, 100)},  {1220, NoteOffMsg(36)},   // 5 ms: held to 20 ms
                      {4000, NoteOnMsg(38, 100)},  {6000, NoteOffMsg(38)},   // long: ends 3 samples after
                      {8000, NoteOnMsg(35, 100)},  {8050, NoteOffMsg(35)},   // retriggered at 8100
                      {8100, NoteOnMsg(36, 100)},  {9500, NoteOffMsg(36)},
                  });
    const std::vector<float>& kick = d.triggers[kKick]->samples;
    const std::vector<float>& snare = d.triggers[kSnare]->samples;
    EXPECT_EQ(kick[1003], 1.0f);
    EXPECT_EQ(kick[1000 + 881], 1.0f);
    EXPECT_EQ(kick[1000 + 882], 0.0f);
    EXPECT_EQ(snare[6002], 1.0f);
    EXPECT_EQ(snare[6003], 0.0f);
    // The retrigger drops for three samples, and the first note's release
    // (due at 8882) meets the newer note: the trigger stays up until 9503.
    EXPECT_EQ(kick[8099], 1.0f);
    EXPECT_EQ(kick[8100], 0.0f);
    EXPECT_EQ(kick[8102], 0.0f);
    EXPECT_EQ(kick[8103], 1.0f);
    EXPECT_EQ(kick[9000], 1.0f);
    EXPECT_EQ(kick[9502], 1.0f);
    EXPECT_EQ(kick[9503], 0.0f);
}

TEST(DrumTrigger, HiHatKeysSetTheDecayOutputFromTheirOwnInputsAndOtherDrumsLeaveIt) {
    DrumRig d;
    EngineRig::Set(d.drums, "Open HH Decay", "6");
    EngineRig::Set(d.drums, "Pedal HH Decay", "4");
    EngineRig::Set(d.drums, "Close HH Decay", "2");
    d.Play(10000, {{1000, NoteOnMsg(46, 100)}, {3000, NoteOnMsg(42, 100)}, {5000, NoteOnMsg(38, 100)},
                   {7000, NoteOnMsg(44, 100)}});
    const std::vector<float>& x = d.decay->samples;
    EXPECT_EQ(x[999], 0.0f);
    EXPECT_FLOAT_EQ(x[1000], 0.6f);
    EXPECT_FLOAT_EQ(x[3000], 0.2f);
    EXPECT_FLOAT_EQ(x[6999], 0.2f);  // the snare left it alone
    EXPECT_FLOAT_EQ(x[7000], 0.4f);
    // Each change is announced once, at its note (after the opening one).
    std::vector<SampleTime> changes;
    for (const auto& s : d.decay->statuses)
        if (s.status == ST_ONE_OFF && s.time > 0) changes.push_back(s.time);
    EXPECT_EQ(changes, (std::vector<SampleTime>{1000, 3000, 7000}));
}

TEST(DrumTrigger, PairsThatDriveNothingGetNoVoiceAndTheirNotesAreIgnored) {
    DrumRig d({kKick, kRide});
    d.Play(4000, {{1000, NoteOnMsg(38, 100)}, {2000, NoteOnMsg(51, 100)}});
    // Voice 0 keeps the trigger; the kick and the ride have one each.
    ASSERT_EQ(d.drums_box->voices.size(), 3u);
    EXPECT_EQ(d.drums->SlotVoice(kKick), 1);
    EXPECT_EQ(d.drums->SlotVoice(kSnare), -1);
    EXPECT_EQ(d.drums->SlotVoice(kRide), 2);
    // The snare's note took no voice; the ride's took its own.
    EXPECT_FALSE(d.drums_box->voices[1]->held);
    EXPECT_TRUE(d.drums_box->voices[2]->held);
    EXPECT_EQ(d.drums_box->voices[2]->start_time, 2000u);
    EXPECT_EQ(d.triggers[kRide]->samples[2003], 1.0f);
}

TEST(DrumTrigger, PlayingAllocatesNothingOnTheAudioThread) {
    DrumRig d;
    d.rig.Start();
    d.rig.Run(4096);
    Events events;
    for (int32_t i = 0; i < 200; ++i) {
        events.insert({SampleTime(5000 + i * 300), NoteOnMsg(35 + i % 23, 100)});
        events.insert({SampleTime(5000 + i * 300 + 150), NoteOffMsg(35 + i % 23)});
    }
    AllocationCounter::Begin();
    d.rig.Run(70000, 64, d.midi, events);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_EQ(d.rig.master().events_refused(), 0u);
}

}  // namespace
}  // namespace tl::test
