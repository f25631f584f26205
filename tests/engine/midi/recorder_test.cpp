// "MIDI Recorder": files read back by mido, by our own reader, and played
// again by the "MIDI Player".
#include <gtest/gtest.h>

#include <sstream>

#include "engine/midi/midi_file.h"
#include "engine/midi/ug_midi_recorder.h"
#include "tests/engine/midi/midi_test_util.h"
#include "tests/support/allocation_counter.h"

namespace tl::test {
namespace {

// Feeds timed messages to a recorder module and checks the file it leaves behind. A Recording
// wires a MidiSource into the recorder on its own rig, Play runs the engine over the events, and
// Stop closes the root; the tests stop the engine before they look at the file, which ReadBytes
// loads whole. Times go in as samples at 44,100 per second and are stored as whole milliseconds,
// so expected values are truncated, not rounded.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records the events (sample, message) into path, then stops the engine.
struct Recording {
    explicit Recording(const std::filesystem::path& path, const std::string& channel = "") {
        // Add returns the base type and the cast is unchecked, so the name must stay registered to
        // ug_midi_recorder.
        recorder = static_cast<ug_midi_recorder*>(rig.Add("MIDI Recorder"));
        EngineRig::Set(recorder, "File Name", path.string());
        // With no channel given the recorder keeps its default, which the mido test relies on: it
        // expects messages on channels 0, 1, 2, 3, 9 and 15 in one file.
        if (!channel.empty()) EngineRig::Set(recorder, "Channel", channel);
        source = rig.Make<MidiSource>(EngineRig::kSourceSort);
        EngineRig::Wire(source, 0, recorder, "MIDI In");
        rig.Start();
    }
    void Play(const std::multimap<SampleTime, uint32_t>& events, size_t n) { rig.Run(n, 64, source, events); }
    void Stop() { rig.root().Close(); }

    // The rig owns both modules, so the raw pointers below are valid only while it lives.
    EngineRig rig;
    ug_midi_recorder* recorder;
    MidiSource* source;
};

TEST(MidiRecorder, MidoReadsBackTheMessagesAtTheirMilliseconds) {
    TL_REQUIRE_MIDO();
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "take.mid";
    Recording r(path);
    // Sample 44541 becomes 44541 * 1000 / 44100 = 1010 ms, and 100000 becomes 2267, cut down from
    // 2267.57. The run length of 130000 lies past the last event so that all of them are
    // processed.
    r.Play({{44100, NoteOnMsg(60, 100)},
            {44541, ControllerMsg(7, 64, 2)},
            {66150, NoteOnMsg(60, 0)},  // a note-on of velocity 0 is stored as a note-off
            {88200, ProgramChangeMsg(5, 9)},
            {88201, 0xE3u | 0x10u << 8 | 0x50u << 16},
            {88300, 0xF8u},  // system messages are not recorded
            {100000, 0xD1u | 33u << 8},
            {123456, NoteOffMsg(61, 15, 0)}},
           130000);
    r.Stop();
    EXPECT_TRUE(TakeMessages(r.rig.master()).empty());

    // The layout as written: an 8-byte header chunk, milliseconds, and an
    // end-of-track event so that other programs read it.
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // 28 bytes are the 16-byte header chunk, the 8-byte track header and a 4-byte end-of-track
    // event. A file that failed to open reads as empty and stops here, before the indexing below.
    ASSERT_GE(bytes.size(), 28u);
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 20);
    // The division 0xE7 0x28 is the SMPTE form: -25 frames per second with 40 ticks per frame, so
    // 25 * 40 = 1000 ticks per second. The two zero bytes after it fill the 8-byte header.
    EXPECT_EQ(head, (std::vector<uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0xE7, 0x28, 0, 0, 'M', 'T', 'r', 'k'}));
    const uint32_t length = uint32_t(bytes[20]) << 24 | uint32_t(bytes[21]) << 16 | uint32_t(bytes[22]) << 8 | bytes[23];
    EXPECT_EQ(length, bytes.size() - 24);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), kEndOfTrack);

    // mido refuses data bytes over 127 and reads the track chunk to its exact
    // length: it prints the delta of the first message and each message with
    // its absolute tick.
    const auto printed = RunPython(folder.path(), R"(
import sys, mido
f = mido.MidiFile(sys.argv[1], clip=False)
assert f.type == 0 and len(f.tracks) == 1
print(f.tracks[0][0].time)
tick = 0
for m in f.tracks[0]:
    tick += m.time
    print(tick, m.type, ' '.join('%02X' % b for b in m.bytes()) if not m.is_meta else '')
)",
                                   {path.string()});
    ASSERT_TRUE(printed);
    // Samples 88200 and 88201 both land on tick 2000 and must keep their order. The clock message
    // 0xF8 leaves no line.
    EXPECT_EQ(*printed,
              "1000\n"
              "1000 note_on 90 3C 64\n"
              "1010 control_change B2 07 40\n"
              "1500 note_off 80 3C 00\n"
              "2000 program_change C9 05\n"
              "2000 pitchwheel E3 10 50\n"
              "2267 aftertouch D1 21\n"
              "2799 note_off 8F 3D 00\n"
              "2799 end_of_track \n");
}

