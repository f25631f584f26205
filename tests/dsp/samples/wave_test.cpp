// "Audio In" and "Audio Out": WAVE files made by sox and by hand, played
// and recorded through an engine; recordings read back by soxi.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "dsp/samples/wave_file.h"
#include "tests/dsp/samples/sample_fixtures.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/allocation_counter.h"
#include "dsp/samples/ug_sample_player2.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

using test::ZeroCrossingFrequency;

std::string TempPath(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// A file sox makes: `sox -n FORMAT PATH synth ...`.
std::string SoxFile(const std::string& name, const std::string& format, const std::string& synth) {
    // A failed sox run marks the test as failed with sox's own output but does not stop it, so the
    // caller still gets the path. The quotes keep a temp folder with spaces in one piece in the
    // shell.
    const std::string path = TempPath(name);
    int status = 0;
    const std::string out = RunCommand("sox -n -r 44100 " + format + " '" + path + "' synth " + synth, &status);
    EXPECT_EQ(status, 0) << out;
    return path;
}

// A WAVE file written here: "fmt " of the given size, then data, then any
// extra chunks.
std::vector<uint8_t> HandWave(uint16_t tag, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data,
                              const std::vector<uint8_t>& extra = {}, size_t format_size = 16) {
    // These fields add up to 16 bytes: tag, channels, rate, bytes per second, bytes per frame,
    // bits. Two channels of 16 bits give 44100 * 2 * 16 / 8 = 176400 bytes per second and 4 bytes
    // per frame.
    std::vector<uint8_t> fmt = Sf2Bank::U16(tag) + Sf2Bank::U16(channels) + Sf2Bank::U32(44100) +
                               Sf2Bank::U32(44100u * channels * bits / 8) + Sf2Bank::U16(uint16_t(channels * bits / 8)) +
                               Sf2Bank::U16(bits);
    // A size of 14 drops the bits field, which is how a test gets a "fmt " chunk that is too
    // short; a larger size would append zeros.
    fmt.resize(format_size);
    const std::vector<uint8_t> body = Sf2Bank::Chunk("fmt ", fmt) + Sf2Bank::Chunk("data", data) + extra;
    // The RIFF size counts what follows it, the 4 bytes of "WAVE" and the chunks, but not its own
    // 8-byte header.
    return Sf2Bank::Tag("RIFF") + Sf2Bank::U32(uint32_t(body.size() + 4)) + Sf2Bank::Tag("WAVE") + body;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& v) {
    std::vector<uint8_t> out;
    // The cast keeps the bit pattern of negative samples: -1 becomes 0xFFFF.
    for (int16_t s : v) out += Sf2Bank::U16(uint16_t(s));
    return out;
}

// A sampler chunk with one loop over frames first ... last.
std::vector<uint8_t> SamplerChunk(uint32_t first, uint32_t last) {
    // The chunk's fixed part is 36 bytes, with the loop count at offset 28. Each loop then takes
    // six 32-bit fields: identifier, type (0 is forward), first frame, last frame, fraction and
    // play count (0 is endless). The last frame belongs to the loop, so 1000 and 1999 repeat 1000
    // frames.
    std::vector<uint8_t> body(36, 0);
    body[28] = 1;  // one loop
    body += Sf2Bank::U32(0) + Sf2Bank::U32(0) + Sf2Bank::U32(first) + Sf2Bank::U32(last) + Sf2Bank::U32(0) + Sf2Bank::U32(0);
    return Sf2Bank::Chunk("smpl", body);
}

// "Audio In" in file mode on a file, its outputs heard.
struct AudioInRig {
    // With wire_gate set, the constructor leaves the engine unstarted: the caller must connect the
    // "Gate" pin and then call rig.Start() itself.
    explicit AudioInRig(const std::string& path, bool wire_gate = false) {
        player = rig.Add("Audio In");
        EngineRig::Set(player, "Mode", "0");
        EngineRig::Set(player, "File Name", path);
        left = rig.Listen(player, "Left Out");
        right = rig.Listen(player, "Right Out");
        if (!wire_gate) rig.Start();
    }
    // Empties the engine's message queue, so a second call returns only what has arrived since the
    // first.
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        std::string t;
        while (rig.master().TakeMessage(t)) texts.push_back(t);
        return texts;
    }
    EngineRig rig;
    ug_base* player = nullptr;
    Sink* left = nullptr;
    Sink* right = nullptr;
};

