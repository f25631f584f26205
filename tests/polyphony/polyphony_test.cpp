// Polyphony: which modules become per-note, how voices are built, chosen,
// stolen, released and put to sleep, observed on rendered sound and on the
// voices' state.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/midi/ug_notesource.h"
#include "engine/polyphony/ug_voice_monitor.h"
#include "tests/polyphony/synth_patch.h"
#include "tests/polyphony/tone_peak.h"

namespace tl::poly_test {
namespace {

using Events = std::multimap<SampleTime, uint32_t>;

int32_t RunListLength(const TlAudioMaster& master) {
    int32_t n = 0;
    for (ug_base* m = master.RunListHead(); m; m = m->next) ++n;
    return n;
}

bool IsA(const ug_base& m, std::string_view cls) { return m.ClassName() == cls; }

TEST(PolyphonyAnalysis, PerNotePartEndsAtAdderMonitorAndVoiceCombiner) {
    PolyRig rig(64, 4);
    ug_base* lfo = rig.Add("Oscillator");  // shared: the note source does not reach it
    ug_base* osc = rig.Add("Oscillator");
    ug_base* vca = rig.Add("VCA");
    ug_base* combiner = rig.Add("Voice Combiner");
    ug_base* after = rig.Add("VCA");
    Capture* out = rig.AddCapture(0);
    rig.Wire(rig.notes, "Pitch", osc, "Pitch");
    rig.Wire(lfo, "Audio Out", osc, "Pulse Width");
    rig.Wire(osc, "Audio Out", vca, "Signal");
    rig.Wire(rig.notes, "Gate", vca, "Volume");
    rig.Wire(vca, "Output", combiner, "In");
    rig.Wire(combiner, "Out", after, "Signal");
    rig.Wire(after, "Output", out, "In");
    rig.Start();

    for (ug_base* m : {static_cast<ug_base*>(rig.notes), osc, vca}) EXPECT_TRUE(m->flags & UG_POLYPHONIC) << m->ClassName();
    for (ug_base* m : {lfo, combiner, after}) EXPECT_FALSE(m->flags & UG_POLYPHONIC) << m->ClassName();

    ASSERT_EQ(rig.synth->voices.size(), 4u);
    for (size_t v = 1; v < 4; ++v) {
        const Voice& voice = *rig.synth->voices[v];
        // The note source, oscillator, VCA and monitor: nothing shared.
        EXPECT_EQ(voice.modules.size(), 4u);
        ASSERT_NE(voice.note_source, nullptr);
        EXPECT_NE(voice.note_source, rig.notes);
        EXPECT_LT(voice.note_source->sort_order, rig.notes->sort_order);
        int32_t monitors = 0;
        for (auto& m : voice.modules) monitors += IsA(*m, "ug_voice_monitor");
        EXPECT_EQ(monitors, 1);
    }
    // The combiner sums every voice's VCA; the shared LFO feeds every
    // voice's oscillator.
    EXPECT_EQ(combiner->GetPlug(1)->links.size(), 4u);
    EXPECT_EQ(lfo->GetPlug(3)->links.size(), 4u);
}

TEST(PolyphonyAnalysis, SharedInputBehindTheVoicesGetsAnAdder) {
    PolyRig rig(64, 3);
    ug_base* vca = rig.Add("VCA");
    Capture* out = rig.AddCapture(0);
    rig.Wire(rig.notes, "Gate", vca, "Volume");
    rig.Wire(vca, "Output", out, "In");
    rig.Start();
    ASSERT_EQ(out->GetPlug(0)->links.size(), 1u);
    ug_base* adder = out->GetPlug(0)->links.front()->source->owner;
    EXPECT_TRUE(IsA(*adder, "ug_adder"));
    EXPECT_TRUE(adder->flags & UG_STOPS_POLY_ANALYSIS);
    EXPECT_EQ(adder->GetPlug(1)->links.size(), 3u);
}

TEST(PolyphonyAnalysis, VoicesAreAllBuiltAtConstructionWithinTheLimit) {
    for (int16_t polyphony : {int16_t(1), int16_t(6), int16_t(200), int16_t(0), int16_t(500)}) {
        PolyRig rig(64, polyphony);
        ug_base* vca = rig.Add("VCA");
        rig.Wire(rig.notes, "Gate", vca, "Volume");
        rig.Wire(vca, "Output", rig.AddCapture(0), "In");
        rig.Start();
        EXPECT_EQ(int32_t(rig.synth->voices.size()), std::clamp<int32_t>(polyphony, 1, 200)) << polyphony;
    }
}

// A note source that gives each output chain its own voice, as a drum
// trigger does: modules marked with a voice index move to that voice.
class ChainVoiceSource : public ug_notesource {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<ChainVoiceSource>(); }
    std::string_view ClassName() const override { return "ChainVoiceSource"; }
    bool IsPolyphonic() const override { return false; }
    void ListInterface(InterfaceList& list) override {
        ug_notesource::ListInterface(list);
        list.Add(kNoteSourcePlugCount, AudioPlug(nullptr, DR_OUT, "Kick", "0"));
        list.Add(kNoteSourcePlugCount + 1, AudioPlug(nullptr, DR_OUT, "Snare", "0"));
    }
};

TEST(PolyphonyAnalysis, DrumChainsBecomeVoicesOfTheirOwnWithMonitors) {
    PolyRig rig(64, 6);
    auto* drums = rig.AddTo<ChainVoiceSource>(*rig.synth);
    // The rig's "Midi to CV" is the voice's note source; this test wants the
    // drum source instead.
    rig.synth->voices[0]->note_source = drums;
    ug_base* kick = rig.Add("VCA");
    ug_base* snare = rig.Add("VCA");
    Capture* out = rig.AddCapture(0);
    rig.Wire(drums, "Kick", kick, "Volume");
    rig.Wire(drums, "Snare", snare, "Volume");
    rig.Wire(kick, "Output", out, "In");
    rig.Wire(snare, "Output", out, "In");
    kick->voice_index = 1;
    snare->voice_index = 2;
    rig.Start();

    const auto& voices = rig.synth->voices;
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_EQ(kick->container, rig.synth);
    for (size_t v = 1; v < 3; ++v) {
        EXPECT_EQ(voices[v]->note_source, drums);
        EXPECT_EQ(voices[v]->note, int16_t(v));
        bool has_monitor = false, has_vca = false;
        for (auto& m : voices[v]->modules) {
            has_monitor |= IsA(*m, "ug_voice_monitor");
            has_vca |= m.get() == (v == 1 ? kick : snare);
        }
        EXPECT_TRUE(has_monitor && has_vca) << v;
    }
    // No voice was cloned and no adder was inserted per voice.
    EXPECT_EQ(drums->next_clone, nullptr);
    EXPECT_EQ(kick->next_clone, nullptr);
}

TEST(Polyphony, ChordPlaysThreePitchesAtFullLevelOnThreeAwakeVoices) {
    SynthPatch patch(512, 6, 3 * 44100);
    patch.rig.Start();
    const Events chord = {{1000, NoteOnMsg(60, 100)}, {1000, NoteOnMsg(64, 100)}, {1000, NoteOnMsg(67, 100)}};
    patch.rig.Render(3 * 44100, 512, chord);

    EXPECT_EQ(patch.rig.synth->AwakeVoiceCount(), 3);
    const auto& x = patch.out->samples;
    ASSERT_EQ(x.size(), size_t(3 * 44100));
    for (double hz : {261.63, 329.63, 392.00}) {
        double level = 0.0;
        EXPECT_NEAR(PeakNear(x, 44100, 3 * 44100, hz, &level), hz, 0.5);
        // A 5 V sine at full envelope through a linear VCA at 10 V.
        EXPECT_NEAR(level, 0.5, 0.02) << hz;
    }
}

TEST(Polyphony, ReleasedVoiceSleepsOnceItsSoundHasStoppedAndTheRunListShrinksBack) {
    for (int32_t block : {16, 64, 441}) {
        SynthPatch patch(block, 4, 20000, "0");
        patch.rig.Start();
        patch.rig.Render(4096, block);
        const int32_t idle_length = RunListLength(*patch.rig.master);
        EXPECT_EQ(patch.rig.synth->AwakeVoiceCount(), 0);

        const Events notes = {{5000, NoteOnMsg(69, 100)}, {6000, NoteOffMsg(69)}};
        const Voice& voice = *patch.rig.synth->voices[0];
        SampleTime suspended_at = 0;
        while (patch.rig.master->SampleClock() < 20000 && !suspended_at) {
            patch.rig.Render(SampleTime(block), block, notes);
            EXPECT_FALSE(voice.suspended && voice.held);
            if (voice.suspended && patch.rig.master->SampleClock() > 6000) suspended_at = patch.rig.master->SampleClock();
        }
        ASSERT_NE(suspended_at, 0u) << block;
        EXPECT_EQ(RunListLength(*patch.rig.master), idle_length);

        // The last time the summed output stopped streaming: the voice went
        // quiet. The monitor waits a block after that and 30 samples after
        // the release, then the note source suspends the voice.
        SampleTime quiet = 0;
        for (const auto& s : patch.out->statuses)
            if (s.status != ST_RUN && s.time > 6000) quiet = s.time;
        ASSERT_GT(quiet, 6000u);
        const SampleTime internal = SampleTime(patch.rig.master->block_size());
        EXPECT_GT(suspended_at, 6000 + ug_voice_monitor::kReleaseGuard);
        EXPECT_GT(suspended_at, quiet + internal);
        EXPECT_LE(suspended_at, std::max<SampleTime>(quiet + 3 * internal, 6000 + 30 + 2 * internal) + SampleTime(block))
            << block;
    }
}

TEST(Polyphony, AVoiceWhoseOutputKeepsStreamingIsNeverSuspended) {
    PolyRig rig(64, 2);
    ug_base* osc = rig.Add("Oscillator");  // free-running: no gate stops it
    rig.Wire(rig.notes, "Pitch", osc, "Pitch");
    rig.Wire(osc, "Audio Out", rig.AddCapture(0), "In");
    rig.Start();
    rig.Render(20000, 64, {{100, NoteOnMsg(60, 90)}, {200, NoteOffMsg(60)}});
    const Voice& played = *rig.synth->voices[0];
    EXPECT_FALSE(played.held);
    EXPECT_FALSE(played.suspended);
    // The voice that never played streams as well: it is never put to sleep.
    EXPECT_EQ(rig.synth->AwakeVoiceCount(), 2);
}

}  // namespace
}  // namespace tl::poly_test
