// The patch-evolution analyser: where a tone lands among the bands, what
// silence gives, the two passes and their notes, waiting for the panel, and
// "Compare" asking the engine to stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/analysis/ug_genprog.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

constexpr double kPi = 3.141592653589793;
// Samples until the first pass ends: its note at 0, 100 frames 512 apart.
constexpr size_t kPass = 512 * 100;

struct AnalyserRig {
    explicit AnalyserRig(const char* mode = "0") {
        trigger = rig.Add("GenProg Trigger", 100);
        analyser = static_cast<ug_genprog*>(rig.Add("GenProg", 0));
        EngineRig::Set(analyser, "Mode", mode);
        original = rig.ListenMidi(trigger, "MIDI Out(Original)");
        clone = rig.ListenMidi(trigger, "MIDI Out(Clone)");
    }
    EngineRig rig;
    ug_base* trigger = nullptr;
    ug_genprog* analyser = nullptr;
    MidiSink* original = nullptr;
    MidiSink* clone = nullptr;
};

// Band l of frame f of a fingerprint.
float At(const float* print, int32_t frame, int32_t band) { return print[frame * ug_genprog::kBands + band]; }

TEST(GenProg, ASineAtABinCentrePeaksInThatBinsBandAtThePredictedLevel) {
    for (int32_t bin : {24, 100, 300}) {
        SCOPED_TRACE(bin);
        AnalyserRig a;
        const double hz = bin * 44100.0 / 1024.0;
        a.rig.Stream(a.analyser, "Original", a.rig.SineSamples(hz, 0.5f, kPass + 2048));
        a.rig.Start();
        a.rig.Run(kPass + 1024);
        ASSERT_GE(a.analyser->PassesDone(), 1);
        const int32_t band = a.analyser->BinBand(bin);
        ASSERT_GE(band, 0);
        for (int32_t frame : {10, 50, 99}) {
            const float* row = a.analyser->Reference() + frame * ug_genprog::kBands;
            const int32_t peak = int32_t(std::max_element(row, row + ug_genprog::kBands) - row);
            EXPECT_EQ(peak, band) << frame;
        }
        // Hann window, scaled by 1/1024: the bin holds A/4; each neighbour A/8
        // of it leaks into the same band when the band holds it too.
        double energy = 0.0;
        for (int32_t m = bin - 1; m <= bin + 1; ++m)
            if (a.analyser->BinBand(m) == band) energy += (m == bin ? 1.0 : 0.25) * 0.5 * 0.5 / 16.0;
        // Bands narrower than the bin share it equally.
        int32_t sharing = 0;
        for (int32_t l = 0; l < ug_genprog::kBands; ++l) sharing += l > a.analyser->BinBand(bin - 1) && l <= band;
        energy /= std::max(sharing, 1);
        const double expected = (10.0 * std::log10(16.0 * std::sqrt(energy)) + 40.0) * 0.025;
        EXPECT_NEAR(At(a.analyser->Reference(), 50, band), expected, 0.01);
    }
}

TEST(GenProg, LowBandsNarrowerThanABinShareItsPowerEquallyAndEveryBandHasABin) {
    // Bin 1 (43 Hz) is the first at or above 40 Hz: it covers band 0 up to
    // its own band.
    AnalyserRig a;
    a.rig.Stream(a.analyser, "Original", a.rig.SineSamples(44100.0 / 1024.0, 0.5f, kPass + 2048));
    a.rig.Start();
    a.rig.Run(kPass + 1024);
    EXPECT_EQ(a.analyser->BinBand(0), -1);
    const int32_t top = a.analyser->BinBand(1);
    ASSERT_GT(top, 0);
    for (int32_t l = 0; l <= top; ++l) {
        EXPECT_EQ(At(a.analyser->Reference(), 50, l), At(a.analyser->Reference(), 50, 0)) << l;
        EXPECT_EQ(a.analyser->BandNorm(l), 1.0f) << l;
    }
    EXPECT_GT(At(a.analyser->Reference(), 50, 0), 0.5f);
    // The top bin is in the top band; no band is empty.
    EXPECT_EQ(a.analyser->BinBand(511), 255);
    for (int32_t l = 0; l < ug_genprog::kBands; ++l) EXPECT_GT(a.analyser->BandNorm(l), 0.0f) << l;
}

TEST(GenProg, SilenceGivesRowsOfZero) {
    AnalyserRig a;
    a.rig.Start();
    a.rig.Run(2 * kPass + 4096);
    ASSERT_EQ(a.analyser->PassesDone(), 2);
    for (const float* print : {a.analyser->Reference(), a.analyser->Fingerprint()})
        EXPECT_TRUE(std::all_of(print, print + ug_genprog::kFrames * ug_genprog::kBands, [](float v) { return v == 0.0f; }));
}

