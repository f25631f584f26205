// "Step Sequencer" and "Drum Sequencer" read on their "MIDI Out": clock
// timing, step notes, ties, transposition, song chains, drum accents, MIDI
// clock sync and a bar that never ends.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "dsp/sequencers/ug_step_sequencer.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

using Events = std::multimap<SampleTime, uint32_t>;
using Step = SequencerPatterns::Step;

// Tick k at 120 bpm and 44.1 kHz: 918.75 samples per tick, truncated.
SampleTime TickTime(int64_t k) { return SampleTime(std::floor(918.75 * double(k))); }

struct Note {
    SampleTime time;
    uint32_t status;
    int32_t note;
    int32_t velocity;
    bool operator==(const Note& o) const {
        return time == o.time && status == o.status && note == o.note && velocity == o.velocity;
    }
};
std::ostream& operator<<(std::ostream& os, const Note& n) {
    return os << "{" << n.time << ", 0x" << std::hex << n.status << std::dec << ", " << n.note << ", " << n.velocity
              << "}";
}

struct SeqRig {
    explicit SeqRig(std::shared_ptr<SequencerPatterns> p, const char* type = "Step Sequencer",
                    const char* sync = "0", int32_t host_block = 64)
        : rig(host_block), patterns(std::move(p)) {
        seq = static_cast<ug_step_sequencer*>(rig.Add(type));
        EngineRig::Set(seq, "Sync", sync);
        midi = rig.Make<MidiSource>(EngineRig::kSourceSort);
        rig.Wire(midi, 0, seq, "MIDI In");
        out = rig.ListenMidi(seq, "MIDI Out");
        StoredValues values;
        values.patterns = patterns;
        seq->TakeStoredValues(values);
    }
    void Play(size_t samples, const Events& events = {}) {
        rig.Start();
        rig.Run(samples, 64, midi, events);
    }
    // Channel messages, note-ons and note-offs (and controllers when asked).
    std::vector<Note> Notes(bool controllers = false) const {
        std::vector<Note> n;
        for (const auto& m : out->messages) {
            const uint32_t status = m.data & 0xF0;
            if (status == 0x90 || status == 0x80 || (controllers && status == 0xB0))
                n.push_back({m.time, m.data & 0xFF, int32_t((m.data >> 8) & 0x7F), int32_t((m.data >> 16) & 0x7F)});
        }
        return n;
    }
    std::vector<SampleTime> Times(uint32_t status) const {
        std::vector<SampleTime> t;
        for (const auto& m : out->messages)
            if ((m.data & 0xFF) == status) t.push_back(m.time);
        return t;
    }

    EngineRig rig;
    std::shared_ptr<SequencerPatterns> patterns;
    ug_step_sequencer* seq = nullptr;
    MidiSource* midi = nullptr;
    MidiSink* out = nullptr;
};

// Pattern p of a step sequencer, current, with these steps.
std::shared_ptr<SequencerPatterns> StepPattern(std::vector<Step> steps, int32_t p = 0) {
    auto s = std::make_shared<SequencerPatterns>();
    s->current_pattern = p;
    s->step_counts[size_t(p)] = int32_t(steps.size());
    for (size_t k = 0; k < steps.size(); ++k) s->steps[size_t(p)][k] = steps[k];
    return s;
}

TEST(StepSequencer, ClockTicksCarryTheFractionOfASampleAtTwentyFourPerQuarterNote) {
    SeqRig r(StepPattern({{60, 100, 0, false}}));
    r.Play(TickTime(48) + 1);
    const std::vector<SampleTime> clocks = r.Times(0xF8);
    ASSERT_EQ(clocks.size(), 49u);
    std::vector<SampleTime> steps;
    for (size_t i = 1; i < 9; ++i) steps.push_back(clocks[i] - clocks[i - 1]);
    EXPECT_EQ(steps, (std::vector<SampleTime>{918, 919, 919, 919, 918, 919, 919, 919}));
    EXPECT_EQ(clocks[48], TickTime(48));
    // Start goes out first, at the first tick.
    ASSERT_FALSE(r.out->messages.empty());
    EXPECT_EQ(r.out->messages.front().data, 0xFAu);
    EXPECT_EQ(r.out->messages.front().time, 0u);
}