// The largest absolute value in [begin, end), with end cut to the length of x; an empty range
// gives 0. A not-a-number sample leaves the result unchanged, because std::max keeps its first
// argument when the comparison is false, so finiteness has to be tested separately.
float Peak(const std::vector<float>& x, size_t begin, size_t end) {
    float p = 0.0f;
    for (size_t i = begin; i < std::min(end, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

TEST(AudioIn, PlaysSoxFilesOfEachFormat) {
    if (!HaveCommand("sox")) GTEST_SKIP() << "sox is not installed";
    // At 5 V the step is trunc(2^24 / 44100) x 44100 = 16758000, a little
    // below one frame per sample.
    const double step = 16758000.0 / 16777216.0;
    const std::string formats[] = {"-b 8 -e unsigned-integer", "-b 16 -e signed-integer", "-b 32 -e floating-point"};
    for (const std::string& format : formats) {
        for (int channels : {1, 2}) {
            // A mono file gets one sine and is expected on both outputs; a stereo file gets a
            // different sine per channel, so swapped or mixed channels would show in the
            // frequencies.
            const std::string path = SoxFile("tl_in.wav", "-c " + std::to_string(channels) + " " + format,
                                             channels == 1 ? "1 sine 441 vol 0.5" : "1 sine 441 sine 882 vol 0.5");
            AudioInRig p(path);
            p.rig.Run(44100);
            EXPECT_TRUE(p.Messages().empty());
            // The step factor is about 0.99885, which puts the expected tone at 440.49 Hz instead
            // of 441. The tolerance of 0.05 Hz is tight enough to tell the two apart. The window
            // leaves out both ends of the sound.
            EXPECT_NEAR(ZeroCrossingFrequency(Slice(p.left->samples, 1000, 40000), 44100.0), 441.0 * step, 0.05) << format;
            EXPECT_NEAR(ZeroCrossingFrequency(Slice(p.right->samples, 1000, 40000), 44100.0),
                        (channels == 1 ? 441.0 : 882.0) * step, 0.05)
                << format << " " << channels;
            // Half of full scale plays at 2.5 V; 8-bit samples count half.
            EXPECT_NEAR(Peak(p.left->samples, 1000, 40000), format[3] == '8' ? 0.125 : 0.25, 0.01) << format;
            // The next format writes to the same name, so each pass starts without the previous
            // file.
            std::filesystem::remove(path);
        }
    }
}

TEST(AudioIn, EightBitSamplesAreCenteredOn127) {
    // The levels follow from (byte - 127) / 256: 255 gives 128 / 256 = 0.5 and 0 gives -127 / 256
    // = -0.49609375. A center of 128 would shift both by 1/256, or about 0.002 at the output, well
    // outside the tolerance of 1e-4.
    for (auto [byte, level] : {std::pair{uint8_t(255), 0.5f}, std::pair{uint8_t(0), -0.49609375f}}) {
        const std::string path = WriteTempFile("tl_8bit.wav", HandWave(1, 1, 8, std::vector<uint8_t>(3000, byte))).string();
        AudioInRig p(path);
        p.rig.Run(2000);
        // Half scale at the output.
        EXPECT_NEAR(p.left->samples[1500], level * 0.5f, 1e-4);
    }
}

TEST(AudioIn, UnsupportedAndDamagedFilesGiveTheirMessagesAndSilence) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string sox_format;  // made by sox instead when set
        std::string message;
    };
    // Shared by the two cases whose format tag is accepted but whose sample size is not: 24-bit
    // PCM and 64-bit float.
    const std::string depth = "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo.";
    // Good 16-bit data, so that in the cases using it only the format chunk can be the reason for
    // the refusal.
    const std::vector<uint8_t> tone = Pcm16(std::vector<int16_t>(2000, 1000));
    // The order of the reader's checks matters here. Plain "wavpcm" output reaches the depth
    // check, while sox's default 24-bit file carries the extensible tag and is refused for its tag
    // first. The file without data has 0x0101 in its tag and channel fields, yet the expected
    // message is about the missing chunk. Its RIFF size of 28 is 4 for "WAVE", 8 for the chunk
    // header and 16 for the fields.
    std::vector<Case> cases = {
        {"tl_24.wav", {}, "-t wavpcm -c 1 -b 24", depth},
        {"tl_ext.wav", {}, "-c 1 -b 24", "This WAVE file format is not supported.  Convert it to PCM or Float."},
        {"tl_3ch.wav", {}, "-c 3 -b 16", "Multichannel WAVE file format is not supported"},
        {"tl_alaw.wav", HandWave(6, 1, 8, std::vector<uint8_t>(100, 0)), "",
         "This WAVE file format is not supported.  Convert it to PCM or Float."},
        {"tl_double.wav", HandWave(3, 1, 64, std::vector<uint8_t>(800, 0)), "", depth},
        {"tl_short_fmt.wav", HandWave(1, 1, 16, tone, {}, 14), "", "This is not a valid WAVE file format"},
        {"tl_no_channels.wav", HandWave(1, 0, 16, tone), "", "This is not a valid WAVE file format"},
        {"tl_no_data.wav", Sf2Bank::Tag("RIFF") + Sf2Bank::U32(28) + Sf2Bank::Tag("WAVE") + Sf2Bank::Chunk("fmt ", std::vector<uint8_t>(16, 1)),
         "", "This is not a valid WAVE file format"},
        {"tl_not_riff.wav", std::vector<uint8_t>(100, 7), "", "Can't open: "},
    };
    for (Case& c : cases) {
        std::string path;
        if (!c.sox_format.empty()) {
            // Without sox only the cases made by sox drop out; the files written by hand are still
            // tested.
            if (!HaveCommand("sox")) continue;
            path = SoxFile(c.name, c.sox_format, "0.1 sine 441");
        } else {
            path = WriteTempFile(c.name, c.bytes).string();
        }
        AudioInRig p(path);
        p.rig.Run(4096);
        const std::vector<std::string> messages = p.Messages();
        // Exactly one message is expected, so a reader that repeats its complaint while the engine
        // runs fails as well. The assertion also guards the access to messages[0].
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << c.name << ": " << messages[0];
        EXPECT_EQ(Peak(p.left->samples, 0, 4096), 0.0f) << c.name;
        std::filesystem::remove(path);
    }
    // The file was never written, so this covers a failure to open as opposed to a failure to
    // parse, and the message must contain the full path.
    AudioInRig missing(TempPath("tl_there_is_no_such_file.wav"));
    missing.rig.Run(64);
    const auto messages = missing.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Can't open: " + TempPath("tl_there_is_no_such_file.wav") +
                               ". Check: filename is correct, check it's a WAVE file, check your directory settings (Audio/Preferences)"),
              std::string::npos);
}

