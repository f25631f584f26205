// The scheduler: block size choice, slicing, sample-accurate events, the run
// list, cross-thread notifications and the engine's bounded stores.
#include <gtest/gtest.h>

#include <string>

#include "engine/ug_event.h"
#include "tests/engine/test_modules.h"
#include "shell/module_library.h"

namespace tl::test {
namespace {

// In each row with a positive host size the internal block divides it exactly, so a host block
// ends on an internal boundary: 300 is three blocks of 100 and 441 is seven of 63. The prime 191
// stays whole although it is above 128. Zero and negative sizes take the fallback.
TEST(ChooseBlockSize, Table) {
    const std::pair<int32_t, int32_t> cases[] = {
        {64, 64},   {256, 128}, {512, 128}, {1024, 128}, {300, 100}, {441, 63},
        {191, 191}, {95, 95},   {1, 1},     {4096, 128}, {0, TlAudioMaster::kFallbackBlockSize},
        {-7, TlAudioMaster::kFallbackBlockSize},
    };
    for (auto [host, expected] : cases) EXPECT_EQ(TlAudioMaster::BlockSizeFor(host), expected) << host;
}

TEST(EventKindName, SharedKindsAndUnknown) {
    EXPECT_EQ(EventKindName(UET_STAT_CHANGE), "UET_STAT_CHANGE");
    EXPECT_EQ(EventKindName(UET_PROG_CHANGE), "UET_PROG_CHANGE");
    // A number that is no known kind, negative ones included, gives the fallback text and not an
    // error.
    EXPECT_EQ(EventKindName(7), "UnKnowen");
    EXPECT_EQ(EventKindName(-1), "UnKnowen");
}

// Events stamped at sample t are handled with the module clock at exactly t,
// whatever the host block size, and no routine call crosses an internal block.
class SampleAccuracy : public ::testing::TestWithParam<int32_t> {};

// Queues all events before the first block and then checks two records kept by the module: the
// clock at which each event was handled, and the chain of routine calls between them. Each event
// also carries its time as param1, so a swapped pair would show.
TEST_P(SampleAccuracy, EventsLandOnTheirSampleAndSlicesStayInsideBlocks) {
    const int32_t host_block = GetParam();
    Rig rig(host_block);
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    const int32_t bs = rig.master->block_size();
    // The times sit on and beside multiples of 64, 441 and 4096, where an off-by-one in slicing
    // would move an event into the wrong block. The last, 5000, lies below the 6000 samples that
    // are run.
    const SampleTime times[] = {0, 1, 62, 63, 64, 127, 128, 440, 441, 442, 1000, 4095, 4096, 5000};
    for (SampleTime t : times) rec->AddEventWaking(rec->NewEvent(t, 50, int32_t(t)));
    const SampleTime total = 6000;
    while (rig.master->SampleClock() < total) rig.master->ProcessBlock(host_block);

    ASSERT_EQ(rec->handled.size(), std::size(times));
    for (size_t i = 0; i < std::size(times); ++i) {
        EXPECT_EQ(rec->handled[i].clock, times[i]) << "host block " << host_block;
        EXPECT_EQ(rec->handled[i].param1, int32_t(times[i]));
    }
    // Each call must start where the one before it ended, so a gap or an overlap caused by
    // splitting at an event fails at the first wrong call.
    SampleTime expected_clock = 0;
    for (const Recorder::Call& c : rec->calls) {
        EXPECT_EQ(c.clock, expected_clock);  // the routine covers every sample once
        EXPECT_EQ(SampleTime(c.offset), c.clock - c.block_start);
        EXPECT_LE(c.offset + c.count, bs);
        EXPECT_EQ(c.block_start % SampleTime(bs), 0u);
        expected_clock += SampleTime(c.count);
    }
    // Catches samples missing at the very end, which the chain of calls alone would not show.
    EXPECT_EQ(expected_clock, rig.master->SampleClock());
    // The recorder's output holds its clock: the buffer index matches time.
    EXPECT_EQ(rec->out[(rig.master->SampleClock() - 1) - rig.master->BlockStart()],
              float(rig.master->SampleClock() - 1));
}

// By the table above, a host block of 1 gives internal blocks of 1, 441 gives 63 and 4096 gives
// 128, so host blocks both equal to and many times the internal block are covered.
INSTANTIATE_TEST_SUITE_P(HostBlocks, SampleAccuracy, ::testing::Values(1, 63, 441, 4096));

TEST(ProcessBlock, ShortHostBlocksContinueTheInternalBlock) {
    Rig rig(256);  // internal block 128
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    rig.master->ProcessBlock(100);
    rig.master->ProcessBlock(100);
    ASSERT_EQ(rec->calls.size(), 3u);
    EXPECT_EQ(rec->calls[0].count, 100);
    EXPECT_EQ(rec->calls[1].count, 28);  // up to the boundary
    // The second host block of 100 is split: 28 samples finish the first internal block and the
    // other 72 open the next one, which starts at sample 128.
    EXPECT_EQ(rec->calls[2].count, 72);
    EXPECT_EQ(rec->calls[2].block_start, 128u);
    EXPECT_EQ(rec->calls[2].offset, 0);
}

// An empty or negative request must leave the clock and the modules untouched, and the next real
// block then starts from sample 0 as usual.
TEST(ProcessBlock, ZeroOrNegativeFramesRunNothing) {
    Rig rig(0);  // a host that reports no block size still gets a usable one
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    rig.master->ProcessBlock(0);
    rig.master->ProcessBlock(-5);
    EXPECT_EQ(rig.master->SampleClock(), 0u);
    EXPECT_TRUE(rec->calls.empty());
    rig.master->ProcessBlock(10);
    EXPECT_EQ(rig.master->SampleClock(), 10u);
}

TEST(Events, EqualTimesKeepTheirOrderAndLateEventsRunAtTheClock) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    // Moves the clock to 64, so that the event stamped 10 below is already late when it is queued.
    rig.master->ProcessBlock(64);
    rec->AddEventWaking(rec->NewEvent(70, 60, 1));
    rec->AddEventWaking(rec->NewEvent(70, 60, 2));
    rec->AddEventWaking(rec->NewEvent(10, 60, 3));  // already past
    rec->AddEventWaking(rec->NewEvent(70, 60, 4));
    rig.master->ProcessBlock(64);
    ASSERT_EQ(rec->handled.size(), 4u);
    // The late event sorts ahead of the three at 70, which keep the order they were added in: 3,
    // then 1, 2, 4.
    EXPECT_EQ(rec->handled[0].param1, 3);
    EXPECT_EQ(rec->handled[0].clock, 64u);  // handled at the clock, no samples skipped
    EXPECT_EQ(rec->handled[1].param1, 1);
    EXPECT_EQ(rec->handled[2].param1, 2);
    EXPECT_EQ(rec->handled[3].param1, 4);
    EXPECT_EQ(rec->handled[3].clock, 70u);
    // The routine still covered every sample exactly once.
    SampleTime covered = 0;
    for (auto& c : rec->calls) covered += SampleTime(c.count);
    // Two blocks of 64: the late event neither repeats samples nor leaves any out.
    EXPECT_EQ(covered, 128u);
}

// A slice is half open: the first block covers samples 0 to 63, so an event at 64 stays queued.
TEST(Events, AnEventAtTheSliceEndStaysForTheNextSlice) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    rec->AddEventWaking(rec->NewEvent(64, 60));
    rig.master->ProcessBlock(64);
    EXPECT_TRUE(rec->handled.empty());
    EXPECT_TRUE(rec->HasEvents());
    // One frame is enough, because the event falls on the first sample of the new slice.
    rig.master->ProcessBlock(1);
    ASSERT_EQ(rec->handled.size(), 1u);
    EXPECT_EQ(rec->handled[0].clock, 64u);
}

