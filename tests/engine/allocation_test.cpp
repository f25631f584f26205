// Counts heap allocations made on the audio thread while the engine runs a
// busy graph in steady state: there must be none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "dsp/mixing/ug_adder.h"
#include "tests/engine/test_modules.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};

void* CountedAlloc(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    g_counting = true;
    int* volatile probe = new int(1);
    delete probe;
    g_counting = false;
    ASSERT_EQ(g_allocations.load(), 1u);

    g_allocations = 0;
    g_counting = true;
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
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0u);
    EXPECT_EQ(rig.master->events_refused(), 0u);
    EXPECT_GT(rec->handled.size(), 1000u);  // the work really happened
}

}  // namespace
}  // namespace tl::test
