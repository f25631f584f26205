// MIDI patches through the built plug-in library, as a host runs them: a
// "MIDI Player" playing the saw voice from a file beside the library, and
// host MIDI through a "MIDI Filter" back to the host.
#include <fstream>
#include <iterator>

#include "document/model/connect.h"
#include "document/model/control.h"
#include "document/model/embedded_file.h"
#include "document/model/library_resource.h"
#include "tests/shell/shell_fixture.h"
#include "tools/host/audio_analysis.h"

namespace tl::test {
namespace {

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The document a library carries.
std::vector<uint8_t> CarriedDocument(std::filesystem::path library) {
#if defined(_WIN32)
    auto found = doc::FindLibraryResource(ReadFileBytes(library), "TL1", 165);
    return found ? *found : std::vector<uint8_t>{};
#else
    return ReadFileBytes(library.replace_extension(".dat"));
#endif
}

void PutQuantity(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n-- > 0) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

// Three notes (ticks at 480 a quarter, 120 bpm), the end at tick 1920.
std::vector<uint8_t> TuneFile() {
    std::vector<uint8_t> t;
    uint32_t last = 0;
    auto at = [&](uint32_t tick, std::initializer_list<uint8_t> message) {
        PutQuantity(t, tick - last);
        last = tick;
        t.insert(t.end(), message);
    };
    at(0, {0x90, 57, 100});
    at(240, {0x80, 57, 64});
    at(480, {0x90, 64, 90});
    at(720, {0x80, 64, 64});
    at(1200, {0x90, 69, 110});
    at(1440, {0x80, 69, 64});
    at(1920, {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0,
                                 uint8_t(t.size())};
    // Appended one by one: a range insert here trips GCC 12's bounds warning.
    for (uint8_t byte : t) file.push_back(byte);
    return file;
}

class MidiPatchTest : public ShellTest {
protected:
    std::unique_ptr<vsthost::HostedPlugin> LoadDocument(doc::CTonelatheDocBase& document, const std::string& name) {
        const std::filesystem::path path = folder_ / (name + ".tldoc");
        {
            const std::vector<uint8_t> bytes = document.WriteDocument();
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        std::string error;
        const std::filesystem::path library = cli::BundlePatch(path, Library(), folder_ / name, &error);
        EXPECT_FALSE(library.empty()) << error;
        auto plugin = vsthost::HostedPlugin::Load(library, &error);
        EXPECT_NE(plugin, nullptr) << error;
        return plugin;
    }
};

// The player's notes reach the voice at the samples host notes at the same
// frames would: the two renders are the same, sample for sample. The render
// ends when the player, half a second after the file's end, asks to stop.
TEST_F(MidiPatchTest, AMidiPlayerPlaysTheSawVoiceAtTheSamplesOfItsTicks) {
    const std::vector<uint8_t> saw_voice = CarriedDocument(SawVoiceLibrary());
    ASSERT_FALSE(saw_voice.empty());

    doc::CTonelatheDocBase with_player;
    ASSERT_TRUE(with_player.ReadDocument(saw_voice));
    doc::CContainer* patch = with_player.patch_container();
    ASSERT_NE(patch, nullptr);
    doc::CUG* player = PatchMaker::Add(*patch, "MIDI Player");
    PatchMaker::Plug(*player, "File Name").set_value("tune");
    doc::CUG* voice = nullptr;
    for (const auto& child : patch->children())
        if (auto* m = dynamic_cast<doc::CUG*>(child.get()); m && m->title() == "Voice") voice = m;
    ASSERT_NE(voice, nullptr);
    PatchMaker::Wire(PatchMaker::Plug(*player, "MIDI Out"), PatchMaker::Plug(*voice, "MIDI In"));
    // File names resolve in the folder named after the library, beside it.
    std::filesystem::create_directories(folder_ / "Player");
    {
        const std::vector<uint8_t> tune = TuneFile();
        std::ofstream(folder_ / "Player" / "tune.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));
    }
    auto played = LoadDocument(with_player, "Player");
    ASSERT_NE(played, nullptr);

    host::RenderOptions options;
    options.seconds = 5.0;
    options.until_stop = true;
    const host::RenderResult from_file = Render(*played, options, "midi_player_saw_voice");
    EXPECT_TRUE(played->messages.empty()) << played->messages.front();
    // Stop at tick 1920 (88200), the engine's stop request 22050 samples
    // later, inside the block of 512 that ends at 110592.
    EXPECT_TRUE(from_file.stopped);
    EXPECT_EQ(from_file.audio.frames(), 110592u);

    // The same tune carried inside the document, with no file on disk: the
    // plug-in finds it among the document's embedded files.
    auto carried_tune = std::make_unique<doc::imbedded_file>();
    carried_tune->path = "C:\\Songs\\TUNE.MID";
    carried_tune->bytes = TuneFile();
    with_player.AddEmbeddedFile(std::move(carried_tune));
    auto carried = LoadDocument(with_player, "Carried");
    ASSERT_NE(carried, nullptr);
    const host::RenderResult from_document = Render(*carried, options, "midi_player_embedded_tune");
    EXPECT_TRUE(carried->messages.empty()) << carried->messages.front();
    EXPECT_EQ(from_document.audio.channels, from_file.audio.channels);

    doc::CTonelatheDocBase plain;
    ASSERT_TRUE(plain.ReadDocument(saw_voice));
    auto hosted = LoadDocument(plain, "Plain");
    ASSERT_NE(hosted, nullptr);
    host::RenderOptions by_host;
    by_host.seconds = double(from_file.audio.frames()) / 44100.0;
    // floor(tick x 45.9375)
    by_host.events = {{0, {0x90, 57, 100}},      {11025, {0x80, 57, 64}},  {22050, {0x90, 64, 90}},
                      {33075, {0x80, 64, 64}},  {55125, {0x90, 69, 110}}, {66150, {0x80, 69, 64}}};
    const host::RenderResult from_host = Render(*hosted, by_host, "midi_player_saw_voice_reference");

    ASSERT_EQ(from_file.audio.channels.size(), from_host.audio.channels.size());
    const std::vector<float>& a = from_file.audio.channels[0];
    const std::vector<float>& b = from_host.audio.channels[0];
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // And it is music: three notes, A3, E4 and A4, each starting from silence
    // at its sample.
    const host::AudioFigures figures = host::Analyse({a}, 44100.0);
    EXPECT_GT(figures.peak, 0.05);
    const std::pair<size_t, double> notes[] = {{0, 220.0}, {22050, 329.63}, {55125, 440.0}};
    for (const auto& [onset, hz] : notes) {
        const std::vector<float> held(a.begin() + long(onset) + 441, a.begin() + long(onset) + 441 + 8192);
        EXPECT_NEAR(host::Analyse({held}, 44100.0).strongest_hz, hz, hz * 0.02) << onset;
        float before = 0.0f, after = 0.0f;
        for (size_t i = onset >= 64 ? onset - 64 : 0; i < onset; ++i) before = std::max(before, std::abs(a[i]));
        for (size_t i = onset; i < onset + 2205; ++i) after = std::max(after, std::abs(a[i]));
        EXPECT_LT(before, 1e-3) << onset;
        EXPECT_GT(after, 0.02) << onset;
    }
}

// Host MIDI through a filter (channel 2, notes from 40) comes back with the
// frames it went in at; the plug-in says it takes and sends MIDI.
TEST_F(MidiPatchTest, HostMidiThroughAFilterComesBackAtItsFrames) {
    PatchMaker p;
    doc::CUG* filter = p.Add("MIDI Filter");
    PatchMaker::Plug(*filter, "Channel Lo").set_value("2");
    PatchMaker::Plug(*filter, "Channel Hi").set_value("2");
    PatchMaker::Plug(*filter, "Note Lo").set_value("40");
    p.FromHost(PatchMaker::Plug(*filter, "MIDI In"));
    p.ToHost(PatchMaker::Plug(*filter, "MIDI Out"));
    auto plugin = Load(p, "Filter");
    ASSERT_NE(plugin, nullptr);
    char receive[] = "receiveVstMidiEvent", send[] = "sendVstMidiEvent";
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, receive), 1);
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, send), 1);

