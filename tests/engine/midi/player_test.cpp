// "MIDI Player": what leaves its output, and when, for files written by mido
// and by hand (damaged ones too).
#include <gtest/gtest.h>

#include <functional>

#include "engine/midi/ug_midi_player.h"
#include "tests/engine/midi/midi_test_util.h"
#include "tests/support/allocation_counter.h"

namespace tl::test {
namespace {

struct Played {
    std::unique_ptr<EngineRig> rig;
    ug_base* player = nullptr;
    MidiSink* sink = nullptr;
    std::vector<std::string> messages;

    std::vector<SampleTime> NoteOns() const {
        std::vector<SampleTime> out;
        for (const auto& m : sink->messages)
            if ((m.data & 0xF0) == 0x90 && (m.data >> 16) != 0) out.push_back(m.time);
        return out;
    }
};

// Plays file (a path, or a name the registry resolves) for n samples at
// 44.1 kHz; setup runs before the engine starts.
Played Play(const std::string& file, size_t n, const std::function<void(EngineRig&, ug_base*)>& setup = {}) {
    Played p;
    p.rig = std::make_unique<EngineRig>(64);
    p.player = p.rig->Add("MIDI Player");
    EngineRig::Set(p.player, "File Name", file);
    p.sink = p.rig->ListenMidi(p.player, "MIDI Out");
    if (setup) setup(*p.rig, p.player);
    p.rig->Start();
    p.rig->Run(n);
    p.messages = TakeMessages(p.rig->master());
    return p;
}

// floor(tick x samples per tick) for samples per tick given as num / den.
SampleTime At(uint64_t tick, uint64_t num, uint64_t den) { return SampleTime(tick * num / den); }

// At 120 bpm, 480 ticks per quarter and 44.1 kHz a tick is 45.9375 = 735/16
// samples and a MIDI clock (20 ticks) 918.75.
TEST(MidiPlayer, NotesPlayAtTheSampleOfTheirTickAndTheClockKeepsItsPhase) {
    TL_REQUIRE_MIDO();
    TempFolder folder;
    const std::vector<uint64_t> ticks = {0, 1, 2, 7, 479, 480, 481, 1000, 4321, 9601};
    std::string track0 = "[(0, 'set_tempo', {'tempo': 500000})";
    std::string track1 = "[";
    for (uint64_t t : ticks)
        track1 += "(" + std::to_string(t) + ", 'note_on', {'note': 60, 'velocity': 100}), (" + std::to_string(t) +
                  ", 'note_off', {'note': 60, 'velocity': 0}),";
    track0 += ", (9601, 'end_of_track', {})]";
    track1 += "(9601, 'end_of_track', {})]";
    // Format 1: the tempo in its own track, as sequencers write it.
    auto path = WriteWithMido(folder.path(), "timing.mid", 480, "[" + track0 + ", " + track1 + "]");
    ASSERT_TRUE(path);
    Played p = Play(path->string(), 9601 * 46 + 100);
    EXPECT_TRUE(p.messages.empty()) << p.messages.front();

    std::vector<SampleTime> expected;
    for (uint64_t t : ticks) expected.push_back(At(t, 735, 16));
    EXPECT_EQ(p.NoteOns(), expected);

    // Start, then the first clock, at sample 0.
    ASSERT_GE(p.sink->messages.size(), 2u);
    EXPECT_EQ(p.sink->messages[0].data, 0xFAu);
    EXPECT_EQ(p.sink->messages[1].data, 0xF8u);
    const std::vector<SampleTime> clocks = TimesOf(*p.sink, 0xF8);
    ASSERT_GT(clocks.size(), 400u);
    for (size_t k = 0; k < clocks.size(); ++k) ASSERT_EQ(clocks[k], At(k, 3675, 4)) << "clock " << k;
}

// Clocks come every division / 24 ticks, at least every tick; SMPTE time is
// ticks per second (the recorder's own files: 1000 a second).
TEST(MidiPlayer, ClockIntervalAndTickLengthFollowTheDivision) {
    struct Case {
        uint16_t division;
        uint64_t clock_ticks;       // ticks between clocks
        uint64_t num, den;          // samples per tick
    };
    const Case cases[] = {
        {480, 20, 735, 16},    // 45.9375
        {96, 4, 3675, 16},     // 229.6875
        {12, 1, 3675, 2},      // 1837.5: a division under 24 still clocks
        {0xE728, 20, 441, 10}, // -25 fps x 40 = 1000 ticks a second: 44.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.division);
        TempFolder folder;
        // A note from tick 0 to tick 1000, then a long wait for the end.
        std::vector<uint8_t> events = {0x00, 0x90, 60, 100};
        PutQuantity(events, 1000);
        events.insert(events.end(), {0x80, 60, 64});
        PutQuantity(events, 0x7FFFFF);
        events.insert(events.end(), {0xFF, 0x2F, 0x00});
        Played p = Play(folder.Write("d.mid", OneTrackFile(events, c.division, false)).string(),
                        size_t(At(1000, c.num, c.den)) + 1000);
        EXPECT_TRUE(p.messages.empty()) << p.messages.front();
        EXPECT_EQ(p.NoteOns(), std::vector<SampleTime>{0});
        const std::vector<SampleTime> offs = TimesOf(*p.sink, 0x80);
        ASSERT_EQ(offs.size(), 1u);
        EXPECT_EQ(offs[0], At(1000, c.num, c.den));
        const std::vector<SampleTime> clocks = TimesOf(*p.sink, 0xF8);
        ASSERT_GT(clocks.size(), 10u);
        for (size_t k = 0; k < clocks.size(); ++k) ASSERT_EQ(clocks[k], At(k * c.clock_ticks, c.num, c.den)) << k;
    }
}

// The file's tempo, the "Tempo" input (10 V = 100 bpm, 10 to 300 bpm) and
// "Ignore MIDI tempo Changes": when a note at tick 480 (480 per quarter)
// plays.
TEST(MidiPlayer, TempoComesFromTheFileOrTheInput) {
    auto tempo = [](uint32_t us) {
        return std::vector<uint8_t>{0x00, 0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)};
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> first;  // events at tick 0
        std::string input;           // "Tempo" in volts ("" leaves the default 12 V)
        bool ignore;
        SampleTime expected;
    };
    const Case cases[] = {
        {"120 bpm from the file", tempo(500000), "", false, 22050},
        {"240 bpm from the file", tempo(250000), "", false, 11025},
        {"the file ignored", tempo(250000), "", true, 22050},
        {"a tempo of 0 ignored", tempo(0), "", false, 22050},
        {"input 24 V: 240 bpm", {}, "24", false, 11025},
        {"input 0.5 V (5 bpm) plays at 10", tempo(250000), "0.5", true, 264600},
        {"input 40 V plays at 300", {}, "40", false, 8820},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::vector<uint8_t> events = c.first;
        PutQuantity(events, 480);
        events.insert(events.end(), {0x90, 60, 100});
        const std::string path = folder.Write("t.mid", OneTrackFile(events)).string();
        Played p = Play(path, 300000, [&](EngineRig& rig, ug_base* player) {
            if (!c.input.empty()) EngineRig::Set(player, "Tempo", c.input);
            if (c.ignore) EngineRig::Set(player, "Ignore MIDI tempo Changes", "1");
        });
        EXPECT_EQ(p.NoteOns(), std::vector<SampleTime>{c.expected});
    }
}

TEST(MidiPlayer, TempoChangesInTheFileAndAtTheInputTakeEffectFromTheNextStep) {
    TempFolder folder;
    // 120 bpm, then 240 bpm from tick 960; notes at 960 and 1440.
    std::vector<uint8_t> events = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    PutQuantity(events, 960);
    events.insert(events.end(), {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0x90, 60, 100});
    PutQuantity(events, 480);
    events.insert(events.end(), {0x90, 62, 100});
    Played file = Play(folder.Write("a.mid", OneTrackFile(events)).string(), 60000);
    EXPECT_EQ(file.NoteOns(), (std::vector<SampleTime>{44100, 55125}));

    // The input steps from 12 V to 24 V at sample 22050 (tick 480). The step
    // already due then runs first; the next interval (to the clock at 500)
    // was planned at 120 bpm, the rest plays at 240.
    std::vector<uint8_t> plain;
    PutQuantity(plain, 960);
    plain.insert(plain.end(), {0x90, 60, 100});
    Played input = Play(folder.Write("b.mid", OneTrackFile(plain)).string(), 40000, [](EngineRig& rig, ug_base* player) {
        StepSource* s = rig.Gate(player, "Tempo", 22050, -1, 2.4f);
        s->start_value = 1.2f;
    });
    EXPECT_EQ(input.NoteOns(), std::vector<SampleTime>{33534});  // 22050 + 918.75 + 460 x 22.96875
    EXPECT_DOUBLE_EQ(static_cast<ug_midi_player*>(input.player)->tempo(), 240.0);
}

// Two notes and the end of the file at tick 960 (one second at 120 bpm).
std::vector<uint8_t> OneSecondFile() {
    std::vector<uint8_t> events = {0x00, 0x90, 60, 100};
    PutQuantity(events, 480);
    events.insert(events.end(), {0x90, 62, 100});
    PutQuantity(events, 480);
    events.insert(events.end(), {0xFF, 0x2F, 0x00});
    return OneTrackFile(events, 480, false);
}

TEST(MidiPlayer, LoopModeRestartsAtTheEndWithoutStopOrADoubleClock) {
    TempFolder folder;
    Played p = Play(folder.Write("loop.mid", OneSecondFile()).string(), 3 * 44100 + 100,
                    [](EngineRig&, ug_base* player) { EngineRig::Set(player, "Loop Mode", "1"); });
    EXPECT_EQ(p.NoteOns(), (std::vector<SampleTime>{0, 22050, 44100, 66150, 88200, 110250, 132300}));
    EXPECT_TRUE(TimesOf(*p.sink, 0xFC).empty());
    EXPECT_EQ(TimesOf(*p.sink, 0xFA).size(), 1u);
    const std::vector<SampleTime> clocks = TimesOf(*p.sink, 0xF8);
    ASSERT_EQ(clocks.size(), 3u * 48u + 1u);
    for (size_t k = 0; k < clocks.size(); ++k) ASSERT_EQ(clocks[k], At(k, 3675, 4)) << "clock " << k;
    EXPECT_FALSE(p.rig->master().StopRequested());
}

TEST(MidiPlayer, TheEndSendsStopOnceAndAsksTheEngineToStopHalfASecondLater) {
    TempFolder folder;
    const std::string path = folder.Write("end.mid", OneSecondFile()).string();
    Played p = Play(path, 44100 + 22050 - 64);
    EXPECT_EQ(TimesOf(*p.sink, 0xFC), std::vector<SampleTime>{44100});
    EXPECT_FALSE(p.rig->master().StopRequested());
    p.rig->Run(128);
    EXPECT_TRUE(p.rig->master().StopRequested());
    p.rig->Run(44100);
    EXPECT_EQ(TimesOf(*p.sink, 0xFC).size(), 1u);
    EXPECT_EQ(p.NoteOns(), (std::vector<SampleTime>{0, 22050}));
    // The clock goes on after Stop.
    EXPECT_EQ(TimesOf(*p.sink, 0xF8).back(), At(TimesOf(*p.sink, 0xF8).size() - 1, 3675, 4));
}

// Running status, system exclusive and meta events in one track: only the
// channel messages leave, each at its tick.
TEST(MidiPlayer, RunningStatusPlaysAndSystemExclusiveAndMetaEventsAreSkipped) {
    TempFolder folder;
    const std::vector<uint8_t> events = {
        0x00, 0x90, 60, 100,                     // note on
        0x0A, 62, 100,                           // running status
        0x00, 0xF0, 0x03, 0x01, 0x02, 0xF7,      // system exclusive
        0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c',   // text
        0x0A, 0xC1, 5,                           // program change, one data byte
        0x00, 0x81, 62, 64,                      // note off
        0x00, 62, 64,                            // running status again
    };
    Played p = Play(folder.Write("rs.mid", OneTrackFile(events)).string(), 2000);
    const auto channel = MessagesIn(*p.sink, 0x80, 0xEF);
    const std::vector<std::pair<SampleTime, uint32_t>> expected = {
        {0, 0x90 | 60u << 8 | 100u << 16}, {459, 0x90 | 62u << 8 | 100u << 16}, {918, 0xC1 | 5u << 8},
        {918, 0x81 | 62u << 8 | 64u << 16}, {918, 0x81 | 62u << 8 | 64u << 16}};
    EXPECT_EQ(channel, expected);
}

TEST(MidiPlayer, FilesComeFromDiskOrFromTheDocumentsEmbeddedFiles) {
    FakeEmbeddedFiles embedded;
    embedded.files.push_back({"tune.mid", OneSecondFile()});
    Played p = Play("tune", 30000, [&](EngineRig& rig, ug_base*) { rig.registry().SetEmbeddedFiles(&embedded); });
    EXPECT_TRUE(p.messages.empty()) << p.messages.front();
    EXPECT_EQ(p.NoteOns(), (std::vector<SampleTime>{0, 22050}));
    p.rig->registry().SetEmbeddedFiles(nullptr);

    Played missing = Play("no such tune", 30000);
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_EQ(missing.messages[0],
              "ug_midi_player : Cannot Find/Load this file.  Check your Audio Preferences MIDI path setting: no such "
              "tune");
    EXPECT_TRUE(missing.sink->messages.empty());
}

// Damaged files: a message naming the file, what comes before the damage
// plays, and the patch goes on (no stop request).
TEST(MidiPlayer, DamagedFilesAreReportedAndPlayUpToTheDamage) {
    const std::vector<uint8_t> note = {0x00, 0x90, 60, 100};
    auto with = [&](std::vector<uint8_t> tail, uint16_t division = 480) {
        std::vector<uint8_t> events = note;
        events.insert(events.end(), tail.begin(), tail.end());
        return OneTrackFile(events, division, false);
    };
    std::vector<uint8_t> claims_more = SmfHeader(0, 1, 480);
    AppendChunk(claims_more, {0x00, 0x90, 60, 100, 0x00, 0x90, 62}, "MTrk", 0x7FFFFFF0);
    std::vector<uint8_t> huge_length = SmfHeader(0, 1, 480);
    AppendChunk(huge_length, {0x00, 0x90, 60, 100}, "MTrk", 0xFFFFFFFF);
    std::vector<uint8_t> unknown_chunk = SmfHeader(1, 1, 480);
    AppendChunk(unknown_chunk, {1, 2, 3}, "XYZW");
    AppendChunk(unknown_chunk, {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        size_t notes;
        const char* message;  // a part of the one message, which also names the file
    };
    const Case cases[] = {
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E', 0, 0}, 0,
         "This is NOT a Standard MIDI File: "},
        {"a header shorter than 6", {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0, 0, 1, 1, 0xE0}, 0, "too short: "},
        {"division 0", with({0x00, 0xFF, 0x2F, 0x00}, 0), 0, "time division is 0: "},
        {"SMPTE with 0 ticks a frame", with({0x00, 0xFF, 0x2F, 0x00}, 0xE700), 0, "time division is 0: "},
        {"a track longer than the file", claims_more, 1, "bad.mid is damaged (a chunk runs past the end"},
        {"a 32-bit length of 0xFFFFFFFF", huge_length, 1, "bad.mid is damaged (a chunk runs past the end"},
        {"a five-byte delta", with({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 62, 100}), 1, "track 1 is damaged at byte 26"},
        {"a meta longer than its track", with({0x00, 0xFF, 0x01, 0x7F, 'a'}), 1, "track 1 is damaged at byte 26"},
        {"a data byte after system exclusive", with({0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 100}), 1,
         "track 1 is damaged at byte 30"},
        {"a real-time byte in a track", with({0x00, 0xF8, 0x00, 0x90, 62, 100}), 1, "track 1 is damaged at byte 26"},
        {"a status byte as data", with({0x00, 0x90, 62, 0x90}), 1, "track 1 is damaged at byte 26"},
        {"a truncated message", with({0x00, 0x90, 62}), 1, "track 1 is damaged at byte 26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        Played p = Play(folder.Write("bad.mid", c.file).string(), 5000);
        EXPECT_EQ(p.NoteOns().size(), c.notes);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_NE(p.messages[0].find(c.message), std::string::npos) << p.messages[0];
        EXPECT_NE(p.messages[0].find("bad.mid"), std::string::npos) << p.messages[0];
        EXPECT_FALSE(p.rig->master().StopRequested());
    }
    // A chunk of another type is stepped over (with a word), the rest plays.
    TempFolder folder;
    Played p = Play(folder.Write("odd.mid", unknown_chunk).string(), 5000);
    EXPECT_EQ(p.NoteOns(), std::vector<SampleTime>{0});
    EXPECT_EQ(p.messages, std::vector<std::string>{"ug_midi_player : We've hit (and skipped over) an UNKNOWN CHUNK\n"});
}

// Many events on one tick leave a few hundred per sample.
TEST(MidiPlayer, ACrowdedTickIsSpreadOverSamples) {
    TempFolder folder;
    std::vector<uint8_t> events;
    for (int i = 0; i < 600; ++i) events.insert(events.end(), {0x00, 0xA0, uint8_t(i & 0x7F), 1});
    Played p = Play(folder.Write("crowd.mid", OneTrackFile(events)).string(), 64);
    const auto touches = MessagesIn(*p.sink, 0xA0, 0xA0);
    ASSERT_EQ(touches.size(), 600u);
    EXPECT_EQ(touches[ug_midi_player::kEventsPerStep - 1].first, 0u);
    EXPECT_EQ(touches[ug_midi_player::kEventsPerStep].first, 1u);
    EXPECT_EQ(touches.back().first, 2u);
}

TEST(MidiPlayer, PlayingAndLoopingAllocateNothingOnTheAudioThread) {
    TempFolder folder;
    std::vector<uint8_t> events;
    for (int i = 0; i < 200; ++i) {
        events.insert(events.end(), {0x0A, 0x90, uint8_t(40 + i % 40), 100, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        events.insert(events.end(), {0x05, 0xF0, 0x02, 0x7E, 0xF7, 0x05, 0x80, uint8_t(40 + i % 40), 0});
    }
    Played p = Play(folder.Write("busy.mid", OneTrackFile(events)).string(), 64,
                    [](EngineRig&, ug_base* player) { EngineRig::Set(player, "Loop Mode", "1"); });
    AllocationCounter::Begin();
    p.rig->Run(10 * 44100);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_GT(p.NoteOns().size(), 400u);
    EXPECT_EQ(p.rig->master().events_refused(), 0u);
}

}  // namespace
}  // namespace tl::test
