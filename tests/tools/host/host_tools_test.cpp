// The command-line host's own pieces: files it reads and writes, the texts it
// parses, and the render loop's event timing against a third-party synth.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "tools/host/audio_analysis.h"
#include "tools/host/midi_file.h"
#include "tools/host/render_session.h"
#include "tools/host/wav_file.h"

namespace tl::host {
namespace {

// Only builds the path. The test that uses it creates the file and removes it again.
std::filesystem::path TempFile(const char* name) { return std::filesystem::temp_directory_path() / name; }

TEST(WavFile, FloatRoundTripAndPcmInput) {
    AudioBuffer a;
    a.sample_rate = 48000;
    // The values are chosen to expose any conversion on the way: 3.0 lies beyond full scale and
    // would be clipped by an integer format, and 1e-30 would be rounded to zero. The comparison
    // below is therefore exact.
    a.channels = {{0.f, 0.5f, -1.f, 1e-30f}, {1.f, -0.25f, 0.125f, 3.f}};
    auto path = TempFile("tonelathe_wav_test.wav");
    std::string error;
    ASSERT_TRUE(WriteFloatWav(path, a, &error)) << error;
    AudioBuffer b;
    ASSERT_TRUE(ReadWav(path, &b, &error)) << error;
    EXPECT_EQ(b.sample_rate, 48000u);
    EXPECT_EQ(b.channels, a.channels);

    // 16-bit PCM mono, written by hand.
    const uint8_t pcm[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                           1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a',
                           4, 0, 0, 0, 0x00, 0x40, 0x00, 0x80};
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before ReadWav opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pcm), sizeof pcm);
    ASSERT_TRUE(ReadWav(path, &b, &error)) << error;
    EXPECT_EQ(b.sample_rate, 44100u);
    // The samples are little-endian: 0x4000 is 16384, and 16384 / 32768 = 0.5, while 0x8000 is
    // -32768 and gives -1. The buffer b still held two channels from the first read, so the match
    // also shows that ReadWav replaces old content.
    EXPECT_EQ(b.channels, (std::vector<std::vector<float>>{{0.5f, -1.f}}));
    std::filesystem::remove(path);
}