TEST(AudioIn, DamagedFilesAreCutToWhatIsThere) {
    // A data chunk that claims more than the file holds, an odd chunk with
    // its pad byte before the data, and a loop that lies outside the data.
    std::vector<uint8_t> bytes = HandWave(1, 2, 16, Pcm16(std::vector<int16_t>(1001, 3000)), SamplerChunk(900, 5000));
    // The sampler chunk comes last, so this takes its final byte and leaves the data chunk whole.
    bytes.resize(bytes.size() - 1);  // cut inside the last chunk
    dsp::WaveData wave;
    archive::MemorySource source(bytes);
    ASSERT_EQ(dsp::ReadWave(source, wave), dsp::WaveError::kNone);
    EXPECT_EQ(wave.data.size(), 1000u * 2);  // 500 whole stereo frames
    EXPECT_FALSE(wave.has_loop);
    const std::vector<uint8_t> odd = Sf2Bank::Chunk("junk", {1, 2, 3});
    std::vector<uint8_t> padded = HandWave(1, 1, 16, Pcm16({1, 2, 3}));
    // Offset 12 is just behind "RIFF", the size and "WAVE", so the odd chunk becomes the first
    // one. A reader that ignored the pad byte would look for the next chunk one byte too early.
    padded.insert(padded.begin() + 12, odd.begin(), odd.end());
    // Rewriting the lowest size byte is enough because the file is tiny: 12 + 12 + 24 + 14 = 62
    // bytes, so the size is 54.
    padded[4] = uint8_t(padded.size() - 8);
    archive::MemorySource odd_source(padded);
    // The same WaveData is used again, so reading must replace the 2000 bytes of the first file
    // and not add to them.
    ASSERT_EQ(dsp::ReadWave(odd_source, wave), dsp::WaveError::kNone);
    EXPECT_EQ(wave.data.size(), 6u);
}

