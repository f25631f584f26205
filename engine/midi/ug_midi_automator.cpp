/*
 * Turns controller messages into single values for the container that owns the module. Halves of a
 * 14-bit value are merged into stored state, parameter selections are only remembered, and every
 * other controller is dispatched at once together with the current selection.
 */
#include "engine/midi/ug_midi_automator.h"

#include <algorithm>

#include "engine/ug_container.h"

namespace tl {

ug_midi_automator::ug_midi_automator() { SetFlag(UG_SORT_EARLY, true); }

void ug_midi_automator::ListInterface(InterfaceList& list) {
    ListDevicePlugs(list, "MIDI Channel selection", "Use this to automate the controls from a MIDI sequence");
    list.Add(kMidiOut, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", "", "", 0,
                             "Sends MIDI controller messages when control is changed"));
    list.Add(kHiddenOut, ValuePlug(&hidden_out_, DR_OUT, DT_MIDI, "Hidden Output", "", "", IO_HIDDEN,
                             "Allows routing setup to position this ug correctly in sortorder"));
}

void ug_midi_automator::OnMidiData(SampleTime time, uint32_t data) {
    if ((data & 0xF0) != 0xB0) return;
    int32_t controller = int32_t((data >> 8) & 0x7F);
    const int32_t d2 = int32_t((data >> 16) & 0x7F);
    int32_t value;
    if (controller < 32) {
        // Each half replaces only its own seven bits, and either one dispatches the merged value.
        // Coarse 64 gives 8192; a following fine 5 gives 8197, sent under the coarse controller's
        // number.
        values_[size_t(controller)] = (values_[size_t(controller)] & 0x7F) | d2 << 7;
        value = values_[size_t(controller)];
    } else if (controller < 64) {
        controller -= 32;
        values_[size_t(controller)] = (values_[size_t(controller)] & ~0x7F) | d2;
        value = values_[size_t(controller)];
    } else if (controller == 98 || controller == 99) {
        // The -1 that means no selection has all its bits set, so it is raised to 0 before one
        // half is merged in.
        const int32_t current = std::max(nrpn_, 0);
        nrpn_ = controller == 98 ? (current & ~0x7F) | d2 : (current & 0x7F) | d2 << 7;
        // Selecting one kind of parameter number cancels the other, so at most one of the two is
        // set at dispatch.
        rpn_ = -1;
        return;
    } else if (controller == 100 || controller == 101) {
        const int32_t current = std::max(rpn_, 0);
        rpn_ = controller == 100 ? (current & ~0x7F) | d2 : (current & 0x7F) | d2 << 7;
        nrpn_ = -1;
        return;
    } else {
        value = d2 * 128;
    }
    // Coarse 127 with a fine half above 0 would exceed full scale, so it is held at 1.0.
    value = std::min(value, 16256);
    if (auto* owner = dynamic_cast<ug_container*>(patch_owner))
        owner->DispatchController(time, controller, rpn_, nrpn_, float(value) * kFullScale);
}

}  // namespace tl