    host::RenderOptions options;
    options.seconds = 0.1;
    options.block_size = 512;
    options.events = {
        {3, {0x91, 60, 100}},    {300, {0x91, 39, 100}},  // too low
        {301, {0x90, 60, 100}},                            // channel 1
        {400, {0xB1, 7, 99}},    {511, {0xF8, 0, 0}},     {512, {0x81, 60, 0}},
        {900, {0x92, 60, 1}},                              // channel 3
        {1500, {0x91, 127, 1}},  {2047, {0xE1, 0, 64}},
    };
    host::RenderResult result;  // MIDI only: no sound to keep
    std::string error;
    ASSERT_TRUE(host::Render(*plugin, options, &result, &error)) << error;
    std::vector<std::string> lines;
    for (const auto& e : result.midi_out) lines.push_back(host::FormatEventLine(e));
    std::vector<std::string> expected;
    for (const auto& [frame, data] : std::vector<std::pair<int64_t, std::array<uint8_t, 3>>>{
             {3, {0x91, 60, 100}}, {400, {0xB1, 7, 99}}, {511, {0xF8, 0, 0}}, {512, {0x81, 60, 0}},
             {1500, {0x91, 127, 1}}, {2047, {0xE1, 0, 64}}}) {
        host::HostMidiOut e{frame, frame / 512, int32_t(frame % 512), {data[0], data[1], data[2]}};
        expected.push_back(host::FormatEventLine(e));
    }
    EXPECT_EQ(lines, expected);