TEST(AudioIn, FloatSamplesPlayAsTheyAreButDamageStaysFinite) {
    // Stretches of 1000 frames: over-range 2.0, then the largest floats of
    // both signs alternating every 3 frames, then not-a-number and infinity.
    std::vector<float> v(4000, 2.0f);
    // Neighbors of opposite sign differ by 6.8e38, more than a float can hold (about 3.4e38), so
    // interpolating between them in plain float arithmetic would produce an infinity.
    for (size_t i = 1000; i < 2000; ++i) v[i] = (i / 3) % 2 ? 3.4e38f : -3.4e38f;
    for (size_t i = 2000; i < 3000; ++i) v[i] = std::nanf("");
    for (size_t i = 3000; i < 4000; ++i) v[i] = i % 2 ? INFINITY : -INFINITY;
    std::vector<uint8_t> data(v.size() * 4);
    std::memcpy(data.data(), v.data(), data.size());
    const std::string path = WriteTempFile("tl_float_damage.wav", HandWave(3, 1, 32, data)).string();
    AudioInRig p(path);
    // Runs past the 4000 frames, so the end of the file is covered by the check for finite samples
    // too.
    p.rig.Run(4400);
    const std::vector<float>& out = p.left->samples;
    // Every sample is looked at here because Peak passes over not-a-number values.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
    EXPECT_NEAR(out[500], 1.0f, 1e-4);  // 2.0 at half scale: 10 V
    EXPECT_GT(Peak(out, 1100, 1900), 100.0f);  // loud, as the file says, but a number
    // Not-a-number and infinite samples are expected to play as silence. The window keeps 100
    // samples away from the edges of the damaged stretch.
    EXPECT_EQ(Peak(out, 2100, 3900), 0.0f);
}

TEST(AudioIn, PlaysARealFileNobodyHereMade) {
    const std::string path = "/usr/share/sounds/alsa/Front_Center.wav";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "alsa-utils' sounds are not installed";
    AudioInRig p(path);
    p.rig.Run(88200);
    EXPECT_TRUE(p.Messages().empty());
    EXPECT_GT(Peak(p.left->samples, 0, 44100), 0.05f);
    // 68545 frames at 48 kHz last about 63,000 samples at 44.1 kHz (the
    // last buffer of the file plays out as silence before the stop).
    EXPECT_EQ(Peak(p.left->samples, 72000, 88200), 0.0f);
    // Calling back() on an empty list is undefined, so the test ends here if the output never
    // reported a status.
    ASSERT_FALSE(p.left->statuses.empty());
    EXPECT_EQ(p.left->statuses.back().status, ST_STOP);
}

