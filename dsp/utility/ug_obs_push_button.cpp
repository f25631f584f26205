/*
 * Lists the button's plugs and, when opened, hands the module to the shared inert-module helper
 * with the obsolete message.
 */
#include "dsp/utility/ug_obs_push_button.h"

#include "dsp/utility/inert_module.h"

namespace tl {

void ug_obs_UPushButton::ListInterface(InterfaceList& list) {
    ug_control::ListInterface(list);
    // The base call has to come first: the controller plug changed here belongs to the list it
    // fills.
    list[kControllerIdPlug].default_value = "11";
    list.Add(kSignalOut, AudioPlug(nullptr, DR_OUT, "Signal Out", ""));
    list.Add(kInverseOut, AudioPlug(nullptr, DR_OUT, "Inverse Out", ""));
    list.Add(kLoValue, AudioPlug(nullptr, DR_PARAMETER, "Lo Value", "0"));
    list.Add(kHiValue, AudioPlug(nullptr, DR_PARAMETER, "Hi Value", "10"));
    list.Add(kToggle, ValuePlug(&toggle_, DR_PARAMETER, DT_BOOL, "Toggle", "0", "", 0, "One click for ON one for OFF"));
}

void ug_obs_UPushButton::Open() {
    // Names ug_base, not the direct parent ug_control, so anything ug_control does on opening is
    // skipped.
    ug_base::Open();
    dsp::OpenInert(*this, ug_obsolete::kMessage);
}

}  // namespace tl
