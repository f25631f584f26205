// Patches with sequencers, list and text entries and the command module,
// played through the built library as a host plays them: the sequencer's
// MIDI at its frames, a host parameter choosing a waveform, and program
// texts restored from a state chunk choosing the command that runs.
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "document/model/control.h"
#include "document/model/sequencer_controls.h"
#include "tests/shell/shell_fixture.h"

namespace tl::test {
namespace {

TEST_F(ShellTest, StepSequencerMidiReachesTheHostAtItsTicks) {
    PatchMaker p;
    auto* seq = dynamic_cast<doc::CStepSeq2*>(p.Add("Step Sequencer"));
    ASSERT_TRUE(seq);
    seq->current_pattern = 2;
    seq->step_counts[2] = 4;
    seq->steps[2][0] = {60, 100, 0, 0, false};
    seq->steps[2][1] = {62, 90, 0, 0, true};
    seq->steps[2][2] = {62, 80, 0, 0, false};
    seq->steps[2][3] = {-1, 0, 0, 0, false};
    p.ToHost(PatchMaker::Plug(*seq, "MIDI Out"));
    p.ToHost(PatchMaker::Plug(*p.Add("Float Adder"), "Out"));  // a host needs audio
    auto plugin = Load(p, "Sequencer");
    ASSERT_TRUE(plugin);
    host::RenderOptions options;
    options.seconds = 1.0;
    host::RenderResult result = Render(*plugin, options, "sequencer-midi");
    EXPECT_TRUE(plugin->messages.empty());

    std::vector<int64_t> clocks;
    std::vector<std::array<int64_t, 3>> notes;  // frame, status, note
    for (const auto& e : result.midi_out) {
        if (e.data[0] == 0xF8) clocks.push_back(e.frame);
        if ((e.data[0] & 0xE0) == 0x80) notes.push_back({e.frame, e.data[0], e.data[1]});
    }
    ASSERT_GE(clocks.size(), 9u);
    std::vector<int64_t> steps;
    for (size_t i = 1; i < 9; ++i) steps.push_back(clocks[i] - clocks[i - 1]);
    EXPECT_EQ(steps, (std::vector<int64_t>{918, 919, 919, 919, 918, 919, 919, 919}));
    ASSERT_FALSE(result.midi_out.empty());
    EXPECT_EQ(result.midi_out.front().data[0], 0xFA);
    // Tick k at floor(918.75 k): 60 for five ticks, 62 tied over two steps,
    // a rest; the bar of 24 ticks again.
    auto tick = [](int64_t k) { return int64_t(std::floor(918.75 * double(k))); };
    ASSERT_GE(notes.size(), 6u);
    const std::vector<std::array<int64_t, 3>> first = {{tick(0), 0x90, 60}, {tick(5), 0x80, 60}, {tick(6), 0x90, 62},
                                                       {tick(17), 0x80, 62}, {tick(24), 0x90, 60}, {tick(29), 0x80, 60}};
    const std::vector<std::array<int64_t, 3>> got(notes.begin(), notes.begin() + 6);
    EXPECT_EQ(got, first);
}

// Amplitude of the hz component of x (Hann window) at 44.1 kHz.
double Level(const float* x, size_t n, double hz) {
    const double pi = 3.141592653589793;
    double re = 0.0, im = 0.0, norm = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(n));
        re += w * x[i] * std::cos(2.0 * pi * hz * double(i) / 44100.0);
        im += w * x[i] * std::sin(2.0 * pi * hz * double(i) / 44100.0);
        norm += w;
    }
    return 2.0 * std::hypot(re, im) / norm;
}