TEST(AudioIn, SamplerLoopRepeatsWhileTheGateIsHighThenRunsToTheEnd) {
    // 3000 frames of a 441 Hz sine, looping over frames 1000 ... 1999.
    std::vector<int16_t> sine(3000);
    // One period is 100 frames, so the loop of 1000 frames holds exactly ten periods and its end
    // joins its start without a jump. Otherwise the frequency and peak checks below would see a
    // click on each pass.
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = int16_t(std::lround(10000 * std::sin(2 * test::kPi * double(i) / 100.0)));
    const std::string path = WriteTempFile("tl_loop.wav", HandWave(1, 1, 16, Pcm16(sine), SamplerChunk(1000, 1999))).string();
    AudioInRig p(path, true);
    // The gate is connected before the engine starts, which is why the rig was built with
    // wire_gate set. It is high for samples 0 to 29999.
    p.rig.Gate(p.player, "Gate", 0, 30000);
    p.rig.Start();
    p.rig.Run(60000);
    EXPECT_TRUE(p.Messages().empty());
    // Far beyond the file's 3000 frames while the gate is high, a steady tone.
    EXPECT_NEAR(Peak(p.left->samples, 25000, 30000), 0.5f * 10000 / 32768, 0.005);
    EXPECT_NEAR(ZeroCrossingFrequency(Slice(p.left->samples, 5000, 29000), 44100.0), 441.0 * 16758000.0 / 16777216.0, 0.05);
    // After the gate falls the file runs on to its end and stops.
    EXPECT_EQ(Peak(p.left->samples, 45000, 60000), 0.0f);
    // When the gate falls, the position is inside the loop, so at most 2000 of the 3000 frames
    // remain. The file should end near sample 32000, well before the silence check from 45000.
    EXPECT_EQ(p.left->statuses.back().status, ST_STOP);
}

TEST(AudioIn, ARisingGateRestartsTheFileAndPlayingNeverAllocates) {
    std::vector<int16_t> ramp(20000);
    // Each frame's value is its own index, so an output sample shows which frame is playing.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i);
    const std::string path = WriteTempFile("tl_ramp.wav", HandWave(1, 1, 16, Pcm16(ramp))).string();
    AudioInRig p(path, true);
    std::vector<float> gate(16000, 0.0f);
    // The first rise is at sample 100 and the second at 9000. The ramp's 20000 frames outlast the
    // whole run, so the file never ends by itself and the second start can only come from the
    // gate.
    std::fill(gate.begin() + 100, gate.begin() + 5000, 1.0f);
    std::fill(gate.begin() + 9000, gate.end(), 1.0f);
    p.rig.Stream(p.player, "Gate", gate);
    p.rig.Start();
    // The first block runs before counting starts, so allocations made while the engine starts up
    // are not held against playing.
    p.rig.Run(64);
    AllocationCounter::Begin();
    p.rig.Run(15000);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_EQ(p.left->samples[99], 0.0f);
    // The same samples follow each rise.
    for (size_t k : {10u, 500u, 3000u}) EXPECT_FLOAT_EQ(p.left->samples[9000 + k], p.left->samples[100 + k]) << k;
    // A falling gate alone does not stop the file.
    EXPECT_GT(p.left->samples[7000], p.left->samples[4000]);
}

// --- Recording ---------------------------------------------------------------

struct Recording {
    std::vector<uint8_t> bytes;
    // Empty when soxi is not installed; the caller then skips the checks that read it.
    std::string soxi;
};

