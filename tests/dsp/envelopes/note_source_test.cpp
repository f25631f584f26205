// An envelope in a voice answers that voice's note source: when the same
// note starts again, the voice's envelope heads for silence at the quick
// release rate (15 samples from any level), not at its own release rate.
#include <gtest/gtest.h>

#include "dsp/envelopes/ug_adsr.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

// "Midi to CV" plugs.
constexpr int32_t kMidiIn = 0;
constexpr int32_t kChannel = 1;
constexpr int32_t kGate = 3;

TEST(NoteSource, SameNoteAgainReleasesTheVoicesEnvelopeQuickly) {
    EngineRig rig;
    auto* midi = rig.Make<MidiSource>(300);
    ug_base* notes = rig.Add("Midi to CV", 200);
    EngineRig::Wire(midi, 0, notes, kMidiIn);
    EngineRig::Set(notes, kChannel, "-1");
    ug_base* env = rig.Add("ADSR");
    EngineRig::Set(env, ug_adsr::kAttack, "0");
    EngineRig::Set(env, ug_adsr::kDecay, "0");
    EngineRig::Set(env, ug_adsr::kSustain, "10");
    EngineRig::Set(env, ug_adsr::kRelease, "10");  // ten seconds: a quick release is unmistakable
    EngineRig::Wire(notes, kGate, env, ug_adsr::kGate);
    Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
    rig.Start();
    rig.Run(4000, 64, midi, {{100, NoteOnMsg(60, 100)}, {3000, NoteOnMsg(60, 100)}});
    const std::vector<float>& y = out->samples;

    // With one voice the new note takes the same voice: its gate drops at
    // once and rises 3 samples later, so the quick release runs for 3 samples
    // and the attack resumes from where it got to.
    ASSERT_EQ(y[2999], 1.0f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(y[size_t(3000 + k)], 1.0f - float(k + 1) / 15.0f, 1e-5) << k;
    EXPECT_GT(y[3003], y[3002]);
    EXPECT_EQ(y.back(), 1.0f);
}

}  // namespace
}  // namespace tl::test
