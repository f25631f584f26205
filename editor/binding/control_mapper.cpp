/*
 * Turns a bitmap control's 0..1 value into changes of document parameters, and back. The parameter
 * and enumeration mappers write in set_normalised, read in get_normalised and pass a change of the
 * watched parameter on to the control. The menu mapper acts on a release instead: Act changes the
 * program, calls the handler or shows a menu, whose chosen command comes back through on_command.
 * A parameter or control may be null, and the call then does nothing or gives 0 or an empty
 * result.
 */
#include "editor/binding/control_mapper.h"

#include <algorithm>
#include <cstdlib>

#include "document/model/control.h"
#include "editor/controls/bitmap_control.h"
#include "editor/visual/popup_menu.h"
#include "registry/enum_list.h"

namespace tl::editor {

namespace {

// The parameter's value as an integer; 0 for a text that is not one.
int32_t IntegerValue(const doc::generic_parameter& parameter) {
    const std::string text = parameter.ValueText();
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character that does not fit: "7 Bass" gives 7, while "Bass" leaves
    // end at the start and gives 0.
    return end == text.c_str() ? 0 : int32_t(v);
}

}  // namespace

// --- control_mapper_bmc_param ------------------------------------------------------

void control_mapper_bmc_param::set_normalised(float value) {
    if (doc::generic_parameter* p = parameter()) p->SetNormalised(value);
}

float control_mapper_bmc_param::get_normalised() const {
    const doc::generic_parameter* p = parameter();
    return p ? p->GetNormalised() : 0.f;
}

std::string control_mapper_bmc_param::get_tooltip_text() const {
    if (const auto* control = dynamic_cast<const doc::CControl*>(parameter())) return control->hint();
    return {};
}

void control_mapper_bmc_param::on_value_changed() {
    if (control_ != nullptr) control_->on_value_changed();
}

// --- control_mapper_bmc_enum -------------------------------------------------------

control_mapper_bmc_enum::control_mapper_bmc_enum(doc::generic_parameter* parameter, int32_t mode, std::string match_text)
    : mode_(mode), match_text_(std::move(match_text)) {
    set_parameter(parameter);
}

float control_mapper_bmc_enum::get_normalised() const {
    const doc::generic_parameter* p = parameter();
    if (p == nullptr) return 0.f;
    if (!match_text_.empty()) return p->ValueText() == match_text_ ? 1.f : 0.f;
    if (mode_ == 3) {
        const EnumRange range = GetEnumRange(p->EnumList());
        // A range of a single value would divide by zero below.
        if (range.max == range.min) return 0.f;
        // Worked in double so that a wide range cannot overflow int32_t. In a range of 2 to 6 the
        // value 3 gives (3 - 2) / (6 - 2) = 0.25.
        return float((double(IntegerValue(*p)) - range.min) / (double(range.max) - range.min));
    }
    return 0.f;
}

void control_mapper_bmc_enum::set_normalised(float value) {
    doc::generic_parameter* p = parameter();
    if (p == nullptr) return;
    if (!match_text_.empty()) {
        // The release (0) is ignored, so letting go of a radio button leaves its choice in place.
        if (value > 0.f) p->SetFromText(match_text_);
        return;
    }
    if (mode_ == 3) {
        p->SetNormalised(value);
        return;
    }
    // A stepping button shows its own press; the parameter takes the next
    // (mode 1) or previous entry, wrapping at the ends.
    if (control_ != nullptr) control_->show_normalised(value);
    // Each value above 0 steps once; the release has been shown and ends here.
    if (!(value > 0.f)) return;
    const std::vector<EnumItem> items = ParseEnumList(p->EnumList());
    if (items.empty()) return;
    const int32_t v = IntegerValue(*p);
    size_t found = items.size();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].value == v) {
            found = i;
            break;
        }
    // With 3 entries, forward goes from index 2 to 0 and backward from 0 to 2. A value that is not
    // in the list (found = 3) goes to index 0 forward and to index 2 backward.
    size_t next;
    if (mode_ == 1)
        next = found + 1 < items.size() ? found + 1 : 0;
    else
        next = found != 0 && found < items.size() ? found - 1 : items.size() - 1;
    // Writes the entry's value, not its index, as the two can differ.
    p->SetFromText(std::to_string(items[next].value));
}

