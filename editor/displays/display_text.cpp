/*
 * Brackets text output with the skin's begin and end calls, so that a display can draw or measure
 * "tty" text without managing the canvas's text state.
 */
#include "editor/displays/display_text.h"

#include "editor/displays/owner_drawn.h"
#include "editor/skin/skin.h"

namespace tl::editor {

void DrawTtyText(const CMyOwnerDrawn& window, Canvas& canvas, int32_t x, int32_t y, std::string_view text,
                 uint32_t align, const Colour* colour) {
    const TextState saved = begin_text(window.get_skin(), canvas, "tty", align);
    // A given colour has to follow begin_text, which sets up the category's own.
    if (colour != nullptr) canvas.text_state().colour = *colour;
    canvas.text_out(x, y, text);
    end_text(canvas, saved);
}

int32_t TtyCharHeight(const CMyOwnerDrawn& window) {
    return get_char_size(get_font_info(window.get_skin(), "tty")).y;
}

}  // namespace tl::editor
