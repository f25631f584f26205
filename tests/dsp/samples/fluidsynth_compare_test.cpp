// One MIDI file through a "Soundfont Player" patch (rendered by our
// plug-in with the tonelathe tool) and through FluidSynth (reverb and chorus
// off), both on Debian's banks: note onsets within 1 ms, fundamentals within
// 5 cents, and sound present and absent in the same windows. Loudness and
// tone colour are not compared: velocity and modulators differ by design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/dsp/samples/sample_fixtures.h"
#include "tools/host/wav_file.h"

namespace tl::test {
namespace {

namespace fs = std::filesystem;

// Seconds become sample positions through this rate in both recordings, so the -r option given to
// FluidSynth and the rate of our own render have to agree with it.
constexpr double kRenderRate = 44100.0;  // both renderers

// Channels count from 0, so 9 is MIDI channel 10. A note with pitched false still has its onset
// compared but skips the fundamental.
struct Note {
    double on, off;  // seconds
    int channel, key;
    bool pitched;
};

// Quiet gaps between the notes let releases end; channel 10 plays drums.
const Note kNotes[] = {
    {0.5, 0.9, 0, 60, true},     {2.5, 2.9, 0, 64, true},     {4.5, 4.9, 0, 72, true},     {6.5, 7.3, 1, 57, true},
    {9.0, 9.6, 2, 79, true},     {11.5, 11.6, 9, 36, false},  {13.5, 13.6, 9, 38, false},  {15.5, 15.6, 9, 42, false},
};
// The last note ends at 15.6 s, which leaves room for its release and for the silence check from
// 16.8 s to the end.
constexpr double kSeconds = 18.0;

// A format 0 file, 1000 ticks per quarter note at 120 bpm: a tick is 0.5 ms.
std::vector<uint8_t> MidiFile() {
    // Each event holds an absolute tick and its raw bytes. The ticks become deltas only after
    // sorting, so events can be added here in whatever order is convenient.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events = {
        {0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}},  // 500000 us per quarter note
        {0, {0xC0, 0}},                          // piano
        {0, {0xC1, 40}},                         // violin
        {0, {0xC2, 73}},                         // flute
    };
    for (const Note& n : kNotes) {
        // Two ticks make a millisecond, so seconds × 2000 gives the tick: the first note, at 0.5
        // s, lands on tick 1000.
        events.push_back({uint32_t(n.on * 2000), {uint8_t(0x90 | n.channel), uint8_t(n.key), 100}});
        events.push_back({uint32_t(n.off * 2000), {uint8_t(0x80 | n.channel), uint8_t(n.key), 64}});
    }
    // The deltas below are unsigned, so ticks must not decrease. A stable sort also keeps the
    // tempo and program events at tick 0 in the order written.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // End of track is appended after the sort, so its tick, 35900 (17.95 s), must stay later than
    // the last note-off at 31200.
    events.push_back({uint32_t(kSeconds * 2000) - 100, {0xFF, 0x2F, 0}});
    std::vector<uint8_t> track;
    uint32_t now = 0;
    for (const auto& [tick, bytes] : events) {
        uint32_t delta = tick - now;
        now = tick;
        // A delta is stored in groups of 7 bits, highest first, with the top bit set on all bytes
        // but the last. For 1000, the low group is 0x68 and the remaining 7 goes in front as 0x87,
        // giving 87 68.
        std::vector<uint8_t> vlq{uint8_t(delta & 0x7F)};
        while (delta >>= 7) vlq.insert(vlq.begin(), uint8_t(0x80 | (delta & 0x7F)));
        track += vlq + bytes;
    }
    auto be32 = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; };
    // The header's six bytes are format 0, one track and 0x03E8 = 1000 ticks per quarter note. The
    // track length can be written only now that all events are encoded.
    return std::vector<uint8_t>{'M', 'T', 'h', 'd'} + be32(6) + std::vector<uint8_t>{0, 0, 0, 1, 0x03, 0xE8} +
           std::vector<uint8_t>{'M', 'T', 'r', 'k'} + be32(uint32_t(track.size())) + track;
}

