/*
 * Skips all waiting MIDI input in each block before running the base class's processing, without
 * reading a message.
 */
#include "engine/midi/ug_midi_out.h"

namespace tl {

void ug_midi_out::ListInterface(InterfaceList& list) {
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", ""));
}

void ug_midi_out::Open() {
    ug_base::Open();
    SetRoutine(&ug_midi_out::IdleRoutine);
}

void ug_midi_out::Process(int32_t count) {
    midi_in_.SkipAll();
    ug_base::Process(count);
}

}  // namespace tl