    PatchMaker silent;
    silent.ToHost(PatchMaker::Plug(*silent.Add("Float Adder"), "Out"));
    auto no_midi = Load(silent, "NoMidi");
    ASSERT_NE(no_midi, nullptr);
    EXPECT_EQ(no_midi->Dispatch(vst2::effCanDo, 0, 0, receive), -1);
    EXPECT_EQ(no_midi->Dispatch(vst2::effCanDo, 0, 0, send), -1);
}

// A program change from the host reaches a control through "Patch Select";
// the control's new value leaves through the automator's output, which the
// engine built beside the "MIDI Automator" and gave the automator's wires.
TEST_F(MidiPatchTest, AControlMovedByAProgramChangeGoesOutAsItsController) {
    PatchMaker p;
    PatchMaker::Plug(*p.patch, "MIDI Automation").set_value("1");
    auto* slider = dynamic_cast<doc::CControl*>(p.Add("Slider"));
    ASSERT_NE(slider, nullptr);
    p.ToHost(PatchMaker::Plug(*slider, "Signal Out"));
    PatchMaker::Plug(*slider, "Lo Value").set_value("0");
    PatchMaker::Plug(*slider, "Hi Value").set_value("10");
    PatchMaker::Plug(*slider, "MIDI Controller ID").set_value("7");
    for (int program = 0; program < slider->program_count(); ++program) slider->set_double_value(program, 0.0);
    slider->set_double_value(2, 5.0);
    doc::CUG* select = p.Add("Patch Select");
    doc::CUG* automator = p.Add("MIDI Automator");
    p.FromHost(PatchMaker::Plug(*select, "MIDI In"));
    doc::CPlug2* host_midi = nullptr;
    for (const auto& plug : p.io->plugs())
        if (!plug->connections().empty()) host_midi = plug.get();
    ASSERT_NE(host_midi, nullptr);
    PatchMaker::Wire(*host_midi, PatchMaker::Plug(*automator, "MIDI In"));
    p.ToHost(PatchMaker::Plug(*automator, "MIDI Out"));
    p.document().header.program_count = 4;
    auto plugin = Load(p, "Automation");
    ASSERT_NE(plugin, nullptr);

    host::RenderOptions options;
    options.seconds = 0.1;
    options.block_size = 128;
    options.events = {{1000, {0xC0, 2, 0}}};
    const host::RenderResult result = Render(*plugin, options, "midi_automation_out");
    EXPECT_TRUE(plugin->messages.empty()) << plugin->messages.front();
    // 5 V of 10: 8128 of 16256, as controller 7 (63) and its fine partner 39
    // (64), at the end of the slice that held the program change.
    std::vector<std::string> lines;
    for (const auto& e : result.midi_out) lines.push_back(host::FormatEventLine(e));
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"frame\":1024,\"block\":8,\"delta\":0,\"data\":[176,7,63]}",
                                               "{\"frame\":1024,\"block\":8,\"delta\":0,\"data\":[176,39,64]}"}));
    EXPECT_NEAR(result.audio.channels.at(0).back(), 0.5f, 1e-5);
}

}  // namespace
}  // namespace tl::test
