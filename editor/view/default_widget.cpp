/*
 * Maps a parameter's datatype number to a newly allocated control bound to that parameter. Plain
 * cases give a single control; a number range, a file name and datatype 7 give a grid group whose
 * items sit side by side in row 0. All branches that build something meet at the end, where the
 * outermost visual is marked as owned by its parent, so a new case must leave its result in
 * widget.
 */
#include "editor/view/default_widget.h"

#include <algorithm>
#include <memory>

#include "editor/binding/param_msg_map.h"
#include "editor/controls/bitmap_control.h"
#include "editor/view/browse_button.h"
#include "editor/view/combo_box.h"
#include "editor/view/edit_box.h"
#include "editor/view/spin_button.h"
#include "editor/view/text_label.h"
#include "editor/visual/groups.h"
#include "registry/enum_list.h"

namespace tl::editor {

namespace {

CGroup* OwnedGroup() {
    auto* group = new CGroup();
    group->set_flags(kOwnedByParent | kStretchWidth);
    return group;
}

}  // namespace

CVisualOb* create_parameter_visual(doc::generic_parameter& parameter) {
    CVisualOb* widget = nullptr;
    switch (parameter.datatype()) {
        case 0: {
            const std::string list = parameter.EnumList();
            if (IsEnumRange(list)) {
                auto* group = OwnedGroup();
                // Passing 0 leaves the width to CMyEdit, which takes 4 characters here because
                // datatype 0 is not its text case.
                auto* edit = new CMyEdit(&parameter, 0);
                edit->set_flags(kStretchWidth);
                edit->set_tab_index(1);
                group->add_item(edit, 0, 0);
                group->add_item(new CMySpinButtonCtrl(&parameter), 0, 1);
                widget = group;
                break;
            }
            // As wide as the longest entry, 2 to 12 characters.
            size_t longest = 2;
            // Labels "Off" and "Sawtooth" give 8; a 20-character label is cut to 12 below, and an
            // empty list keeps the 2.
            for (const EnumItem& item : ParseEnumList(list)) longest = std::max(longest, item.label.size());
            widget = new CMyCombobox(&parameter, int32_t(std::min<size_t>(longest, 12)));
            break;
        }
        case 4:
            widget = new CMyBmpCtrl("button_sm", std::make_unique<control_mapper_bmc_param>(&parameter), true);
            break;
        case 7: {
            auto* group = OwnedGroup();
            auto* knob = new CMyBmpCtrl("knob_sm", std::make_unique<control_mapper_bmc_param>(&parameter));
            knob->set_tab_index(1);
            group->add_item(knob, 0, 0);
            // The read-out shows the display text through a proxy, which the
            // group owns like its other items (it takes no room).
            auto* proxy = new ParamMsgMap(parameter);
            // The proxy is passed as a parameter in its own right, so its datatype picks the
            // read-out. That datatype must not be 7, or the recursion would not end, nor one that
            // yields null, as the result is added unchecked.
            group->add_item(create_parameter_visual(*proxy), 0, 1);
            proxy->set_flags(kOwnedByParent);
            group->add_item(proxy, 0, 2);
            widget = group;
            break;
        }
        case 1:
        case 3:
        case 5:
        case 6: {
            if (!parameter.Typeable()) {
                auto* label = new CMyTextLabel("", "control_label", CMyTextLabel::kTransparent);
                label->set_parameter(&parameter);
                widget = label;
                break;
            }
            auto* edit = new CMyEdit(&parameter, 10);
            edit->set_flags(kStretchWidth);
            // The CMyEdit constructor sets kCentreInCell for datatypes other than 1, so it is
            // cleared here to leave only the stretching.
            edit->clear_flags(kCentreInCell);
            widget = edit;
            if (parameter.IsFileName()) {
                auto* group = OwnedGroup();
                edit->set_tab_index(1);
                group->add_item(edit, 0, 0);
                group->add_item(new CMyBrowseButton(&parameter), 0, 1);
                widget = group;
            }
            break;
        }
        // Returns directly because the shared ending dereferences widget; callers have to expect
        // null.
        default:
            return nullptr;
    }
    widget->set_flags(kOwnedByParent);
    return widget;
}

}  // namespace tl::editor
