/*
 * Sends the test note to one of two MIDI outputs. Play writes the note-on and queues an event
 * carrying the output's plug index; HandleEvent uses that index to write the note-off to the same
 * output.
 */
#include "dsp/analysis/ug_genprog_trigger.h"

#include <algorithm>

namespace tl {

void ug_genprog_trigger::ListInterface(InterfaceList& list) {
    list.Add(kOriginalOut, ValuePlug(&original_out_, DR_OUT, DT_MIDI, "MIDI Out(Original)", ""));
    list.Add(kCloneOut, ValuePlug(&clone_out_, DR_OUT, DT_MIDI, "MIDI Out(Clone)", ""));
}

void ug_genprog_trigger::Open() {
    ug_base::Open();
    SetRoutine(&ug_genprog_trigger::IdleRoutine);
}

void ug_genprog_trigger::Play(int32_t pass, SampleTime time) {
    time = std::max(time, clock);
    const int32_t plug = pass == 1 ? kOriginalOut : kCloneOut;
    UMidiBuffer* out = pass == 1 ? original_out_ : clone_out_;
    // Status sits in the low byte, then note, then velocity: 0x90, 38 and 100 pack to 0x642690.
    out->Write(time, 0x90u | uint32_t(kNote) << 8 | 100u << 16);
    WakeReceivers(GetPlug(plug));
    AddEventWaking(NewEvent(time + kNoteLength, kNoteOffEvent, plug));
}

void ug_genprog_trigger::HandleEvent(ug_event* e) {
    if (e->kind != kNoteOffEvent) return ug_base::HandleEvent(e);
    UMidiBuffer* out = e->param1 == kOriginalOut ? original_out_ : clone_out_;
    out->Write(clock, 0x80u | uint32_t(kNote) << 8 | 65u << 16);
    WakeReceivers(GetPlug(e->param1));
}

}  // namespace tl
