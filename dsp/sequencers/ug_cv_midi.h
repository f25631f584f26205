// "Trigger to MIDI": a gate, a pitch voltage and a velocity voltage become
// note-on and note-off messages. Pitch and velocity are read at the sample
// where the gate rises; the note-off names the note that rise started.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_cv_midi : public ug_base {
public:
    enum Plug : int32_t { kGate, kPitch, kVelocity, kChannel, kMidiData };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_cv_midi>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_cv_midi"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    // The gate is high or low from sample `offset` (the module clock + k).
    void GateChange(bool high, int32_t offset, SampleTime time);
    void ScanRoutine(int32_t buffer_offset, int32_t sample_count);

    float* gate_in_ = nullptr;
    float* pitch_in_ = nullptr;
    float* velocity_in_ = nullptr;
    int16_t channel_ = 0;
    UMidiBuffer* midi_out_ = nullptr;
    bool gate_ = false;
    int32_t last_note_ = 0;
};

}  // namespace tl
