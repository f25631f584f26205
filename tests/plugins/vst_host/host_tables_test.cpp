// The "VST Plugin" module with a small plug-in of our own (fixture/): what
// the plug-in receives and sends, its programs as patch parameters, MIDI
// automation, the staging delay, the replacing probe and the stored form.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/model/document.h"
#include "editor/view/combo_box.h"
#include "editor/view/default_widget.h"
#include "editor/view/edit_box.h"
#include "plugins/vst_host/parameter_vst.h"
#include "tests/plugins/vst_host/vst_host_rig.h"

namespace tl::test {
namespace {

// Drives small test plug-ins inside a patch and checks what passes between the two. The audio and
// MIDI tests set the module's plugs and wire the patch, then call Start and Render, and read
// samples from the rig's `out` and MIDI from its `echoed`. The program tests use the parameter
// list: the plug-in's three parameters, then the program number, then the program name. The stored
// form tests write the patch to bytes, read it into a second document with ReadBack and find the
// module there with HostedIn; two of them then change stored fields and call Attach again.
struct ChannelCase {
    const char* channel;  // the plug's value: -1 all, else channel - 1
    uint32_t message;
    bool passes;
    uint32_t status_seen;  // as the plug-in gets it
};

TEST(VstHostMidi, ChannelFilterPassesOneChannelAsChannelOneOrAllAsTheyAre) {
    // The last two rows keep "0" apart from "all": it takes channel index 0 and must still reject
    // index 1.
    const ChannelCase cases[] = {
        {"-1", NoteOnMsg(60, 100, 0), true, 0x90},
        {"-1", NoteOnMsg(60, 100, 4), true, 0x94},
        {"-1", 0xF8, false, 0},  // system messages never reach the plug-in
        {"2", NoteOnMsg(60, 100, 2), true, 0x90},
        {"2", ControllerMsg(10, 5, 2), true, 0xB0},
        {"2", NoteOnMsg(60, 100, 0), false, 0},
        {"0", NoteOnMsg(60, 100, 0), true, 0x90},
        {"0", NoteOnMsg(60, 100, 1), false, 0},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(std::string("channel ") + c.channel + " message " + std::to_string(c.message));
        HostedPatch h(TestPlugin("Gain"));
        ASSERT_TRUE(h.loaded) << h.error;
        h.Plug("Channel").set_value(c.channel);
        h.WireHost(1);
        h.Midi(1000, c.message);
        h.Start();
        h.Render(2048);
        // A filtered message must leave no echo at all, so there is no entry for the checks below
        // to look at.
        if (!c.passes) {
            EXPECT_TRUE(h.echoed.empty());
            continue;
        }
        ASSERT_EQ(h.echoed.size(), 1u);
        EXPECT_EQ(h.echoed[0].data & 0xFF, c.status_seen);
        // The shift drops the status byte and compares both data bytes at once. The status is
        // checked separately because the filter may rewrite it: a note sent as 0x92 arrives as
        // 0x90 when the plug is "2".
        EXPECT_EQ(h.echoed[0].data >> 8, c.message >> 8);
        // Its offset in the call came back as it went in.
        EXPECT_EQ(h.echoed[0].time, 1000u);
    }
}

TEST(VstHostAudio, TheStagedRoutineDelaysByThirtyTwoSamplesAndTheDirectOneNot) {
    for (const bool staged : {false, true}) {
        // 100 is not a multiple of the 32-sample delay, so delayed sound has to carry over between
        // calls: the impulse at 777, in the block 700 to 799, is due at 809 in the next one.
        for (const int32_t block : {512, 100}) {
            SCOPED_TRACE(::testing::Message() << "staged " << staged << " block " << block);
            HostedPatch h(TestPlugin("Gain"));
            ASSERT_TRUE(h.loaded) << h.error;
            if (staged) h.Plug("Data Alignment Fix").set_value("1");
            h.WireHost(1, {}, true);
            h.host_input.assign(4096, 0.f);
            h.host_input[777] = 1.f;
            h.host_input[1500] = -0.5f;
            h.Midi(900, NoteOnMsg(64, 90));
            h.Start(block);
            ASSERT_EQ(h.module->staged(), staged);
            h.Render(4096);
            const std::vector<float>& out = h.out[0];
            const size_t delay = staged ? 32 : 0;
            for (size_t i = 0; i < out.size(); ++i) {
                // `i >= delay` has to come first, because `i - delay` is unsigned and would wrap
                // for the first 32 staged samples. Those samples, and any past the end of the
                // input, are expected to be silent.
                const float expected = i >= delay && i - delay < h.host_input.size() ? h.host_input[i - delay] : 0.f;
                ASSERT_FLOAT_EQ(out[i], expected) << "sample " << i;
            }
            // The plug-in's MIDI output is dated like its audio.
            ASSERT_EQ(h.echoed.size(), 1u);
            EXPECT_EQ(h.echoed[0].time, 900u + delay);
        }
    }
}

TEST(VstHostAudio, TheReplacingProbeSetsTheFixForAPlugInThatWritesNothing) {
    HostedPatch lazy(TestPlugin("Lazy"));
    ASSERT_TRUE(lazy.loaded) << lazy.error;
    // Nothing has been started or rendered yet, so the plug must already have been set while the
    // plug-in was loaded.
    EXPECT_EQ(lazy.Plug("ProcessReplacing Fix").value(), "1");
    // With the fix the accumulating call carries the sound.
    lazy.WireHost(1, {}, true);
    lazy.host_input.assign(1024, 0.25f);
    lazy.Start();
    lazy.Render(1024);
    // The accumulating call adds to what its output buffer holds, so exactly 0.25 also shows that
    // nothing left over was mixed in.
    EXPECT_FLOAT_EQ(lazy.out[0][600], 0.25f);

    HostedPatch good(TestPlugin("Gain"));
    ASSERT_TRUE(good.loaded) << good.error;
    EXPECT_EQ(good.Plug("ProcessReplacing Fix").value(), "0");
    EXPECT_EQ(good.vst->title(), "Tl Test Gain");
    EXPECT_EQ(good.CountPlugs("Signal in"), 2);
    EXPECT_EQ(good.CountPlugs("Signal Out"), 2);
}

class Watcher : public doc::Notifiable {
public:
    // The comparison adds 1 for a changed value and 0 for any other notification code.
    void OnNotify(doc::generic_parameter*, int32_t code, int32_t) override { count += code == doc::kNotifyValueChanged; }
    int count = 0;
};

TEST(VstHostMidi, AutomationConsumesBoundControllersWithTheirFinePartsAndNrpns) {
    HostedPatch h(TestPlugin("Gain"));
    ASSERT_TRUE(h.loaded) << h.error;
    h.Plug("MIDI Automation").set_value("1");
    const auto& slots = h.app()->slots();
    ASSERT_EQ(slots.size(), 5u);
    slots[0]->SetController(7, 0);
    // An NRPN number is 14 bits, high part first: 2 << 7 | 5 is 261, which the messages below
    // select with controller 99 at 2 and controller 98 at 5.
    slots[1]->SetController(vst_host::parameter_vst::kBoundToNrpn, 2 << 7 | 5);
    Watcher watcher;
    slots[0]->AddWatcher(&watcher);
    h.WireHost(1);
    h.Midi(100, ControllerMsg(7, 64));
    h.Midi(200, ControllerMsg(10, 3));  // unbound: passes
    // Controller 39 is 7 + 32, the fine part of controller 7. It fills the low seven bits and
    // leaves the coarse value in place.
    h.Midi(2000, ControllerMsg(39, 127));
    h.Midi(3000, ControllerMsg(99, 2));
    h.Midi(3001, ControllerMsg(98, 5));
    h.Midi(3002, ControllerMsg(6, 100));
    h.Start();
    // 1536 samples take in the messages at 100 and 200 but not the fine part at 2000, so the
    // coarse value can be checked alone.
    h.Render(1536);
    // 16256 is 127 << 7, so a coarse value of 127 alone gives 1.0. Here 64 << 7 is 8192, about
    // 0.504; the fine part later makes it 8319, about 0.512.
    EXPECT_NEAR(slots[0]->GetNormalised(), (64 << 7) / 16256.0, 1e-6);
    h.Render(2560);
    EXPECT_NEAR(slots[0]->GetNormalised(), ((64 << 7) | 127) / 16256.0, 1e-6);
    EXPECT_NEAR(slots[1]->GetNormalised(), (100 << 7) / 16256.0, 1e-6);
    // Of the six messages sent, the five that belong to a binding are consumed, including the two
    // that only select the NRPN.
    ASSERT_EQ(h.echoed.size(), 1u);
    EXPECT_EQ(h.echoed[0].data, ControllerMsg(10, 3));
    // The panel hears of it at idle, not from the audio thread.
    EXPECT_EQ(watcher.count, 0);
    h.app()->Idle();
    // The coarse and the fine message both changed this slot, yet one Idle reports them as a
    // single notification, and the next Idle has nothing left to report.
    EXPECT_EQ(watcher.count, 1);
    h.app()->Idle();
    EXPECT_EQ(watcher.count, 1);
    // `watcher` is declared after `h` and so is destroyed before it; removing it keeps the slot
    // from holding a pointer to a dead object.
    slots[0]->RemoveWatcher(&watcher);

    // Without automation the same controller reaches the plug-in.
    HostedPatch plain(TestPlugin("Gain"));
    // The binding is made but "MIDI Automation" is left alone: a binding by itself does not
    // consume the controller.
    plain.app()->slots()[0]->SetController(7, 0);
    plain.WireHost(1);
    plain.Midi(100, ControllerMsg(7, 64));
    plain.Start();
    plain.Render(512);
    ASSERT_EQ(plain.echoed.size(), 1u);
    EXPECT_EQ(plain.echoed[0].data, ControllerMsg(7, 64));
}

TEST(VstHostPrograms, ProgramSlotsSelectAndRenameAndListTheNames) {
    HostedPatch h(TestPlugin("Gain"));
    ASSERT_TRUE(h.loaded) << h.error;
    std::vector<doc::generic_parameter*> params = h.vst->hosted->Parameters();
    ASSERT_EQ(params.size(), 5u);
    EXPECT_EQ(params[0]->name(), "Gain");
    EXPECT_EQ(params[0]->UnitLabel(), "x");
    EXPECT_EQ(params[0]->DisplayText(), "0.50");
    doc::generic_parameter* program = params[3];
    doc::generic_parameter* name = params[4];
    EXPECT_EQ(program->name(), "Program");
    EXPECT_EQ(name->name(), "Program Name");
    EXPECT_EQ(name->EnumList(), "Unity=0,Half,Loud");
    // Selecting a program also moves the name and the parameter values to that program, as the
    // next checks show.
    program->SetFromText("2");
    EXPECT_EQ(program->ValueText(), "2");
    EXPECT_EQ(name->ValueText(), "Loud");
    EXPECT_NEAR(params[0]->GetNormalised(), 1.0, 1e-6);  // the program's own values
    program->SetFromText("9");                          // no such program: unchanged
    EXPECT_EQ(program->ValueText(), "2");
    // Writing the name renames the current program, here number 2, and does not search for a
    // program of that name.
    name->SetFromText("Very Loud");
    EXPECT_EQ(h.app()->wrapper().GetProgramName(), "Very Loud");
    EXPECT_EQ(name->EnumList(), "Unity=0,Half,Very Loud");
    program->SetFromText("0");
    name->SetFromText("");
    EXPECT_EQ(name->EnumList(), ",Half,Very Loud");  // no "=0" after an empty first name
    // A generic panel chooses the program by name and edits the name as text.
    std::unique_ptr<editor::CVisualOb> chooser(editor::create_parameter_visual(*program));
    std::unique_ptr<editor::CVisualOb> editor_box(editor::create_parameter_visual(*name));
    EXPECT_NE(dynamic_cast<editor::CMyCombobox*>(chooser.get()), nullptr);
    EXPECT_NE(dynamic_cast<editor::CMyEdit*>(editor_box.get()), nullptr);
}

// The document written with the plug-in's state and read back, as the plug-in
// reads its patch: the embedded library is extracted and loaded again.
std::unique_ptr<doc::CTonelatheDocVST> ReadBack(HostedPatch& h) {
    const std::vector<uint8_t> bytes = h.p.Bytes();
    auto read = std::make_unique<doc::CTonelatheDocVST>();
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a failed read
    // the caller still gets a document.
    EXPECT_TRUE(read->ReadDocument(bytes)) << read->error();
    return read;
}

// Looks only at the direct children of the patch container and returns the first match, or null.
// The document owns the module, so it must outlive the returned pointer.
doc::Ctl_VST_Plugin* HostedIn(doc::CTonelatheDocBase& d) {
    for (const auto& child : d.patch_container()->children())
        if (auto* vst = dynamic_cast<doc::Ctl_VST_Plugin*>(child.get())) return vst;
    return nullptr;
}

TEST(VstHostStoredForm, ProgramsValuesNamesAndBindingsSurviveWritingAndReading) {
    for (const char* variant : {"Gain", "GainChunks"}) {
        SCOPED_TRACE(variant);
        HostedPatch h(TestPlugin(variant));
        ASSERT_TRUE(h.loaded) << h.error;
        auto params = h.vst->hosted->Parameters();
        // Program 1 is edited and then left for program 2, so the stored form has to hold values
        // of a program that is not current.
        params[3]->SetFromText("1");
        params[0]->SetFromText("0.125");
        params[4]->SetFromText("Quiet");
        params[3]->SetFromText("2");
        params[2]->SetFromText("0.75");
        h.app()->slots()[0]->SetController(7, 0);
        h.app()->slots()[1]->SetController(vst_host::parameter_vst::kBoundToRpn, 3);

        auto read = ReadBack(h);
        doc::Ctl_VST_Plugin* vst = HostedIn(*read);
        ASSERT_NE(vst, nullptr);
        EXPECT_EQ(vst->library, TestPlugin(variant).filename().string());
        EXPECT_EQ(vst->programs_are_chunks, std::string(variant) == "GainChunks");
        EXPECT_EQ(vst->parameter_count, 3);
        ASSERT_EQ(vst->programs.size(), 3u);
        ASSERT_NE(vst->hosted, nullptr);
        auto* app = dynamic_cast<vst_host::VST_HostApp*>(vst->hosted.get());
        auto again = app->Parameters();
        EXPECT_EQ(again[3]->ValueText(), "2");
        EXPECT_NEAR(again[2]->GetNormalised(), 0.75, 1e-6);
        // Going back to program 1 brings up its own name and gain, which shows they were stored
        // per program.
        again[3]->SetFromText("1");
        EXPECT_EQ(again[4]->ValueText(), "Quiet");
        EXPECT_NEAR(again[0]->GetNormalised(), 0.125, 1e-6);
        EXPECT_EQ(app->slots()[0]->controller(), 7);
        EXPECT_EQ(app->slots()[1]->controller(), vst_host::parameter_vst::kBoundToRpn);
        EXPECT_EQ(app->slots()[1]->number(), 3);
        EXPECT_EQ(app->slots()[2]->controller(), -1);
    }
}

TEST(VstHostStoredForm, AStateOfAnotherShapeKeepsOnlyTheProgramNames) {
    HostedPatch h(TestPlugin("Gain"));
    ASSERT_TRUE(h.loaded) << h.error;
    auto read = ReadBack(h);
    doc::Ctl_VST_Plugin* vst = HostedIn(*read);
    ASSERT_NE(vst, nullptr);
    vst->parameter_count = 2;  // as if saved with another version of the plug-in
    // Zeros differ from the plug-in's initial gain of 0.5, so the check below would fail if these
    // values were applied.
    for (auto& program : vst->programs) program.parameters.assign(2, 0.f);
    vst->programs[0].name = "Renamed";
    std::string error;
    ASSERT_TRUE(vst_host::VST_HostApp::Attach(*vst, false, &error)) << error;
    auto params = vst->hosted->Parameters();
    EXPECT_NEAR(params[0]->GetNormalised(), 0.5, 1e-6);  // the plug-in's own value
    EXPECT_EQ(params[4]->ValueText(), "Renamed");
}

TEST(VstHostStoredForm, AStateFromBeforeVersion43IsSetUpAsANewlyInsertedPlugIn) {
    HostedPatch h(TestPlugin("Lazy"));
    ASSERT_TRUE(h.loaded) << h.error;
    h.vst->hosted->Parameters()[4]->SetFromText("Kept");
    auto read = ReadBack(h);
    doc::Ctl_VST_Plugin* vst = HostedIn(*read);
    ASSERT_NE(vst, nullptr);
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "before version 43" : "current");
        // Both passes attach the same module, so title and fix are put back each time; otherwise
        // the second pass would start from the results of the first.
        vst->set_title("Stored Title");
        vst->FindPlug("ProcessReplacing Fix")->set_value("0");
        vst->needs_first_setup = old;
        std::string error;
        ASSERT_TRUE(vst_host::VST_HostApp::Attach(*vst, false, &error)) << error;
        EXPECT_EQ(vst->title(), old ? h.vst->title() : "Stored Title");
        // The first setup probes again and finds that "Lazy" needs the fix, replacing the stored
        // "0". Without it the stored value stands, even though it does not suit this plug-in.
        EXPECT_EQ(vst->FindPlug("ProcessReplacing Fix")->value(), old ? "1" : "0");
        EXPECT_EQ(vst->hosted->Parameters()[4]->ValueText(), "Kept");  // the stored state still applied
        EXPECT_FALSE(vst->needs_first_setup);
    }
}

}  // namespace
}  // namespace tl::test