TEST(Clock, SixtyFourBitTimesPastTwoToThe32) {
    Rig rig(1000003);  // a prime: one internal block of that size
    ASSERT_EQ(rig.master->block_size(), 1000003);
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    // A time cut to 32 bits would read as 12345 and fire in the first block. The full time lies
    // 966759 samples into the block that follows 4294 complete ones.
    const SampleTime t = (SampleTime(1) << 32) + 12345;
    rec->AddEventWaking(rec->NewEvent(t, 60));
    rec->SetRoutine(&ug_base::IdleRoutine);  // a cheap routine: 4300 blocks of a million samples
    while (rig.master->SampleClock() <= t) rig.master->ProcessBlock(1000003);
    ASSERT_EQ(rec->handled.size(), 1u);
    EXPECT_EQ(rec->handled[0].clock, t);
}

// A module woken during a slice by a module that runs before it processes the
// whole slice; one woken by a module that runs after it starts at the end.
class Waker : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Waker>(); }
    std::string_view ClassName() const override { return "Waker"; }
    void Open() override {
        ug_base::Open();
        SetRoutine(&Waker::WakeRoutine);
    }
    ug_base* target = nullptr;

private:
    // Wakes the target from inside the walk over the run list, which is the situation under test,
    // and clears it so that later slices do not wake it again.
    void WakeRoutine(int32_t, int32_t) {
        if (target) target->Wake();
        target = nullptr;
    }
};

