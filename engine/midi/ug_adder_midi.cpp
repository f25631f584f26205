#include "engine/midi/ug_adder_midi.h"

namespace tl {

ug_adder_midi::ug_adder_midi() = default;

void ug_adder_midi::ListInterface(InterfaceList& list) {
    list.Add(kOutput, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", ""));
    list.Add(kInputs, ValuePlug(&inputs_, DR_IN, DT_MIDI, "MIDI In", "", "", IO_MULTI_INPUT));
}

void ug_adder_midi::Open() {
    ug_base::Open();
    // Work happens in Process when a source wakes it; between deliveries it
    // sleeps.
    SetRoutine(&ug_adder_midi::IdleRoutine);
}

void ug_adder_midi::Process(int32_t count) {
    bool wrote = false;
    // Each pass takes one event; the readers hold a bounded number.
    while (true) {
        int best = -1;
        SampleTime best_time = 0;
        for (size_t i = 0; i < inputs_.size(); ++i) {
            midi_input& r = inputs_.reader(i);
            if (r.IsEmpty()) continue;
            // Ties go to the highest index.
            if (best < 0 || r.Peek().time <= best_time) {
                best = int(i);
                best_time = r.Peek().time;
            }
        }
        if (best < 0) break;
        MidiEvent e = inputs_.reader(size_t(best)).Pop();
        midi_out_->Write(e.time, e.data);
        wrote = true;
    }
    if (wrote) WakeReceivers(GetPlug(kOutput));
    ug_base::Process(count);
}

}  // namespace tl