TEST(GenProg, TheTriggerPlaysTheOriginalThenTheCloneAndCompareStopsTheEngineAfterBoth) {
    AnalyserRig a("1");
    a.rig.Start();
    a.rig.Run(kPass);
    EXPECT_EQ(a.analyser->PassesDone(), 0);
    a.rig.Run(64);
    EXPECT_EQ(a.analyser->PassesDone(), 1);
    EXPECT_FALSE(a.rig.master().StopRequested());
    a.rig.Run(kPass + 1024);
    EXPECT_EQ(a.analyser->PassesDone(), 2);
    EXPECT_TRUE(a.rig.master().StopRequested());

    ASSERT_EQ(a.original->messages.size(), 2u);
    EXPECT_EQ(a.original->messages[0].time, 0u);
    EXPECT_EQ(a.original->messages[0].data, 0x90u | 38u << 8 | 100u << 16);
    EXPECT_EQ(a.original->messages[1].time, 10000u);
    EXPECT_EQ(a.original->messages[1].data, 0x80u | 38u << 8 | 65u << 16);
    // The Clone's note starts where the Original's pass ended, at the end of
    // the slice that held its last frame.
    ASSERT_EQ(a.clone->messages.size(), 2u);
    const SampleTime start = a.clone->messages[0].time;
    EXPECT_GE(start, kPass);
    EXPECT_LE(start, kPass + 64);
    EXPECT_EQ(a.clone->messages[0].data, 0x90u | 38u << 8 | 100u << 16);
    EXPECT_EQ(a.clone->messages[1].time, start + 10000);
}

TEST(GenProg, InProgramModeTheNextPassWaitsForThePanelAndThenForQuiet) {
    AnalyserRig a("0");
    a.rig.Start();
    a.rig.Run(2 * kPass + 20000);
    EXPECT_EQ(a.analyser->PassesDone(), 2);
    EXPECT_EQ(a.clone->messages.size(), 2u);
    EXPECT_FALSE(a.rig.master().StopRequested());
    // The panel has re-programmed the Clone: after 100 quiet samples a new
    // Clone pass plays its note.
    const SampleTime told = a.rig.master().SampleClock();
    a.rig.master().PostUiNotify(a.analyser, ug_genprog::kNotifyCloneReady, 0);
    a.rig.Run(kPass + 2048);
    ASSERT_EQ(a.clone->messages.size(), 4u);
    EXPECT_GE(a.clone->messages[2].time, told + 100);
    EXPECT_LE(a.clone->messages[2].time, told + 100 + 64);
    EXPECT_EQ(a.analyser->PassesDone(), 3);
}

// Two identical "synths", each a note source in a container of its own whose
// gate is the sound: it holds no phase of its own, so only the note's timing
// shapes it.
ug_base* AddSynth(EngineRig& rig, ug_base* trigger, const char* trigger_out) {
    ug_container* box = rig.AddVoiceContainer(1);
    ug_base* notes = rig.Add("Midi to CV", 10, box);
    rig.Wire(trigger, trigger_out, notes, "MIDI In");
    return notes;
}

TEST(GenProg, IdenticalSynthsGiveIdenticalFingerprintsAtEveryHostBlockSize) {
    for (int32_t block : {64, 441, 512}) {
        SCOPED_TRACE(block);
        EngineRig rig(block);
        ug_base* trigger = rig.Add("GenProg Trigger", -1);
        auto* analyser = static_cast<ug_genprog*>(rig.Add("GenProg", -1));
        rig.Wire(AddSynth(rig, trigger, "MIDI Out(Original)"), "Gate", analyser, "Original");
        rig.Wire(AddSynth(rig, trigger, "MIDI Out(Clone)"), "Gate", analyser, "Clone");
        rig.Start();
        rig.Run(2 * kPass + 4096, block);
        ASSERT_EQ(analyser->PassesDone(), 2);
        double loudest = 0.0, worst = 0.0;
        for (int32_t i = 0; i < ug_genprog::kFrames * ug_genprog::kBands; ++i) {
            loudest = std::max(loudest, double(analyser->Reference()[i]));
            worst = std::max(worst, std::fabs(double(analyser->Reference()[i]) - analyser->Fingerprint()[i]));
        }
        EXPECT_GT(loudest, 0.5);  // the note sounded
        EXPECT_EQ(worst, 0.0);
    }
}

TEST(GenProg, WithoutATriggerTheEngineIsAskedToStopWithAMessage) {
    EngineRig rig;
    rig.Add("GenProg");
    rig.Start();
    rig.Run(1024);
    EXPECT_TRUE(rig.master().StopRequested());
    std::string text;
    ASSERT_TRUE(rig.master().TakeMessage(text));
    EXPECT_NE(text.find("You need a 'GenProg Trigger unit' to trigger the two synths"), std::string::npos) << text;
}

TEST(GenProg, PassesAllocateNothingOnTheAudioThread) {
    AnalyserRig a("0");
    a.rig.Stream(a.analyser, "Clone", a.rig.SineSamples(1000.0, 0.3f, 2 * kPass), 0.0f);
    a.rig.Start();
    a.rig.Run(1024);
    AllocationCounter::Begin();
    a.rig.Run(2 * kPass + 4096);
    a.rig.master().PostUiNotify(a.analyser, ug_genprog::kNotifyCloneReady, 0);
    a.rig.Run(kPass + 4096);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_EQ(a.analyser->PassesDone(), 3);
}

}  // namespace
}  // namespace tl::test