// A recorder that starts outside the run list and may sleep again, unlike its base class, which
// refuses to.
class Sleeper : public Recorder {
public:
    // Staying awake while events are queued keeps them from being left behind.
    bool CanSleep() const override { return !HasEvents(); }
    void Open() override {
        Recorder::Open();
        idle = false;
        SleepUntilEvent();
    }
};

TEST(RunList, WakingBeforeOrAfterTheCurrentModule) {
    Rig rig;
    // Higher sort orders run first, so the order is first (20), early (10), middle (5), late (0).
    // Each waker thus sits on a different side of its target.
    Waker* early = rig.Add<Waker>(10);
    Sleeper* middle = rig.Add<Sleeper>(5);
    Waker* late = rig.Add<Waker>(0);
    Sleeper* first = rig.Add<Sleeper>(20);
    rig.Start();
    EXPECT_FALSE(rig.InRunList(middle));
    early->target = middle;  // runs before middle: middle runs this slice
    late->target = first;    // runs after first: first starts next slice
    rig.master->ProcessBlock(64);
    // Middle was woken before its turn came, so it covers the slice from sample 0 although it was
    // asleep when the slice began.
    EXPECT_EQ(middle->clock, 64u);
    ASSERT_FALSE(middle->calls.empty());
    EXPECT_EQ(middle->calls.front().clock, 0u);
    // First had already missed its turn. Its clock is moved to 64 without any routine call, so it
    // does not run late for samples that have passed.
    EXPECT_TRUE(first->calls.empty());
    EXPECT_EQ(first->clock, 64u);
    EXPECT_TRUE(rig.InRunList(first));
    // Order of the run list: descending sort order.
    int32_t last = 1 << 30;
    for (ug_base* m = rig.master->RunListHead(); m; m = m->next) {
        EXPECT_LE(m->sort_order, last);
        last = m->sort_order;
    }
}

TEST(Notifications, ArriveInOrderAtTheNextBlockAndCoalesceWhenTheRingIsFull) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(0);
    Recorder* other = rig.Add<Recorder>(1);
    rig.Start();
    rig.master->ProcessBlock(64);
    // Twice the ring size, with no block run between the posts, so the ring is certain to
    // overflow.
    const int32_t posted = TlAudioMaster::kRingSize * 2;
    for (int32_t i = 0; i < posted; ++i) rig.master->PostUiNotify(rec, 2, i);
    rig.master->PostUiNotify(other, 3, 42);  // coalesces too: the ring is full
    rig.master->ProcessBlock(64);
    // Every slot of the ring arrives in order, then the latest coalesced value.
    std::vector<int32_t> values;
    for (auto& h : rec->handled) {
        ASSERT_EQ(h.kind, UET_UI_NOTIFY);
        EXPECT_EQ(h.param1, 2);
        EXPECT_EQ(h.clock, 64u);
        values.push_back(h.param2);
    }
    // The ring holds one entry fewer than its size, and the extra one is the coalesced value that
    // stands for all the posts that found it full.
    ASSERT_EQ(values.size(), size_t(TlAudioMaster::kRingSize - 1) + 1);
    for (int32_t i = 0; i + 1 < int32_t(values.size()); ++i) EXPECT_EQ(values[size_t(i)], i);
    // A later coalesced value replaces the earlier one, so the final state arrives even though the
    // steps between are lost.
    EXPECT_EQ(values.back(), posted - 1);
    ASSERT_EQ(other->handled.size(), 1u);
    EXPECT_EQ(other->handled[0].param2, 42);
    // Coalesced posts are not counted as dropped.
    EXPECT_EQ(rig.master->notifications_dropped(), 0u);
}

