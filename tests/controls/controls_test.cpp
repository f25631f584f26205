// Panel controls in the engine: the slider's output, MIDI controllers through
// the container, program changes from "Patch Select", "Control Plugs" level
// reports, and the absence of allocation while all of them flow.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/model/control.h"
#include "engine/controls/ug_control_plugs.h"
#include "engine/controls/ug_patch_sel.h"
#include "engine/controls/ug_slider.h"
#include "tests/engine/test_modules.h"
#include "tests/support/allocation_counter.h"

namespace tl::test {
namespace {

constexpr int32_t kBlock = 64;

// Adds sliders to the engine rig and runs it in blocks of 64 samples. Values and connections are
// set up before Start() in most tests; a plug changed later needs a block to run before its effect
// is checked.
struct ControlRig : Rig {
    ControlRig() : Rig(kBlock) {}

    // A slider of the root's patch; controller is the "MIDI Controller ID"
    // text, empty for none.
    ug_slider* AddSlider(const char* controller = "", const doc::CControl* document = nullptr) {
        auto* s = Add<ug_slider>(10);
        s->patch_owner = root.get();
        // The builder copies the control's patch memory in.
        if (document) {
            StoredValues values;
            // Entry p of numbers is the value for program p. With an effective count of one the
            // slider is told that its values do not vary by program.
            values.per_program = document->effective_program_count() > 1;
            for (int32_t p = 0; p < document->program_count(); ++p) values.numbers.push_back(document->double_value(p));
            s->TakeStoredValues(values);
        }
        if (*controller) SetValue(s, ug_control::kControllerIdPlug, controller);
        return s;
    }
    void SetValue(ug_base* m, int32_t plug, const char* text) {
        m->SetPlugValueFromText(m->GetPlug(plug), text);
        // A higher sort order runs earlier: 20 puts the parameter holder before the sliders, which
        // are added with 10, so they see a new text in the same block.
        root->ParameterHolder()->sort_order = 20;  // ahead of the controls
    }
    void Run(int32_t blocks) {
        for (int32_t i = 0; i < blocks; ++i) master->ProcessBlock(kBlock);
    }
    // Runs whole blocks and returns what the output plug held in each.
    std::vector<float> Render(ug_base* m, int32_t plug, int32_t blocks) {
        std::vector<float> out;
        for (int32_t i = 0; i < blocks; ++i) {
            master->ProcessBlock(kBlock);
            const float* b = m->SampleBuffer(m->GetPlug(plug));
            // Copied after each block, because the plug's buffer only holds the latest one.
            out.insert(out.end(), b, b + kBlock);
        }
        return out;
    }
    // The last sample the output plug held after the latest block.
    float LastOutput(ug_base* m, int32_t plug) const { return m->SampleBuffer(m->GetPlug(plug))[kBlock - 1]; }
    // Empties the master's refresh queue, so a second call returns only what was queued since the
    // first.
    std::vector<ug_base*> TakeRefreshes() {
        std::vector<ug_base*> taken;
        while (ug_base* m = master->TakeDocumentRefresh()) taken.push_back(m);
        return taken;
    }
};

TEST(Slider, GlidesToANewValueOverItsRamp) {
    struct Case {
        const char* appearance;
        int32_t ramp;
    };
    // The ramps are 1378 samples (44100 / 32) and 4 samples.
    for (const Case& c : {Case{"1", 44100 / 32}, Case{"5", 4}}) {
        SCOPED_TRACE(c.appearance);
        ControlRig rig;
        ug_slider* slider = rig.AddSlider();
        rig.SetValue(slider, ug_slider::kAppearance, c.appearance);
        rig.Start();
        rig.Run(2);

        EXPECT_TRUE(slider->OnControllerValue(0.5f));
        // Renders whole blocks past the end of the ramp: 1378 / 64 + 3 is 24 blocks or 1536
        // samples, and 4 / 64 + 3 is 3 blocks or 192 samples.
        const std::vector<float> out = rig.Render(slider, ug_slider::kSignalOut, c.ramp / kBlock + 3);
        EXPECT_GT(out[0], 0.0f);
        // The ramp must land exactly on the target with its last sample, neither earlier nor by
        // rounding: sample 1376 is still below 0.5 and sample 1377 equals it.
        EXPECT_LT(out[size_t(c.ramp) - 2], 0.5f);
        EXPECT_EQ(out[size_t(c.ramp) - 1], 0.5f);
        EXPECT_EQ(out.back(), 0.5f);
        EXPECT_FALSE(rig.InRunList(slider));  // constant again: asleep
        EXPECT_EQ(slider->AutomationValue(), 0.5f);
        EXPECT_EQ(slider->ValueText(), "5.000");
    }
}

TEST(Slider, SameValueTwiceDoesNothingAndRefreshesAreQueuedOnce) {
    ControlRig rig;
    ug_slider* slider = rig.AddSlider();
    rig.SetValue(slider, ug_slider::kLoValue, "-5");
    rig.SetValue(slider, ug_slider::kHiValue, "5");
    rig.Start();
    rig.Run(1);

    EXPECT_TRUE(slider->OnControllerValue(0.3f));
    EXPECT_TRUE(slider->OnControllerValue(0.75f));
    // Two changes before anyone takes the refresh leave a single entry in the queue.
    EXPECT_EQ(rig.TakeRefreshes(), std::vector<ug_base*>{slider});
    EXPECT_FALSE(slider->OnControllerValue(0.75f));
    EXPECT_TRUE(rig.TakeRefreshes().empty());
    // The automation value is a position between Lo and Hi: -5 + 0.75 * 10 gives 2.5.
    EXPECT_EQ(slider->ValueText(), "2.500");
    EXPECT_EQ(slider->AutomationValue(), 0.75f);
}

TEST(Slider, EqualLoAndHiGiveAutomationValueZero) {
    ControlRig rig;
    ug_slider* slider = rig.AddSlider();
    rig.SetValue(slider, ug_slider::kLoValue, "3");
    rig.SetValue(slider, ug_slider::kHiValue, "3");
    rig.Start();
    rig.Run(1);
    EXPECT_TRUE(slider->OnControllerValue(0.5f));
    // With Lo and Hi both 3 each position means 3, which is 0.3 as a signal. Going back to a
    // position would divide by Hi - Lo, which is zero here, so 0 is expected instead.
    EXPECT_EQ(slider->Value(), 0.3f);
    EXPECT_EQ(slider->AutomationValue(), 0.0f);
}

TEST(ControllerAutomation, ControllersReachTheControlsListedUnderThem) {
    ControlRig rig;
    ug_slider* a = rig.AddSlider("7");
    ug_slider* b = rig.AddSlider("7");
    ug_slider* c = rig.AddSlider("8");
    ug_slider* nrpn = rig.AddSlider("99");
    rig.SetValue(nrpn, ug_control::kNrpnPlug, "300");
    rig.Start();
    rig.Run(1);
    // An rpn or number of -1 means that the message carries none. The block run afterwards lets
    // the controls handle the event before the checks.
    auto dispatch = [&](int32_t controller, int32_t rpn, int32_t number, float value) {
        rig.root->DispatchController(rig.master->SampleClock(), controller, rpn, number, value);
        rig.Run(1);
    };

    dispatch(7, -1, -1, 0.25f);  // "MIDI Automation" is off
    EXPECT_EQ(a->AutomationValue(), 0.0f);

    rig.root->midi_automation = true;
    dispatch(7, -1, -1, 0.25f);
    EXPECT_EQ(a->AutomationValue(), 0.25f);
    EXPECT_EQ(b->AutomationValue(), 0.25f);
    EXPECT_EQ(c->AutomationValue(), 0.0f);

    // No slider lists controller 9, so only the parameter number can select one. The slider set to
    // 99 and 300 must ignore 301, ignore 300 sent as a registered number, and take 300 as the
    // non-registered one.
    dispatch(9, -1, 301, 0.75f);
    EXPECT_EQ(nrpn->AutomationValue(), 0.0f);
    dispatch(9, 300, -1, 0.75f);  // a registered number is another parameter
    EXPECT_EQ(nrpn->AutomationValue(), 0.0f);
    dispatch(9, -1, 300, 0.75f);
    EXPECT_EQ(nrpn->AutomationValue(), 0.75f);

    // A new controller number while running moves the control to its list.
    rig.SetValue(a, ug_control::kControllerIdPlug, "8");
    rig.Run(1);
    dispatch(7, -1, -1, 0.5f);
    // Slider a has left list 7 and keeps its old 0.25, while b, still listed there, follows.
    EXPECT_EQ(a->AutomationValue(), 0.25f);
    EXPECT_EQ(b->AutomationValue(), 0.5f);
    dispatch(8, -1, -1, 1.0f);
    EXPECT_EQ(a->AutomationValue(), 1.0f);
    EXPECT_EQ(c->AutomationValue(), 1.0f);
}

// A patch select fed by a MIDI source, its MIDI out recorded, and two
// sliders on one document control holding a value per program.
struct ProgramRig : ControlRig {
    ProgramRig() {
        // Stored values run up to 10 where the signal runs up to 1, so programs 0, 1 and 2 are
        // expected as 0.2, 0.8 and 0.4.
        document.set_double_value(0, 2.0);
        document.set_double_value(1, 8.0);
        document.set_double_value(2, 4.0);
        follower = AddSlider("", &document);
        ignoring = AddSlider("", &document);
        SetValue(ignoring, ug_control::kIgnoreProgramChangePlug, "1");
        source = Add<MidiSource>(30);
        // The sort orders follow the MIDI path: source 30, patch select 25, sliders 10, recorder
        // 0. Each module runs after the one that feeds it.
        select = Add<ug_patch_sel>(25);
        select->patch_owner = root.get();
        recorder = Add<Recorder>(0);
        select->Connect(source->GetPlug(0), select->GetPlug(ug_patch_sel::kMidiIn));
        recorder->Connect(select->GetPlug(ug_patch_sel::kMidiOut), recorder->GetPlug(1));
    }
    void ProgramChange(int32_t program) {
        // A MIDI message is packed with its status in the low byte and its first data byte above
        // it: program 1 on the first channel is 0x01C0.
        source->Emit(master->SampleClock(), 0xC0u | uint32_t(program) << 8);
        Run(2);
    }
    int32_t MessagesOut() const {
        int32_t n = 0;
        // The recorder logs other event kinds too, so only the MIDI ones count as messages passed
        // on.
        for (const auto& h : recorder->handled) n += h.kind == UET_MIDI ? 1 : 0;
        return n;
    }

