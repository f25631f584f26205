// The MIDI modules that route and turn MIDI inside a patch: filter, merge,
// controllers to voltage, automator output, monitor, keyboard, MIDI in and
// out, and the inert note-source base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/controls/ug_slider.h"
#include "engine/midi/ug_midi_automator.h"
#include "engine/midi/ug_midi_automator_out.h"
#include "engine/midi/ug_midi_controllers.h"
#include "engine/midi/ug_midi_filter.h"
#include "engine/midi/ug_midi_in.h"
#include "engine/midi/ug_midi_keyboard.h"
#include "engine/midi/ug_midi_monitor.h"
#include "tests/engine/midi/midi_test_util.h"
#include "tests/support/allocation_counter.h"

namespace tl::test {
namespace {

using Timed = std::pair<SampleTime, uint32_t>;

// Every MIDI message a module handled, with the clock it was handled at.
std::vector<Timed> HandledMidi(const Recorder& r, bool check_on_time = true) {
    // Each pair holds the time the event was dated for, not the clock at which it was handled.
    // With check_on_time the two are also required to be equal; a test that feeds messages out of
    // time order passes false. Events of other kinds are skipped.
    std::vector<Timed> out;
    for (const auto& h : r.handled) {
        if (h.kind != UET_MIDI) continue;
        if (check_on_time) {
            EXPECT_EQ(h.clock, h.time) << "a message handled late";
        }
        out.push_back({h.time, uint32_t(h.param1)});
    }
    return out;
}

// --- Filter ------------------------------------------------------------------------------

TEST(MidiFilter, PassesTheRangesAndEverySystemMessageOnTime) {
    // Messages are packed with the status in the lowest byte, the first data byte from bit 8 and
    // the second from bit 16. A system message has no channel, so the channel range must not stop
    // it.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> settings;
        std::vector<uint32_t> pass, drop;
    };
    // The filter's channel settings count from 1 while the message helpers count from 0: "2" lets
    // through messages built with channel 1. The controllers, automator, monitor and keyboard
    // tests below use settings that count from 0, so the numbers cannot be copied across.
    const Case cases[] = {
        {"defaults pass everything",
         {},
         {NoteOnMsg(0, 1, 0), NoteOnMsg(127, 127, 15), ControllerMsg(7, 1, 9), 0xF8, 0xE5u | 64u << 16},
         {}},
        {"channel 2 only, and system messages",
         {{"Channel Lo", "2"}, {"Channel Hi", "2"}},
         {NoteOnMsg(60, 100, 1), ControllerMsg(1, 2, 1), 0xF8, 0xFA, 0xF0},
         {NoteOnMsg(60, 100, 0), NoteOnMsg(60, 100, 2), ControllerMsg(1, 2, 15)}},
        {"a note range; other messages of the channel pass",
         {{"Note Lo", "48"}, {"Note Hi", "72"}},
         {NoteOnMsg(48, 90), NoteOnMsg(72, 90), NoteOffMsg(60), 0xA0u | 10u << 8 | 5u << 16, ControllerMsg(100, 1),
          ProgramChangeMsg(3)},
         {NoteOnMsg(47, 90), NoteOnMsg(73, 90), NoteOffMsg(73)}},
        {"a velocity range holds for note-ons only; a note-on of velocity 0 ends a note",
         {{"Velocity Lo", "40"}, {"Velocity Hi", "100"}},
         {NoteOnMsg(60, 40), NoteOnMsg(60, 100), NoteOffMsg(61, 0, 10), NoteOnMsg(62, 0)},
         {NoteOnMsg(61, 39), NoteOnMsg(61, 101)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Host blocks of 512 are cut into internal blocks of 128: messages
        // for later slices must wait, not leave early or late.
        EngineRig rig(512);
        // The slicing is what this test is about, so it stops here if the block size is no longer
        // smaller than the host block.
        ASSERT_EQ(rig.master().block_size(), 128);
        ug_base* filter = rig.Add("MIDI Filter");
        for (const auto& [plug, value] : c.settings) EngineRig::Set(filter, plug, value);
        auto* source = rig.Make<MidiSource>(EngineRig::kSourceSort);
        EngineRig::Wire(source, 0, filter, "MIDI In");
        auto* recorder = rig.Make<Recorder>(EngineRig::kSinkSort);
        EngineRig::Wire(filter, "MIDI Out", recorder, Recorder::kMidiIn);
        rig.Start();
        std::multimap<SampleTime, uint32_t> events;
        std::vector<Timed> expected;
        // Steps of 97 do not divide the block of 128, so messages land at changing offsets: 3 and
        // 100 fall in the first slice, 197 in the second, 294 in the third.
        SampleTime t = 3;
        for (uint32_t m : c.pass) {
            events.insert({t, m});
            expected.push_back({t, m});
            t += 97;
        }
        // The time moves on before each insert, so the messages to be dropped all come after those
        // that pass.
        for (uint32_t m : c.drop) events.insert({t += 97, m});
        // The extra 1024 samples are two more host blocks, enough for a message that left late to
        // show up.
        rig.Run(t + 1024, 512, source, events);
        // One comparison covers content, order and time, and a message that should have been
        // dropped shows up as an extra entry.
        EXPECT_EQ(HandledMidi(*recorder), expected);
    }
}

// --- Merge ---------------------------------------------------------------------------------

// Random streams from three sources, some messages dated before what was
// already sent: the merged stream is in time order and loses nothing.
TEST(MidiAdder, MergesRandomStreamsInTimeOrderWithoutLoss) {
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a
    // failing trial can be repeated. The remainders below are taken by hand because the library's
    // distributions may differ between platforms.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        EngineRig rig(256);
        auto* sink = rig.Make<MidiSink>(EngineRig::kSinkSort);
        MidiSource* sources[3];
        for (auto*& s : sources) {
            s = rig.Make<MidiSource>(EngineRig::kSourceSort);
            EngineRig::Wire(s, 0, sink, 0);  // the second and third insert and feed an adder
        }
        // The sink is no longer linked to a source directly: the adder was put in between, and its
        // output is the plug to watch.
        UPlug* merged_plug = sink->GetPlug(0)->links.front()->source;
        ASSERT_EQ(merged_plug->owner->ClassName(), "ug_adder_midi");
        // An adder that Wire inserts has a negative order, meaning it has no place yet. It must
        // run after the sources and before the sink, so it is given 10 before the start.
        for (auto& voice : rig.root().voices)
            for (auto& m : voice->modules)
                if (m->sort_order < 0) m->sort_order = 10;
        // A second reader on the ring that the sink also reads. Popping here takes nothing from
        // the sink, whose own count is compared at the end.
        midi_input merged;  // the adder's output, in ring order
        merged.SetBuffer(merged_plug->midi_buffer());
        rig.Start();

        std::multiset<uint32_t> sent, received;
        std::vector<SampleTime> times;
        uint32_t serial = 0;
        for (int block = 0; block < 40; ++block) {
            const SampleTime start = rig.master().SampleClock();
            for (int s = 0; s < 3; ++s) {
                std::vector<SampleTime> at;
                // Each source sends 0 to 39 messages a block, so a trial has at most 3 * 39 * 40 =
                // 4680 of them.
                const int n = int(random() % 40);
                for (int k = 0; k < n; ++k) {
                    // Mostly within this host block, sometimes in the past.
                    const int64_t offset = int64_t(random() % 300) - 20;
                    // Offsets run from -20 to 279 against a host block of 256. Up to 20 samples
                    // lie in the past and up to 23 beyond the end of the block, to be held for the
                    // next one. In the first block the clock is 0, so negative times are raised to
                    // 0.
                    at.push_back(SampleTime(std::max<int64_t>(0, int64_t(start) + offset)));
                }
                // Within one block a source sends in time order. From block to block it may still
                // step back: 279 in one block can be followed by 236 in the next.
                std::sort(at.begin(), at.end());
                for (SampleTime time : at) {
                    // The serial number is spread over the two data bytes, 7 bits each, so
                    // messages stay distinct up to 16384, well above the 4680 a trial can send.
                    // Serial 130 gives data bytes 2 and 1.
                    const uint32_t message = 0x90u | (serial & 0x7Fu) << 8 | ((serial >> 7) & 0x7Fu) << 16;
                    ++serial;
                    sources[s]->Emit(time, message);
                    sent.insert(message);
                }
            }
            rig.master().ProcessBlock(256);
            // The ring is emptied after every block, so this reader does not fall behind the
            // writer.
            while (!merged.IsEmpty()) {
                const MidiEvent e = merged.Pop();
                times.push_back(e.time);
                received.insert(e.data);
            }
        }
        // Messages dated past the end of the last block are still waiting; these further blocks
        // let them out before the totals are compared.
        rig.Run(1024);
        while (!merged.IsEmpty()) {
            const MidiEvent e = merged.Pop();
            times.push_back(e.time);
            received.insert(e.data);
        }
        // Equal neighbours count as sorted, so messages with the same time may come in either
        // order here; the next test settles which goes first.
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        // Comparing multisets finds a lost message as well as one that was delivered twice.
        EXPECT_EQ(received, sent);
        EXPECT_EQ(sink->messages.size(), sent.size());
    }
}

TEST(MidiAdder, EqualTimesGoToTheInputListedLastFirst) {
    EngineRig rig;
    auto* sink = rig.Make<MidiSink>(EngineRig::kSinkSort);
    auto* first = rig.Make<MidiSource>(EngineRig::kSourceSort);
    auto* second = rig.Make<MidiSource>(EngineRig::kSourceSort);
    EngineRig::Wire(first, 0, sink, 0);
    EngineRig::Wire(second, 0, sink, 0);  // the adder lists second, then first
    for (auto& m : rig.root().voices[0]->modules)
        if (m->sort_order < 0) m->sort_order = 10;
    rig.Start();
    // The second source sends first, so the expected result cannot come from the order of sending.
    // It comes from the adder's list, where the first source stands last.
    second->Emit(5, NoteOnMsg(2, 1));
    first->Emit(5, NoteOnMsg(1, 1));
    rig.Run(64);
    ASSERT_EQ(sink->messages.size(), 2u);
    EXPECT_EQ(sink->messages[0].data, NoteOnMsg(1, 1));
}

// --- Controllers ---------------------------------------------------------------------------

TEST(MidiControllers, ControllersPressureAndBendBecomeVoltages) {
    // One step of the 14-bit value, scaled so that a coarse 127 alone, 127 * 128 = 16256, gives
    // exactly 1.0. A fine half on top goes slightly above: 16383 / 16256 is about 1.008.
    const float full = 1.0f / 16256.0f;
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> settings;
        std::vector<uint32_t> messages;
        const char* output;
        int index;  // of the output among those of that name
        float expected;
    };
    // A controller below 32 has its fine half 32 higher, so 1 pairs with 33. Two rows guard the
    // ends of that rule: 106 must not count as the fine half of 74, and 31 must not count as the
    // fine half of "no controller", -1 + 32. A bend is the 14-bit value less 8192, over 8192:
    // 16383 gives 8191 / 8192 and 0 gives -1.
    const Case cases[] = {
        {"controller 1, coarse 127: 1.0", {}, {ControllerMsg(1, 127)}, "Controller", 0, 1.0f},
        {"then its fine partner 33 at 127", {}, {ControllerMsg(1, 127), ControllerMsg(33, 127)}, "Controller", 0,
         16383 * full},
        {"the fine half alone", {}, {ControllerMsg(33, 127)}, "Controller", 0, 127 * full},
        {"controller 7 chosen for the third", {{"Type#2", "7"}}, {ControllerMsg(7, 64)}, "Controller", 2,
         64 * 128 * full},
        {"controllers from 32 have no fine half", {{"Type#3", "74"}}, {ControllerMsg(74, 127), ControllerMsg(106, 5)},
         "Controller", 3, 1.0f},
        {"no controller chosen: 31 moves nothing", {{"Type#3", "-1"}}, {ControllerMsg(31, 127)}, "Controller", 3, 0.0f},
        {"another channel is ignored", {{"Channel", "1"}}, {ControllerMsg(1, 127, 0)}, "Controller", 0, 0.0f},
        {"all channels", {{"Channel", "-1"}}, {ControllerMsg(2, 127, 9)}, "Controller", 1, 1.0f},
        {"channel pressure 127", {}, {0xD0u | 127u << 8}, "Aftertouch", 0, 127 * 0.007874016f},
        {"bend at the top", {}, {0xE0u | 127u << 8 | 127u << 16}, "Bender", 0, 8191.0f / 8192.0f},
        {"bend at the bottom", {}, {0xE0u}, "Bender", 0, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        ug_base* module = rig.Add("Controllers");
        for (const auto& [plug, value] : c.settings) {
            const std::string name = plug;
            // A name with a # is split: "Type#2" becomes plug kType1 + 2, the third of the four. A
            // name without one is looked up as it stands.
            const size_t hash = name.find('#');
            if (hash == std::string::npos)
                EngineRig::Set(module, name, value);
            else  // the four "Type" plugs share a name
                EngineRig::Set(module, ug_midi_controllers::kType1 + std::stoi(name.substr(hash + 1)), value);
        }
        auto* source = rig.Make<MidiSource>(EngineRig::kSourceSort);
        EngineRig::Wire(source, 0, module, "MIDI In");
        // The index counts among the controller outputs and plays no part for the bender and the
        // aftertouch, whose rows leave it at 0.
        const int32_t plug = std::string(c.output) == "Controller" ? ug_midi_controllers::kController1 + c.index
                             : std::string(c.output) == "Bender"   ? int32_t(ug_midi_controllers::kBender)
                                                                   : int32_t(ug_midi_controllers::kAftertouch);
        Sink* sink = rig.Listen(module, plug);
        rig.Start();
        std::multimap<SampleTime, uint32_t> events;
        // All messages of a case share time 100. A multimap keeps equal keys in the order they
        // were inserted, so the coarse half arrives before the fine one.
        for (uint32_t m : c.messages) events.insert({100, m});
        rig.Run(2000, 64, source, events);
        // A glide of 1/60 s (735 samples) from sample 100.
        EXPECT_FLOAT_EQ(sink->samples[100 + 734], c.expected);
        EXPECT_FLOAT_EQ(sink->samples.back(), c.expected);
        // A case that expects 0 has no glide to trace. In the others the output is still 0 just
        // before the message, and at index 467 it has made 368 of 735 equal steps, which shows the
        // line is straight.
        if (c.expected != 0.0f) {
            EXPECT_EQ(sink->samples[99], 0.0f);
            EXPECT_NEAR(sink->samples[100 + 367], c.expected * 368 / 735, 1e-5);
        }
    }
}

// --- Automator output --------------------------------------------------------------------

// The container's automation pair, wired as the engine builder wires it:
// the output sends a control's value, the automator reads it back and moves
// the controls listed under the controller.
struct AutomationRig {
    AutomationRig() {
        rig.root().midi_automation = true;
        source = rig.Make<MidiSource>(EngineRig::kSourceSort);
        // Higher orders run first: the automator at 500 comes before the sliders at 10, and they
        // come before the output at 5. A value read by the automator can thus reach a slider, and
        // a slider's message the output, within the same block.
        automator = static_cast<ug_midi_automator*>(rig.Add("MIDI Automator", 500));
        automator->patch_owner = &rig.root();
        EngineRig::Wire(source, 0, automator, "MIDI In");
        output = static_cast<ug_midi_automator_out*>(rig.Add("MIDI Automator Output", 5));
        // The output takes its channel from the automator, as a test below shows, so it needs this
        // pointer besides the wires. The automator must therefore be added first.
        output->SetAutomator(automator);
        output->patch_owner = &rig.root();
        rig.root().automator_output = output;
        sink = rig.ListenMidi(output, "MIDI Out");
    }
    // Places a slider between the two: it listens to the automator's hidden output and feeds the
    // automation output's hidden input. Tests call this before the rig starts. Several sliders may
    // share one controller and differ in nrpn.
    ug_slider* AddSlider(const std::string& controller, const std::string& nrpn = "0") {
        auto* s = static_cast<ug_slider*>(rig.Add("Slider", 10));
        s->patch_owner = &rig.root();
        EngineRig::Set(s, "MIDI Controller ID", controller);
        EngineRig::Set(s, "MIDI NRPN", nrpn);
        EngineRig::Wire(automator, "Hidden Output", s, "MIDI In");
        EngineRig::Wire(s, "MIDI Out", output, "Hidden Input");
        return s;
    }

