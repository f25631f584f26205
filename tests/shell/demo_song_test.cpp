// The demo song the plug-in libraries carry (examples/demo.tlpatch, played
// with examples/demo.mid), rendered through the built library as a host
// renders it: what a listener notices first. Full scale is never reached
// with every part playing, both channels carry the song and differ, the
// song starts without a click, each part sounds alone, and the drums keep
// the sequencer's beat. Without the SoundFont bank the plug-in says so once
// and plays the rest.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/shell/shell_fixture.h"
#include "tools/host/midi_file.h"

namespace tl::test {
namespace {

constexpr double kBeat = 0.5;  // seconds, at the sequencers' 120 beats per minute
constexpr double kBar = 4 * kBeat;
constexpr const char* kBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

size_t Frame(double seconds) { return size_t(std::llround(seconds * kShellSampleRate)); }

// The frame `to` seconds in, within x; its end when `to` is negative (a
// default of "far beyond the end" would overflow a 32-bit size).
size_t EndFrame(const std::vector<float>& x, double to) { return to < 0.0 ? x.size() : std::min(x.size(), Frame(to)); }

float Peak(const std::vector<float>& x, double from = 0.0, double to = -1.0) {
    const size_t end = EndFrame(x, to);
    float peak = 0.0f;
    for (size_t i = Frame(from); i < end; ++i) peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

double Rms(const std::vector<float>& x, double from = 0.0, double to = -1.0) {
    double sum = 0.0;
    const size_t begin = Frame(from), end = EndFrame(x, to);
    for (size_t i = begin; i < end; ++i) sum += double(x[i]) * x[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

class DemoSongTest : public ShellTest {
protected:
    static std::filesystem::path Examples() {
        return std::filesystem::path(TL_TEST_SOURCE_DIR).parent_path() / "examples";
    }

    // The song as the host plays it, for `seconds`.
    static host::RenderOptions Song(double seconds) {
        host::RenderOptions options;
        options.seconds = seconds;
        std::vector<host::TimedMidi> timed;
        std::string error;
        EXPECT_TRUE(host::ReadMidiFile(Examples() / "demo.mid", &timed, &error)) << error;
        for (const auto& t : timed)
            if (t.seconds < seconds)
                options.events.push_back(
                    {int64_t(std::llround(t.seconds * kShellSampleRate)), {t.data[0], t.data[1], t.data[2]}});
        return options;
    }

    // Turns every part's level but `part`'s, and the echo, down to 0 before
    // the song starts: the host parameters the panel's knobs are. Values stay
    // with the instance, so each solo wants a fresh one.
    static void Solo(vsthost::HostedPlugin& plugin, const std::string& part, host::RenderOptions& options) {
        const std::vector<std::string> others = {"Pad Level", "Bass Level", "Drums Level", "Keys Level", "Echo Send"};
        int found = 0;
        for (int32_t i = 0; i < plugin.effect()->numParams; ++i) {
            const std::string name = plugin.DispatchText(vst2::effGetParamName, i, 64);
            if (std::find(others.begin(), others.end(), name) == others.end()) continue;
            ++found;
            if (name != part + " Level") options.parameters.push_back({i, 0.0f, -1});
        }
        EXPECT_EQ(found, int(others.size()));
    }

    // The demo bundled as `name` with its bank path pointing where no file is.
    std::unique_ptr<vsthost::HostedPlugin> WithoutBank(const std::string& name, std::string* missing) {
        std::ifstream in(Examples() / "demo.tlpatch", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        *missing = (folder_ / "missing.sf2").generic_string();
        EXPECT_NE(text.find(kBank), std::string::npos);
        for (size_t at = text.find(kBank); at != std::string::npos; at = text.find(kBank, at + missing->size()))
            text.replace(at, std::strlen(kBank), *missing);
        // The engine never reads the skin, which this copy could not find.
        text = std::regex_replace(text, std::regex("\\nskin-folder [^\\n]*"), "");
        const std::filesystem::path patch = folder_ / "demo.tlpatch";
        std::ofstream(patch, std::ios::binary) << text;
        std::string error;
        const std::filesystem::path library = cli::BundlePatch(patch, Library(), folder_ / name, &error);
        EXPECT_FALSE(library.empty()) << error;
        auto plugin = vsthost::HostedPlugin::Load(library, &error);
        EXPECT_NE(plugin, nullptr) << error;
        return plugin;
    }
};

// Level, stereo and a clean start of a render of the song from its start.
void ExpectListenable(const host::AudioBuffer& audio, float least_peak) {
    ASSERT_EQ(audio.channels.size(), 2u);
    const std::vector<float>& left = audio.channels[0];
    const std::vector<float>& right = audio.channels[1];
    for (const auto& x : audio.channels) {
        EXPECT_LT(Peak(x), 1.0f);
        EXPECT_GT(Peak(x), least_peak);
        EXPECT_GT(Rms(x), 0.03);
        // The pad swells in: nothing in the first millisecond, then a level
        // that grows over the first half second.
        EXPECT_LT(Peak(x, 0.0, 0.001), 0.01f);
        EXPECT_LT(Rms(x, 0.0, 0.01), Rms(x, 0.01, 0.05));
        EXPECT_LT(Rms(x, 0.01, 0.05), Rms(x, 0.05, 0.2));
        EXPECT_LT(Rms(x, 0.05, 0.2), Rms(x, 0.2, 0.5));
    }
    std::vector<float> difference(left.size());
    for (size_t i = 0; i < left.size(); ++i) difference[i] = left[i] - right[i];
    EXPECT_GT(Rms(difference), 0.2 * Rms(left));
}

TEST_F(DemoSongTest, TheWholeSongStaysBelowFullScaleInStereoFromAQuietStart) {
    if (!std::filesystem::exists(kBank)) GTEST_SKIP() << "no SoundFont bank at " << kBank;
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(Library(), &error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_EQ(plugin->effect()->numOutputs, 2);
    const host::RenderResult result = Render(*plugin, Song(23.0), "demo-song");
    EXPECT_TRUE(plugin->messages.empty());
    ExpectListenable(result.audio, 0.5f);
    // The last chord and the echoes have died away.
    for (const auto& x : result.audio.channels) EXPECT_LT(Peak(x, 22.5), 0.01f);
}

TEST_F(DemoSongTest, EachPartSoundsAloneAndTheDrumsKeepTheBeat) {
    if (!std::filesystem::exists(kBank)) GTEST_SKIP() << "no SoundFont bank at " << kBank;
    for (const std::string part : {"Pad", "Bass", "Drums", "Keys"}) {
        SCOPED_TRACE(part);
        std::string error;
        auto plugin = vsthost::HostedPlugin::Load(Library(), &error);
        ASSERT_TRUE(plugin) << error;
        host::RenderOptions options = Song(3 * kBar);
        Solo(*plugin, part, options);
        const host::RenderResult result = Render(*plugin, options, "demo-song-" + part);
        const std::vector<float>& left = result.audio.channels.at(0);
        EXPECT_GT(Rms(left, kBar, 3 * kBar), 0.02);
        EXPECT_TRUE(plugin->messages.empty());
        if (part != "Drums") continue;
        // Bar 1 has quiet off-beat hats only; from bar 2 a kick starts on
        // every beat, within 5 ms of it, out of silence.
        EXPECT_LT(Peak(left, 0.0, kBar), 0.1f);
        for (double beat = kBar; beat < 3 * kBar; beat += kBeat) {
            SCOPED_TRACE(beat);
            EXPECT_LT(Peak(left, beat - 0.04, beat - 0.005), 0.02f);
            EXPECT_GT(Peak(left, beat, beat + 0.02), 0.2f);
            size_t onset = Frame(beat) - 100;
            while (onset < left.size() && std::fabs(left[onset]) < 0.05f) ++onset;
            EXPECT_GE(onset, Frame(beat));
            EXPECT_LE(onset, Frame(beat + 0.005));
        }
    }
}

TEST_F(DemoSongTest, WithoutItsBankTheSongSaysSoOnceAndPlaysTheRest) {
    std::string missing;
    for (const bool keys_alone : {false, true}) {
        SCOPED_TRACE(keys_alone);
        auto plugin = WithoutBank(keys_alone ? "KeysAlone" : "Song", &missing);
        ASSERT_TRUE(plugin);
        host::RenderOptions options = Song(5 * kBar);
        if (keys_alone) Solo(*plugin, "Keys", options);
        const host::RenderResult result =
            Render(*plugin, options, keys_alone ? "demo-song-no-bank-keys" : "demo-song-no-bank");
        if (keys_alone)
            for (const auto& x : result.audio.channels) EXPECT_EQ(Peak(x), 0.0f);
        else
            ExpectListenable(result.audio, 0.3f);
        ASSERT_EQ(plugin->messages.size(), 1u);
        EXPECT_NE(plugin->messages[0].find("Can't load file: " + missing), std::string::npos) << plugin->messages[0];
    }
}

}  // namespace
}  // namespace tl::test