    doc::Ctl_Slider document;
    ug_slider* follower;
    ug_slider* ignoring;
    MidiSource* source;
    ug_patch_sel* select;
    Recorder* recorder;
};

TEST(PatchSelect, ANewProgramReachesTheControlsAndARepeatDoesNothing) {
    ProgramRig rig;
    rig.Start();
    rig.Run(1);
    EXPECT_EQ(rig.follower->Value(), 0.2f);  // program 0 from the start
    EXPECT_EQ(rig.LastOutput(rig.follower, ug_slider::kSignalOut), 0.2f);

    rig.ProgramChange(1);
    EXPECT_EQ(rig.select->CurrentProgram(), 1);
    EXPECT_EQ(rig.follower->Value(), 0.8f);
    EXPECT_EQ(rig.ignoring->Value(), 0.2f);
    ASSERT_EQ(rig.MessagesOut(), 1);
    EXPECT_EQ(rig.recorder->handled.back().param1, 0x01C0);
    // The follower's value changed as well, but a program change queues a refresh for the patch
    // select alone.
    EXPECT_EQ(rig.TakeRefreshes(), std::vector<ug_base*>{rig.select});

    // Moves the follower off its stored 0.8. If the repeated program change loaded the program
    // again, the value would jump back from 0.5.
    rig.follower->OnControllerValue(0.5f);
    // Drops the refresh of that move, so the empty queue checked below speaks for the repeat only.
    rig.TakeRefreshes();
    rig.ProgramChange(1);
    EXPECT_EQ(rig.follower->Value(), 0.5f);
    EXPECT_EQ(rig.MessagesOut(), 1);
    EXPECT_TRUE(rig.TakeRefreshes().empty());

    rig.ProgramChange(2);
    EXPECT_EQ(rig.follower->Value(), 0.4f);
    EXPECT_EQ(rig.ignoring->Value(), 0.2f);
    EXPECT_EQ(rig.MessagesOut(), 2);
}

TEST(PatchSelect, AControlWithOneStoredProgramKeepsReadingIt) {
    doc::Ctl_LED single_program;  // outlives the engine that reads it
    single_program.set_double_value(0, 3.0);
    ProgramRig rig;
    ug_slider* single = rig.AddSlider("", &single_program);
    rig.Start();
    rig.Run(1);
    rig.ProgramChange(2);
    // The follower shows that program 2 did arrive; the control with one value stays at 3.0, which
    // is 0.3.
    EXPECT_EQ(rig.follower->Value(), 0.4f);
    EXPECT_EQ(single->Value(), 0.3f);
}

// The UI thread stores the new value in the module's copy, then notifies.
TEST(PatchSelect, EditorNotificationsLoadTheStoredValue) {
    ProgramRig rig;
    rig.Start();
    rig.Run(1);
    rig.follower->StoreProgramValue(0, 6.0);
    rig.master->PostUiNotify(rig.follower, ug_control::kNotifyValueLoaded, 0);
    rig.Run(1);
    EXPECT_EQ(rig.follower->Value(), 0.6f);
    // A loaded value reaches the output within one block of 64 samples, whereas the edited value
    // below glides to its target.
    EXPECT_EQ(rig.LastOutput(rig.follower, ug_slider::kSignalOut), 0.6f);

    rig.follower->StoreProgramValue(0, 10.0);
    rig.master->PostUiNotify(rig.follower, ug_control::kNotifyValueEdited, 0);
    const std::vector<float> out = rig.Render(rig.follower, ug_slider::kSignalOut, 2);
    EXPECT_GT(out[0], 0.6f);
    EXPECT_LT(out.back(), 1.0f);  // gliding
    // The control's value is the target at once; only the output lags behind, and it has not
    // arrived after 128 samples.
    EXPECT_EQ(rig.follower->Value(), 1.0f);
}

// Control Plugs watching one input fed by a constant.
struct LevelRig : Rig {
    explicit LevelRig(int32_t block) : Rig(block) {
        source = Add<TestSource>(30);
        plugs = Add<ug_control_plugs>(5);
        // Connect looks the input up by index, so the plug has to be added, and its sample buffers
        // set up, before the wiring.
        plugs->AddPlug(std::make_unique<UPlug>(plugs, DR_IN, DT_FSAMPLE, 0));
        plugs->SetupSampleBlocks();
        plugs->Connect(source->GetPlug(0), plugs->GetPlug(0));
    }
    TestSource* source;
    ug_control_plugs* plugs;
};

TEST(ControlPlugs, ReportsAChangedLevelTenTimesASecondAtMost) {
    LevelRig rig(kBlock);
    rig.Start();
    rig.source->QueueConstant(0, 0.5f);
    // The interval is 4410 samples. The loop stops at the first block end at or past 4346, which
    // is 4352, still short of a report; two more blocks reach 4480 and cross it.
    const int32_t interval = 44100 / 10;
    while (rig.master->SampleClock() < SampleTime(interval - kBlock)) rig.master->ProcessBlock(kBlock);
    EXPECT_EQ(rig.master->TakeDocumentRefresh(), nullptr);
    rig.master->ProcessBlock(kBlock);
    rig.master->ProcessBlock(kBlock);
    ASSERT_EQ(rig.plugs->WatchedCount(), 1);
    EXPECT_EQ(rig.master->TakeDocumentRefresh(), rig.plugs);
    EXPECT_EQ(rig.master->TakeDocumentRefresh(), nullptr);
    EXPECT_NEAR(rig.plugs->ReportedLevel(0), 0.5f, 0.01f);

    rig.source->QueueConstant(rig.master->SampleClock(), 0.0f);
    // 4410 / 64 + 1 is 69 blocks or 4416 samples, just over one interval.
    for (int32_t i = 0; i < interval / kBlock + 1; ++i) rig.master->ProcessBlock(kBlock);
    EXPECT_EQ(rig.master->TakeDocumentRefresh(), rig.plugs);
    EXPECT_LT(rig.plugs->ReportedLevel(0), 0.05f);
}

TEST(ControlPlugs, BlocksLongerThanTheAverageKeepItAMean) {
    LevelRig rig(2053);  // prime: the engine runs blocks of 2053 samples
    // Without the full block length the test would pass without trying the long-block case.
    ASSERT_EQ(rig.master->block_size(), 2053);
    rig.Start();
    rig.source->QueueConstant(0, 0.5f);
    // Ten blocks are 20530 samples, more than four report intervals. The mean of a constant is
    // that constant, so a sum divided by the wrong number of samples would show.
    for (int32_t i = 0; i < 10; ++i) rig.master->ProcessBlock(2053);
    EXPECT_NEAR(rig.plugs->ReportedLevel(0), 0.5f, 0.01f);
}

TEST(Controls, CcsAndProgramChangesAllocateNothingOnTheAudioThread) {
    ProgramRig rig;
    rig.SetValue(rig.follower, ug_control::kControllerIdPlug, "7");
    rig.SetValue(rig.ignoring, ug_control::kControllerIdPlug, "99");
    rig.root->midi_automation = true;
    auto* plugs = rig.Add<ug_control_plugs>(5);
    plugs->AddPlug(std::make_unique<UPlug>(plugs, DR_IN, DT_FSAMPLE, 0));
    plugs->SetupSampleBlocks();
    plugs->Connect(rig.follower->GetPlug(ug_slider::kSignalOut), plugs->GetPlug(0));
    rig.recorder->statuses.reserve(64);  // the recorder's own bookkeeping
    rig.Start();
    // Start-up work is done in these blocks, before the counting begins.
    rig.Run(4);

    AllocationCounter::Begin();
    for (int32_t block = 0; block < 400; ++block) {
        const SampleTime now = rig.master->SampleClock();
        // The value differs from that of the block before, so the follower has a change to handle
        // in each block and is never let off as a repeat.
        rig.root->DispatchController(now, 7, -1, -1, float(block % 10) * 0.1f);
        rig.root->DispatchController(now + 5, 9, -1, 0, float(block % 7) * 0.1f);
        // Sends eight program changes, at blocks 0, 50 and so on to 350, for programs 0, 1, 2, 0,
        // 1, 2, 0, 1. The first repeats the current program and is not passed on, which leaves the
        // seven messages expected at the end.
        if (block % 50 == 0) rig.source->Emit(now + 3, 0xC0u | uint32_t(block / 50 % 3) << 8);
        if (block % 30 == 0) rig.ignoring->OnControllerValue(float(block % 4) * 0.25f);
        rig.master->ProcessBlock(kBlock);
        // The queue is emptied after each block, as a user-interface thread would do, so later
        // changes can queue their refreshes again.
        while (rig.master->TakeDocumentRefresh()) {
        }
    }
    EXPECT_EQ(AllocationCounter::End(), 0u);
    // A refused event would also allocate nothing, so the zero count above means little unless
    // every event was accepted.
    EXPECT_EQ(rig.master->events_refused(), 0u);
    EXPECT_GE(rig.MessagesOut(), 7);  // the program changes really happened
}

}  // namespace
}  // namespace tl::test
