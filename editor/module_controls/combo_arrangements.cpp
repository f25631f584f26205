/*
 * Builds the visuals for a list-entry parameter out of stepping buttons, per-entry controls and
 * labels. The small helpers create one part each, already bound to the parameter where it needs
 * that, and the Add functions place the parts in a sub-group that goes into the next row of the
 * caller's group. The combo box is the exception and goes into that row directly. Parts do not
 * talk to each other: they meet through the shared parameter.
 */
#include "editor/module_controls/combo_arrangements.h"

#include <algorithm>
#include <memory>

#include "editor/controls/bitmap_control.h"
#include "editor/module_controls/shown_entries.h"
#include "editor/view/combo_box.h"
#include "editor/view/text_label.h"

namespace tl::editor {

namespace {

CGroup* ArrangementGroup() {
    // Created with a plain new; kOwnedByParent hands it to the group it is added to, so a caller
    // must add the result to a parent.
    auto* group = new CGroup();
    group->set_flags(kOwnedByParent | kStretchWidth);
    return group;
}

// A button that steps through the entries: forward (mode 1) or back (-1).
CMyBmpCtrl* SteppingButton(doc::Ctl_Combo& combo, const char* image, int32_t mode) {
    auto* button = new CMyBmpCtrl(image, std::make_unique<control_mapper_bmc_enum>(&combo, mode));
    button->set_flags(kOwnedByParent);
    return button;
}

// One of a radio group: lit while the parameter holds the entry's value.
CMyBmpCtrl* EntryControl(doc::Ctl_Combo& combo, const char* image, const ShownEntry& entry, bool toggle) {
    // Mode 0 ties the mapper to one entry, passed as its value in text form. The value, not the
    // row, identifies the entry, so lists whose values have gaps or start above 0 still match.
    auto* control =
        new CMyBmpCtrl(image, std::make_unique<control_mapper_bmc_enum>(&combo, 0, std::to_string(entry.value)), toggle);
    control->set_flags(kOwnedByParent);
    control->set_tab_index(entry.value);
    return control;
}

CMyTextLabel* EntryLabel(std::string text) {
    auto* label = new CMyTextLabel(std::move(text), "selector_text", CMyTextLabel::kTransparent);
    label->set_flags(kOwnedByParent | kStretchWidth);
    return label;
}

CMyTextLabel* DisplayTextLabel(doc::Ctl_Combo& combo) {
    CMyTextLabel* label = EntryLabel("");
    // The label starts empty and takes its text from the bound parameter, unlike EntryLabel, whose
    // text is fixed.
    label->set_parameter(&combo);
    return label;
}

}  // namespace

void AddComboBox(doc::Ctl_Combo& combo, CGroup& group) {
    // As wide as the longest entry, 2 to 12 characters.
    size_t longest = 2;
    // Longest labels of 1, 7 and 15 characters give widths of 2, 7 and 12; an empty list gives 2.
    for (const ShownEntry& entry : ShownEntries(combo)) longest = std::max(longest, entry.label.size());
    auto* box = new CMyCombobox(&combo, int32_t(std::min<size_t>(longest, 12)));
    box->set_flags(kOwnedByParent);
    box->set_tab_index(1);
    group.add_item(box, group.next_row(), 0);
}

void AddLedStack(doc::Ctl_Combo& combo, CGroup& group, bool labelled) {
    CGroup* stack = ArrangementGroup();
    CMyBmpCtrl* step = SteppingButton(combo, "button_sm", 1);
    step->set_tab_index(1);
    stack->add_item(step, 0, 0);
    // The LEDs get a group of their own in column 1, so the stepping button stands beside the
    // whole list and not in the row of the first LED.
    CGroup* leds = ArrangementGroup();
    const std::vector<ShownEntry> entries = ShownEntries(combo);
    for (size_t row = 0; row < entries.size(); ++row) {
        CMyBmpCtrl* led = EntryControl(combo, "led", entries[row], false);
        // The LEDs only show the value; the stepping button is what changes it here.
        led->set_flags(kDisplayOnly);
        leds->add_item(led, int32_t(row), 0);
        if (labelled) leds->add_item(EntryLabel(entries[row].label), int32_t(row), 1);
    }
    stack->add_item(leds, 0, 1);
    group.add_item(stack, group.next_row(), 0);
}

void AddSelector(doc::Ctl_Combo& combo, CGroup& group) {
    CGroup* selector = ArrangementGroup();
    CMyBmpCtrl* step = SteppingButton(combo, "button_sm", 1);
    step->set_tab_index(1);
    selector->add_item(step, 0, 0);
    selector->add_item(DisplayTextLabel(combo), 0, 1);
    group.add_item(selector, group.next_row(), 0);
}

void AddButtonStack(doc::Ctl_Combo& combo, CGroup& group) {
    CGroup* stack = ArrangementGroup();
    const std::vector<ShownEntry> entries = ShownEntries(combo);
    for (size_t row = 0; row < entries.size(); ++row) {
        // Toggle controls without kDisplayOnly: here the entry buttons take the clicks themselves,
        // so no stepping button is needed. Button and text share a row index, which keeps them
        // side by side.
        stack->add_item(EntryControl(combo, "button_sm", entries[row], true), int32_t(row), 0);
        stack->add_item(EntryLabel(entries[row].label), int32_t(row), 1);
    }
    group.add_item(stack, group.next_row(), 0);
}

void AddUpDownSelect(doc::Ctl_Combo& combo, CGroup& group) {
    CGroup* selector = ArrangementGroup();
    CMyBmpCtrl* back = SteppingButton(combo, "arrow_left", -1);
    // The back arrow is the first control and takes tab index 1; the forward arrow is not given
    // one here.
    back->set_tab_index(1);
    selector->add_item(back, 0, 0);
    selector->add_item(SteppingButton(combo, "arrow_right", 1), 0, 1);
    selector->add_item(DisplayTextLabel(combo), 0, 2);
    group.add_item(selector, group.next_row(), 0);
}

}  // namespace tl::editor