    EngineRig rig;
    MidiSource* source;
    ug_midi_automator* automator;
    ug_midi_automator_out* output;
    MidiSink* sink;
};

TEST(MidiAutomatorOutput, SendsWhatTheAutomatorReadsBack) {
    struct Case {
        const char* what;
        int32_t controller, nrpn;
        float value;
        std::vector<uint32_t> messages;  // on channel 1
        float read_back;
    };
    const float full = 1.0f / 16256.0f;
    // The value is limited to 0..1, multiplied by 16256, rounded and split into 7-bit halves: 0.3
    // gives 4876.8, so 4877 = 38 * 128 + 13. Controller 74 has no fine half, so 0.5, which is 63 *
    // 128 + 64, is read back as 63 * 128. Parameter numbers are split in the same way: 300 = 2 *
    // 128 + 44.
    const Case cases[] = {
        {"controller 7: coarse and fine (39)", 7, 0, 0.3f, {ControllerMsg(7, 38), ControllerMsg(39, 13)}, 4877 * full},
        {"controller 74: coarse only", 74, 0, 0.5f, {ControllerMsg(74, 63)}, 63 * 128 * full},
        {"non-registered 300, then the value on 9 and 41", 99, 300, 0.75f,
         {ControllerMsg(99, 2), ControllerMsg(98, 44), ControllerMsg(9, 95), ControllerMsg(41, 32)}, 12192 * full},
        {"registered 5", 101, 5, 0.25f,
         {ControllerMsg(101, 0), ControllerMsg(100, 5), ControllerMsg(9, 31), ControllerMsg(41, 96)}, 4064 * full},
        {"above 1 is 1", 7, 0, 1.5f, {ControllerMsg(7, 127), ControllerMsg(39, 0)}, 1.0f},
        {"below 0 is 0", 7, 0, -0.5f, {ControllerMsg(7, 0), ControllerMsg(39, 0)}, 0.0f},
        {"NaN is 0", 7, 0, std::nanf(""), {ControllerMsg(7, 0), ControllerMsg(39, 0)}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutomationRig a;
        ug_slider* moved = a.AddSlider(std::to_string(c.controller), std::to_string(c.nrpn));
        // Listens to the same controller but to the next parameter number, to show that the number
        // selects the slider and not the controller alone.
        ug_slider* other_number = a.AddSlider(std::to_string(c.controller), std::to_string(c.nrpn + 1));
        a.rig.Start();
        a.rig.Run(64);
        // As a moved control does, during a block.
        a.output->SendController(a.rig.master().SampleClock(), c.controller, c.nrpn, c.value);
        a.rig.Run(64);
        std::vector<uint32_t> sent;
        for (const auto& m : a.sink->messages) sent.push_back(m.data);
        EXPECT_EQ(sent, c.messages);

        // Read back through the automator.
        for (uint32_t m : c.messages) a.source->Emit(a.rig.master().SampleClock(), m);
        a.rig.Run(64);
        EXPECT_NEAR(moved->AutomationValue(), c.read_back, 1e-6);
        // The second slider is checked just for the two controllers that announce a parameter
        // number.
        if (c.controller == 99 || c.controller == 101) {
            EXPECT_EQ(other_number->AutomationValue(), 0.0f);
        }
    }
}

TEST(MidiAutomatorOutput, UsesTheAutomatorsChannelAndNeverGoesBackInTime) {
    AutomationRig a;
    EngineRig::Set(a.automator, "Channel", "3");
    a.rig.Start();
    // Ten blocks of 64 bring the clock to 640, so that times before it can be tried.
    a.rig.Run(640);
    a.output->SendController(600, 1, 0, 1.0f);   // before the output's clock (640)
    a.output->SendController(640, 1, 0, 1.0f);
    a.output->SendController(639, 1, 0, 0.0f);   // before what was sent
    a.output->SendController(650, -1, 0, 0.0f);  // no controller
    a.rig.Run(64);
    std::vector<Timed> sent;
    for (const auto& m : a.sink->messages) sent.push_back({m.time, m.data});
    // Four calls leave two messages, the coarse and fine halves of 1.0, both dated 640. The value
    // 1.0 goes out once although it was given twice, the 0 dated 639 must not undo it, and
    // controller -1 sends nothing. The channel setting "3" is used as it stands, counting from 0.
    EXPECT_EQ(sent, (std::vector<Timed>{{640, ControllerMsg(1, 127, 3)}, {640, ControllerMsg(33, 0, 3)}}));
}

// --- Monitor ---------------------------------------------------------------------------------

TEST(MidiMonitor, DescribesEveryKindOfMessage) {
    // Channels and programs are printed one higher than they are sent: channel 15 reads "C16" and
    // program 0 reads 1. A note-on of velocity 0 is shown as a note-off. The bend shows its upper
    // data byte less 64, so 64 reads 0 and 127 reads 63. The padding inside the brackets is part
    // of the expected text.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {NoteOnMsg(60, 100), "C 1 Note On  ( 60,100)"},
        {NoteOnMsg(60, 0, 15), "C16 Note Off ( 60,  0)"},
        {NoteOffMsg(61, 2, 64), "C 3 Note Off ( 61, 64)"},
        {0xA0u | 5u << 8 | 7u << 16, "C 1 Pattern (5)"},
        {ControllerMsg(1, 64), "C 1 Cntlr: 1 - Mod Wheel (64)"},
        {ControllerMsg(16, 1), "C 1 Cntlr: 16 - General Purpose (1)"},
        {ControllerMsg(3, 5), "C 1 Cntlr:   3 (5)"},
        {ControllerMsg(98, 5), "C 1 Cntlr:  98 (5)"},
        {ControllerMsg(99, 5), "C 1 Cntlr: 98/99 - NRPN (5)"},
        {ControllerMsg(102, 0), "C 1 Cntlr: 102 (0)"},
        {0xB0u | 200u << 8, "C 1 Cntlr: ILEGAL CNTRLR"},
        {ProgramChangeMsg(0, 4), "C 5 Prg change (  1)"},
        {0xD0u | 100u << 8, "C 1 Channel Pressure (100)"},
        {0xE0u | 64u << 16, "C 1 Bender (  0)"},
        {0xE0u | 127u << 16, "C 1 Bender ( 63)"},
        {0xF8, "CLOCK"},
        {0xFA, "CLOCK - Start"},
        {0xFB, "CLOCK - Continue"},
        {0xFC, "CLOCK - Stop"},
        {0xF2, "SYSTEM (f2)"},
        {0x00, "Zeros bytes!"},
        {0x12u | 0x34u << 8 | 0x56u << 16, "Byte = 12 34 56"},
    };
    EngineRig rig;
    auto* monitor = static_cast<ug_midi_monitor*>(rig.Add("MIDI Monitor"));
    auto* source = rig.Make<MidiSource>(EngineRig::kSourceSort);
    EngineRig::Wire(source, 0, monitor, "MIDI In");
    rig.Start();
    std::multimap<SampleTime, uint32_t> events;
    // Messages are 10 samples apart, so the lines come out in the order of the table; the last
    // one, at 210, is well inside the 1000 samples run.
    for (size_t i = 0; i < cases.size(); ++i) events.insert({SampleTime(i * 10), cases[i].first});
    rig.Run(1000, 64, source, events);
    std::vector<std::string> lines;
    // TakeLine removes one line at a time and returns false when none is left.
    for (std::string line; monitor->TakeLine(line);) lines.push_back(line);
    // The monitor writes one line of its own at the start, which is why case i is found at line i
    // + 1.
    ASSERT_EQ(lines.size(), cases.size() + 1);
    EXPECT_EQ(lines[0], "Sound ON");
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i + 1], cases[i].second);
}

