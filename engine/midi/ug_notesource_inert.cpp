/*
 * Sets up a module that has plugs but does no work: its reader is paused and its routine is the
 * idle one.
 */
#include "engine/midi/ug_notesource_inert.h"

namespace tl {

void ug_notesource_inert::ListInterface(InterfaceList& list) {
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", "0"));
    list.Add(kChannel, ValuePlug(&channel_, DR_IN, DT_ENUM, "Channel", "0",
                                 "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                                 IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
}

void ug_notesource_inert::Open() {
    ug_base::Open();
    midi_in_.SetPaused(true);
    SetRoutine(&ug_notesource_inert::IdleRoutine);
}

void ug_notesource_inert::Resume() {
    ug_base::Resume();
    // Set after the base's Resume, so the reader ends up paused whatever that call does.
    midi_in_.SetPaused(true);
}

}  // namespace tl
