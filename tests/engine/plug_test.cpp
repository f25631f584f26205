// Plugs, links, statuses and values between modules: the unit generator
// contract as other modules see it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ug_adder.h"
#include "engine/midi/ug_adder_midi.h"
#include "tests/engine/test_modules.h"

namespace tl::test {
namespace {

// Builds small module graphs, steps the engine block by block and checks what a Recorder at the
// end received: its handled events, its samples and its statuses. Connections are made before
// Start, and sources get a higher sort order than the modules they feed. The clock starts at 0, so
// after one block of 64 the next covers samples 64 to 127, which is why many events are dated
// there. ModulesNamed searches the first voice for modules the engine inserted by itself, such as
// adders and the parameter holder.
std::vector<ug_base*> ModulesNamed(Rig& rig, std::string_view cls) {
    std::vector<ug_base*> found;
    for (auto& m : rig.root->voices[0]->modules)
        if (m->ClassName() == cls) found.push_back(m.get());
    return found;
}

TEST(SendStatus, OneOffAndRunRules) {
    Rig rig;
    TestSource* src = rig.Add<TestSource>(10);
    Recorder* rec = rig.Add<Recorder>(0);
    rec->Connect(src->GetPlug(0), rec->GetPlug(0));
    rig.Start();
    rig.master->ProcessBlock(64);
    // Forgets the events that came with the start, so that only the statuses sent below are
    // compared.
    rec->handled.clear();
    UPlug* out = src->GetPlug(0);
    src->SendStatus(out, 70, ST_ONE_OFF);
    src->SendStatus(out, 70, ST_ONE_OFF);  // same time: one event
    src->SendStatus(out, 80, ST_ONE_OFF);  // later: delivered
    src->SendStatus(out, 90, ST_RUN);
    src->SendStatus(out, 95, ST_RUN);      // already running: nothing
    rig.master->ProcessBlock(64);
    std::vector<std::pair<SampleTime, int32_t>> got;
    for (auto& h : rec->handled)
        if (h.kind == UET_STAT_CHANGE) got.push_back({h.clock, h.param1});
    // Five calls give three events: the repeat at 70 and the second ST_RUN at 95 are swallowed by
    // the sender.
    std::vector<std::pair<SampleTime, int32_t>> want = {{70, ST_ONE_OFF}, {80, ST_ONE_OFF}, {90, ST_RUN}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(rec->GetPlug(0)->status, ST_RUN);
}

TEST(StaticOutput, AConstantSourceSleepsAfterOneBlockAndWakesOnChange) {
    Rig rig;
    TestSource* src = rig.Add<TestSource>(10);
    ug_adder* adder = rig.Add<ug_adder>(5);
    // The orders 10, 5 and 0 put the source before the adder and the adder before the recorder.
    Recorder* rec = rig.Add<Recorder>(0);
    adder->Connect(src->GetPlug(0), adder->GetPlug(1));
    rec->Connect(adder->GetPlug(0), rec->GetPlug(0));
    rig.Start();
    src->QueueConstant(0, 0.25f);
    rig.master->ProcessBlock(64);
    EXPECT_TRUE(rig.InRunList(src));  // still writing its first block
    rig.master->ProcessBlock(64);
    rig.master->ProcessBlock(64);
    EXPECT_FALSE(rig.InRunList(src));
    EXPECT_FALSE(rig.InRunList(adder));
    EXPECT_TRUE(src->idle && adder->idle);
    // Constant everywhere in the buffers the consumer reads.
    for (int i = 0; i < rig.master->block_size(); ++i) ASSERT_EQ(rec->in[i], 0.25f);

    // Three blocks of 64 have run, so the clock is at 192 and sample 200 lies inside the next
    // block, 8 samples from its start. The change must land there and not on the block edge.
    src->QueueConstant(200, -0.5f);  // wakes the source; the change reaches the adder at 200
    rig.master->ProcessBlock(64);
    rig.master->ProcessBlock(64);
    ASSERT_GE(rec->samples.size(), 256u);
    EXPECT_EQ(rec->samples[199], 0.25f);
    EXPECT_EQ(rec->samples[200], -0.5f);
    // Gives the new constant time to fill the buffers, after which both modules must fall asleep
    // again.
    for (int i = 0; i < 4; ++i) rig.master->ProcessBlock(64);
    EXPECT_FALSE(rig.InRunList(src));
    EXPECT_FALSE(rig.InRunList(adder));
}

TEST(Connect, ASecondAudioSourceInsertsOneFloatAdderAndAThirdJoinsIt) {
    Rig rig;
    TestSource* a = rig.Add<TestSource>(20);
    TestSource* b = rig.Add<TestSource>(20);
    TestSource* c = rig.Add<TestSource>(20);
    Recorder* rec = rig.Add<Recorder>(0);
    rec->Connect(a->GetPlug(0), rec->GetPlug(0));
    rec->Connect(b->GetPlug(0), rec->GetPlug(0));
    rec->Connect(c->GetPlug(0), rec->GetPlug(0));
    auto adders = ModulesNamed(rig, "ug_adder");
    ASSERT_EQ(adders.size(), 1u);
    // The inserted adder has to run after the sources at 20 and before the recorder at 0, so the
    // test places it between them by hand.
    adders[0]->sort_order = 10;
    // The redirect is what lets the third Connect find the existing adder instead of making
    // another. The first source's link moves over too, hence three links on the adder's input.
    EXPECT_EQ(rec->GetPlug(0)->redirect, adders[0]->GetPlug(1));
    EXPECT_EQ(adders[0]->GetPlug(1)->links.size(), 3u);
    rig.Start();
    a->QueueConstant(0, 0.1f);
    b->QueueConstant(0, 0.2f);
    c->QueueRamp(0);
    rig.master->ProcessBlock(64);
    // The constants 0.1 and 0.2 plus the ramp, which rises by 1e-6 a sample: sample 63 is
    // 0.300063. The comparison allows for float rounding in the sum.
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(rec->samples[size_t(i)], 0.3f + float(i) * 1e-6f) << i;
}

TEST(Connect, TwoMidiSourcesMergeInTimeOrderThroughAMidiAdder) {
    Rig rig;
    MidiSource* a = rig.Add<MidiSource>(20);
    MidiSource* b = rig.Add<MidiSource>(20);
    Recorder* rec = rig.Add<Recorder>(0);
    rec->Connect(a->GetPlug(0), rec->GetPlug(1));
    rec->Connect(b->GetPlug(0), rec->GetPlug(1));
    auto adders = ModulesNamed(rig, "ug_adder_midi");
    ASSERT_EQ(adders.size(), 1u);
    adders[0]->sort_order = 10;
    rig.Start();
    rig.master->ProcessBlock(64);
    // Each source is in time order by itself, but b's first event at 65 comes before a's at 70, so
    // handing over one source after the other would fail.
    a->Emit(70, 0x90 | (60 << 8) | (100 << 16));
    a->Emit(90, 0x80 | (60 << 8));
    b->Emit(65, 0x91 | (64 << 8) | (90 << 16));
    b->Emit(80, 0x81 | (64 << 8));
    rig.master->ProcessBlock(64);
    std::vector<std::pair<SampleTime, int32_t>> got;
    for (auto& h : rec->handled)
        if (h.kind == UET_MIDI) got.push_back({h.clock, h.param1 & 0xFF});
    std::vector<std::pair<SampleTime, int32_t>> want = {{65, 0x91}, {70, 0x90}, {80, 0x81}, {90, 0x80}};
    EXPECT_EQ(got, want);
    for (auto& h : rec->handled) {
        if (h.kind == UET_MIDI) {
            EXPECT_EQ(h.param2, 7);  // the receiver's tag
        }
    }
}

TEST(Midi, TransferKeepsTheChannelAndSystemMessages) {
    Rig rig;
    MidiSource* src = rig.Add<MidiSource>(20);
    Recorder* rec = rig.Add<Recorder>(0);
    // Channel 3 counts from zero and matches the low four bits of the status byte: 0x93 and 0xB3
    // pass, 0x94 and 0x80 do not. 0xF8 passes although its low bits are 8, because a system
    // message has no channel there.
    rec->midi_channel = 3;
    rec->Connect(src->GetPlug(0), rec->GetPlug(1));
    rig.Start();
    src->Emit(1, 0x93);
    src->Emit(2, 0x94);
    src->Emit(3, 0xF8);
    src->Emit(4, 0xB3);
    src->Emit(5, 0x80);
    rig.master->ProcessBlock(64);
    std::vector<int32_t> got;
    for (auto& h : rec->handled)
        if (h.kind == UET_MIDI) got.push_back(h.param1);
    EXPECT_EQ(got, (std::vector<int32_t>{0x93, 0xF8, 0xB3}));
}

TEST(Midi, AFullRingRefusesAndCountsWithoutOverwriting) {
    UMidiBuffer ring;
    midi_input reader;
    reader.SetBuffer(&ring);
    int accepted = 0;
    const int32_t attempts = UMidiBuffer::kCapacity + 100;
    // The data equals the write index, so the read loop below can prove that nothing was lost or
    // reordered.
    for (int32_t i = 0; i < attempts; ++i) accepted += ring.Write(SampleTime(i), uint32_t(i)) ? 1 : 0;
    // One slot stays unused when the ring is full, so of kCapacity + 100 attempts 101 are refused.
    EXPECT_EQ(accepted, UMidiBuffer::kCapacity - 1);
    EXPECT_EQ(ring.refused(), uint64_t(attempts - accepted));
    for (int i = 0; i < accepted; ++i) {
        ASSERT_FALSE(reader.IsEmpty());
        EXPECT_EQ(reader.Pop().data, uint32_t(i));  // the oldest survive intact
    }
    EXPECT_TRUE(reader.IsEmpty());
    EXPECT_TRUE(ring.Write(1000, 7));  // room again once read
    // A paused reader (a suspended module) does not hold the writer back.
    reader.SetPaused(true);
    for (uint32_t i = 0; i < 3000; ++i) ASSERT_TRUE(ring.Write(i, i));
}

TEST(Values, TextsSetUnconnectedInputsThroughHiddenParameters) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(0);
    rec->SetPlugValueFromText(rec->GetPlug(0), "5");      // audio: volts x 0.1
    rec->SetPlugValueFromText(rec->GetPlug(3), "-3");     // enum
    rec->SetPlugValueFromText(rec->GetPlug(4), "hello");  // text
    rec->SetPlugValueFromText(rec->GetPlug(5), "2.5x");   // float: stops at the first bad character
    auto holders = ModulesNamed(rig, "ug_io_mod");
    ASSERT_EQ(holders.size(), 1u);
    ug_base* holder = holders[0];
    EXPECT_TRUE(holder->flags & UG_PARAMETER_HOLDER);
    // One parameter plug for each of the four inputs set above, all on a single shared holder.
    EXPECT_EQ(holder->PlugCount(), 4);
    // Puts the holder ahead of the recorder at 0, so the values are there in the first block.
    holder->sort_order = 10;
    rig.Start();
    rig.master->ProcessBlock(64);
    EXPECT_FLOAT_EQ(rec->samples[0], 0.5f);
    EXPECT_EQ(rec->enum_in, -3);
    EXPECT_EQ(rec->text_in, "hello");
    EXPECT_FLOAT_EQ(rec->float_in, 2.5f);

    // Setting it again reuses the parameter and delivers ST_ONE_OFF.
    rec->statuses.clear();
    rec->SetPlugValueFromText(rec->GetPlug(3), "12");
    EXPECT_EQ(holder->PlugCount(), 4);
    rig.master->ProcessBlock(64);
    EXPECT_EQ(rec->enum_in, 12);
    EXPECT_EQ(rec->statuses, std::vector<int32_t>{ST_ONE_OFF});
    // A one-off change does not stay as the plug's status, unlike ST_RUN in the SendStatus test.
    EXPECT_EQ(rec->GetPlug(3)->status, ST_STOP);
}

TEST(Values, AnUnconnectedAudioInputReadsSilence) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(0);
    rig.Start();
    rig.master->ProcessBlock(64);
    // An unconnected input still gets a buffer, so reading it needs no null check.
    ASSERT_NE(rec->in, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(rec->samples[size_t(i)], 0.0f);
}

TEST(Suspend, StaleChangesCollapseToTheLatestPerLinkDatedAtResume) {
    Rig rig;
    TestSource* src = rig.Add<TestSource>(10);
    Recorder* rec = rig.Add<Recorder>(0);
    rec->Connect(src->GetPlug(0), rec->GetPlug(0));
    rig.Start();
    rig.master->ProcessBlock(64);
    rec->Suspend();
    EXPECT_FALSE(rig.InRunList(rec));
    for (int i = 0; i < 3; ++i) {
        // The clock is 64 at the first pass, so the changes are dated 65, 129 and 193 with
        // statuses ONE_OFF, RUN and ONE_OFF; the one after the loop is RUN at 257.
        src->SendStatus(src->GetPlug(0), rig.master->SampleClock() + 1, i % 2 ? ST_RUN : ST_ONE_OFF);
        rig.master->ProcessBlock(64);
    }
    src->SendStatus(src->GetPlug(0), rig.master->SampleClock() + 1, ST_RUN);
    rig.master->ProcessBlock(64);
    EXPECT_FALSE(rig.InRunList(rec));
    int queued = 0;
    for (ug_event* e = rec->FirstEvent(); e; e = e->next) ++queued;
    // Changes dated before the block in progress collapse to the latest one;
    // of the four sent, the oldest is gone.
    EXPECT_EQ(queued, 3);
    rec->handled.clear();
    // Read before Resume: the clock is now 320, later than all the queued dates, and the events
    // must be handled at 320 and not at their old times.
    const SampleTime now = rig.master->SampleClock();
    rec->Resume();
    EXPECT_TRUE(rig.InRunList(rec));
    rig.master->ProcessBlock(64);
    ASSERT_FALSE(rec->handled.empty());
    for (auto& h : rec->handled) EXPECT_EQ(h.clock, now);
    ASSERT_EQ(rec->handled.size(), 3u);
    // The survivors keep their order: RUN from 129, ONE_OFF from 193, RUN from 257. A leading
    // ONE_OFF would mean the change at 65 was still there.
    EXPECT_EQ(rec->handled[0].param1, ST_RUN);
    EXPECT_EQ(rec->handled[2].param1, ST_RUN);
}

TEST(Suspend, ASuspendedModuleIsNotWokenByMidi) {
    Rig rig;
    MidiSource* src = rig.Add<MidiSource>(20);
    Recorder* rec = rig.Add<Recorder>(0);
    rec->Connect(src->GetPlug(0), rec->GetPlug(1));
    rig.Start();
    rig.master->ProcessBlock(64);
    rec->Suspend();
    src->Emit(70, 0x90);
    rig.master->ProcessBlock(64);
    EXPECT_FALSE(rig.InRunList(rec));
    // The flag is set while the module is suspended, so Resume has to bring it back before the
    // second Suspend can be shown to do nothing.
    rec->SetFlag(UG_NEVER_SUSPEND, true);
    rec->Resume();
    rec->Suspend();  // never-suspend modules ignore it
    EXPECT_TRUE(rig.InRunList(rec));
}

TEST(Clone, CopiesClassPlugsAndOrderIntoTheCloneChain) {
    Rig rig;
    Recorder* rec = rig.Add<Recorder>(3);
    // A plug added to this instance, beyond those the class creates, shows that Clone copies the
    // actual plug list and not just the class's own.
    rec->AddPlug(std::make_unique<UPlug>(rec, DR_IN, DT_FSAMPLE, PF_POLY_SENSITIVE));
    rec->SetupSampleBlocks();
    rec->SetFlag(UG_POLYPHONIC, true);
    std::unique_ptr<ug_base> c = rec->Clone();
    EXPECT_EQ(c->ClassName(), "Recorder");
    EXPECT_EQ(c->PlugCount(), rec->PlugCount());
    EXPECT_EQ(c->GetPlug(rec->PlugCount() - 1)->datatype, DT_FSAMPLE);
    EXPECT_EQ(c->sort_order, 3);
    EXPECT_EQ(c->container, rec->container);
    // The clone takes over the prototype's flags, UG_POLYPHONIC included, and adds UG_CLONE as its
    // one difference.
    EXPECT_EQ(c->flags, rec->flags | UG_CLONE);
    EXPECT_EQ(rec->next_clone, c.get());
    EXPECT_EQ(c->in_audio_count, rec->in_audio_count);
    std::unique_ptr<ug_base> d = rec->Clone();
    // New clones are inserted right behind the prototype, so the chain reads rec, d, c.
    EXPECT_EQ(rec->next_clone, d.get());  // the newest follows the prototype
    EXPECT_EQ(d->next_clone, c.get());
}

TEST(Routines, ScheduledRoutinesRunAtTheirTime) {
    struct Timer : Recorder {
        std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Timer>(); }
        // Stores the module's clock during the call, which shows the time the routine was run for.
        void Fire() { fired_at = clock; }
        SampleTime fired_at = 0;
    };
    Rig rig;
    Timer* t = rig.Add<Timer>(0);
    rig.Start();
    // The cast turns a Timer member pointer into the base's routine type; calling it is valid
    // because the object really is a Timer.
    t->ScheduleRoutine(77, static_cast<EventRoutine>(&Timer::Fire));
    // A single block of 128 covers sample 77, so the clock must move to the event's own time
    // inside the block and not stay at its start, 0.
    rig.master->ProcessBlock(128);
    EXPECT_EQ(t->fired_at, 77u);
}

}  // namespace
}  // namespace tl::test
