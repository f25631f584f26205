// The visual that shows and edits a parameter when no module chooses one
// itself, by the parameter's datatype: a drop-down list for an enumeration,
// an edit box with up-down arrows for a number range, an edit box for a
// typed value (with a browse button for a file name) or a label for one that
// cannot be typed, a toggle button for a boolean, a small knob with the
// value's text for a hosted plug-in's parameter.
//
// Threads: the user-interface thread.
#pragma once

#include "document/model/generic_parameter.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

// Owned by the parent it is added to (kOwnedByParent); null for datatypes
// that show nothing (MIDI, and those above 7).
CVisualOb* create_parameter_visual(doc::generic_parameter& parameter);

}  // namespace tl::editor
