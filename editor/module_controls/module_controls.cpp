/*
 * Chooses what a control module shows in its frame by testing the module's type, then builds the
 * matching visuals and adds them to the frame's group. List entries branch once more on their
 * "Appearance" plug, and text entries on whether they hold a file name. The visuals are created
 * with new and flagged kOwnedByParent, so the group they are added to takes them over.
 */
#include "editor/module_controls/module_controls.h"

#include <memory>

#include "document/model/control.h"
#include "document/model/plug.h"
#include "editor/controls/bitmap_control.h"
#include "editor/module_controls/combo_arrangements.h"
#include "editor/module_controls/meter_value_mapper.h"
#include "editor/module_controls/rotary_switch.h"
#include "editor/module_controls/volt_meter_label.h"
#include "editor/view/browse_button.h"
#include "editor/view/edit_box.h"
#include "editor/view/module_frame.h"

namespace tl::editor {

namespace {

void AddComboControls(doc::Ctl_Combo& combo, CGroup& group) {
    // Done before the switch, so the frame becomes resizable even when no arrangement is added. A
    // group without a parent skips it.
    if (CVisualOb* frame = group.parent()) frame->set_flags(kResizable);
    // Missing or not a number: no arrangement.
    switch (PlugInteger(combo, "Appearance", -1)) {
        case 0: AddComboBox(combo, group); break;
        case 1: AddLedStack(combo, group, false); break;
        case 2: AddLedStack(combo, group, true); break;
        case 3: AddSelector(combo, group); break;
        case 4: AddButtonStack(combo, group); break;
        // Values 5 and 6 are the same switch, with its entry labels and as a bare knob.
        case 5: AddRotarySwitch(combo, group, true); break;
        case 6: AddRotarySwitch(combo, group, false); break;
        case 7: AddUpDownSelect(combo, group); break;
        default: break;
    }
}

// An LED or a level bar: shows the meter's value, takes no input, and
// redraws at once when the value changes.
void AddMeterImage(doc::CControl& meter, const char* image, CGroup& group) {
    auto* control = new CMyBmpCtrl(image, std::make_unique<MeterValueMapper>(&meter));
    // kDisplayOnly matches the mapper, which only reads the value.
    control->set_flags(kOwnedByParent | kDisplayOnly | kRedrawNow | kCentreInCell);
    control->set_tab_index(1);
    group.add_item(control, group.next_row(), 0);
}

void AddTextControls(doc::Ctl_Text& text, CGroup& group) {
    auto* edit = new CMyEdit(&text, 10);
    edit->set_flags(kOwnedByParent | kStretchWidth);
    edit->clear_flags(kCentreInCell);
    edit->set_tab_index(1);
    // A plain text entry puts the edit box straight into the frame's group; a file name needs the
    // extra row group below.
    if (!text.IsFileName()) {
        group.add_item(edit, group.next_row(), 0);
        return;
    }
    // The inner group keeps the edit box and the browse button in one row of the frame, and the
    // zero gaps make them touch. Only the edit box is stretched, so the button keeps its own
    // width.
    auto* row = new CGroup();
    row->set_flags(kOwnedByParent | kStretchWidth);
    row->set_gaps(0, 0);
    row->add_item(edit, 0, 0);
    auto* browse = new CMyBrowseButton(&text);
    browse->set_flags(kOwnedByParent);
    row->add_item(browse, 0, 1);
    group.add_item(row, group.next_row(), 0);
}

}  // namespace

bool AddModuleControls(doc::CUG& module, CGroup& group) {
    if (auto* combo = dynamic_cast<doc::Ctl_Combo*>(&module)) {
        AddComboControls(*combo, group);
        // Returns true even when the "Appearance" value added nothing: the result tells that the
        // module is of a known kind, not that visuals exist.
        return true;
    }
    if (auto* led = dynamic_cast<doc::Ctl_LED*>(&module)) {
        AddMeterImage(*led, "led", group);
        return true;
    }
    if (auto* peak = dynamic_cast<doc::Ctl_PeakMeter*>(&module)) {
        AddMeterImage(*peak, "bar_graph1", group);
        return true;
    }
    if (auto* volts = dynamic_cast<doc::Ctl_VoltMeter*>(&module)) {
        // The label is given the whole module, not an image and a mapper as the LED and level bar
        // are.
        auto* label = new VoltMeterLabel(*volts);
        label->set_flags(kOwnedByParent);
        label->set_tab_index(1);
        group.add_item(label, group.next_row(), 0);
        return true;
    }
    if (auto* text = dynamic_cast<doc::Ctl_Text*>(&module)) {
        AddTextControls(*text, group);
        return true;
    }
    return false;
}

}  // namespace tl::editor
