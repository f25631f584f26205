/*
 * Puts modules without a working implementation to sleep and declares the plugs that patches still
 * wire to. OpenInert sends the notice, pauses MIDI readers and selects the idle routine; the
 * ListInterface methods only describe plugs.
 */
#include "dsp/utility/inert_module.h"

#include <string>

namespace tl::dsp {

void OpenInert(ug_base& module, std::string_view text) {
    if (!(module.flags & UG_CLONE)) module.Message(text);
    for (auto& p : module.plugs)
        if (midi_input* reader = p->midi_reader()) reader->SetPaused(true);
    module.SetRoutine(&ug_base::IdleRoutine);
}

}  // namespace tl::dsp

namespace tl {

void ug_obs_USwitch_v1::ListInterface(InterfaceList& list) {
    list.Add(0, ValuePlug(&choice_, DR_IN, DT_ENUM, "Choice", "0", "1,2,3,4", IO_AUTO_AUDIO_IN));
    list.Add(1, AudioPlug(nullptr, DR_IN, "Input", "", "", IO_NOT_POLY_SENSITIVE));
    // Ids 0 and 1 are taken, so the outputs get ids 2 to 5.
    for (int32_t i = 1; i <= 4; ++i) list.Add(1 + i, AudioPlug(nullptr, DR_OUT, "Output " + std::to_string(i), ""));
}

void ug_obs_USwitch2_v1::ListInterface(InterfaceList& list) {
    list.Add(0, ValuePlug(&choice_, DR_IN, DT_ENUM, "Choice", "0", "1,2,3,4", IO_AUTO_AUDIO_IN));
    for (int32_t i = 1; i <= 4; ++i)
        list.Add(i, AudioPlug(nullptr, DR_IN, "Input " + std::to_string(i), "", "", IO_NOT_POLY_SENSITIVE));
    list.Add(5, AudioPlug(nullptr, DR_OUT, "Output", ""));
}

void ug_inactive::ListInterface(InterfaceList& list) {
    // Every plug has the same name and type, so only the id tells them apart.
    for (int32_t i = 0; i < kPlugCount; ++i)
        list.Add(i, BarePlug(DR_IN, DT_FSAMPLE, "Unused", "", "", IO_BARE | IO_AUTO_DUPLICATE | IO_HIDDEN | IO_NOT_POLY_SENSITIVE));
}

}  // namespace tl