// The patch: a "Soundfont Player" with 32 voices on the bank, its outputs to
// the host.
std::string PatchText(const std::string& bank) {
    // The raw string closes and reopens around the bank path, which goes in exactly as given,
    // without escaping.
    return R"(version 94720
header
  unique-id "TlSf"
  plugin-flags 3
end
top CContainer "Container"
  type "BI3"
  plug io 0 name "Spare" value "0" word 2
  plug plain 1 value "6"
  plug plain 2 value "0"
  CContainer "SoundFont"
    type "BI3"
    plug io 0 name "MIDI In" value "0" word 0 link inside "IO Mod"."MIDI In"
    plug io 0 name "Left" value "0" word 1 link inside "IO Mod"."Left"
    plug io 0 name "Right" value "0" word 1 link inside "IO Mod"."Right"
    plug io 0 name "Spare" value "0" word 2
    plug plain 1 value "6"
    plug plain 2 value "0"
    CContainer "Voices"
      type "BI3"
      plug io 0 name "MIDI In" value "0" word 0 link inside "IO Mod"."MIDI In"
      plug io 0 name "Left" value "0" word 1 link inside "IO Mod"."Left"
      plug io 0 name "Right" value "0" word 1 link inside "IO Mod"."Right"
      plug io 0 name "Spare" value "0" word 2
      plug plain 1 value "32"
      plug plain 2 value "0"
      Ctl_SamplePlay2 "Soundfont Player"
        type "BI86"
        texts ")" + bank + R"("*128
        plug plain 0 value "0"
        plug plain 1 value "0"
        plug plain 2 value "0"
        plug plain 3 value "0"
        plug plain 4 value "0"
      end
      CUG "IO Mod"
        type "BI4"
        plug io 0 name "MIDI In" value "0" word 1 link outside."MIDI In"
        plug io 0 name "Left" value "0" word 0 link outside."Left"
        plug io 0 name "Right" value "0" word 0 link outside."Right"
        plug io 0 name "Spare" value "0" word 2
      end
      connect "IO Mod"."MIDI In" -> "Soundfont Player"."MIDI In"
      connect "Soundfont Player"."Left Out" -> "IO Mod"."Left"
      connect "Soundfont Player"."Right Out" -> "IO Mod"."Right"
    end
    CUG "IO Mod"
      type "BI4"
      plug io 0 name "MIDI In" value "0" word 1 link outside."MIDI In"
      plug io 0 name "Left" value "0" word 0 link outside."Left"
      plug io 0 name "Right" value "0" word 0 link outside."Right"
      plug io 0 name "Spare" value "0" word 2
    end
    connect "IO Mod"."MIDI In" -> "Voices"."MIDI In"
    connect "Voices"."Left" -> "IO Mod"."Left"
    connect "Voices"."Right" -> "IO Mod"."Right"
  end
end
)";
}

// The tonelathe tool beside this suite's build folder.
fs::path ToolPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Two steps up from the executable lead from its own folder to the build folder. If the link
    // cannot be read the path is empty, which the caller takes as a reason to skip.
    return ec ? fs::path() : self.parent_path().parent_path() / "tools" / "tonelathe";
}

std::vector<float> Mono(const host::AudioBuffer& audio) {
    // Every channel gets equal weight, so a sound equal in both stereo channels keeps its level,
    // while 0.5 in one channel alone becomes 0.25.
    std::vector<float> m(audio.frames());
    for (const auto& c : audio.channels)
        for (size_t i = 0; i < m.size(); ++i) m[i] += c[i] / float(audio.channels.size());
    return m;
}

// First sample in [t - 50 ms, t + 200 ms) whose level reaches 1% of that
// window's peak.
double OnsetSeconds(const std::vector<float>& x, double t) {
    // Starting 50 ms early lets a note that begins too soon show up. The start is converted to an
    // unsigned index, so t must be at least 0.05 s.
    const size_t begin = size_t((t - 0.05) * kRenderRate), end = std::min(x.size(), size_t((t + 0.2) * kRenderRate));
    float peak = 0.0f;
    for (size_t i = begin; i < end; ++i) peak = std::max(peak, std::fabs(x[i]));
    // The threshold scales with the window's own peak, so a difference in loudness between the two
    // renderers does not move the onset.
    for (size_t i = begin; i < end; ++i)
        if (std::fabs(x[i]) >= 0.01f * peak) return double(i) / kRenderRate;
    return -1.0;
}

// The frequency within 60 cents of `nominal` where a Hann-windowed DFT of
// x[begin, end) peaks, in 0.25-cent steps.
double FundamentalNear(const std::vector<float>& x, size_t begin, size_t end, double nominal) {
    double best = 0.0, best_power = -1.0;
    const size_t n = end - begin;
    // The sum is evaluated directly at 481 trial frequencies because FFT bins would be too coarse:
    // 0.32 s of sound gives bins about 3.1 Hz apart, some 20 cents at middle C, against a
    // tolerance of 5.
    for (double cents = -60.0; cents <= 60.0; cents += 0.25) {
        const double hz = nominal * std::pow(2.0, cents / 1200.0);
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            // The window fades both ends to zero, which keeps the cut edges and neighbouring
            // partials from pulling the peak aside. It divides by n - 1, so the range needs at
            // least two samples.
            const double w = 0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * double(i) / double(n - 1));
            sum += double(x[begin + i]) * w * std::polar(1.0, -2.0 * 3.141592653589793 * hz * double(i) / kRenderRate);
        }
        // std::norm is the squared magnitude, enough for finding the maximum. Starting from -1
        // means the first trial is accepted even for silence, and ties keep the lower frequency.
        if (std::norm(sum) > best_power) {
            best_power = std::norm(sum);
            best = hz;
        }
    }
    return best;
}

