// "Midi to CV": the standard note source. In every voice it turns notes into
// four control signals: gate (10 V while held), pitch (1 V/octave, note 69 at
// 5 V, with pitch bend and portamento), velocity and aftertouch (0-10 V). In
// mono mode every note plays voice 0; with retrigger off a legato note keeps
// the gate high and glides.
#pragma once

#include <memory>
#include <string_view>

#include "engine/midi/smart_output.h"
#include "engine/midi/ug_notesource.h"

namespace tl {

class ug_midi_to_cv : public ug_notesource {
public:
    // Module-specific voice events.
    enum : int32_t {
        kStartGlide = 12,  // param1/param2: start and target pitch (float bits)
        kGateUpdate = 13,  // param1: the gate level to apply (float bits)
    };
    // Samples the gate stays low between a retriggered note and the next.
    static constexpr int32_t kGateDelay = 3;

    ug_midi_to_cv();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_to_cv>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_to_cv"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void HandleEvent(ug_event* e) override;
    void Resume() override;

protected:
    void StartNote(SampleTime time, int32_t channel, int32_t note, int32_t velocity) override;
    void EndNote(SampleTime time, int32_t channel, int32_t note, int32_t velocity) override;
    void OnNoteOn(int32_t channel, int32_t note, int32_t velocity) override;
    void OnNoteOff(int32_t channel, int32_t note, int32_t velocity) override;
    void OnAftertouch(float value) override;
    void OnPitchBend(float value) override;

private:
    enum Plug { kBendRange = kNoteSourcePlugCount, kGate, kPitch, kVelocity, kAftertouch, kMonoMode, kRetrigger, kPortamento };

    void MainRoutine(int32_t buffer_offset, int32_t sample_count);
    // Writes the pitch glide and bend glide; false when both are still.
    void WriteGlides(int32_t buffer_offset, int32_t sample_count);
    void StartGlide(float start, float target);
    void ScheduleGate(SampleTime time, float level);
    void StartMainRoutine();
    // Seconds a portamento glide takes for the "Portamento Time" input now.
    float GlideSeconds() const;

    float* pitch_out_ = nullptr;
    float* portamento_ = nullptr;
    int16_t bend_range_ = 12;
    int16_t mono_mode_ = 0;
    int16_t retrigger_ = 1;
    int32_t held_note_ = -1;
    smart_output gate_{smart_output::kJump, 4};
    smart_output velocity_{smart_output::kSmooth, 8};
    smart_output aftertouch_{smart_output::kLinear, 4};
    float pitch_target_ = 0.0f, pitch_step_ = 0.0f, pitch_now_ = 0.0f;
    float legato_target_ = 0.0f, legato_step_ = 0.0f, legato_now_ = 0.0f;
    float bend_now_ = 0.0f, bend_target_ = 0.0f, bend_step_ = 0.0f;
};

}  // namespace tl