TEST(MidiFile, TempoMapRunningStatusAndTrackMerge) {
    // Division 96; track 0 sets 60 bpm at tick 96 (after one beat at 120 bpm);
    // track 1 plays a note at tick 0 and two with running status at 192.
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
    // The delta 0x60 is 96 ticks, one beat. The tempo bytes 0F 42 40 are 1,000,000 microseconds
    // per beat, which is 60 bpm.
    std::vector<uint8_t> t0 = {0x60, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    // The delta 0x81 0x40 is a two-byte number: 1 * 128 + 64 = 192 ticks. The notes 62 and 64
    // carry no status byte and reuse 0x90.
    std::vector<uint8_t> t1 = {0x00, 0x90, 60, 100, 0x81, 0x40, 62, 90, 0x00, 64, 0, 0x00, 0xC0, 5, 0x00, 0xFF, 0x2F, 0};
    for (auto* t : {&t0, &t1}) {
        // The length is written in one byte, so a track here must stay below 256 bytes; these have
        // 11 and 18.
        f.insert(f.end(), {'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(t->size())});
        f.insert(f.end(), t->begin(), t->end());
    }
    std::vector<TimedMidi> ev;
    std::string error;
    ASSERT_TRUE(ParseMidiFile(f, &ev, &error)) << error;
    // Three note messages and one program change. The tempo and end-of-track events shape the
    // parsing but are not handed out.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_DOUBLE_EQ(ev[0].seconds, 0.0);
    EXPECT_DOUBLE_EQ(ev[1].seconds, 1.5);  // 0.5 s for the first beat, 1 s for the second
    EXPECT_EQ(ev[1].data[0], 0x90);
    EXPECT_EQ(ev[1].data[1], 62);
    EXPECT_EQ(ev[2].data[1], 64);
    EXPECT_EQ(ev[2].data[2], 0);
    EXPECT_EQ(ev[3].data[0], 0xC0);
    EXPECT_EQ(ev[3].data[1], 5);

    // Removes the three bytes of the end-of-track event. The track header still announces 18 bytes
    // while 15 remain, and the parser must refuse that.
    f.resize(f.size() - 3);  // cut inside the last track
    EXPECT_FALSE(ParseMidiFile(f, &ev, &error));
}

TEST(HostTexts, NoteSpecsAndEventLines) {
    struct Case {
        const char* spec;
        bool ok;
        int64_t on;
        int key, velocity;
        int64_t off;  // -1: held
    };
    // A spec is key@start, then optionally +length and :velocity, with times in seconds. At 44100
    // Hz, A4@1+0.5 starts at 44100 and ends at 1.5 * 44100 = 66150. Velocity defaults to 100. The
    // refused specs have an unknown note letter, no start, a negative start, a key above 127 and a
    // velocity of 0.
    const Case cases[] = {
        {"69@0", true, 0, 69, 100, -1},       {"A4@1+0.5", true, 44100, 69, 100, 66150},
        {"C4@0.25:7", true, 11025, 60, 7, -1}, {"F#3@0+1:127", true, 0, 54, 127, 44100},
        {"Bb2@0", true, 0, 46, 100, -1},      {"C-1@0", true, 0, 0, 100, -1},
        {"H4@0", false, 0, 0, 0, 0},          {"60", false, 0, 0, 0, 0},
        {"60@-1", false, 0, 0, 0, 0},         {"128@0", false, 0, 0, 0, 0},
        {"60@0:0", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::vector<StampedMidi> ev;
        std::string error;
        ASSERT_EQ(ParseNoteSpec(c.spec, 44100, &ev, &error), c.ok);
        if (!c.ok) continue;
        // A held note yields its note-on alone; a length adds the note-off.
        ASSERT_EQ(ev.size(), c.off < 0 ? 1u : 2u);
        EXPECT_EQ(ev[0].frame, c.on);
        EXPECT_EQ(ev[0].data[1], c.key);
        EXPECT_EQ(ev[0].data[2], c.velocity);
        if (c.off >= 0) {
            EXPECT_EQ(ev[1].frame, c.off);
        }
    }

    std::vector<StampedMidi> ev;
    std::string error;
    ASSERT_TRUE(ParseEventLines("{\"frame\": 10, \"data\": [144, 60, 100]}\n\n{\"data\":[192,3],\"frame\":7}\n", &ev,
                                &error))
        << error;
    ASSERT_EQ(ev.size(), 2u);
    // The second event has the earlier frame yet keeps its place, so the parser returns file order
    // and does not sort. The blank line between them yields no event.
    EXPECT_EQ(ev[1].frame, 7);
    EXPECT_EQ(ev[1].data[0], 192);
    // The first data byte must be a status byte, 128 or more, and 60 is not.
    EXPECT_FALSE(ParseEventLines("{\"frame\": 1, \"data\": [60]}", &ev, &error));
    EXPECT_FALSE(ParseEventLines("{\"frame\": -1, \"data\": [144, 1, 1]}", &ev, &error));
    // All three stored bytes are printed in decimal, even though a program change (0xC0) uses only
    // two.
    EXPECT_EQ(FormatEventLine({12, 1, 5, {0xC0, 3, 0xFF}}), "{\"frame\":12,\"block\":1,\"delta\":5,\"data\":[192,3,255]}");
}

TEST(AudioAnalysis, PitchAndLevelOfASine) {
    std::vector<float> s(44100);
    for (size_t i = 0; i < s.size(); ++i) s[i] = float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 44100));
    auto f = Analyse({s}, 44100);
    // One second of signal gives a plain transform a spacing of 1 Hz, so this tolerance requires a
    // finer estimate than the nearest bin.
    EXPECT_NEAR(f.strongest_hz, 440.0, 0.05);
    EXPECT_NEAR(f.peak, 0.5, 1e-4);
    EXPECT_NEAR(f.rms, 0.5 / std::sqrt(2.0), 1e-4);
    EXPECT_TRUE(f.finite);
}

#if defined(__linux__)
// The render loop hands each event to the block that contains its frame, at
// the right deltaFrames: the synth's first sound is at the note's frame for
// every block size.
TEST(RenderSession, NoteOnsetIsSampleExactAtEveryBlockSize) {
    const char* lib = "/usr/lib/vst/Kars-vst.so";
    // Unlike a skip, this makes a missing synth a failure.
    ASSERT_TRUE(std::filesystem::exists(lib)) << "install dpf-plugins-vst";
    // Frame 1000 falls at a different place for each size: with 16 it is 8 frames into a block (62
    // * 16 = 992), with 63 it is 55 frames in (15 * 63 = 945), and with 4096 it lies in the very
    // first block.
    for (int block : {2, 16, 63, 441, 512, 4096}) {
        SCOPED_TRACE(block);
        std::string error;
        // Each block size gets a newly loaded plug-in, so no sound or state carries over from the
        // previous render.
        auto plugin = vsthost::HostedPlugin::Load(lib, &error);
        ASSERT_NE(plugin, nullptr) << error;
        RenderOptions options;
        options.seconds = 0.2;
        options.block_size = block;
        options.events.push_back({1000, {0x90, 64, 100}});
        RenderResult result;
        ASSERT_TRUE(Render(*plugin, options, &result, &error)) << error;
        const auto& out = result.audio.channels.at(0);
        // If the channel stays silent, first ends at the buffer's length and the comparison with
        // 1000 fails.
        size_t first = 0;
        while (first < out.size() && out[first] == 0.f) ++first;
        EXPECT_EQ(first, 1000u);
    }
}
#endif

}  // namespace
}  // namespace tl::host