void control_mapper_bmc_enum::on_value_changed() {
    // A stepping button keeps showing its own press and release.
    if (match_text_.empty() && mode_ != 3) return;
    if (control_ != nullptr) control_->on_value_changed();
}

// --- control_mapper_bmc_menu -------------------------------------------------------

control_mapper_bmc_menu::control_mapper_bmc_menu(int32_t type, doc::generic_parameter* program,
                                                 doc::generic_parameter* names, CommandHandler handler)
    : type_(type), handler_(std::move(handler)) {
    program_.set_parameter(program);
    names_.set_parameter(names);
}

void control_mapper_bmc_menu::set_normalised(float value) {
    if (value > 0.f) {
        pressed_ = true;
        return;
    }
    if (!pressed_) return;
    // Cleared before acting, so that a further 0 arriving during Act does not act again.
    pressed_ = false;
    Act();
}

std::vector<MenuEntry> control_mapper_bmc_menu::ProgramMenu() const {
    // The order of this list gives the command numbers, so on_command must pick its list by the
    // same rule.
    const doc::generic_parameter* list = names_.parameter() ? names_.parameter() : program_.parameter();
    std::vector<MenuEntry> entries;
    if (list == nullptr) return entries;
    const std::vector<EnumItem> items = ParseEnumList(list->EnumList());
    const size_t count = std::min(items.size(), size_t(kMaxProgramMenuEntries));
    // Entry 0 gets command 34927 and the last one allowed, entry 200, gets 35127.
    for (size_t n = 0; n < count; ++n) entries.push_back({kCommandFirstProgram + int32_t(n), items[n].label});
    return entries;
}

void control_mapper_bmc_menu::ShowMenu(const std::vector<MenuEntry>& entries) {
    const CVisualOb* at = menu_visual_;
    if (at == nullptr) at = control_;
    if (at == nullptr) return;
    if (const int32_t chosen = TrackPopupMenu(*at, entries)) on_command(chosen);
}

void control_mapper_bmc_menu::Act() {
    doc::generic_parameter* program = program_.parameter();
    switch (type_) {
        case 1:
            ShowMenu(ProgramMenu());
            break;
        case 2:
            ShowMenu({{kCommandLoadBank, "Load Bank"},
                      {kCommandSaveBank, "Save Bank"},
                      {kCommandLoadInst, "Load Inst"},
                      {kCommandSaveInst, "Save Inst"}});
            break;
        case 3:
            if (program != nullptr) program->SetFromText(std::to_string(std::max(IntegerValue(*program) - 1, 0)));
            break;
        case 4:
            if (program != nullptr) {
                // Added in 64 bits so that the largest int32_t does not overflow before the list
                // maximum caps it.
                const int64_t next = std::min<int64_t>(int64_t(IntegerValue(*program)) + 1, program->ListMaximum());
                program->SetFromText(std::to_string(next));
            }
            break;
        case 0:
            if (handler_) handler_(type_, kCommandObjectMenu);
            break;
        case 7:
            if (handler_) handler_(type_, kCommandObjectCopy);
            break;
        case 5:
        case 6:
            if (handler_) handler_(type_, 0);
            break;
        default:
            break;
    }
}

void control_mapper_bmc_menu::on_command(int32_t id) {
    if (type_ == 1) {
        // Only the entries the menu offered: a command beyond them (or beyond
        // the bound) chooses nothing.
        const std::vector<MenuEntry> entries = ProgramMenu();
        // Command 34930 is entry 3. The 64-bit difference cannot overflow, whatever id comes in.
        const int64_t n = int64_t(id) - kCommandFirstProgram;
        if (n < 0 || n >= int64_t(entries.size())) return;
        const doc::generic_parameter* list = names_.parameter() ? names_.parameter() : program_.parameter();
        // The list is not null here, since ProgramMenu made the same choice and returned at least
        // one entry. It may be longer than the menu, but n is already held to the menu's length.
        const std::vector<EnumItem> items = ParseEnumList(list->EnumList());
        if (doc::generic_parameter* program = program_.parameter()) program->SetFromText(std::to_string(items[size_t(n)].value));
        return;
    }
    // The range test relies on the four bank commands being consecutive, 34909 to 34912.
    if (type_ == 2 && id >= kCommandLoadBank && id <= kCommandSaveInst && handler_) handler_(type_, id);
}

}  // namespace tl::editor
