// Notes never allocate on the audio thread: every voice is built before the
// engine runs, and stealing, releasing, sleeping and waking only move state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/polyphony/synth_patch.h"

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

namespace tl::poly_test {
namespace {

TEST(NoteAllocation, PlayingStealingAndSleepingAllocateNothing) {
    SynthPatch patch(128, 3, 40000, "2");
    patch.rig.Set(patch.rig.notes, "Channel", "-1");
    patch.rig.Start();
    patch.rig.Render(2048, 128);
    std::multimap<SampleTime, uint32_t> events;
    SampleTime t = 2100;
    for (int32_t i = 0; i < 40; ++i, t += 500) {
        events.insert({t, NoteOnMsg(48 + i % 7, 100, i % 2)});  // repeats notes: quick releases
        events.insert({t + 1, NoteOnMsg(60 + i % 5, 90)});       // more than three held: steals
        events.insert({t + 200, NoteOffMsg(48 + i % 7, i % 2)});
        events.insert({t + 250, uint32_t(0xE0) | uint32_t(i % 128) << 16});
        if (i % 10 == 9) events.insert({t + 300, ControllerMsg(123, 0)});
    }
    g_allocations = 0;
    g_counting = true;
    patch.rig.Render(t + 20000 - 2048, 128, events);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0u);
    EXPECT_EQ(patch.rig.master->events_refused(), 0u);
    // Everything was released at the end: the voices went back to sleep.
    EXPECT_EQ(patch.rig.synth->AwakeVoiceCount(), 0);
}

}  // namespace
}  // namespace tl::poly_test
