// A polyphonic patch document built into an engine by the construction code
// and played through the host IO modules, as the plug-in does.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/construction/sound_engine.h"
#include "tests/shell/patch_maker.h"
#include "tests/support/engine_rig.h"
#include "tests/support/test_host_port.h"
#include "tests/support/signal_analysis.h"

namespace tl::test {
namespace {

// Returns the first plug in list order that matches both type and direction, passing over spare
// plugs, or null when there is none. The callers here dereference the result at once, so the
// wiring that gives the container this border plug has to come first.
doc::CPlug2* BorderPlug(doc::CContainer& c, int32_t datatype, int32_t direction) {
    for (const auto& plug : c.plugs())
        if (!plug->is_spare() && plug->datatype() == datatype && plug->direction() == direction) return plug.get();
    return nullptr;
}

// Patch: MIDI -> [Synth: Midi to CV -> Oscillator (sine) -> VCA <- ADSR] -> host.
struct SynthDocument {
    SynthDocument() {
        synth = static_cast<doc::CContainer*>(p.Add("Container"));
        // Four voices for a chord of three notes, so the test can tell voices that were woken from
        // voices that merely exist.
        synth->FindPlug("Polyphony")->set_value("4");
        doc::CUG* io = PatchMaker::Add(*synth, "IO Mod");
        notes = PatchMaker::Add(*synth, "Midi to CV");
        doc::CUG* osc = PatchMaker::Add(*synth, "Oscillator");
        doc::CUG* adsr = PatchMaker::Add(*synth, "ADSR");
        doc::CUG* vca = PatchMaker::Add(*synth, "VCA");
        PatchMaker::Wire(PatchMaker::Spare(*io), PatchMaker::Plug(*notes, "MIDI In"));
        PatchMaker::Wire(PatchMaker::Plug(*notes, "Pitch"), PatchMaker::Plug(*osc, "Pitch"));
        PatchMaker::Wire(PatchMaker::Plug(*notes, "Gate"), PatchMaker::Plug(*adsr, "Gate"));
        PatchMaker::Wire(PatchMaker::Plug(*osc, "Audio Out"), PatchMaker::Plug(*vca, "Signal"));
        PatchMaker::Wire(PatchMaker::Plug(*adsr, "Signal Out"), PatchMaker::Plug(*vca, "Volume"));
        PatchMaker::Wire(PatchMaker::Plug(*vca, "Output"), PatchMaker::Spare(*io));
        PatchMaker::Plug(*osc, "Waveform").set_value("0");
        // With attack and decay at 0 and sustain at 10 the level stays flat while a note is held,
        // so the measured amplitude does not depend on where the analysis window lies. Release 0
        // lets the voices fall silent soon after the note-offs.
        PatchMaker::Plug(*adsr, "Attack").set_value("0");
        PatchMaker::Plug(*adsr, "Decay").set_value("0");
        PatchMaker::Plug(*adsr, "Sustain").set_value("10");
        PatchMaker::Plug(*adsr, "Release").set_value("0");
        PatchMaker::Plug(*vca, "Response Curve").set_value("2");
        p.FromHost(*BorderPlug(*synth, DT_MIDI, DR_IN));
        p.ToHost(*BorderPlug(*synth, DT_FSAMPLE, DR_OUT));

        // The host's ends, as the plug-in places them.
        doc::CUG* host_out = PatchMaker::Add(*p.top(), "VST Output");
        doc::CUG* host_in = PatchMaker::Add(*p.top(), "VST Input");
        PatchMaker::Wire(*host_in->FindPlug("MIDI Out"), *BorderPlug(*p.patch, DT_MIDI, DR_IN));
        PatchMaker::Wire(*BorderPlug(*p.patch, DT_FSAMPLE, DR_OUT), *host_out->plugs().back());
    }
    // Declared before the patch maker, so it is constructed first and destroyed last.
    RegistryUse registry;
    PatchMaker p;
    doc::CContainer* synth;
    doc::CUG* notes;
};

TEST(DocumentPlay, ChordFromTheHostPlaysThreeVoicesAndTheyGoBackToSleep) {
    SynthDocument d;
    // Locals are destroyed in reverse order, so the engine goes first, while the port and the
    // document it was started with still exist.
    TestHostPort port;
    auto engine = SoundEngine::Start(*d.p.top(), *CurrentRegistry(), nullptr, &port, {512, 44100.f});
    ASSERT_TRUE(port.in && port.out);
    auto* synth = dynamic_cast<ug_container*>(engine->builder().EngineModuleOf(d.synth));
    ASSERT_NE(synth, nullptr);
    ASSERT_EQ(synth->voices.size(), 4u);

    // 88200 / 512 rounds down to 172 blocks, or 88064 samples.
    const int32_t block = 512, blocks = 2 * 44100 / block;
    std::vector<float> out(size_t(blocks) * size_t(block));
    std::vector<float> channel(static_cast<size_t>(block));
    auto play = [&](int32_t b) {
        float* outs[] = {channel.data()};
        port.in->SetHostPointers(nullptr, 0);
        port.out->SetHostPointers(outs, 1, true);
        // Events carry absolute sample times, so they are offset from the clock as it stands
        // before the block: block 2 starts at 1024 and its notes fall at 1124.
        const SampleTime start = engine->master().SampleClock();
        if (b == 2)
            for (int32_t note : {60, 64, 67}) port.in->MidiRing()->Write(start + 100, NoteOnMsg(note, 100));
        if (b == blocks - 20)
            for (int32_t note : {60, 64, 67}) port.in->MidiRing()->Write(start, NoteOffMsg(note));
        port.in->WakeMidiReceivers();
        engine->master().ProcessBlock(block);
        std::copy(channel.begin(), channel.end(), out.begin() + b * block);
    };
    // Stops just before the block that sends the note-offs, so the three notes are still held when
    // the awake voices are counted.
    for (int32_t b = 0; b < blocks - 20; ++b) play(b);
    EXPECT_EQ(synth->AwakeVoiceCount(), 3);
    // The window runs from sample 8192 to 152 * 512 = 77824, which leaves out both the note starts
    // at 1124 and the releases.
    const size_t from = 8192, to = size_t((blocks - 20) * block);
    for (double hz : {261.63, 329.63, 392.00}) {
        double best = 0;
        const double best_hz = PeakNear(out, from, to, hz, &best);
        EXPECT_NEAR(best_hz, hz, 0.5);
        EXPECT_NEAR(best, 0.5, 0.02) << hz;
    }
    // The last 20 blocks give the voices 10240 samples, about 0.23 seconds, to finish and go to
    // sleep.
    for (int32_t b = blocks - 20; b < blocks; ++b) play(b);
    EXPECT_EQ(synth->AwakeVoiceCount(), 0);
}

}  // namespace
}  // namespace tl::test
