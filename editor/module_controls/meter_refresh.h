// The panel side of a meter module's refresh: the value its engine module
// handed over becomes the document module's value, whose watchers (the
// bound LED, level bar or read-out) then show it.
//
// Threads: the user-interface thread, under the document's lock.
#pragma once

#include "document/model/module.h"
#include "engine/ug_base.h"

namespace tl::editor {

// For an LED or peak meter module, the engine module's newest display value
// × 0.01; for a volt meter its newest mean (square-rooted when the "Mode"
// plug says 1, AC RMS) × 10. The value is stored as a 32-bit float and the
// watchers are told (kNotifyValueChanged, 1). Returns false, and changes
// nothing, when the module is not a meter or the engine module is not of
// its kind; true otherwise, also when no new value was waiting.
bool TakeMeterData(doc::CUG& module, tl::ug_base& engine_module);

}  // namespace tl::editor
