/*
 * Encodes a control's value as controller messages and writes them to the MIDI output.
 * SendController checks the request, chooses the channel, sends a parameter number first where one
 * is needed, and then the value; SendPair splits each number into its 7-bit halves. Receivers are
 * woken once, after the whole group is written.
 */
#include "engine/midi/ug_midi_automator_out.h"

#include <algorithm>
#include <cmath>

#include "engine/midi/ug_midi_automator.h"

namespace tl {

void ug_midi_automator_out::ListInterface(InterfaceList& list) {
    list.Add(kMidiOut, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", "", "", 0,
                                 "Sends MIDI controller messages when control is changed"));
    list.Add(kHiddenIn, ValuePlug(&hidden_in_, DR_IN, DT_MIDI, "Hidden Input", "", "", IO_HIDDEN,
                                  "Allows routing setup to position this ug correctly in sortorder"));
}

void ug_midi_automator_out::Open() {
    ug_base::Open();
    // Nothing is ever written to the hidden input; its writers must not wait.
    hidden_in_.SetPaused(true);
    SetRoutine(&ug_midi_automator_out::IdleRoutine);
}

void ug_midi_automator_out::SendPair(SampleTime time, uint32_t channel, int32_t controller, int32_t value) {
    const uint32_t status = 0xB0 | channel;
    midi_out_->Write(time, status | uint32_t(controller) << 8 | uint32_t((value >> 7) & 0x7F) << 16);
    int32_t fine = -1;
    // Controllers 32 and up get no fine message, except that 99 and 101 are followed by 98 and
    // 100.
    if (controller < 32) fine = controller + 32;
    if (controller == 99 || controller == 101) fine = controller - 1;
    if (fine >= 0) midi_out_->Write(time, status | uint32_t(fine) << 8 | uint32_t(value & 0x7F) << 16);
}

void ug_midi_automator_out::SendController(SampleTime time, int32_t controller, int32_t nrpn, float value) {
    UPlug* out = GetPlug(kMidiOut);
    if (controller < 0 || controller > 127 || !(flags & UG_OPEN) || out->links.empty()) return;
    Wake();
    // Equal times pass, so several controls moved at the same sample are all sent. A dropped call
    // leaves last_time_ as it was.
    if (time < last_time_ || time < clock) return;
    last_time_ = time;
    // The clamp keeps a negative channel from overwriting the status bits; it becomes channel 0,
    // as does a missing automator.
    const uint32_t channel = uint32_t(std::clamp<int32_t>(automator_ ? automator_->Channel() : 0, 0, 15));
    if (controller == 99 || controller == 101) {
        SendPair(time, channel, controller, std::clamp(nrpn, 0, 16383));
        controller = 9;
    }
    if (!(value >= 0.0f)) value = 0.0f;  // NaN too
    value = std::min(value, 1.0f);
    // A value of 0.5 becomes 8128, sent as coarse 63 and fine 64, which the automator reads back
    // as 8128 / 16256 = 0.5.
    SendPair(time, channel, controller, int32_t(std::floor(double(value) * 16256.0 + 0.5)));
    SendStatus(out, clock, ST_ONE_OFF);
    WakeReceivers(out);
}

}  // namespace tl
