// Pop-up menus of the panel (program lists, bank commands). The editor does
// not reach the platform's menus itself: whoever runs it (a window backend,
// the panel command, a test) says how a menu is shown and which entry the
// user chose. Until then no entry is chosen.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/canvas/geometry.h"

namespace tl::editor {

class CVisualOb;

struct MenuEntry {
    int32_t command;
    std::string text;
};

// Shows the entries at a point of the window (the visual's top-left) and
// returns the chosen entry's command, or 0 when the menu was dismissed.
using PopupMenuHandler = std::function<int32_t(Point at, const std::vector<MenuEntry>& entries)>;

void SetPopupMenuHandler(PopupMenuHandler handler);
// Shows a menu at a point of the window; 0 when nothing was chosen.
int32_t TrackPopupMenuAt(Point window_point, const std::vector<MenuEntry>& entries);

// Command blocks that menus route to visuals: 34909..34912 bank and
// instrument files, 34915..34923 container and panel commands,
// 34927..35127 the entries of list menus.
inline constexpr int32_t kCommandAbout = 34923;
bool IsPanelCommand(int32_t id);
// Shows a menu at the visual; 0 when nothing was chosen (or no handler is set).
int32_t TrackPopupMenu(const CVisualOb& at, const std::vector<MenuEntry>& entries);

}  // namespace tl::editor
