// What a control module shows in its frame on the panel, below its title:
// a list entry's arrangement, an LED, a level bar, a volt meter's read-out
// or a text entry's edit box, each bound to the module's own parameter.
//
// Threads: the user-interface thread, under the document's lock.
#pragma once

#include "document/model/module.h"
#include "editor/visual/groups.h"

namespace tl::editor {

// Adds the module's visuals in the next rows of its frame's group and
// returns true for a list entry (Ctl_Combo), LED, peak meter, volt meter or
// text entry module; adds nothing and returns false for other modules. A
// list entry makes its frame (the group's parent) resizable; its
// "Appearance" values above 7 add nothing.
bool AddModuleControls(doc::CUG& module, CGroup& group);

}  // namespace tl::editor
