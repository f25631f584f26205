// What the self-drawing display modules show on the panel below their title.
//
// Threads: the user-interface thread.
#pragma once

#include "document/model/module.h"
#include "editor/visual/groups.h"

namespace tl::editor {

// Adds the module's display window (and, for the formula wave shaper, its
// formula box) to the next rows of group, making the frame resizable where
// the display may grow; false, adding nothing, for other modules.
bool AddDisplayControls(doc::CUG& module, CGroup& group);

}  // namespace tl::editor
