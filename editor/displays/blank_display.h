// The window of the older keyboard module (Ctl_Keyboard): blank, and deaf
// to mouse and keys; the module plays through its engine side only.
//
// Threads: the user-interface thread.
#pragma once

#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class BlankDisplay final : public hasOwnerDrawn {
public:
    void draw(CMyOwnerDrawn&, Canvas&, Point) override {}
};

}  // namespace tl::editor