TEST(MidiMonitor, KeepsItsChannelAndOnlyTheNewestLines) {
    EngineRig rig;
    auto* monitor = static_cast<ug_midi_monitor*>(rig.Add("MIDI Monitor"));
    EngineRig::Set(monitor, "Channel", "2");
    auto* source = rig.Make<MidiSource>(EngineRig::kSourceSort);
    EngineRig::Wire(source, 0, monitor, "MIDI In");
    rig.Start();
    std::multimap<SampleTime, uint32_t> events;
    for (int i = 0; i < 200; ++i) {
        events.insert({SampleTime(i), NoteOnMsg(i % 128, 1, 2)});
        events.insert({SampleTime(i), NoteOnMsg(i % 128, 1, 3)});  // another channel
    }
    // A clock message belongs to no channel, so it has to get through although the monitor is set
    // to one channel.
    events.insert({300, 0xF8});
    // The events are prepared before counting begins, so what is counted is the run itself,
    // including the formatting of lines and the discarding of old ones.
    AllocationCounter::Begin();
    rig.Run(640, 64, source, events);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    std::vector<std::string> lines;
    for (std::string line; monitor->TakeLine(line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), size_t(ug_midi_monitor::kLines));
    // The lines kept are notes 137 to 199 and the clock message, 64 in all. Note 137 is sent as
    // 137 - 128 = 9 and note 199 as 71.
    EXPECT_EQ(lines.front(), "C 3 Note On  (  9,  1)");  // note 137, less 128
    EXPECT_EQ(lines[lines.size() - 2], "C 3 Note On  ( 71,  1)");
    EXPECT_EQ(lines.back(), "CLOCK");
    // Written are the start line, 200 notes of the chosen channel and the clock message, 202
    // lines. With 64 kept, 138 are lost: the start line and notes 0 to 136. Messages of the other
    // channel are not counted as lost.
    EXPECT_EQ(monitor->lines_lost(), 1u + 200u + 1u - uint64_t(ug_midi_monitor::kLines));
}

