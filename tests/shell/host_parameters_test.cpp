// The patch's controls as the host sees them: parameter order and texts,
// automation in both directions, programs and state chunks, all through the
// built library as a host drives it.
#include <cmath>
#include <cstring>

#include "document/model/control.h"
#include "shell/tl_vst.h"
#include "tests/shell/shell_fixture.h"

namespace tl::test {
namespace {


// A slider from 0 to 10 V whose output goes to the host (1.0 = 10 V).
doc::CControl* AddSlider(PatchMaker& p, const char* title, double volts, bool to_host) {
    // The cast gives null when the added module is no control. The helper throws then because
    // ASSERT macros return without a value and so cannot stand in a function that returns a
    // pointer.
    auto* slider = dynamic_cast<doc::CControl*>(p.Add("Slider"));
    if (!slider) throw std::runtime_error("a slider is not a control");
    // Wiring a control configures it from the plug it drives: settings come after.
    if (to_host) p.ToHost(PatchMaker::Plug(*slider, "Signal Out"));
    slider->set_title(title);
    PatchMaker::Plug(*slider, "Lo Value").set_value("0");
    PatchMaker::Plug(*slider, "Hi Value").set_value("10");
    // Each program starts with the same voltage, so switching programs shows no difference until a
    // test overwrites one of them, as the program test does with program 3.
    for (int program = 0; program < slider->program_count(); ++program) slider->set_double_value(program, volts);
    return slider;
}

std::string ParamName(vsthost::HostedPlugin& plugin, int32_t index) {
    return plugin.DispatchText(vst2::effGetParamName, index, 64);
}

// A host that records what the effect reports as automation.
struct AutomationHost {
    // The effect takes a plain function pointer, so the callback has no object of its own and
    // records into static members.
    static intptr_t TL_VST_CALL Callback(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
        if (opcode == vst2::audioMasterVersion) return vst2::kVstVersion;
        if (opcode == vst2::audioMasterVendorSpecific && index == vst2::kTonelatheMessageCall)
            return vst2::kTonelatheMessageCall;
        if (opcode == vst2::audioMasterAutomate) {
            last_index = index;
            last_value = opt;
            ++count;
        }
        return 0;
    }
    static inline int32_t last_index = -1;
    static inline float last_value = 0;
    // The counter is shared by the whole process and nothing sets it back. A test that expects an
    // exact count has to be the first to use this host, or zero the counter itself.
    static inline int count = 0;
};

TEST_F(ShellTest, ParametersAreTheAutomatableControlsFirstThenByName) {
    PatchMaker p;
    AddSlider(p, "b", 0, false);
    // In byte order "0" comes before the letters, so a sort by name alone would put this entry at
    // index 0. Its place at index 3 shows that automatable controls come first and names decide
    // only after that.
    p.Add("Text Entry")->set_title("0");
    AddSlider(p, "a", 0, false);
    AddSlider(p, "B", 0, false);  // byte order: upper case before lower case
    auto plugin = Load(p, "Order");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    ASSERT_EQ(fx->numParams, 4);
    EXPECT_EQ(ParamName(*plugin, 0), "B");
    EXPECT_EQ(ParamName(*plugin, 1), "a");
    EXPECT_EQ(ParamName(*plugin, 2), "b");
    EXPECT_EQ(ParamName(*plugin, 3), "0");
    // Index 0 is the slider "B" and index 3 is the text entry, the one control here that the host
    // may not automate.
    EXPECT_EQ(plugin->Dispatch(vst2::effCanBeAutomated, 0), 1);
    EXPECT_EQ(plugin->Dispatch(vst2::effCanBeAutomated, 3), 0);
    // Outside the list: nothing, never a read past it.
    EXPECT_EQ(plugin->Dispatch(vst2::effCanBeAutomated, 4), 0);
    EXPECT_EQ(ParamName(*plugin, 4), "");
    EXPECT_EQ(ParamName(*plugin, -1), "");
    EXPECT_EQ(fx->getParameter(fx, 4), 0.f);
    EXPECT_NE(fx->flags & vst2::effFlagsProgramChunks, 0);
    // Without "Patch Select" the host sees one program, whatever the header says.
    EXPECT_EQ(fx->numPrograms, 1);
}

TEST_F(ShellTest, HostWritesReachTheDocumentWhileSuspendedAndAreNotEchoed) {
    PatchMaker p;
    AddSlider(p, "Level", 2.0, true);
    auto plugin = Load(p, "Suspended");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    int automations = 0;
    plugin->on_automate = [&](int32_t, float) { ++automations; };
    EXPECT_FLOAT_EQ(fx->getParameter(fx, 0), 0.2f);
    fx->setParameter(fx, 0, 0.75f);
    EXPECT_FLOAT_EQ(fx->getParameter(fx, 0), 0.75f);
    // The host's 0 to 1 covers the slider's 0 to 10 V, so 0.75 reads as 7.5 V, with two decimals.
    // No block has been rendered yet, so the text cannot depend on a running engine.
    EXPECT_EQ(plugin->DispatchText(vst2::effGetParamDisplay, 0, 64), "7.50");
    EXPECT_EQ(automations, 0);
    // The engine built at resume starts from the written value.
    host::RenderOptions options;
    options.seconds = 0.05;
    host::RenderResult result = Render(*plugin, options, "param-suspended");
    ASSERT_EQ(result.audio.channels.size(), 1u);
    EXPECT_NEAR(result.audio.channels[0].back(), 0.75f, 1e-5);
    EXPECT_TRUE(result.automation.empty());
}

TEST_F(ShellTest, AutomationTakesEffectAtTheStartOfTheBlockThatHoldsItsFrame) {
    PatchMaker p;
    AddSlider(p, "Level", 1.0, true);
    auto plugin = Load(p, "Automated");
    ASSERT_TRUE(plugin);
    // Two block sizes put frame 1000 at different distances from the start of its block: 40 frames
    // in for 64, 118 frames in for 441.
    for (int32_t block : {64, 441}) {
        host::RenderOptions options;
        options.seconds = 0.2;
        options.block_size = block;
        options.parameters = {{0, 0.5f, 1000}};
        host::RenderResult result = Render(*plugin, options, "param-automated-" + std::to_string(block));
        const std::vector<float>& out = result.audio.channels.at(0);
        // The integer division rounds down to a block boundary: 1000 / 64 * 64 is 960 and 1000 /
        // 441 * 441 is 882.
        const int64_t start = 1000 / block * block;
        // A host write glides to its new value over 1/32 of a second, which is 1378 frames at
        // 44100 Hz. The checks below look at the frame before the block, the first movement, the
        // middle of the glide and its end.
        const int64_t ramp = int64_t(kShellSampleRate) / 32;
        EXPECT_NEAR(out[size_t(start - 1)], 0.1f, 1e-6) << block;
        EXPECT_GT(out[size_t(start + 1)], 0.1f) << block;
        EXPECT_LT(out[size_t(start + ramp / 2)], 0.5f) << block;
        EXPECT_NEAR(out[size_t(start + ramp + 1)], 0.5f, 1e-5) << block;
        // The host's own write never comes back to it.
        EXPECT_TRUE(result.automation.empty()) << block;
        // The next render starts from the document's value, which the engine
        // reported back.
        EXPECT_NEAR(plugin->effect()->getParameter(plugin->effect(), 0), 0.5f, 1e-6);
        // Puts the level back to 1 V for the next block size; otherwise that pass would begin at
        // 0.5 and its check of the frame before the change would fail.
        plugin->effect()->setParameter(plugin->effect(), 0, 0.1f);
    }
}

// A slider at 0 V bound to controller 7 of the host's MIDI.
void AddControlledSlider(PatchMaker& p) {
    doc::CControl* slider = AddSlider(p, "Cutoff", 0.0, true);
    // The binding is spread over three places: the controller number on the slider, the setting on
    // the patch, and an automator that receives the host's MIDI.
    PatchMaker::Plug(*slider, "MIDI Controller ID").set_value("7");
    PatchMaker::Plug(*p.patch, "MIDI Automation").set_value("1");
    p.FromHost(PatchMaker::Plug(*p.Add("MIDI Automator"), "MIDI In"));
}

TEST_F(ShellTest, AMidiControllerMovesItsControlAndTheHostHearsOfIt) {
    PatchMaker p;
    AddControlledSlider(p);
    auto plugin = Load(p, "Controller");
    ASSERT_TRUE(plugin);
    host::RenderOptions options;
    options.seconds = 0.2;
    options.block_size = 128;
    // Each event is a frame and a MIDI message: 0xB0 is a control change on the first channel,
    // followed by the controller number and its value. The value 127 is full scale, so the slider
    // goes to 10 V and the output to 1.0.
    options.events = {{2000, {0xB0, 7, 127}}, {5000, {0xB0, 10, 64}}};  // controller 10 is not bound
    host::RenderResult result = Render(*plugin, options, "param-controller");
    const std::vector<float>& out = result.audio.channels.at(0);
    // Frame 2000 lies inside the block that starts at 1920, yet frame 1999 is still silent. MIDI
    // acts at its own frame, while a host parameter write acts from the start of its block.
    EXPECT_EQ(out[1999], 0.f);
    EXPECT_GT(out[2001], 0.f);
    EXPECT_NEAR(out.back(), 1.0f, 1e-5);
    ASSERT_EQ(result.automation.size(), 1u);
    EXPECT_EQ(result.automation[0].index, 0);
    EXPECT_NEAR(result.automation[0].value, 1.0f, 1e-6);
    EXPECT_NEAR(plugin->effect()->getParameter(plugin->effect(), 0), 1.0f, 1e-6);
}

// The engine signals the control once per message; between two idle calls
// the panel side takes the change once, with the last value.
TEST_F(ShellTest, AThousandControllerMessagesInOneBlockAreOneChangeAtTheNextIdle) {
    PatchMaker p;
    AddControlledSlider(p);
    auto plugin = Load(p, "Controllers");
    ASSERT_TRUE(plugin);
    host::RenderOptions options;
    options.seconds = 0.01;  // 441 frames: one block
    options.block_size = 512;
    // The values run from 0 to 126 and the frames from 0 to 399. The value 127 at frame 420 is
    // therefore both unique and last, and an automation value of 1.0 can come from no other
    // message.
    for (int i = 0; i < 1000; ++i) options.events.push_back({i % 400, {0xB0, 7, uint8_t(i % 127)}});
    options.events.push_back({420, {0xB0, 7, 127}});
    host::RenderResult result = Render(*plugin, options, "param-controllers");
    ASSERT_EQ(result.automation.size(), 1u);
    EXPECT_NEAR(result.automation[0].value, 1.0f, 1e-6);
}

TEST_F(ShellTest, AnEditorSideChangeGoesOutAsAutomationAndIntoTheEngine) {
    PatchMaker p;
    AddSlider(p, "Level", 1.0, true);
    p.Save(folder_ / "Editor.dat");
    // Starts as true, so a constructor that never reports success fails the test.
    bool failed = true;
    // Built directly instead of loaded as a library, because the test needs parameters() to reach
    // the control behind host index 0 and change it from the editor's side.
    auto effect = std::make_unique<shell::TlVst>(&AutomationHost::Callback, folder_ / "Editor.lib", &failed);
    ASSERT_FALSE(failed);
    auto* control = effect->parameters().at(0)->parameter;
    ASSERT_NE(control, nullptr);
    effect->setBlockSize(64);
    effect->resume();
    control->SetValueFor(-1, "4.0");
    // The automation goes out during SetValueFor itself, with no block and no idle call in
    // between. On the 0 to 10 V range, 4 V is reported as 0.4.
    EXPECT_EQ(AutomationHost::count, 1);
    EXPECT_EQ(AutomationHost::last_index, 0);
    EXPECT_FLOAT_EQ(AutomationHost::last_value, 0.4f);
    std::vector<float> out(64);
    float* outs[1] = {out.data()};
    vst2::AEffect* fx = effect->getAeffect();
    // The 40 blocks make 2560 frames, which gives the glide time to finish. The buffer is reused,
    // so out.back() is the last frame of the last block.
    for (int i = 0; i < 40; ++i) fx->processReplacing(fx, nullptr, outs, 64);
    EXPECT_NEAR(out.back(), 0.4f, 1e-5);
    // The same value from the host is no news.
    fx->setParameter(fx, 0, 0.4f);
    EXPECT_EQ(AutomationHost::count, 1);
    effect->suspend();
}

TEST_F(ShellTest, ProgramsSwitchTheControlsAndCopyWithTheirNames) {
    PatchMaker p;
    doc::CControl* slider = AddSlider(p, "Level", 1.0, true);
    // Only program 3 holds 6 V and the others 1 V, so a reading of 0.6 or 0.1 tells which program
    // is playing.
    slider->set_double_value(3, 6.0);
    p.Add("Patch Select");
    p.document().header.program_count = 8;
    auto plugin = Load(p, "Programs");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    ASSERT_EQ(fx->numPrograms, 8);
    // Out of range: refused, nothing changes.
    plugin->Dispatch(vst2::effSetProgram, 0, 8);
    plugin->Dispatch(vst2::effSetProgram, 0, -1);
    EXPECT_EQ(plugin->Dispatch(vst2::effGetProgram), 0);
    EXPECT_EQ(plugin->Dispatch(vst2::effCopyProgram, 128), 0);
    EXPECT_EQ(plugin->Dispatch(vst2::effCopyProgram, -1), 0);

    host::RenderOptions options;
    options.seconds = 0.1;
    options.program = 3;
    host::RenderResult result = Render(*plugin, options, "param-program");
    EXPECT_NEAR(result.audio.channels.at(0).back(), 0.6f, 1e-5);
    EXPECT_EQ(plugin->Dispatch(vst2::effGetProgram), 3);
    EXPECT_FLOAT_EQ(fx->getParameter(fx, 0), 0.6f);

    char name[32] = "Lead";
    plugin->Dispatch(vst2::effSetProgramName, 0, 0, name);
    // The index names the destination; the source is the current program, 3 since the render. The
    // copy leaves the source's name alone and puts "(Copy 1)" before its own.
    EXPECT_EQ(plugin->Dispatch(vst2::effCopyProgram, 5), 1);
    EXPECT_EQ(plugin->DispatchText(vst2::effGetProgramName), "Lead");
    char indexed[32] = {};
    EXPECT_EQ(plugin->Dispatch(vst2::effGetProgramNameIndexed, 5, -1, indexed), 1);
    EXPECT_STREQ(indexed, "(Copy 1) Lead");
    EXPECT_EQ(plugin->Dispatch(vst2::effGetProgramNameIndexed, 128, -1, indexed), 0);
    plugin->Dispatch(vst2::effSetProgram, 0, 5);
    // Program 5 held 1 V before the copy, so 0.6 shows that the control values were copied along
    // with the name.
    EXPECT_FLOAT_EQ(fx->getParameter(fx, 0), 0.6f);
    plugin->Dispatch(vst2::effSetProgram, 0, 0);
    EXPECT_FLOAT_EQ(fx->getParameter(fx, 0), 0.1f);
}

TEST_F(ShellTest, StateChunksRoundTripThroughAFreshInstance) {
    PatchMaker p;
    AddSlider(p, "Level", 1.0, true);
    AddSlider(p, "Depth", 3.0, false);
    p.Add("Text Entry")->set_title("Words");
    p.Add("Patch Select");
    const std::filesystem::path library = Bundle(p, "Chunks");
    std::string error;
    auto first = vsthost::HostedPlugin::Load(library, &error);
    ASSERT_TRUE(first) << error;
    vst2::AEffect* fx = first->effect();
    // Parameters are sorted by title, not by the order of adding: index 0 is "Depth" and index 1
    // is "Level". This write goes to program 0, while the next one and the name go to program 2.
    fx->setParameter(fx, 0, 0.9f);
    first->Dispatch(vst2::effSetProgram, 0, 2);
    fx->setParameter(fx, 1, 0.25f);
    char name[32] = "Second";
    first->Dispatch(vst2::effSetProgramName, 0, 0, name);

    for (bool preset : {false, true}) {
        const std::vector<uint8_t> saved = first->GetChunk(preset);
        ASSERT_FALSE(saved.empty());
        auto second = vsthost::HostedPlugin::Load(library, &error);
        ASSERT_TRUE(second) << error;
        // The parameter and name read below belong to the current program, so the fresh instance
        // has to stand on program 2, as the first one does.
        second->Dispatch(vst2::effSetProgram, 0, 2);
        // The host loads its own state: nothing of it comes back as automation.
        int automations = 0;
        second->on_automate = [&](int32_t, float) { ++automations; };
        // The call returns 0 here and also for the damaged chunks below, so the result does not
        // tell whether the state was taken. The byte comparison after it does.
        EXPECT_EQ(second->Dispatch(vst2::effSetChunk, preset ? 1 : 0, intptr_t(saved.size()),
                                   const_cast<uint8_t*>(saved.data())),
                  0);
        EXPECT_EQ(second->GetChunk(preset), saved) << (preset ? "preset" : "bank");
        vst2::AEffect* fx2 = second->effect();
        EXPECT_FLOAT_EQ(fx2->getParameter(fx2, 1), 0.25f);
        EXPECT_EQ(second->DispatchText(vst2::effGetProgramName), "Second");
        EXPECT_TRUE(second->messages.empty());
        EXPECT_EQ(automations, 0);
    }
    // A chunk of another kind is ignored, and damaged ones change nothing
    // the host can see go wrong.
    const std::vector<uint8_t> bank = first->GetChunk(false);
    // The cuts run from an empty chunk to one that lacks only its last byte. For the empty one,
    // data() may be a null pointer.
    for (size_t cut : {size_t(0), size_t(3), size_t(9), bank.size() / 2, bank.size() - 1}) {
        std::vector<uint8_t> damaged(bank.begin(), bank.begin() + ptrdiff_t(cut));
        EXPECT_EQ(first->Dispatch(vst2::effSetChunk, 0, intptr_t(damaged.size()), damaged.data()), 0);
    }
    // The comparison comes after all five damaged chunks, so the bank must still match byte for
    // byte once the last of them has been offered.
    EXPECT_EQ(first->GetChunk(false), bank);
}

}  // namespace
}  // namespace tl::test
