// An envelope in a voice answers that voice's note source: when the same
// note starts again, the voice's envelope heads for silence at the quick
// release rate (15 samples from any level), not at its own release rate.
#include <gtest/gtest.h>

#include <memory>

#include "dsp/envelopes/ug_adsr.h"
#include "engine/midi_buffer.h"
#include "envelope_rig.h"

namespace tl::envelope_test {
namespace {

// Writes MIDI messages at given samples.
class MidiPlayer : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<MidiPlayer>(); }
    std::string_view ClassName() const override { return "MidiPlayer"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&out_, DR_OUT, DT_MIDI, "MIDI Out", "")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&MidiPlayer::IdleRoutine);
        for (size_t i = 0; i < messages.size(); ++i) AddEventWaking(NewEvent(messages[i].first, kSend, int32_t(i)));
    }
    void HandleEvent(ug_event* e) override {
        if (e->kind != kSend) return ug_base::HandleEvent(e);
        out_->Write(e->time, messages[size_t(e->param1)].second);
        WakeReceivers(GetPlug(0));
    }
    std::vector<std::pair<SampleTime, uint32_t>> messages;

private:
    static constexpr int32_t kSend = 100;
    UMidiBuffer* out_ = nullptr;
};

// "Midi to CV" plugs.
constexpr int32_t kMidiIn = 0;
constexpr int32_t kChannel = 1;
constexpr int32_t kGate = 3;

uint32_t NoteOn(uint32_t note) { return 0x90u | (note << 8) | (100u << 16); }

TEST(NoteSource, SameNoteAgainReleasesTheVoicesEnvelopeQuickly) {
    Rig rig;
    auto* player = rig.Make<MidiPlayer>(300);
    player->messages = {{100, NoteOn(60)}, {3000, NoteOn(60)}};
    ug_base* notes = rig.Add("Midi to CV", 200);
    Rig::Wire(player, 0, notes, kMidiIn);
    Rig::Set(notes, kChannel, "-1");
    ug_base* env = rig.Add("ADSR");
    Rig::Set(env, ug_adsr::kAttack, "0");
    Rig::Set(env, ug_adsr::kDecay, "0");
    Rig::Set(env, ug_adsr::kSustain, "10");
    Rig::Set(env, ug_adsr::kRelease, "10");  // ten seconds: a quick release is unmistakable
    Rig::Wire(notes, kGate, env, ug_adsr::kGate);
    Sink* out = rig.Listen(env, ug_adsr::kSignalOut);
    rig.Start();
    rig.Run(4000);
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
}  // namespace tl::envelope_test