// --- Keyboard, MIDI In and Out, the inert note source ---------------------------------------

TEST(MidiKeyboard, KeysBecomeNotesOnItsChannelWhenTheNotificationArrives) {
    struct Case {
        const char* channel;
        int32_t code, value;
        uint32_t message;
    };
    // Key down gives a note-on of velocity 90 and key up a note-off of velocity 64. An empty
    // channel text leaves the plug at its default, and both that and "-1" send on channel 0. A key
    // above 127 is cut to 7 bits: 200 becomes 72.
    const Case cases[] = {
        {"", ug_midi_keyboard::kNotifyKeyDown, 60, NoteOnMsg(60, 90)},
        {"", ug_midi_keyboard::kNotifyKeyUp, 60, NoteOffMsg(60, 0, 64)},
        {"15", ug_midi_keyboard::kNotifyKeyDown, 61, NoteOnMsg(61, 90, 15)},
        {"-1", ug_midi_keyboard::kNotifyKeyUp, 62, NoteOffMsg(62, 0, 64)},
        {"", ug_midi_keyboard::kNotifyKeyDown, 200, NoteOnMsg(200 & 0x7F, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EngineRig rig;
        ug_base* keyboard = rig.Add("KeyBoard");
        if (*c.channel) EngineRig::Set(keyboard, "Channel", c.channel);
        MidiSink* sink = rig.ListenMidi(keyboard, "MIDI Out");
        rig.Start();
        // The clock is moved away from 0 first, so the expected time of 640 shows that the note is
        // dated by the arrival of the notification.
        rig.Run(640);
        rig.master().PostUiNotify(keyboard, 7, 0);  // not a key: nothing
        rig.master().PostUiNotify(keyboard, c.code, c.value);
        rig.Run(64);
        ASSERT_EQ(sink->messages.size(), 1u);
        EXPECT_EQ(sink->messages[0].data, c.message);
        EXPECT_EQ(sink->messages[0].time, 640u);
    }
}

TEST(MidiInAndOut, InDatesLateMessagesNowAndDropsActiveSensingOutDiscards) {
    EngineRig rig;
    auto* in = static_cast<ug_midi_in*>(rig.Add("MIDI In", 30));
    ug_base* out = rig.Add("MIDI Out", 5);
    auto* recorder = rig.Make<Recorder>(EngineRig::kSinkSort);
    EngineRig::Wire(in, "MIDI Data", recorder, Recorder::kMidiIn);
    EngineRig::Wire(in, "MIDI Data", out, "MIDI In");
    rig.Start();
    rig.Run(640);
    // Three messages are written before the module is woken: one dated 540 samples before the
    // clock, which is passed on as 640, an active sensing byte that must vanish, and a note-off
    // that keeps its time of 660.
    in->InputRing().Write(100, NoteOnMsg(60, 1));  // before the clock
    in->InputRing().Write(650, 0xFE);
    in->InputRing().Write(660, NoteOffMsg(60));
    in->Wake();
    // Far more than a ring holds: the discarding output never holds it back.
    for (int block = 0; block < 40; ++block) {
        // Together 40 * 100 = 4000 clock messages. The recorder hangs on the same output as the
        // MIDI Out module, so a reader that did not keep up would show as missing messages in its
        // count.
        for (int k = 0; k < 100; ++k) in->InputRing().Write(rig.master().SampleClock(), 0xF8);
        in->Wake();
        rig.Run(64);
    }
    // Times are not held against the clock here: in the first round clock messages dated 640 stand
    // in the ring behind the note-off dated 660.
    const std::vector<Timed> handled = HandledMidi(*recorder, false);
    ASSERT_EQ(handled.size(), 2u + 4000u);
    std::vector<Timed> notes;
    for (const Timed& h : handled)
        if (h.second != 0xF8) notes.push_back(h);
    EXPECT_EQ(notes, (std::vector<Timed>{{640, NoteOnMsg(60, 1)}, {660, NoteOffMsg(60)}}));
}

TEST(Notesource, ADocumentNamingTheBaseLoadsAndTheModuleDoesNothing) {
    EngineRig rig;
    ug_base* inert = rig.Add("Notesource");
    EXPECT_EQ(inert->ClassName(), "ug_notesource");
    auto* source = rig.Make<MidiSource>(EngineRig::kSourceSort);
    EngineRig::Wire(source, 0, inert, "MIDI In");
    rig.Start();
    // More than a ring holds: its writer never waits for it.
    for (int i = 0; i < 3000; ++i) EXPECT_TRUE(source->Emit(rig.master().SampleClock(), NoteOnMsg(i & 0x7F, 1)));
    rig.Run(640);
    // The messages must not put the module to work: it stays out of the run list and posts nothing
    // to the master.
    EXPECT_FALSE(rig.InRunList(inert));
    EXPECT_TRUE(TakeMessages(rig.master()).empty());
}

// --- No allocation while filtering, merging and converting ----------------------------------

TEST(MidiModules, RoutingConvertingAndAutomatingAllocateNothing) {
    AutomationRig a;
    EngineRig& rig = a.rig;
    auto* first = rig.Make<MidiSource>(EngineRig::kSourceSort);
    auto* second = rig.Make<MidiSource>(EngineRig::kSourceSort);
    auto* in = static_cast<ug_midi_in*>(rig.Add("MIDI In", 60));
    ug_base* filter = rig.Add("MIDI Filter", 40);
    // The first source sends notes 0 to 7, all below 30, so it exercises the refusing path. The
    // controller messages of the other inputs pass and reach the Controllers module.
    EngineRig::Set(filter, "Note Lo", "30");
    ug_base* controllers = rig.Add("Controllers", 20);
    ug_base* keyboard = rig.Add("KeyBoard", 60);
    ug_base* out = rig.Add("MIDI Out", 20);
    ug_base* inert = rig.Add("Notesource", 20);
    EngineRig::Wire(first, 0, filter, "MIDI In");
    EngineRig::Wire(second, 0, filter, "MIDI In");  // an adder
    EngineRig::Wire(in, "MIDI Data", filter, "MIDI In");
    EngineRig::Wire(filter, "MIDI Out", controllers, "MIDI In");
    EngineRig::Wire(keyboard, "MIDI Out", out, "MIDI In");
    EngineRig::Wire(keyboard, "MIDI Out", inert, "MIDI In");
    ug_slider* slider = a.AddSlider("7");
    Sink* level = rig.Listen(controllers, ug_midi_controllers::kController1);
    // Inserted adders get 50, after the MIDI In module at 60 and before the filter at 40.
    for (auto& m : rig.root().voices[0]->modules)
        if (m->sort_order < 0) m->sort_order = 50;
    rig.Start();
    // Sixteen blocks pass before counting begins, so that work done once at the start is not
    // counted.
    rig.Run(1024);
    AllocationCounter::Begin();
    for (int block = 0; block < 200; ++block) {
        const SampleTime now = rig.master().SampleClock();
        for (int k = 0; k < 8; ++k) {
            // The times stay inside the block of 64: the last are 56 here and 59 for the second
            // source. The two sources interleave, which gives the adder something to merge.
            first->Emit(now + SampleTime(k * 8), NoteOnMsg(k, 100));
            second->Emit(now + SampleTime(k * 8 + 3), ControllerMsg(1, (block + k) & 0x7F));
            in->InputRing().Write(now + SampleTime(k), ControllerMsg(2, k));
            a.source->Emit(now + SampleTime(k), ControllerMsg(7, (block + k) & 0x7F));
        }
        in->Wake();
        // Alternates between the key-down code and the code that follows it.
        rig.master().PostUiNotify(keyboard, ug_midi_keyboard::kNotifyKeyDown + block % 2, block & 0x7F);
        // The value differs from that of the block before, as a repeated value would send nothing.
        // It climbs from 0 to 0.99 and starts again at block 100.
        a.output->SendController(now, 7, 0, float(block % 100) * 0.01f);
        rig.master().ProcessBlock(64);
    }
    EXPECT_EQ(AllocationCounter::End(), 0u);
    // The work really happened.
    EXPECT_NE(level->samples.back(), 0.0f);
    // More than 300 messages from 200 calls: this holds just when the fine halves are sent along
    // with the coarse ones.
    EXPECT_GT(a.sink->messages.size(), 300u);
    EXPECT_NE(slider->AutomationValue(), 0.0f);
}

}  // namespace
}  // namespace tl::test