TEST(MidiRecorder, ARecordingPlaysBackAtItsMillisecondsAndKeepsOneChannel) {
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "take.mid";
    // Chosen around millisecond edges: samples 0, 1 and 44 all fall in millisecond 0, while 45 is
    // the first in millisecond 1.
    const std::vector<SampleTime> times = {0, 1, 44, 45, 4410, 44100, 44101, 123457};
    {
        // Channel texts count from zero, so "1" matches the messages built with channel 1. The
        // scope ends this engine before the player opens the file.
        Recording r(path, "1");  // the second channel only
        std::multimap<SampleTime, uint32_t> events;
        for (size_t i = 0; i < times.size(); ++i) {
            events.insert({times[i], NoteOnMsg(int32_t(40 + i), 100, 1)});
            events.insert({times[i], NoteOnMsg(int32_t(80 + i), 100, 0)});  // another channel
        }
        r.Play(events, 130000);
        r.Stop();
    }
    smf::FileLayout layout;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(smf::ReadLayout(bytes, layout), "");
    EXPECT_TRUE(layout.damage.empty());
    EXPECT_TRUE(layout.smpte);
    EXPECT_EQ(layout.ticks_per_second, 1000.0);

    EngineRig rig;
    ug_base* player = rig.Add("MIDI Player");
    EngineRig::Set(player, "File Name", path.string());
    MidiSink* sink = rig.ListenMidi(player, "MIDI Out");
    rig.Start();
    rig.Run(130000);
    const auto notes = MessagesIn(*sink, 0x90, 0x9F);
    ASSERT_EQ(notes.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        // Whole milliseconds, played back at 44.1 samples each.
        const SampleTime ms = times[i] * 1000 / 44100;
        // The loss is at most one millisecond: sample 123457 is stored as 2799 and returns at 2799
        // * 441 / 10 = 123435. Notes that share a millisecond must still come back in the order
        // they were sent.
        EXPECT_EQ(notes[i].first, ms * 441 / 10) << i;
        EXPECT_EQ(notes[i].second, NoteOnMsg(int32_t(40 + i), 100, 1)) << i;
    }
}

TEST(MidiRecorder, AFileThatCannotBeCreatedIsReportedAndStopsTheEngine) {
    TempFolder folder;
    // The parent folder is never made, so creating the file has to fail.
    const std::filesystem::path path = folder.path() / "no such folder" / "take.mid";
    Recording r(path);
    r.Play({{10, NoteOnMsg(60, 100)}}, 640);
    r.Stop();
    EXPECT_EQ(TakeMessages(r.rig.master()), std::vector<std::string>{"ug_midi_recorder : File open error : " + path.string()});
    EXPECT_TRUE(r.rig.master().StopRequested());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(MidiRecorder, RecordingAllocatesNothingAndAFullBufferKeepsAValidFile) {
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "long.mid";
    Recording r(path);
    // Runs one block first, so that allocations made while starting up stay out of the count.
    r.rig.Run(64);
    // Four bytes per message (delta 0): the buffer holds 524,288 of them.
    const int32_t per_block = 1000;
    const int32_t blocks = 600;
    AllocationCounter::Begin();
    for (int32_t b = 0; b < blocks; ++b) {
        const SampleTime now = r.rig.master().SampleClock();
        // The velocity runs from 1 to 64 and never reaches 0, so each message stays a note-on.
        for (int32_t k = 0; k < per_block; ++k) r.source->Emit(now, NoteOnMsg(k & 0x7F, 1 + (k & 0x3F)));
        r.rig.master().ProcessBlock(64);
    }
    EXPECT_EQ(AllocationCounter::End(), 0u);
    // 600,000 messages are sent and 524,288 fit, so 75,712 must be counted as dropped.
    EXPECT_EQ(r.recorder->dropped(), uint64_t(per_block) * blocks - ug_midi_recorder::kBufferBytes / 4);
    r.Stop();
    const auto messages = TakeMessages(r.rig.master());
    // One message stands for all the drops; a report per lost event would flood the list.
    EXPECT_EQ(messages, std::vector<std::string>{"ug_midi_recorder : The recording is full: later MIDI is not recorded"});

    smf::FileLayout layout;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(smf::ReadLayout(bytes, layout), "");
    EXPECT_TRUE(layout.damage.empty()) << layout.damage;
    ASSERT_EQ(layout.tracks.size(), 1u);
    // The track must end exactly at the end of the file, so its length was still filled in after
    // the buffer ran full.
    EXPECT_EQ(layout.tracks[0].end, bytes.size());
}

}  // namespace
}  // namespace tl::test
