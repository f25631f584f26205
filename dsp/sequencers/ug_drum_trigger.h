// "Drum Trigger": MIDI drum notes become fifteen trigger and velocity output
// pairs, one per drum sound, on the General MIDI percussion keys (a few
// alternative keys fold onto them) plus four user keys. The container gives
// every connected pair's chain a voice of its own: the module assigns the
// voices before the split, starts each note on its drum's voice, and drives
// all the outputs itself. Three hi-hat keys share one pair and set "Hi Hat
// Decay" from their own decay inputs.
//
// A trigger drops to 0 at every note-on and rises 3 samples later (so a
// retrigger gives an edge), and stays up for at least 20 ms.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi/smart_output.h"
#include "engine/midi/ug_notesource.h"

namespace tl {

class ug_drum_trigger : public ug_notesource {
public:
    enum Plug : int32_t {
        kOpenHhDecay = kNoteSourcePlugCount,
        kPedalHhDecay,
        kCloseHhDecay,
        kKickTrig, kKickVel,
        kSnareTrig, kSnareVel,
        kHiHatTrig, kHiHatVel, kHiHatDecay,
        kCowBellTrig, kCowBellVel,
        kTom1Trig, kTom1Vel,
        kTom2Trig, kTom2Vel,
        kTom3Trig, kTom3Vel,
        kClapTrig, kClapVel,
        kCrashTrig, kCrashVel,
        kTambTrig, kTambVel,
        kRideTrig, kRideVel,
        kUser1Trig, kUser1Vel,
        kUser2Trig, kUser2Vel,
        kUser1Note, kUser2Note, kUser3Note, kUser4Note,
        kUser3Trig, kUser3Vel,
        kUser4Trig, kUser4Vel,
    };
    static constexpr int32_t kSlots = 15;
    // Samples between a note-on and its trigger's rise.
    static constexpr int32_t kRetriggerGap = 3;
    // The key (slot) a note maps to, or -1; user keys are tested first.
    static int32_t MapNote(int32_t note, const std::array<int16_t, 4>& user_notes);

    ug_drum_trigger();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_drum_trigger>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_drum_trigger"; }
    void ListInterface(InterfaceList& list) override;
    bool IsPolyphonic() const override { return false; }
    void AssignDrumVoices() override;
    void Open() override;

    // Audio thread.
    void HandleEvent(ug_event* e) override;

    // Construction (after AssignDrumVoices): the voice of a slot, -1 for none.
    int32_t SlotVoice(int32_t slot) const { return slots_[size_t(slot)].voice; }

protected:
    void OnMidi(SampleTime time, uint32_t data) override;
    void OnNoteOn(int32_t channel, int32_t note, int32_t velocity) override;
    void OnNoteOff(int32_t channel, int32_t note, int32_t velocity) override;
    void OnNoteStolen(int32_t channel, int32_t note, int32_t velocity) override {}

private:
    static constexpr int32_t kTriggerEvent = UET_FIRST_MODULE_KIND + 13;
    static constexpr int32_t kKeyCount = 58;

    struct Slot {
        int32_t key = 0;
        int32_t voice = -1;
        UPlug* trigger = nullptr;
        float* trigger_out = nullptr;
        smart_output velocity{smart_output::kLinear, 4};
        float level = 0.0f;
        int32_t countdown = 0;  // samples the trigger output still has to write
        SampleTime note_on_time = 0;
    };

    void MainRoutine(int32_t buffer_offset, int32_t sample_count);

    std::array<Slot, kSlots> slots_;
    std::array<int32_t, kKeyCount> key_to_slot_;
    std::array<int16_t, 4> user_notes_{62, 64, 70, 37};
    float* hh_decay_out_ = nullptr;
    float hh_decay_ = 0.0f;
    int32_t hh_countdown_ = 0;
    int32_t min_gate_ = 0;
};

}  // namespace tl
