// Notes never allocate on the audio thread: every voice is built before the
// engine runs, and stealing, releasing, sleeping and waking only move state.
#include <gtest/gtest.h>

#include "tests/support/allocation_counter.h"
#include "tests/engine/polyphony/synth_patch.h"

namespace tl::test {
namespace {

TEST(NoteAllocation, PlayingStealingAndSleepingAllocateNothing) {
    SynthPatch patch(128, 3, "2");
    patch.rig.Set(patch.rig.notes, "Channel", "-1");
    patch.rig.Start();
    patch.rig.Play(2048, 128);
    std::multimap<SampleTime, uint32_t> events;
    SampleTime t = 2100;
    for (int32_t i = 0; i < 40; ++i, t += 500) {
        events.insert({t, NoteOnMsg(48 + i % 7, 100, i % 2)});  // repeats notes: quick releases
        events.insert({t + 1, NoteOnMsg(60 + i % 5, 90)});       // more than three held: steals
        events.insert({t + 200, NoteOffMsg(48 + i % 7, i % 2)});
        events.insert({t + 250, uint32_t(0xE0) | uint32_t(i % 128) << 16});
        if (i % 10 == 9) events.insert({t + 300, ControllerMsg(123, 0)});
    }
    AllocationCounter::Begin();
    patch.rig.Play(t + 20000 - 2048, 128, events);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_EQ(patch.rig.master().events_refused(), 0u);
    // Everything was released at the end: the voices went back to sleep.
    EXPECT_EQ(patch.rig.synth->AwakeVoiceCount(), 0);
}

}  // namespace
}  // namespace tl::test