TEST_F(ShellTest, AHostParameterOnAListEntryPicksTheOscillatorsWaveform) {
    PatchMaker p;
    auto* list = dynamic_cast<doc::CControl*>(p.Add("List Entry"));
    ASSERT_TRUE(list);
    doc::CUG* osc = p.Add("Oscillator");
    PatchMaker::Wire(PatchMaker::Plug(*list, "Choice"), PatchMaker::Plug(*osc, "Waveform"));
    for (int program = 0; program < list->program_count(); ++program) list->set_int_value(program, 0);  // "Sine"
    p.ToHost(PatchMaker::Plug(*osc, "Audio Out"));
    auto plugin = Load(p, "ListEntry");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    ASSERT_EQ(fx->numParams, 1);
    EXPECT_EQ(plugin->DispatchText(vst2::effGetParamName, 0, 64), "Waveform");
    EXPECT_EQ(fx->getParameter(fx, 0), 0.0f);

    // Halfway along seven waveforms: entry 3, "Triangle", from frame 22050.
    host::RenderOptions options;
    options.seconds = 1.0;
    options.parameters = {{0, 0.5f, 22050}};
    host::RenderResult result = Render(*plugin, options, "list-entry-waveform");
    ASSERT_EQ(result.audio.channels.size(), 1u);
    const std::vector<float>& x = result.audio.channels[0];
    const double sine_third = Level(x.data() + 8192, 8192, 1320.0) / Level(x.data() + 8192, 8192, 440.0);
    const double triangle_third = Level(x.data() + 30000, 8192, 1320.0) / Level(x.data() + 30000, 8192, 440.0);
    EXPECT_LT(sine_third, 1e-3);
    EXPECT_NEAR(triangle_third, 1.0 / 9.0, 0.01);
    EXPECT_EQ(fx->getParameter(fx, 0), 0.5f);
    EXPECT_EQ(plugin->DispatchText(vst2::effGetParamDisplay, 0, 64), "Triangle");
    // The engine's change is the host's own write: it is not reported back.
    EXPECT_TRUE(result.automation.empty());
}

// A patch whose program texts are command lines: each pulse on the host's
// input runs the current program's command through "OS Command".
PatchMaker CommandPatch(const std::function<std::string(int)>& text_for) {
    PatchMaker p;
    p.Add("Patch Select");
    auto* text = dynamic_cast<doc::CControl*>(p.Add("Text Entry"));
    doc::CUG* command = p.Add("OS Command");
    PatchMaker::Wire(PatchMaker::Plug(*text, "Text Out"), PatchMaker::Plug(*command, "Command"));
    for (int program = 0; program < text->program_count(); ++program) text->set_text_value(program, text_for(program));
    p.FromHost(PatchMaker::Plug(*command, "Trigger in"));
    doc::CUG* out = p.Add("Float Adder");
    p.ToHost(PatchMaker::Plug(*out, "Out"));
    return p;
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ShellTest, ProgramTextsFromAStateChunkChooseTheCommandThatRunsInTheModuleFolder) {
    std::vector<uint8_t> chunk;
    {
        auto a = vsthost::HostedPlugin::Load(
            Bundle(CommandPatch([](int program) { return "echo p" + std::to_string(program) + ">>runs.txt"; }),
                   "Texts", folder_ / "a"),
            nullptr);
        ASSERT_TRUE(a);
        chunk = a->GetChunk(false);
        ASSERT_FALSE(chunk.empty());
    }
    const std::filesystem::path module_folder = folder_ / "b";
    auto b = vsthost::HostedPlugin::Load(
        Bundle(CommandPatch([](int) { return std::string("echo wrong>>runs.txt"); }), "Commands", module_folder),
        nullptr);
    ASSERT_TRUE(b);
    vst2::AEffect* fx = b->effect();
    ASSERT_EQ(fx->numInputs, 1);
    const std::filesystem::path before = std::filesystem::current_path();

    constexpr int32_t kFrames = 512;
    b->Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    b->Dispatch(vst2::effSetBlockSize, 0, kFrames);
    b->Dispatch(vst2::effMainsChanged, 0, 1);
    // The chunk arrives while the engine runs.
    b->Dispatch(vst2::effSetChunk, 0, intptr_t(chunk.size()), chunk.data());
    std::vector<float> in(kFrames), out(kFrames);
    float* ins[1] = {in.data()};
    float* outs[1] = {out.data()};
    const std::filesystem::path runs = module_folder / "runs.txt";
    std::vector<std::string> expected;
    for (int32_t program : {3, 7, 12}) {
        b->Dispatch(vst2::effSetProgram, 0, program);
        // A quiet block, then one with a 5 V pulse.
        std::fill(in.begin(), in.end(), 0.0f);
        fx->processReplacing(fx, ins, outs, kFrames);
        std::fill(in.begin() + 100, in.begin() + 200, 0.5f);
        fx->processReplacing(fx, ins, outs, kFrames);
        expected.push_back("p" + std::to_string(program));
        for (int i = 0; i < 5000 && Lines(runs) != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(Lines(runs), expected);
    }
    b->Dispatch(vst2::effMainsChanged, 0, 0);
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_FALSE(std::filesystem::exists(before / "runs.txt"));
    EXPECT_TRUE(b->messages.empty());
}

}  // namespace
}  // namespace tl::test
