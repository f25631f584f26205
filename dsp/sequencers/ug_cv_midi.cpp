/*
 * Turns a gate signal into note-on and note-off messages. While the gate input runs, ScanRoutine
 * compares each sample with the stored gate state and calls GateChange at each crossing of 0; for
 * any other status OnPlugStateChange tests one sample and lets the module idle. GateChange reads
 * pitch and velocity at the sample of the rise and keeps the note for the message that ends it.
 */
#include "dsp/sequencers/ug_cv_midi.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_cv_midi::ListInterface(InterfaceList& list) {
    list.Add(kGate, AudioPlug(&gate_in_, DR_IN, "Gate", "0", "", IO_AUTO_AUDIO_IN, "Triggers the Note on message"));
    list.Add(kPitch, AudioPlug(&pitch_in_, DR_IN, "Pitch", "5", "", IO_AUTO_AUDIO_IN, "Sets the note pitch"));
    list.Add(kVelocity, AudioPlug(&velocity_in_, DR_IN, "Velocity", "5", "", IO_AUTO_AUDIO_IN, "Sets the note velocity"));
    list.Add(kChannel, ValuePlug(&channel_, DR_IN, DT_ENUM, "Channel", "0",
                                 "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                                 IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
    list.Add(kMidiData, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Data", ""));
}

void ug_cv_midi::Open() {
    ug_base::Open();
    SetRoutine(&ug_cv_midi::IdleRoutine);
}

void ug_cv_midi::GateChange(bool high, int32_t offset, SampleTime time) {
    // A status change that leaves the gate on the same side of 0 must not repeat a message.
    if (high == gate_) return;
    gate_ = high;
    // "All" sends on the first channel.
    const uint32_t ch = uint32_t(std::max<int32_t>(channel_, 0) & 0x0F);
    uint32_t message;
    if (high) {
        // Truncates, so an input of 0.5 gives 63.5 and velocity 63. The floor is 1 because MIDI
        // takes a note-on of velocity 0 as a note-off.
        const double v = std::trunc(double(velocity_in_[offset]) * 127.0);
        const int32_t velocity = int32_t(std::clamp(std::isnan(v) ? 1.0 : v, 1.0, 127.0));
        // 5 V is note 69, one semitone per 1/12 V.
        const double n = std::trunc((double(pitch_in_[offset]) * 10.0 - 5.0) * 12.0 + 69.5);
        // The half in 69.5 turns truncation into rounding: an input of 0.6 is 6 V, which gives
        // 81.5 and note 81.
        last_note_ = int32_t(std::clamp(std::isnan(n) ? 0.0 : n, 0.0, 127.0));
        message = (0x90u | ch) | uint32_t(last_note_) << 8 | uint32_t(velocity) << 16;
    } else {
        message = (0x80u | ch) | uint32_t(last_note_) << 8 | 64u << 16;
    }
    midi_out_->Write(time, message);
    WakeReceivers(GetPlug(kMidiData));
}

void ug_cv_midi::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    if (link->destination != GetPlug(kGate)) return;
    if (status == ST_RUN) {
        SetRoutine(&ug_cv_midi::ScanRoutine);
        return;
    }
    const auto offset = int32_t(clock - BlockStart());
    GateChange(gate_in_[offset] > 0.0f, offset, clock);
    SetRoutine(&ug_cv_midi::IdleRoutine);
}

void ug_cv_midi::ScanRoutine(int32_t offset, int32_t count) {
    const float* g = gate_in_ + offset;
    for (int32_t k = 0; k < count; ++k)
        if ((g[k] > 0.0f) != gate_) GateChange(!gate_, offset + k, clock + SampleTime(k));
}

}  // namespace tl