Recording Record(const std::string& format, bool stereo, float level, double seconds) {
    const std::string path = TempPath("tl_recorded.wav");
    // Removes what an earlier run may have left, so a recording that fails cannot pass by finding
    // an old file.
    std::filesystem::remove(path);
    {
        EngineRig rig;
        ug_base* recorder = rig.Add("Audio Out");
        EngineRig::Set(recorder, "Mode", "0");
        EngineRig::Set(recorder, "File Name", path);
        EngineRig::Set(recorder, "Sample Time", std::to_string(seconds));
        EngineRig::Set(recorder, "Format", format);
        EngineRig::Set(recorder, "Play Wavefile", "0");
        rig.Stream(recorder, "Left (Mono)", {}, level);
        // With "Right" left unconnected the recorder is expected to write a mono file. The
        // opposite sign tells the two channels apart in the result.
        if (stereo) rig.Stream(recorder, "Right", {}, -level);
        rig.Start();
        rig.Run(64);
        AllocationCounter::Begin();
        // Runs a tenth of a second longer than "Sample Time", so the recorder has to stop by
        // itself: for 0.5 s the engine runs more than 26000 samples and the file must still hold
        // 22050 frames.
        rig.Run(size_t(seconds * 44100) + 4410);
        EXPECT_EQ(AllocationCounter::End(), 0u);
        rig.master().SetRunning(false);
        // Closing finishes the file, so it must come before the file is read. The enclosing block
        // also destroys the engine first.
        rig.root().Close();
    }
    Recording r;
    {
        std::ifstream in(path, std::ios::binary);  // closed before the removal, which Windows refuses on an open file
        r.bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (HaveCommand("soxi")) r.soxi = RunCommand("soxi '" + path + "'");
    std::filesystem::remove(path);
    return r;
}

// The header takes 44 bytes: 12 for RIFF, 24 for "fmt " and 8 for the data chunk's own header. The
// index counts values, not frames, so in a stereo file 0 is the first left value and 1 the first
// right one. There is no range check; the caller checks the size first.
int16_t Sample16(const std::vector<uint8_t>& b, size_t index) { return int16_t(uint16_t(b[44 + 2 * index] | b[45 + 2 * index] << 8)); }

TEST(AudioOut, RecordsSampleTimeAndWritesTheHeaderAtClose) {
    struct Case {
        std::string format;
        bool stereo;
        const char* channels;
        const char* precision;
        size_t bytes_per_frame;
    };
    // soxi reports 32-bit float files as 25-bit, hence that precision for format "1".
    const Case cases[] = {{"0", false, "1", "16-bit", 2}, {"0", true, "2", "16-bit", 4}, {"1", false, "1", "25-bit", 4}, {"1", true, "2", "25-bit", 8}};
    for (const Case& c : cases) {
        const Recording r = Record(c.format, c.stereo, 1.0f, 0.5);
        // A stereo float recording of 0.5 s is 44 + 22050 * 8 = 176444 bytes. A wrong size ends
        // the test here, before the bytes are indexed.
        ASSERT_EQ(r.bytes.size(), 44 + 22050 * c.bytes_per_frame) << c.format << c.stereo;
        EXPECT_EQ(std::memcmp(r.bytes.data(), "RIFF", 4), 0);
        if (c.format == "0") {
            // 10 V is written as 32735; the other channel as -32735.
            EXPECT_EQ(Sample16(r.bytes, 0), 32735);
            if (c.stereo) {
                EXPECT_EQ(Sample16(r.bytes, 1), -32735);
            }
        } else {
            float v;
            // Copies the bytes because the vector gives no promise that they are aligned for a
            // float.
            std::memcpy(&v, r.bytes.data() + 44, 4);
            EXPECT_EQ(v, 1.0f);
        }
        if (r.soxi.empty()) continue;
        EXPECT_NE(r.soxi.find("Channels       : " + std::string(c.channels)), std::string::npos) << r.soxi;
        EXPECT_NE(r.soxi.find("Sample Rate    : 44100"), std::string::npos) << r.soxi;
        EXPECT_NE(r.soxi.find("Precision      : " + std::string(c.precision)), std::string::npos) << r.soxi;
        EXPECT_NE(r.soxi.find("= 22050 samples"), std::string::npos) << r.soxi;
    }
}

TEST(AudioOut, AFileThatCannotBeCreatedGivesItsMessage) {
    EngineRig rig;
    ug_base* recorder = rig.Add("Audio Out");
    // The folder does not exist, so the file cannot be created whatever the user's rights are.
    const std::string path = TempPath("tl_no_such_folder/x.wav");
    EngineRig::Set(recorder, "Mode", "0");
    EngineRig::Set(recorder, "File Name", path);
    rig.Start();
    rig.Run(64);
    std::string text;
    ASSERT_TRUE(rig.master().TakeMessage(text));
    EXPECT_NE(text.find("File open error : " + path), std::string::npos) << text;
}

// Notes the paths it is asked to play and makes no sound.
class FakeHost : public EngineHost {
public:
    void PlaySoundFile(const std::string& path) override { played.push_back(path); }
    std::vector<std::string> played;
};

TEST(AudioOut, PlaysTheFinishedFileThroughTheHostWhenAsked) {
    // Declared outside the loop because each engine holds a pointer to it and must be destroyed
    // first.
    FakeHost host;
    const std::string path = TempPath("tl_played.wav");
    for (const char* play : {"1", "0"}) {
        EngineRig rig(64, 44100.0f, TlAudioMaster::kDefaultEventPool, &host);
        ug_base* recorder = rig.Add("Audio Out");
        EngineRig::Set(recorder, "Mode", "0");
        EngineRig::Set(recorder, "File Name", path);
        EngineRig::Set(recorder, "Sample Time", "0.1");
        EngineRig::Set(recorder, "Play Wavefile", play);
        rig.Start();
        // "Sample Time" is 4410 samples, so the recording is already full when this returns; the
        // host must still hear nothing until the engine closes.
        rig.Run(5000);
        EXPECT_TRUE(host.played.empty());  // not before the file is finished
        rig.master().SetRunning(false);
        rig.root().Close();
        host.played.swap(host.played);
        if (std::string(play) == "1") {
            EXPECT_EQ(host.played, std::vector<std::string>{path});
            // The same host serves the second pass, which expects an empty list.
            host.played.clear();
        } else {
            EXPECT_TRUE(host.played.empty());
        }
    }
    std::filesystem::remove(path);
}

// --- The audio thread and the disk -------------------------------------------

constexpr const char* kTraceChild = "TL_SAMPLES_TRACE_CHILD";

// Run by the next test under strace: a WAVE player feeding a recorder and a
// SoundFont player, all playing between two markers on standard error.
TEST(SampleFiles, TracedChildPlaysAndRecords) {
    if (!std::getenv(kTraceChild)) GTEST_SKIP() << "run under strace by SampleFiles.TheAudioThreadNeverTouchesAFile";
    // Two seconds of sound, more than the 1.5 s recorded, so the player still delivers when the
    // recorder reaches its end.
    std::vector<int16_t> tone(88200);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(double(i) * 0.05));
    const std::string in = WriteTempFile("tl_trace_in.wav", HandWave(1, 1, 16, Pcm16(tone))).string();
    const std::string bank = WriteTempFile("tl_trace_bank.sf2", TestBank().Write()).string();
    const std::string out = TempPath("tl_trace_out.wav");
    {
        EngineRig rig;
        ug_base* player = rig.Add("Audio In", 20);
        EngineRig::Set(player, "Mode", "0");
        EngineRig::Set(player, "File Name", in);
        ug_base* recorder = rig.Add("Audio Out", 10);
        EngineRig::Set(recorder, "Mode", "0");
        EngineRig::Set(recorder, "File Name", out);
        EngineRig::Set(recorder, "Sample Time", "1.5");
        EngineRig::Set(recorder, "Play Wavefile", "0");
        EngineRig::Wire(player, "Left Out", recorder, "Left (Mono)");
        EngineRig::Wire(player, "Right Out", recorder, "Right");
        ug_container* voices = rig.AddVoiceContainer(4);
        ug_base* sf = rig.Add("Soundfont Player", -1, voices);
        StoredValues stored;
        stored.texts.assign(128, bank);
        sf->TakeStoredValues(stored);
        auto* midi = rig.Make<MidiSource>(EngineRig::kSourceSort);
        EngineRig::Wire(midi, 0, sf, "MIDI In");
        rig.Listen(sf, "Left Out");
        rig.Start();
        // The first block runs before the marker, so file calls made while starting up fall
        // outside the traced stretch.
        rig.Run(64);
        // Standard error is unbuffered, so the marker reaches the trace as a write at this very
        // point, in order with the other calls.
        std::fputs("TL_AUDIO_BEGIN\n", stderr);
        // Paced like a host's audio thread, so the writer has time to write.
        const std::multimap<SampleTime, uint32_t> notes = {
            {100, NoteOnMsg(60, 100)}, {30000, NoteOffMsg(60)}, {40000, NoteOnMsg(72, 100, 9)}};
        // 40 blocks of 2048 are 81920 samples, more than the 66150 of the recording, so the
        // recorder's stop also falls between the markers.
        for (int block = 0; block < 40; ++block) {
            rig.Run(2048, 64, midi, notes);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Written before the engine stops, because finishing the recording at close may touch the
        // file from this thread.
        std::fputs("TL_AUDIO_END\n", stderr);
        rig.master().SetRunning(false);
        rig.root().Close();
    }
    std::filesystem::remove(in);
    std::filesystem::remove(bank);
    std::filesystem::remove(out);
}

// While the engine runs, the thread that runs it makes no file system call
// but the markers; the recording reaches the disk through another thread.
TEST(SampleFiles, TheAudioThreadNeverTouchesAFile) {
    // Keeps the traced child from starting another trace of itself.
    if (std::getenv(kTraceChild)) GTEST_SKIP();
    if (!HaveCommand("strace")) GTEST_SKIP() << "strace is not installed";
    std::error_code ec;
    // The test traces its own program file. The error code turns a system without /proc into a
    // skip instead of an exception.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) GTEST_SKIP() << "no /proc/self/exe";
    const std::string log = TempPath("tl_trace.log");
    int status = 0;
    // Leak checking cannot run under ptrace: the traced child leaves it off.
    const std::string out = RunCommand(std::string(kTraceChild) + "=1 ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -e trace=open,openat,read,readv,pread64,write,writev,pwrite64,lseek -o '" +
                                           log + "' '" + self.string() + "' --gtest_filter=SampleFiles.TracedChildPlaysAndRecords",
                                       &status);
    // A child that skipped its test would also return 0; the check for both markers further down
    // catches that.
    ASSERT_EQ(status, 0) << out;
    std::ifstream in(log);
    std::string line, main_pid;
    bool audio = false, began = false, ended = false;
    int other_writes = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string pid;
        words >> pid;
        // With -f and -o, strace starts each line with the process or thread id. The first line
        // comes from the child's initial thread, which is also the one that runs the engine.
        if (main_pid.empty()) main_pid = pid;
        if (line.find("TL_AUDIO_BEGIN") != std::string::npos) {
            audio = began = true;
            continue;
        }
        if (line.find("TL_AUDIO_END") != std::string::npos) {
            audio = false;
            ended = true;
            continue;
        }
        // Lines with "+++" report exits and lines with "---" report signals; neither is a call.
        if (!audio || line.find("+++") != std::string::npos || line.find("---") != std::string::npos) continue;
        // Any traced call by the engine's thread between the markers is a failure, reads included.
        // For other threads only writes count. A call that strace splits into two lines may count
        // twice, which does no harm because the total only has to be above zero.
        if (pid == main_pid)
            ADD_FAILURE() << "the engine's thread called the file system: " << line;
        else if (line.find(" write") != std::string::npos)
            ++other_writes;
    }
    // Without the markers no line would have been examined and the loop above would have passed
    // for nothing.
    EXPECT_TRUE(began && ended);
    EXPECT_GT(other_writes, 0) << "the recording was not written while the engine ran";
    std::filesystem::remove(log);
}

}  // namespace
}  // namespace tl::test
