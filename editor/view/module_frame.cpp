#include "editor/view/module_frame.h"

#include <algorithm>

#include "document/model/plug.h"
#include "editor/view/text_label.h"
#include "editor/visual/stored_rect.h"

namespace tl::editor {

Ctl_Wnd::Ctl_Wnd(doc::CUG& module) : module_(module) {
    // Invisible on the panel: the background under it stays reachable.
    flags_ |= kHitChildrenOutsideLayout;
}

void Ctl_Wnd::open() {
    if (is_open()) return;
    const int32_t kind = get_view_kind();
    auto* group = new CGroup();
    group->set_flags(kHitChildrenOutsideLayout | kOwnedByParent);
    group->set_gaps(0, 0);
    child_ = group;
    group->set_parent(this);
    create_gui(module_, *group, kind);

    const Rect stored = StoredRect(module_, kind).value_or(Rect{0, 0, 10, 10});
    Point size = get_min_size();
    if (flags_ & kResizable) size = {std::max(size.x, stored.width()), std::max(size.y, stored.height())};
    set_rect({stored.left, stored.top, stored.left + size.x, stored.top + size.y});
    CBorder::open();
}

void AddModuleTitle(doc::CUG& module, CGroup& group, int32_t view_kind) {
    CMyTextLabel* title;
    const doc::CPlug2* show = module.FindPlug("Show Title On Panel");
    if (view_kind == kViewPanel && show != nullptr && show->value() == "0") {
        // Transparent: an opaque blank would paint its background colour
        // (blue) where the panel should show nothing.
        title = new CMyTextLabel("   ", "control_label", CMyTextLabel::kTransparent);
    } else if (view_kind == kViewPanel) {
        title = new CUGWndTitle(module, "control_label", CMyTextLabel::kTransparent | CMyTextLabel::kCentred);
    } else {
        title = new CUGWndTitle(module, "module_title", 0);
    }
    group.add_item(title, group.next_row(), 0);
}

void create_gui(doc::CUG& module, CGroup& group, int32_t view_kind) { AddModuleTitle(module, group, view_kind); }

}  // namespace tl::editor
