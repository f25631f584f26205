/*
 * Turns a panel key press or release into one packed MIDI message at the current clock, then wakes
 * the receivers of the output plug.
 */
#include "engine/midi/ug_midi_keyboard.h"

#include <algorithm>

namespace tl {

void ug_midi_keyboard::ListInterface(InterfaceList& list) {
    list.Add(kChannel, ValuePlug(&channel_, DR_IN, DT_ENUM, "Channel", "0", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                                 IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
    list.Add(kMidiOut, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", ""));
}

void ug_midi_keyboard::Open() {
    ug_base::Open();
    SetRoutine(&ug_midi_keyboard::IdleRoutine);
}

void ug_midi_keyboard::OnUiNotify(int32_t code, int32_t value) {
    ug_base::OnUiNotify(code, value);
    if (code != kNotifyKeyDown && code != kNotifyKeyUp) return;
    // Limited to four bits, so that an odd plug value cannot spill into the message type above it.
    const uint32_t channel = uint32_t(std::clamp<int32_t>(channel_, 0, 15));
    const uint32_t note = uint32_t(value) & 0x7F;
    // Status in bits 0-7, note in 8-15, velocity in 16-23: note 60 pressed with channel_ at 0
    // gives 0x5A3C90.
    const uint32_t message = code == kNotifyKeyDown ? (0x90 | channel) | note << 8 | 90u << 16
                                                    : (0x80 | channel) | note << 8 | 64u << 16;
    midi_out_->Write(clock, message);
    WakeReceivers(GetPlug(kMidiOut));
}

}  // namespace tl
