/*
 * Fills a module's frame and sizes it to the result. Ctl_Wnd::open creates the group and hands it
 * to create_gui, which adds the title and, on the panel only, the controls. Sliders are built here
 * from their integer plugs; other modules go to AddModuleControls and, if that declines, to
 * AddDisplayControls. The helpers here append at group.next_row(), so the order of calls is the
 * order from top to bottom.
 */
#include "editor/view/module_frame.h"

#include <algorithm>
#include <cstdlib>

#include "document/model/control.h"
#include "document/model/plug.h"
#include "editor/controls/bitmap_control.h"
#include "editor/displays/display_controls.h"
#include "editor/module_controls/module_controls.h"
#include "editor/view/edit_box.h"
#include "editor/view/push_button.h"
#include "editor/view/text_label.h"
#include "editor/view/track_bar.h"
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

    // A module without a stored rectangle gets 10 by 10 at the origin.
    const Rect stored = StoredRect(module_, kind).value_or(Rect{0, 0, 10, 10});
    // Measured only after create_gui, because the controls determine the minimum. With a stored
    // 120 by 40 and a minimum of 80 by 60, a resizable frame becomes 120 by 60 and any other 80 by
    // 60.
    Point size = get_min_size();
    if (flags_ & kResizable) size = {std::max(size.x, stored.width()), std::max(size.y, stored.height())};
    set_rect({stored.left, stored.top, stored.left + size.x, stored.top + size.y});
    CBorder::open();
}

int32_t PlugInteger(const doc::CUG& module, std::string_view name, int32_t fallback) {
    const doc::CPlug2* plug = module.FindPlug(name);
    if (plug == nullptr) return fallback;
    const char* text = plug->value().c_str();
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // strtol stops at the first character that does not fit: "3 dB" gives 3, while "abc" or an
    // empty value leaves end at text and gives the fallback.
    return end == text ? fallback : int32_t(v);
}

void AddModuleTitle(doc::CUG& module, CGroup& group, int32_t view_kind) {
    CMyTextLabel* title;
    // Only the exact text "0" hides the title; a missing plug shows it. The blank label still
    // fills a row, so the controls below keep their row numbers.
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

namespace {

// The bitmap control a slider's "Appearance" chooses: its image and whether it toggles.
struct SliderLook {
    int32_t appearance;
    const char* image;
    bool toggle;
};
// 0 and 6 are absent because AddSliderControls builds those natively. Each number must occur once,
// as the loop does not stop at a match and would add a second control.
constexpr SliderLook kSliderLooks[] = {
    {1, "vslider_med", false}, {2, "hslider_med", false}, {3, "knob_med", false},  {4, "button", false},
    {5, "button", true},       {7, "knob_sm", false},     {8, "button_sm", false}, {9, "button_sm", true},
};

void AddSliderControls(doc::Ctl_Slider& slider, CGroup& group) {
    // A missing or non-numeric plug gives 3, the medium knob. A number outside 0 to 9 matches
    // nothing, leaving at most the read-out.
    const int32_t appearance = PlugInteger(slider, "Appearance", 3);
    // The two native ones: a track bar and a momentary push button.
    CVisualOb* native = nullptr;
    if (appearance == 0) native = new CMySliderCtrl(&slider);
    if (appearance == 6) native = new CMyButton("", &slider);
    if (native != nullptr) {
        native->set_tab_index(1);
        native->set_flags(kCentreInCell);
        group.add_item(native, group.next_row(), 0);
    }
    for (const SliderLook& look : kSliderLooks)
        if (look.appearance == appearance) {
            auto* control =
                new CMyBmpCtrl(look.image, std::make_unique<control_mapper_bmc_param>(&slider), look.toggle);
            control->set_tab_index(1);
            group.add_item(control, group.next_row(), 0);
        }
    // A read-out of the value, unless "Show Readout" says otherwise.
    if (PlugInteger(slider, "Show Readout", 1) == 1) {
        // Bound to the same slider as the control above, and second in tab order after it.
        auto* readout = new CMyEdit(&slider, 5);
        readout->set_tab_index(2);
        group.add_item(readout, group.next_row(), 0);
    }
}

}  // namespace

void create_gui(doc::CUG& module, CGroup& group, int32_t view_kind) {
    AddModuleTitle(module, group, view_kind);
    // Other view kinds show the title alone.
    if (view_kind != kViewPanel) return;
    if (auto* slider = dynamic_cast<doc::Ctl_Slider*>(&module)) {
        AddSliderControls(*slider, group);
        return;
    }
    // The display controls are tried only when the first call returns false; if neither adds
    // anything, the frame holds just its title.
    if (!AddModuleControls(module, group)) AddDisplayControls(module, group);
}

}  // namespace tl::editor
