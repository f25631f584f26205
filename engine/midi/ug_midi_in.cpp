/*
 * Forwards events from the module's own ring to its output, leaving them in the ring while the
 * output is full.
 */
#include "engine/midi/ug_midi_in.h"

namespace tl {

// The reader must be tied to the ring before Process can find anything in it.
ug_midi_in::ug_midi_in() { input_.SetBuffer(&input_ring_); }

void ug_midi_in::ListInterface(InterfaceList& list) {
    list.Add(kMidiData, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Data", ""));
}

void ug_midi_in::Open() {
    ug_base::Open();
    SetRoutine(&ug_midi_in::IdleRoutine);
}

void ug_midi_in::Process(int32_t count) {
    bool wrote = false;
    while (!input_.IsEmpty() && midi_out_->FreeSpace() > 0) {
        const MidiEvent e = input_.Pop();
        if ((e.data & 0xFF) == 0xFE) continue;
        // With the clock at 100, an event dated 90 goes out at 100 and one dated 120 keeps its
        // time.
        midi_out_->Write(e.time < clock ? clock : e.time, e.data);
        wrote = true;
    }
    if (wrote) WakeReceivers(GetPlug(kMidiData));
    ug_base::Process(count);
}

}  // namespace tl
