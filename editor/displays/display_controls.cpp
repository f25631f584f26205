/*
 * Fills a group with the display controls that suit a module's class. Hosted plug-ins take a path
 * of their own, with either their editor or a generated parameter panel. For other modules
 * MakeDisplay picks a display object, which is handed to a CMyOwnerDrawn window, and envelope and
 * formula modules get edit boxes underneath. The result tells the caller whether the module's
 * class was recognised here.
 */
#include "editor/displays/display_controls.h"

#include <memory>

#include "document/model/control.h"
#include "document/model/module_classes.h"
#include "editor/displays/analyser_display.h"
#include "editor/displays/blank_display.h"
#include "editor/displays/console_display.h"
#include "editor/displays/envelope_display.h"
#include "editor/displays/formula_shape_display.h"
#include "editor/displays/genprog_display.h"
#include "editor/displays/hosted_plugin_display.h"
#include "editor/displays/keyboard_display.h"
#include "editor/displays/owner_drawn.h"
#include "editor/displays/response_display.h"
#include "editor/displays/scope_display.h"
#include "editor/displays/soundfont_display.h"
#include "editor/displays/wave_shape_display.h"
#include "editor/view/default_widget.h"
#include "editor/view/edit_box.h"
#include "editor/view/text_label.h"

namespace tl::editor {

namespace {

// The display for a module, and whether its frame may be resized.
std::unique_ptr<hasOwnerDrawn> MakeDisplay(doc::CUG& module, bool* resizable) {
    *resizable = false;
    // The first match wins, and a dynamic_cast also succeeds for classes derived from the one
    // named, so a derived class has to be tested before its base. Keep that in mind when adding or
    // reordering cases.
    if (dynamic_cast<doc::Ctl_Scope*>(&module) != nullptr) {
        *resizable = true;
        return std::make_unique<ScopeDisplay>();
    }
    if (dynamic_cast<doc::Ctl_tty*>(&module) != nullptr) return std::make_unique<ConsoleDisplay>();
    if (dynamic_cast<doc::Ctl_FreqAn*>(&module) != nullptr) {
        *resizable = true;
        return std::make_unique<AnalyserDisplay>();
    }
    if (dynamic_cast<doc::Ctl_FreqResp*>(&module) != nullptr) return std::make_unique<ResponseDisplay>();
    if (dynamic_cast<doc::Ctl_GenProg*>(&module) != nullptr) return std::make_unique<GenProgDisplay>();
    if (auto* formula = dynamic_cast<doc::Ctl_WaveShape2*>(&module)) {
        *resizable = true;
        return std::make_unique<FormulaShapeDisplay>(*formula);
    }
    if (auto* shape = dynamic_cast<doc::Ctl_WaveShape*>(&module)) return std::make_unique<WaveShapeDisplay>(*shape);
    if (auto* envelope = dynamic_cast<doc::Ctl_Env_Edit*>(&module)) {
        *resizable = true;
        return std::make_unique<EnvelopeDisplay>(*envelope);
    }
    if (dynamic_cast<doc::Ctl_Keyboard2*>(&module) != nullptr) {
        *resizable = true;
        return std::make_unique<KeyboardDisplay>();
    }
    if (dynamic_cast<doc::Ctl_Keyboard*>(&module) != nullptr) return std::make_unique<BlankDisplay>();
    if (auto* player = dynamic_cast<doc::Ctl_SamplePlay2*>(&module)) return std::make_unique<SoundFontDisplay>(*player);
    // A null result makes AddDisplayControls return false with the group untouched.
    return nullptr;
}

// Under the envelope graph: the current point's index, and its time ("T")
// and level ("L") as edit boxes.
void AddEnvelopeFields(EnvelopeDisplay& envelope, CGroup& group) {
    auto* row = new CGroup();
    row->set_gaps(2, 0);
    auto edit = [&](int32_t kind, int32_t column) {
        // The box is given the address of a field that belongs to the envelope display, so the
        // display has to live as long as the boxes use it.
        auto* box = new CMyEdit(&envelope.field(kind), 4);
        // The tab order follows the kind of field, not its column; the added 1 makes it start from
        // 1 when the kinds count from 0.
        box->set_tab_index(kind + 1);
        row->add_item(box, 0, column);
    };
    edit(EnvelopeSegmentField::kCurrentSegment, 0);
    row->add_item(new CMyTextLabel("T", "control_label", CMyTextLabel::kTransparent), 0, 1);
    edit(EnvelopeSegmentField::kSegmentRate, 2);
    row->add_item(new CMyTextLabel("L", "control_label", CMyTextLabel::kTransparent), 0, 3);
    edit(EnvelopeSegmentField::kSegmentLevel, 4);
    group.add_item(row, group.next_row(), 0);
}

// A hosted plug-in: its own editor when it has one, else a generic panel, a
// row per parameter with its name and the default widget of its kind.
void AddHostedPluginControls(doc::Ctl_VST_Plugin& vst, CGroup& group) {
    if (vst.hosted->HasEditor()) {
        group.add_item(new CMyOwnerDrawn(vst, std::make_unique<HostedPluginDisplay>(vst.hosted, vst.title())),
                       group.next_row(), 0);
        return;
    }
    auto* rows = new CGroup();
    rows->set_flags(kOwnedByParent);
    rows->set_gaps(4, 2);
    int32_t row = 0;
    for (doc::generic_parameter* parameter : vst.hosted->Parameters()) {
        CVisualOb* widget = create_parameter_visual(*parameter);
        // Parameters that have no widget are passed over before the label is made, and row
        // advances only with a widget, so they leave no gap in the panel.
        if (widget == nullptr) continue;
        rows->add_item(new CMyTextLabel(parameter->name(), "control_label", CMyTextLabel::kTransparent), row, 0);
        rows->add_item(widget, row++, 1);
    }
    group.add_item(rows, group.next_row(), 0);
}

}  // namespace

bool AddDisplayControls(doc::CUG& module, CGroup& group) {
    if (auto* vst = dynamic_cast<doc::Ctl_VST_Plugin*>(&module)) {
        // Without a loaded plug-in nothing is added, yet the result is still true, because the
        // module's class is one handled here.
        if (vst->hosted) AddHostedPluginControls(*vst, group);
        return true;
    }
    bool resizable = false;
    std::unique_ptr<hasOwnerDrawn> display = MakeDisplay(module, &resizable);
    if (display == nullptr) return false;
    // Taken before the move below, which empties display. Ownership passes to the window but the
    // object stays where it is, so this pointer remains good for adding the fields.
    auto* envelope = dynamic_cast<EnvelopeDisplay*>(display.get());
    group.add_item(new CMyOwnerDrawn(module, std::move(display)), group.next_row(), 0);
    if (envelope != nullptr) AddEnvelopeFields(*envelope, group);
    if (auto* formula = dynamic_cast<doc::Ctl_WaveShape2*>(&module)) {
        // The module itself is what the box edits, so typed text goes to it and not to the
        // display.
        auto* box = new CMyEdit(formula, 0);
        box->set_tab_index(1);
        group.add_item(box, group.next_row(), 0);
    }
    // The flag goes on the frame around the group, not on the group itself; a group that has no
    // parent yet is left as it is.
    if (resizable && group.parent() != nullptr) group.parent()->set_flags(kResizable);
    return true;
}

}  // namespace tl::editor