TEST(StepSequencer, StepsAreSixTicksApartAndLastFiveTiesHoldWithoutANewNoteOn) {
    // 60 tied into 60 (no new note-on), 62 tied into 64 (64 starts, then 62
    // ends at the same tick), a rest, then 67 tied to the end of the bar.
    SeqRig r(StepPattern({{60, 100, 0, true}, {60, 90, 0, false}, {62, 80, 0, true}, {64, 70, 0, false},
                          {-1, 0, 0, false}, {67, 60, 0, true}}));
    r.Play(TickTime(40));
    const std::vector<Note> expected = {
        {TickTime(0), 0x90, 60, 100},  {TickTime(11), 0x80, 60, 64}, {TickTime(12), 0x90, 62, 80},
        {TickTime(18), 0x90, 64, 70},  {TickTime(18), 0x80, 62, 64}, {TickTime(23), 0x80, 64, 64},
        {TickTime(30), 0x90, 67, 60},
        // The bar is 37 ticks: 67 ends as the next bar starts again with 60.
        {TickTime(37), 0x90, 60, 100}, {TickTime(37), 0x80, 67, 64},
    };
    EXPECT_EQ(r.Notes(), expected);
}

TEST(StepSequencer, ModulationGoesOutWhenAStepsControllerValueChanges) {
    SeqRig r(StepPattern({{60, 100, 10, false}, {60, 100, 10, false}, {62, 100, 90, false}}));
    r.Play(TickTime(17) + 1);
    std::vector<Note> controllers;
    for (const Note& n : r.Notes(true))
        if (n.status == 0xB0) controllers.push_back(n);
    EXPECT_EQ(controllers, (std::vector<Note>{{TickTime(0), 0xB0, 1, 10}, {TickTime(12), 0xB0, 1, 90}}));
}

TEST(StepSequencer, AReceivedNoteTransposesLaterNotesAndSoundingNotesEndAtTheirOwnPitch) {
    auto p = StepPattern({{60, 100, 0, false}, {64, 100, 0, true}, {64, 100, 0, false}});
    SeqRig r(p);
    EngineRig::Set(r.seq, "Channel", "2");  // the third channel, both ways
    // Note 62 arrives while 64 sounds (tick 6 to tick 17).
    r.Play(TickTime(25), {{TickTime(8), NoteOnMsg(62, 100, 2)}});
    const std::vector<Note> expected = {
        {TickTime(0), 0x92, 60, 100}, {TickTime(5), 0x82, 60, 64},  {TickTime(6), 0x92, 64, 100},
        {TickTime(17), 0x82, 64, 64}, {TickTime(18), 0x92, 62, 100}, {TickTime(23), 0x82, 62, 64},
        {TickTime(24), 0x92, 66, 100},
    };
    EXPECT_EQ(r.Notes(), expected);
}

TEST(StepSequencer, SongChainPlaysUntilANegativeEntryThenTheCurrentPatternRepeats) {
    auto p = std::make_shared<SequencerPatterns>();
    p->song_mode = true;
    p->current_pattern = 0;
    p->song.fill(-1);
    p->song[0] = 1;
    p->song[1] = 2;
    p->song[2] = -1;
    const int32_t notes[3] = {60, 61, 62};
    for (int32_t pattern = 0; pattern < 3; ++pattern) {
        p->step_counts[size_t(pattern)] = 2;
        p->steps[size_t(pattern)][0] = {notes[pattern], 100, 0, false};
        p->steps[size_t(pattern)][1] = {notes[pattern], 100, 0, false};
    }
    SeqRig r(p);
    r.Play(TickTime(54));
    // Bars of 12 ticks (patterns 1, 2), an empty bar of 6, then pattern 0.
    std::vector<std::pair<SampleTime, int32_t>> ons;
    for (const Note& n : r.Notes())
        if (n.status == 0x90) ons.push_back({n.time, n.note});
    const std::vector<std::pair<SampleTime, int32_t>> expected = {
        {TickTime(0), 61},  {TickTime(6), 61},  {TickTime(12), 62}, {TickTime(18), 62},
        {TickTime(30), 60}, {TickTime(36), 60}, {TickTime(42), 60}, {TickTime(48), 60},
    };
    EXPECT_EQ(ons, expected);
}

