// Counts heap allocations made on the audio thread while the engine runs a
// busy graph in steady state: there must be none.
#include <gtest/gtest.h>

#include "engine/ug_adder.h"
#include "tests/support/allocation_counter.h"
#include "tests/engine/test_modules.h"

namespace tl::test {
namespace {

TEST(AudioThread, SteadyStateProcessBlockAllocatesNothing) {
    Rig rig(441);
    TestSource* ramp = rig.Add<TestSource>(30);
    TestSource* level = rig.Add<TestSource>(30);
    ug_adder* adder = rig.Add<ug_adder>(20);
    MidiSource* midi_a = rig.Add<MidiSource>(30);
    MidiSource* midi_b = rig.Add<MidiSource>(30);
    Recorder* rec = rig.Add<Recorder>(0);
    adder->Connect(ramp->GetPlug(0), adder->GetPlug(1));
    adder->Connect(level->GetPlug(0), adder->GetPlug(1));
    rec->Connect(adder->GetPlug(0), rec->GetPlug(0));
    rec->Connect(midi_a->GetPlug(0), rec->GetPlug(1));
    rec->Connect(midi_b->GetPlug(0), rec->GetPlug(1));  // inserts a MIDI adder
    rec->SetPlugValueFromText(rec->GetPlug(3), "4");     // a hidden parameter
    for (auto& m : rig.root->voices[0]->modules)
        if (m->sort_order < 0) m->sort_order = 10;
    rig.Start();
    ramp->QueueRamp(0);
    for (int i = 0; i < 4; ++i) rig.master->ProcessBlock(441);

    // The counter sees allocations at all.
    AllocationCounter::Begin();
    int* volatile probe = new int(1);
    delete probe;
    ASSERT_EQ(AllocationCounter::End(), 1u);

    AllocationCounter::Begin();
    for (int block = 0; block < 200; ++block) {
        SampleTime now = rig.master->SampleClock();
        for (int k = 0; k < 20; ++k) {
            midi_a->Emit(now + SampleTime(k * 20), 0x90 | (uint32_t(k) << 8) | (100u << 16));
            midi_b->Emit(now + SampleTime(k * 21), 0x80 | (uint32_t(k) << 8));
        }
        level->QueueConstant(now + 100, float(block) * 0.01f);
        rec->ScheduleRoutine(now + 7, static_cast<EventRoutine>(&ug_base::SleepUntilEvent));
        rig.master->PostUiNotify(rec, 2, block);
        rig.master->PostUiNotify(rec, NOTIFY_VALUES_CHANGED, 0);
        rig.master->ProcessBlock(441);
    }
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_EQ(rig.master->events_refused(), 0u);
    EXPECT_GT(rec->handled.size(), 1000u);  // the work really happened
}

}  // namespace
}  // namespace tl::test