// The rig is never started, so no block would come to deliver the notification. It is handled
// inside the post itself, which clears the changed flag on the plug.
TEST(Notifications, BeforeRunningTheyAreDeliveredAtOnce) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(0);
    rec->GetPlug(2)->plug_flags |= PF_VALUE_CHANGED;
    rig.master->PostUiNotify(rec, NOTIFY_VALUES_CHANGED, 0);
    EXPECT_EQ(rec->GetPlug(2)->plug_flags & PF_VALUE_CHANGED, 0);
}

TEST(Messages, ModuleMessagesReachTheUserSideWithTheModuleName) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    // The module has no name of its own yet, so the message starts with "Recorder". Once the name
    // is set, the next message uses that instead.
    rec->Message("cannot open file");
    rec->name = "My Module";
    rec->Message("again");
    std::string text;
    ASSERT_TRUE(rig.master->TakeMessage(text));
    EXPECT_EQ(text, "Recorder : cannot open file");
    ASSERT_TRUE(rig.master->TakeMessage(text));
    EXPECT_EQ(text, "My Module : again");
    EXPECT_FALSE(rig.master->TakeMessage(text));
    // The queue was emptied above and takes kSlots - 1 messages, so of kSlots + 5 reports 6 are
    // dropped.
    for (size_t i = 0; i < EngineMessageQueue::kSlots + 5; ++i) rig.master->ReportError("x");
    EXPECT_EQ(rig.master->messages_dropped(), 6u);  // one slot is always free
}

TEST(EventPool, ExhaustionIsCountedAndReportedNotSilent) {
    // The second argument limits the pool to 64 events, so the 100 requested below cannot all be
    // met.
    Rig rig(64, 64);
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    rig.master->ProcessBlock(64);
    // Records already in use are taken off, so the expected number of refusals is exact.
    const size_t free_before = rig.master->event_pool().capacity() - rig.master->event_pool().in_use();
    for (int i = 0; i < 100; ++i) rec->AddEventWaking(rec->NewEvent(200, 60));
    EXPECT_EQ(rig.master->events_refused(), 100u - free_before);
    EXPECT_GT(rig.master->events_refused(), 0u);
    // Runs samples 64 to 319, which takes in the events at 200 and gives the engine a block in
    // which to report the refusals.
    rig.master->ProcessBlock(256);
    std::string text;
    ASSERT_TRUE(rig.master->TakeMessage(text));
    EXPECT_NE(text.find("events refused"), std::string::npos);
    // The queued ones were all handled and their records reused.
    EXPECT_EQ(rec->handled.size(), 100u - rig.master->events_refused());
    EXPECT_EQ(rig.master->event_pool().in_use(), 0u);
}

// A host whose answers the test can change between calls, and which keeps the flags it was last
// asked for.
class FakeHost : public EngineHost {
public:
    void ApplyDirtyParameters() override { ++applied; }
    int applied = 0;
    // Hands out the address of its own record, so a test's edits to info are seen on the next
    // request. Clearing give makes it act like a host without a transport.
    const Transport* HostTransport(int32_t flags) override {
        asked_flags = flags;
        return give ? &info : nullptr;
    }
    Transport info{};
    bool give = true;
    int32_t asked_flags = 0;
};

TEST(GetTimeInfo, MovesThePositionToTheInternalBlockStart) {
    FakeHost host;
    host.info.sample_pos = 1000;
    host.info.sample_rate = 48000;
    host.info.tempo = 120;  // 2 beats a second: 24000 samples a beat
    host.info.ppq_pos = 4.0;
    host.info.flags = kTimeTempoValid | kTimePpqPosValid;
    auto registry = CreateModuleRegistry("", "");
    TlAudioMaster master(&host, *registry);
    master.ChooseBlockSize(4800);  // internal block 96? whatever it is, use it
    master.SetSampleRate(48000);
    // No root container is needed here, as only the clock and the transport are used.
    master.Start(nullptr);
    master.SetRunning(true);
    const int32_t bs = master.block_size();
    // The extra 10 samples leave the master inside its third internal block, so the position must
    // move on by two whole blocks from what the host reported.
    master.ProcessBlock(bs * 2 + 10);  // host block start 0, internal block start 2*bs
    const Transport* t = master.GetTimeInfo(kTimePpqPosValid | kTimeBarsValid);
    ASSERT_NE(t, nullptr);
    // Compared under a mask, so the master may ask the host for more than the caller wanted.
    EXPECT_EQ(host.asked_flags & (kTimePpqPosValid | kTimeBarsValid), kTimePpqPosValid | kTimeBarsValid);
    const double offset = 2.0 * bs;
    EXPECT_DOUBLE_EQ(t->sample_pos, 1000 + offset);
    EXPECT_NEAR(t->ppq_pos, 4.0 + offset / 24000.0, 1e-12);
    EXPECT_EQ(t->bar_start_pos, 4.0);
    EXPECT_LE(t->samples_to_next_clock, 0);
    EXPECT_TRUE(t->flags & kTimePpqPosValid);

    host.info.tempo = 0;  // no tempo: no musical position, no division by zero
    t = master.GetTimeInfo(kTimePpqPosValid);
    ASSERT_NE(t, nullptr);
    // Without a tempo the sample offset cannot be turned into beats, so the flag is withdrawn and
    // the host's own 4.0 is left as it was.
    EXPECT_FALSE(t->flags & kTimePpqPosValid);
    EXPECT_DOUBLE_EQ(t->ppq_pos, 4.0);

    host.give = false;
    EXPECT_EQ(master.GetTimeInfo(0), nullptr);
    // A master built without a host gives the same null answer as a host that has no transport.
    TlAudioMaster hostless(nullptr, *registry);
    EXPECT_EQ(hostless.GetTimeInfo(kTimePpqPosValid), nullptr);
}