// 20 ms frames with sound 45 dB or less below the render's peak.
std::vector<bool> Presence(const std::vector<float>& x) {
    float peak = 0.0f;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    // This is 882 samples, so the 18 s render splits into exactly 900 frames. A shorter remainder
    // at the end would be dropped.
    const size_t frame = size_t(0.02 * kRenderRate);
    std::vector<bool> present;
    for (size_t at = 0; at + frame <= x.size(); at += frame) {
        double sum = 0.0;
        for (size_t i = at; i < at + frame; ++i) sum += double(x[i]) * double(x[i]);
        // The frame's RMS is held against the largest single sample of the whole render times
        // about 0.0056. With a peak of 0.5, a frame needs an RMS above roughly 0.0028.
        present.push_back(std::sqrt(sum / double(frame)) > peak * std::pow(10.0, -45.0 / 20.0));
    }
    return present;
}

void CompareWithFluidSynth(const std::string& bank) {
    const fs::path tool = ToolPath();
    if (tool.empty() || !fs::exists(tool)) GTEST_SKIP() << "the tonelathe tool is not built beside this suite";
    if (!HaveCommand("fluidsynth")) GTEST_SKIP() << "fluidsynth is not installed";
    if (!fs::exists(bank)) GTEST_SKIP() << bank << " is not installed";
    const fs::path dir = fs::temp_directory_path() / "tl_fluidsynth_compare";
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the tool reads it.
    std::ofstream(dir / "patch.tlpatch") << PatchText(bank);
    const std::vector<uint8_t> midi = MidiFile();
    std::ofstream(dir / "notes.mid", std::ios::binary).write(reinterpret_cast<const char*>(midi.data()), std::streamsize(midi.size()));
    int status = 0;
    std::string out = RunCommand("'" + tool.string() + "' build '" + (dir / "patch.tlpatch").string() + "' -o '" +
                                 (dir / "patch.tl1").string() + "'", &status);
    ASSERT_EQ(status, 0) << out;
    out = RunCommand("'" + tool.string() + "' render '" + (dir / "patch.tl1").string() + "' -o '" + (dir / "ours.wav").string() +
                         "' --midi '" + (dir / "notes.mid").string() + "' --seconds " + std::to_string(kSeconds),
                     &status);
    ASSERT_EQ(status, 0) << out;
    out = RunCommand("fluidsynth -ni -R 0 -C 0 -r 44100 -F '" + (dir / "theirs.wav").string() + "' '" + bank + "' '" +
                         (dir / "notes.mid").string() + "'",
                     &status);
    ASSERT_EQ(status, 0) << out;
    host::AudioBuffer ours_audio, theirs_audio;
    std::string error;
    ASSERT_TRUE(host::ReadWav(dir / "ours.wav", &ours_audio, &error)) << error;
    ASSERT_TRUE(host::ReadWav(dir / "theirs.wav", &theirs_audio, &error)) << error;
    std::vector<float> ours = Mono(ours_audio), theirs = Mono(theirs_audio);
    const size_t length = size_t(kSeconds * kRenderRate);
    // Cutting or zero-padding both to the same length gives them equal frame counts, which the
    // loop over pa needs when it indexes pb.
    ours.resize(length);
    theirs.resize(length);

    // FluidSynth starts notes at the block after their time: its onsets lag
    // by a few milliseconds throughout. That lag (the median difference) is
    // taken out; what remains compares where each note starts.
    std::vector<double> ours_onsets, their_onsets, lags;
    for (const Note& n : kNotes) {
        ours_onsets.push_back(OnsetSeconds(ours, n.on));
        their_onsets.push_back(OnsetSeconds(theirs, n.on));
        ASSERT_GE(ours_onsets.back(), 0.0) << "no sound for key " << n.key << " on channel " << n.channel + 1;
        ASSERT_GE(their_onsets.back(), 0.0) << "FluidSynth played nothing for key " << n.key;
        lags.push_back(their_onsets.back() - ours_onsets.back());
    }
    // Sorting works on a copy because lags must stay in step with kNotes for the check of each
    // note.
    std::vector<double> sorted = lags;
    std::sort(sorted.begin(), sorted.end());
    // With eight notes this takes the fifth smallest lag, so one stray onset barely shifts it and
    // fails its own check below instead.
    const double lag = sorted[sorted.size() / 2];
    std::printf("FluidSynth's onsets lag ours by %.3f ms (median)\n", lag * 1000.0);
    EXPECT_GE(lag, 0.0);
    EXPECT_LT(lag, 0.005);
    for (size_t i = 0; i < std::size(kNotes); ++i) {
        const Note& n = kNotes[i];
        EXPECT_NEAR(lags[i], lag, 0.001) << "onset of key " << n.key << " on channel " << n.channel + 1;
        std::printf("key %3d ch %2d: onset %+.3f ms after the note-on here, %+.3f ms in FluidSynth less its lag", n.key,
                    n.channel + 1, (ours_onsets[i] - n.on) * 1000.0, (their_onsets[i] - lag - n.on) * 1000.0);
        if (!n.pitched) {
            std::printf("\n");
            continue;
        }
        // The first 80 ms are left out to pass the attack, and the range stops at the release or
        // 0.4 s after the note-on, whichever comes first.
        const size_t begin = size_t((n.on + 0.08) * kRenderRate), end = size_t((std::min(n.off, n.on + 0.4)) * kRenderRate);
        const double nominal = 440.0 * std::pow(2.0, (n.key - 69) / 12.0);
        const double fa = FundamentalNear(ours, begin, end, nominal), fb = FundamentalNear(theirs, begin, end, nominal);
        // The two renders are measured against each other, not against nominal, so tuning that the
        // bank itself carries cancels out. 440 Hz against 441 Hz is about -3.9 cents and passes.
        const double cents = 1200.0 * std::log2(fa / fb);
        EXPECT_LT(std::fabs(cents), 5.0) << "key " << n.key << ": " << fa << " Hz here, " << fb << " Hz in FluidSynth";
        std::printf("; fundamental %.2f Hz vs %.2f Hz (%+.2f cents)\n", fa, fb, cents);
    }
    // Sound while each note is held (the first 50 ms of a drum: its sample
    // may be short), silence from 1.2 s after each release (release shapes
    // differ) to the next note.
    const std::vector<bool> pa = Presence(ours), pb = Presence(theirs);
    int held = 0, silent = 0;
    for (size_t f = 0; f < pa.size(); ++f) {
        const double t0 = double(f) * 0.02, t1 = t0 + 0.02;
        // Frames before the first note count as quiet from the start, since the loop only finds
        // silence that follows a note.
        bool sounding = false, quiet = t1 <= kNotes[0].on;
        for (size_t i = 0; i < std::size(kNotes); ++i) {
            const Note& n = kNotes[i];
            const double until = n.pitched ? n.off : n.on + 0.05;
            // The 30 ms margin leaves time for the attack and FluidSynth's lag. For the first
            // note, the earliest frame that qualifies starts at 0.54 s.
            sounding = sounding || (t0 >= n.on + 0.03 && t1 <= until);
            const double next = i + 1 < std::size(kNotes) ? kNotes[i + 1].on : kSeconds;
            // After the first note this covers 2.1 s to 2.5 s. For the last note, the end of the
            // render stands in for the next onset.
            quiet = quiet || (t0 >= n.off + 1.2 && t1 <= next);
        }
        // Frames that are neither, such as attacks and release tails, are not compared at all.
        if (sounding) {
            ++held;
            // The message names one side only: if both renders are silent it says "here".
            EXPECT_TRUE(pa[f] && pb[f]) << "silence " << (pa[f] ? "in FluidSynth" : "here") << " at " << t0 << " s";
        } else if (quiet) {
            ++silent;
            EXPECT_TRUE(!pa[f] && !pb[f]) << "sound " << (pa[f] ? "here" : "in FluidSynth") << " at " << t0 << " s";
        }
    }
    std::printf("compared %d frames of 20 ms with notes held and %d in silence\n", held, silent);
    // A failed ASSERT returns before this point and leaves the files in place, while failed
    // EXPECTs still reach it.
    fs::remove_all(dir);
}

// The call is the whole test body, so a skip or fatal failure inside it, which returns only from
// that function, also ends the test.
TEST(FluidSynthComparison, TimGM6mb) { CompareWithFluidSynth("/usr/share/sounds/sf2/TimGM6mb.sf2"); }
TEST(FluidSynthComparison, FluidR3) { CompareWithFluidSynth("/usr/share/sounds/sf2/FluidR3_GM.sf2"); }

}  // namespace
}  // namespace tl::test
