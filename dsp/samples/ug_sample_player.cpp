/*
 * Runs the note source's own listing and opening first, then appends three plugs and switches to
 * the idle routine, so nothing here writes the output buffers or reads the named file.
 */
#include "dsp/samples/ug_sample_player.h"

namespace tl {

void ug_sample_player::ListInterface(InterfaceList& list) {
    ug_notesource::ListInterface(list);
    list.Add(kFileName, ValuePlug(&file_name_, DR_IN, DT_TEXT, "File Name", "SoundFont", "sf2", IO_EDITOR_HINT,
                                  "A Soundfont-2 (*.sf2) file. (Use a 'Audio In' module for wave files, *.wav)"));
    list.Add(kLeftOut, AudioPlug(&left_, DR_OUT, "Left Out", ""));
    list.Add(kRightOut, AudioPlug(&right_, DR_OUT, "Right Out", ""));
}

void ug_sample_player::Open() {
    ug_notesource::Open();
    SetRoutine(&ug_sample_player::IdleRoutine);
}

}  // namespace tl
