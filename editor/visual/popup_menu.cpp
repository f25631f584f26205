/*
 * Passes menus to one replaceable handler and checks its answer against the entries offered.
 */
#include "editor/visual/popup_menu.h"

#include "editor/visual/visual_ob.h"

namespace tl::editor {

namespace {
PopupMenuHandler& MenuHandler() {
    // Built on first use, so a handler can be set even during static initialisation.
    static PopupMenuHandler handler;
    return handler;
}
}  // namespace

void SetPopupMenuHandler(PopupMenuHandler handler) { MenuHandler() = std::move(handler); }

int32_t TrackPopupMenu(const CVisualOb& at, const std::vector<MenuEntry>& entries) {
    return TrackPopupMenuAt(at.to_window_coords({0, 0}), entries);
}

bool IsPanelCommand(int32_t id) {
    // The gaps are deliberate to keep: 34913, 34914 and 34924 to 34926 are not panel commands.
    return (id >= 34909 && id <= 34912) || (id >= 34915 && id <= 34923) || (id >= 34927 && id <= 35127);
}

int32_t TrackPopupMenuAt(Point window_point, const std::vector<MenuEntry>& entries) {
    // An empty std::function would throw when called.
    if (!MenuHandler() || entries.empty()) return 0;
    const int32_t chosen = MenuHandler()(window_point, entries);
    // Only a command the menu offered counts.
    for (const MenuEntry& e : entries)
        if (e.command == chosen) return chosen;
    return 0;
}

}  // namespace tl::editor