TEST(Requests, DirtyParametersAreAppliedAtTheNextBlockAndStopRefusesNotifications) {
    FakeHost host;
    auto registry = CreateModuleRegistry("", "");
    TlAudioMaster master(&host, *registry);
    master.ChooseBlockSize(64);
    // Built by hand because the rig passes no host to its master. The root is declared after the
    // master and so is destroyed before it.
    ug_container root;
    root.master = &master;
    auto* rec = static_cast<Recorder*>(root.AddModule(std::make_unique<Recorder>()));
    rec->master = &master;
    rec->CreatePlugs();
    rec->SetupSampleBlocks();
    master.Start(&root);
    master.SetRunning(true);
    // Two marks before a block lead to a single call to the host, and the block after that makes
    // none.
    master.MarkParamsDirty();
    master.MarkParamsDirty();
    EXPECT_EQ(host.applied, 0);  // never on the calling thread
    master.ProcessBlock(64);
    EXPECT_EQ(host.applied, 1);
    master.ProcessBlock(64);
    EXPECT_EQ(host.applied, 1);
    // Once a stop is requested, a notification posted afterwards is not delivered, even though
    // another block is run.
    master.RequestStop();
    master.PostUiNotify(rec, 2, 1);
    master.ProcessBlock(64);
    EXPECT_TRUE(rec->handled.empty());
    root.Close();
}

// Both rigs exist before either module is added, so a block size shared between engines would give
// the first module buffers of the wrong size.
TEST(Engines, TwoEnginesKeepTheirOwnBlockSizes) {
    Rig small(32);
    Rig large(1024);
    Recorder* a = small.Add<Recorder>(0);
    Recorder* b = large.Add<Recorder>(0);
    EXPECT_EQ(a->out_blocks[0]->size(), 32);
    EXPECT_EQ(b->out_blocks[0]->size(), 128);
    small.Start();
    large.Start();
    // The engines take turns, so state left behind by one would show up in the slices of the
    // other.
    for (int i = 0; i < 4; ++i) {
        large.master->ProcessBlock(1024);
        small.master->ProcessBlock(32);
    }
    for (auto& c : a->calls) EXPECT_LE(c.offset + c.count, 32);
    for (auto& c : b->calls) EXPECT_LE(c.offset + c.count, 128);
}

TEST(IoFunction, RunsOnTheMasterAtItsTime) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    // Static storage lets the lambda below write to it without a capture.
    static SampleTime seen = 0;
    ug_event* e = rig.master->NewEvent();
    e->time = 100;
    e->kind = UET_IO_FUNC;
    e->target = rec;
    e->io_function = [](ug_base& m) { seen = m.clock; };
    rig.master->AddEvent(e);
    rig.master->ProcessBlock(64);
    EXPECT_EQ(seen, 0u);
    rig.master->ProcessBlock(64);
    // The slice is not split at 100 for this kind of event. It runs in the slice from 64 to 127,
    // before the target has moved on.
    EXPECT_EQ(seen, 64u);  // at the start of the slice that holds its time
}

}  // namespace
}  // namespace tl::test
