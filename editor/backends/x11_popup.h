// Pop-ups of the X11 editor window, which has no toolkit for them: a menu
// (lines to choose from, the one under the mouse lit) or a message (lines
// closed by any click or key), drawn by the canvas in a borderless window
// of their own over the editor. Like the platform's menus and message boxes
// on Windows they run their own event loop until they close.
//
// Threads: the thread that owns the display connection (the host's
// user-interface thread). Included only by the X11 backend's files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/canvas/geometry.h"

#include <X11/Xlib.h>

namespace tl::editor {

struct X11PopupPlace {
    Display* display;
    Visual* visual;  // 24-bit true colour
    Colormap colormap;
    ::Window over;  // the editor's window
    Point at;       // in over's coordinates
};

// The index of the line chosen (menus), or -1 when the pop-up was
// dismissed. Events for other windows that arrive meanwhile are handed to
// others.
int RunX11Popup(const X11PopupPlace& place, const std::vector<std::string>& lines, bool menu,
                const std::function<void(const XEvent&)>& others);

}  // namespace tl::editor
