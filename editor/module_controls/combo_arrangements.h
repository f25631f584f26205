// The arrangements a list-entry module (Ctl_Combo) offers by its
// "Appearance" plug, apart from the rotary switch (rotary_switch.h). Each
// adds its visuals in the next row of the module frame's group; the first
// control of an arrangement has tab index 1, and the LEDs and buttons of a
// stack carry their entry's value as tab index.
//
// Threads: the user-interface thread.
#pragma once

#include "document/model/control.h"
#include "editor/visual/groups.h"

namespace tl::editor {

// 0: a drop-down list.
void AddComboBox(doc::Ctl_Combo& combo, CGroup& group);
// 1, 2: a stepping button beside one LED per entry (labelled: with each
// entry's text beside its LED).
void AddLedStack(doc::Ctl_Combo& combo, CGroup& group, bool labelled);
// 3: a stepping button beside the display text.
void AddSelector(doc::Ctl_Combo& combo, CGroup& group);
// 4: one toggle button per entry, each beside its entry's text.
void AddButtonStack(doc::Ctl_Combo& combo, CGroup& group);
// 7: a back and a forward arrow beside the display text.
void AddUpDownSelect(doc::Ctl_Combo& combo, CGroup& group);

}  // namespace tl::editor