TEST(DrumSequencer, RowsPlayTheirNotesForOneTickAccentedStepsLouder) {
    auto p = std::make_shared<SequencerPatterns>();
    p->drums = true;
    p->current_pattern = 3;
    p->step_counts[3] = 2;
    p->masks[3][0] = 1u | 1u << 1 | 1u << 3;  // accent, rows 1 and 3
    p->masks[3][1] = 1u << 2;                 // row 2
    SeqRig r(p, "Drum Sequencer");
    r.Play(TickTime(12) + 1);
    const uint8_t row1 = kDrumRowNotes[1], row2 = kDrumRowNotes[2], row3 = kDrumRowNotes[3];
    const std::vector<Note> expected = {
        {TickTime(0), 0x90, row1, 110}, {TickTime(0), 0x90, row3, 110}, {TickTime(1), 0x80, row1, 64},
        {TickTime(1), 0x80, row3, 64},  {TickTime(6), 0x90, row2, 90},  {TickTime(7), 0x80, row2, 64},
        {TickTime(12), 0x90, row1, 110}, {TickTime(12), 0x90, row3, 110},
    };
    EXPECT_EQ(r.Notes(), expected);
}

TEST(StepSequencer, MidiClockDrivesTheTicksBetweenStartAndStopAndNothingEndsANoteTwice) {
    // 72 tied over two steps: its note-off is due at tick 11, the bar is 12.
    SeqRig r(StepPattern({{72, 100, 0, true}, {72, 100, 0, false}}), "Step Sequencer", "1");
    Events in;
    in.insert({100, 0xFA});  // Start
    for (int32_t k = 0; k < 8; ++k) in.insert({SampleTime(200 + 100 * k), 0xF8});
    in.insert({1050, 0xFC});  // Stop while 72 sounds
    in.insert({1100, 0xF8});  // ignored: stopped
    in.insert({1200, 0xFB});  // Continue: the pending note-off finds nothing sounding
    for (int32_t k = 0; k < 6; ++k) in.insert({SampleTime(1300 + 100 * k), 0xF8});
    r.Play(2000, in);
    EXPECT_EQ(r.Times(0xF8), (std::vector<SampleTime>{200, 300, 400, 500, 600, 700, 800, 900, 1300, 1400, 1500,
                                                      1600, 1700, 1800}));
    EXPECT_EQ(r.Times(0xFA), std::vector<SampleTime>{100});
    EXPECT_EQ(r.Times(0xFC), std::vector<SampleTime>{1050});
    EXPECT_EQ(r.Times(0xFB), std::vector<SampleTime>{1200});
    // The note-off at the stop is the only one: no note-off for key 127, nor
    // a second one for 72, when the pending one comes due after Continue.
    EXPECT_EQ(r.Notes(), (std::vector<Note>{{200, 0x90, 72, 100}, {1050, 0x80, 72, 64}, {1700, 0x90, 72, 100}}));
}

TEST(StepSequencer, ABarWithNoStepsNeverEndsAndTheBeatGoesOn) {
    auto p = StepPattern({});
    p->tempo = 300.0f;  // 367.5 samples per tick
    SeqRig r(p, "Step Sequencer", "0", 4096);
    r.rig.Start();
    // 60000 ticks, past the point where the tick count wraps.
    int32_t lights = 0, last = -1;
    for (int32_t block = 0; block < 5400; ++block) {
        r.rig.Run(4096, 4096);
        if (r.seq->BeatLight() != last) ++lights, last = r.seq->BeatLight();
        r.out->messages.clear();
    }
    EXPECT_EQ(r.seq->PlayingPattern(), 0);
    // A light change every 12 or 36 ticks: two per 48 ticks, about 2500.
    EXPECT_GT(lights, 2000);
    EXPECT_TRUE(r.Notes().empty());
}

TEST(StepSequencer, PlayingAllocatesNothingOnTheAudioThread) {
    auto p = std::make_shared<SequencerPatterns>();
    p->drums = true;
    p->song_mode = true;
    for (int32_t pattern = 0; pattern < 32; ++pattern) {
        p->song[size_t(pattern)] = pattern;
        p->step_counts[size_t(pattern)] = 1 + pattern;
        for (int32_t k = 0; k <= pattern; ++k) p->masks[size_t(pattern)][size_t(k)] = 0xFFFFFFFFu >> (k % 7);
    }
    SeqRig r(p, "Drum Sequencer");
    r.rig.Start();
    r.rig.Run(2048);
    AllocationCounter::Begin();
    for (int32_t block = 0; block < 2000; ++block) {
        r.rig.Run(441, 441);
        r.out->messages.clear();
    }
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_EQ(r.rig.master().events_refused(), 0u);
}

}  // namespace
}  // namespace tl::test
