// Text of the self-drawing displays: all of it is in the skin's "tty" font
// category.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/canvas/canvas.h"

namespace tl::editor {

class CMyOwnerDrawn;

// Draws text at x, y in the "tty" category, with its colour unless one is given.
void DrawTtyText(const CMyOwnerDrawn& window, Canvas& canvas, int32_t x, int32_t y, std::string_view text,
                 uint32_t align = kAlignLeft, const Colour* colour = nullptr);
// The category's average character height.
int32_t TtyCharHeight(const CMyOwnerDrawn& window);

}  // namespace tl::editor
