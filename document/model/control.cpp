/*
 * Keeps a control's value for each program in three parallel arrays, of which the value type picks
 * the one in use, and reads and writes them in the layouts of successive document versions. The
 * setters for users' edits resolve their program through StoredIndex, store the value and tell the
 * watchers if it belongs to the current index. A program switch moves no data, because
 * CurrentIndex follows the container and LoadProgram merely announces the new value. Sliders take
 * their bounds from their own plugs, while combos and text controls follow their outgoing wires to
 * the module input they drive and take the list or file extension from its description.
 */
#include "document/model/control.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "document/model/connection.h"
#include "document/model/container.h"
#include "registry/interface_object.h"
#include "document/model/stored_form.h"
#include "document/model/value_text.h"

namespace tl::doc {

const archive::ArchiveClass CControl::kClass = ArchiveClassOf<CControl>("CControl");
const archive::ArchiveClass Ctl_Slider::kClass = ArchiveClassOf<Ctl_Slider>("Ctl_Slider");
const archive::ArchiveClass Ctl_Combo::kClass = ArchiveClassOf<Ctl_Combo>("Ctl_Combo");
const archive::ArchiveClass Ctl_Text::kClass = ArchiveClassOf<Ctl_Text>("Ctl_Text");
const archive::ArchiveClass Ctl_PushButton::kClass = ArchiveClassOf<Ctl_PushButton>("Ctl_PushButton");
const archive::ArchiveClass Ctl_LED::kClass = ArchiveClassOf<Ctl_LED>("Ctl_LED");
const archive::ArchiveClass Ctl_PeakMeter::kClass = ArchiveClassOf<Ctl_PeakMeter>("Ctl_PeakMeter");
const archive::ArchiveClass Ctl_VoltMeter::kClass = ArchiveClassOf<Ctl_VoltMeter>("Ctl_VoltMeter");
const archive::ArchiveClass Ctl_SelfDrawing::kClass = ArchiveClassOf<Ctl_SelfDrawing>("Ctl_SelfDrawing");
const archive::ArchiveClass Ctl_Scope::kClass = ArchiveClassOf<Ctl_Scope>("Ctl_Scope");
const archive::ArchiveClass Ctl_tty::kClass = ArchiveClassOf<Ctl_tty>("Ctl_tty");
const archive::ArchiveClass Ctl_FreqAn::kClass = ArchiveClassOf<Ctl_FreqAn>("Ctl_FreqAn");
const archive::ArchiveClass Ctl_FreqResp::kClass = ArchiveClassOf<Ctl_FreqResp>("Ctl_FreqResp");
const archive::ArchiveClass Ctl_GenProg::kClass = ArchiveClassOf<Ctl_GenProg>("Ctl_GenProg");
const archive::ArchiveClass Ctl_Env_Edit::kClass = ArchiveClassOf<Ctl_Env_Edit>("Ctl_Env_Edit");
const archive::ArchiveClass Ctl_WaveShape::kClass = ArchiveClassOf<Ctl_WaveShape>("Ctl_WaveShape");
const archive::ArchiveClass Ctl_WaveShape2::kClass = ArchiveClassOf<Ctl_WaveShape2>("Ctl_WaveShape2");
const archive::ArchiveClass Ctl_Keyboard::kClass = ArchiveClassOf<Ctl_Keyboard>("Ctl_Keyboard");
const archive::ArchiveClass Ctl_SamplePlay2::kClass = ArchiveClassOf<Ctl_SamplePlay2>("Ctl_SamplePlay2");

// All three arrays get the full length whatever the type, so an index below program_count_ is
// valid in each. CopyProgram and the fill in ReadValueFields rely on this when they copy all three
// without asking for the type.
CControl::CControl(ValueType type, int32_t programs)
    : program_count_(programs),
      value_type_(type),
      doubles_(size_t(programs)),
      ints_(size_t(programs)),
      texts_(size_t(programs)) {}

int32_t CControl::effective_program_count() const {
    CPlug2* ignore = FindPlug("Ignore Program Change");
    // Taking the minimum, instead of returning 1, keeps a control without programs at 0.
    if (ignore != nullptr && ignore->value() == "1") return std::min<int32_t>(program_count_, 1);
    return program_count_;
}

// One value is enough unless the container holds a patch select. A control with 128 programs
// stores 128 values beside a patch select and 1 without it; one that ignores program changes
// stores 1 either way.
int32_t CControl::StoredValueCount() const {
    int32_t n = effective_program_count();
    bool patch_select = parent_ != nullptr && parent_->holds_patch_select();
    return !patch_select && n > 0 ? 1 : n;
}

// The bound runs one above the highest identifier met so far and becomes the new identifier if one
// is needed. With 3, 5, 4 present, an own 4 is kept: 5 lifts the bound to 6 before the other 4
// comes up, which is then skipped. An own 5 is found taken and becomes 6.
void CControl::MakeIdentifierUnique(const std::vector<const CDocOb*>& present) {
    // Held in 64 bits because one above an identifier of INT32_MAX does not fit in 32.
    int64_t bound = 1;
    bool taken = false;
    for (const CDocOb* ob : present) {
        auto* other = dynamic_cast<const CControl*>(ob);
        if (other == nullptr || other == this || other->identifier_ < bound) continue;
        bound = int64_t(other->identifier_) + 1;
        if (has_identifier_ && other->identifier_ == identifier_) taken = true;
    }
    if (taken || !has_identifier_) {
        identifier_ = int32_t(std::min<int64_t>(bound, INT32_MAX));
        has_identifier_ = true;
    }
}

void CControl::SetValueFromText(int program, const std::string& text) {
    int first = program < 0 ? 0 : program, last = program < 0 ? program_count_ - 1 : program;
    // The second condition makes a program beyond the stored ones a no-op, since first and last
    // are not cut to the arrays beforehand.
    for (int i = first; i <= last && i < program_count_; ++i) {
        if (value_type_ == kInteger) ints_[size_t(i)] = ParseDecimalInt(text);
        if (IsDoubleType()) doubles_[size_t(i)] = ParseDecimalDouble(text);
        if (value_type_ == kText) texts_[size_t(i)] = text;
    }
}

// The container's number is passed on unchecked, so code that indexes the arrays goes through
// StoredIndex, which turns a number outside them into -1. A control that ignores program changes
// stays on 0 even while the container is on program 5.
int32_t CControl::CurrentIndex() const {
    if (effective_program_count() > 1 && parent_ != nullptr) return parent_->current_program();
    return 0;
}

int CControl::StoredIndex(int program) const {
    if (program == -1) program = CurrentIndex();
    return program >= 0 && program < program_count_ ? program : -1;
}

int32_t CControl::datatype() const {
    switch (value_type_) {
        case kInteger: return DT_ENUM;
        case kText: return DT_TEXT;
        case kDouble:
        case kFloatOrInteger: return DT_DOUBLE;
        default: return value_type_;
    }
}

std::string CControl::ValueTextFor(int program) const {
    int i = StoredIndex(program);
    if (i < 0) {
        if (program_count_ <= 0) return {};
        i = 0;
    }
    switch (value_type_) {
        case kInteger: return std::to_string(ints_[size_t(i)]);
        case kText: return texts_[size_t(i)];
        case kDouble:
        case kFloatOrInteger: return ControlDoubleText(doubles_[size_t(i)]);
        default: return "UnSupported Datatype";
    }
}

// Expects an index already resolved by StoredIndex, not -1. An edit to a program that is not
// current stays silent because the visible value is the same. The 0 sets an edit apart from the 1
// that LoadProgram sends.
void CControl::ValueChanged(int program) {
    if (program == CurrentIndex()) NotifyWatchers(kNotifyValueChanged, 0);
}

void CControl::SetValueFor(int program, const std::string& text) {
    // A negative current program in the container blocks the edit even when the caller names a
    // program explicitly.
    if (parent_ != nullptr && parent_->current_program() < 0) return;
    switch (value_type_) {
        case kInteger:
            SetIntFor(program, ParseDecimalInt(text));
            break;
        case kDouble:
        case kFloatOrInteger:
            SetDoubleFor(program, ParseDecimalDouble(text));
            break;
        case kText: {
            int i = StoredIndex(program);
            if (i < 0 || texts_[size_t(i)] == text) return;
            texts_[size_t(i)] = text;
            ValueChanged(i);
            break;
        }
        default:
            break;
    }
}

void CControl::SetDoubleFor(int program, double value) {
    int i = StoredIndex(program);
    // An equal value returns before the notification, so a watcher that writes back the value it
    // was just told about does not set off another round.
    if (i < 0 || !IsDoubleType() || doubles_[size_t(i)] == value) return;
    doubles_[size_t(i)] = value;
    ValueChanged(i);
}

void CControl::SetIntFor(int program, int32_t value) {
    int i = StoredIndex(program);
    if (i < 0 || value_type_ != kInteger || ints_[size_t(i)] == value) return;
    ints_[size_t(i)] = value;
    ValueChanged(i);
}

// Copies all three arrays, so the type does not matter. On a control with 128 programs, a range of
// 120..200 is cut to 120..127. Watchers hear of it once after the loop, and only if the range
// includes the current index; unlike the setters, this does not compare old and new values.
void CControl::CopyProgram(int source, int first, int last) {
    int from = StoredIndex(source);
    if (from < 0 || first < 0) return;
    first = std::min(first, program_count_ - 1);
    last = std::min(last, program_count_ - 1);
    for (int k = first; k <= last; ++k) {
        doubles_[size_t(k)] = doubles_[size_t(from)];
        ints_[size_t(k)] = ints_[size_t(from)];
        texts_[size_t(k)] = texts_[size_t(from)];
    }
    int current = CurrentIndex();
    if (first <= current && current <= last) NotifyWatchers(kNotifyValueChanged, 0);
}

// The argument is unused: watchers that ask for the value get it through CurrentIndex, so the
// container must have stored its new program before this call. A control with a single effective
// value has nothing new to show and stays silent.
void CControl::LoadProgram(int) {
    if (effective_program_count() > 1) NotifyWatchers(kNotifyValueChanged, 1);
}

double Ctl_Slider::LoValue() const {
    CPlug2* plug = FindPlug("Lo Value");
    return plug != nullptr ? ParseDecimalDouble(plug->value()) : 0.0;
}

float Ctl_Slider::HiValue() const {
    CPlug2* plug = FindPlug("Hi Value");
    return plug != nullptr ? float(ParseDecimalDouble(plug->value())) : 10.0f;
}

// With bounds -10 and 10, a value of 5 gives 15 / 20 = 0.75. Bounds in reverse order work too, as
// both differences change sign. Equal bounds would divide by zero and give 0 instead.
float Ctl_Slider::GetNormalised() const {
    double lo = LoValue(), hi = HiValue();
    int i = StoredIndex(-1);
    if (hi == lo || i < 0) return 0.0f;
    double x = (doubles_[size_t(i)] - lo) / (hi - lo);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0.
    if (!(x > 0.0)) return 0.0f;
    return x < 1.0 ? float(x) : 1.0f;
}

// The inverse of GetNormalised: 0.75 between -10 and 10 becomes -10 + 20 * 0.75 = 5. SetDoubleFor
// stores it for the current index and tells the watchers if it differs.
void Ctl_Slider::SetNormalised(float x) {
    float lo = float(LoValue()), hi = HiValue();
    SetDoubleFor(-1, double(lo + (hi - lo) * x));
}

namespace {

// The module plug behind any container walls a wire reaching plug crosses.
CPlug2* ModulePlugBehind(CPlug2* plug) {
    // Each hop goes from a wall plug to the plug it is linked with and along that one's first
    // wire. The limit of 64 ends the walk if walls are wired in a ring. A wall whose far side is
    // unwired is itself the result, and a null plug comes back as null.
    for (int hops = 0; hops < 64; ++hops) {
        auto* io = dynamic_cast<CPlugIO2*>(plug);
        if (io == nullptr || io->link() == nullptr || io->link()->connections().empty()) break;
        plug = io->link()->connections().front()->other_end(io->link());
    }
    return plug;
}

}  // namespace

// Wires that arrive at "Choice" are skipped, as are those that lead back to this control through
// container walls. The first remaining wire whose plug has a description decides, even if its list
// is empty.
std::string Ctl_Combo::EnumList() const {
    CPlug2* choice = FindPlug("Choice");
    if (choice == nullptr) return {};
    for (const CLine2* line : choice->connections()) {
        if (line->from() != choice || line->to() == nullptr) continue;
        const CPlug2* driven = ModulePlugBehind(line->to());
        if (driven == nullptr || driven->owner() == this) continue;
        const InterfaceObject* d = driven->description();
        if (d != nullptr) return d->range_or_list;
    }
    return {};
}

// Walks the wires as Ctl_Combo::EnumList does, but returns the whole description, since IsFileName
// needs its datatype and flags as well as its range.
const InterfaceObject* Ctl_Text::DrivenInput() const {
    CPlug2* out = FindPlug("Text Out");
    if (out == nullptr) return nullptr;
    for (const CLine2* line : out->connections()) {
        if (line->from() != out || line->to() == nullptr) continue;
        const CPlug2* driven = ModulePlugBehind(line->to());
        if (driven == nullptr || driven->owner() == this) continue;
        if (const InterfaceObject* d = driven->description()) return d;
    }
    return nullptr;
}

// A text input with the editor hint (0x10) takes a file name of the extension its range names.
bool Ctl_Text::IsFileName() const {
    const InterfaceObject* d = DrivenInput();
    return d != nullptr && d->datatype == DT_TEXT && (d->flags & IO_EDITOR_HINT) != 0;
}

// IsFileName has to come first: it is true only if DrivenInput finds a description, which makes
// the dereference valid.
std::string Ctl_Text::FileExtension() const { return IsFileName() ? DrivenInput()->range_or_list : std::string(); }

// Acts only on the first wire leaving a plug, so further wires do not rename the control or reset
// its values. The new wire must already be in the plug's list, as the size test counts it.
void CControl::OnConnectionAdded(CPlug2& plug, CLine2& line) {
    if (line.from() != &plug || plug.connections().size() != 1 || plug.datatype() == DT_MIDI) return;
    CPlug2* input_end = line.to();
    CPlug2* module_plug = ModulePlugBehind(input_end);
    if (module_plug->owner() == this) return;
    // Title and value come from the near end of the wire, which may be a container's wall plug;
    // the flags further down come from the module plug behind it.
    title_ = input_end->name();
    if (!input_end->value().empty()) SetValueFromText(-1, input_end->value());
    // Setting this plug to "1" brings effective_program_count down to 1, so the control stays at
    // index 0 whichever program the container selects.
    if (module_plug->description_flags() & 0x2)
        if (CPlug2* ignore = FindPlug("Ignore Program Change")) ignore->set_value("1");
}

// The fields carry no tags, so the order and version limits here must match WriteValueFields
// exactly. Counts are checked before use because the arrays are then indexed without a check.
void CControl::ReadValueFields(archive::ArchiveReader& ar) {
    uint32_t v = ar.version();
    if (v < 19) {
        std::vector<std::string> texts = ar.ReadStringArray();
        if (texts.size() > size_t(program_count_))
            ThrowMalformed(std::string(archive_class().name) + " '" + title_ + "' stores " +
                           std::to_string(texts.size()) + " program values, more than its " +
                           std::to_string(program_count_));
        for (size_t i = 0; i < texts.size(); ++i) {
            if (value_type_ == kInteger) ints_[i] = ParseDecimalInt(texts[i]);
            if (value_type_ == kDouble) doubles_[i] = ParseDecimalDouble(texts[i]);
            if (value_type_ == kText) texts_[i] = texts[i];
        }
    } else {
        // Older documents leave has_identifier_ false, which makes MakeIdentifierUnique assign a
        // number.
        if (v > 83) set_identifier(ar.ReadInt());
        int32_t n = ar.ReadInt();
        if (n < 0 || n > program_count_)
            ThrowMalformed(std::string(archive_class().name) + " '" + title_ + "' stores " + std::to_string(n) +
                           " program values, more than its " + std::to_string(program_count_));
        // Goes by the stored type, which can differ from value_type_: a Ctl_SamplePlay2 holds
        // texts but has integers here before version 76.
        switch (StoredValueType(v)) {
            case kInteger:
                for (int32_t i = 0; i < n; ++i) ints_[size_t(i)] = ar.ReadInt();
                break;
            case kDouble:
                for (int32_t i = 0; i < n; ++i) doubles_[size_t(i)] = ar.ReadDouble();
                break;
            default: {
                // Texts come with a length of their own, independent of n, and so need their own
                // check.
                std::vector<std::string> texts = ar.ReadStringArray();
                if (texts.size() > size_t(program_count_))
                    ThrowMalformed(std::string(archive_class().name) + " '" + title_ + "' stores " +
                                   std::to_string(texts.size()) + " texts, more than its " +
                                   std::to_string(program_count_) + " programs");
                for (size_t i = 0; i < texts.size(); ++i) texts_[i] = std::move(texts[i]);
            }
        }
        // A lone value stands for every program. Any other count leaves the rest alone: 16 values
        // in a control with 128 programs fill 0..15, and 16..127 keep what they held.
        if (n == 1 && program_count_ > 1) {
            for (int32_t i = 1; i < program_count_; ++i) {
                doubles_[size_t(i)] = doubles_[0];
                ints_[size_t(i)] = ints_[0];
                texts_[size_t(i)] = texts_[0];
            }
        }
    }
    panel_rect_ = ar.ReadRect();
    if (v > 60) hint_ = ar.ReadString();
}

void CControl::WriteValueFields(archive::ArchiveWriter& ar) const {
    uint32_t v = ar.version();
    if (v < 19) {
        // This layout has no separate count, so every program is written and StoredValueCount
        // plays no part.
        std::vector<std::string> texts(static_cast<size_t>(program_count_));
        for (size_t i = 0; i < texts.size(); ++i) {
            if (value_type_ == kInteger) texts[i] = std::to_string(ints_[i]);
            if (value_type_ == kDouble) {
                // Shortest text that reads back exactly, never in the locale's form.
                char buf[32];
                // to_chars adds no terminator, so the returned ptr marks the end of the text. The
                // shortest exact form of a double takes at most 24 characters, which fits the
                // buffer.
                texts[i].assign(buf, std::to_chars(buf, buf + sizeof buf, doubles_[i]).ptr);
            }
            if (value_type_ == kText) texts[i] = texts_[i];
        }
        ar.WriteStringArray(texts, true);
    } else {
        if (v > 83) ar.WriteInt(identifier_);
        int32_t n = StoredValueCount();
        ar.WriteInt(n);
        switch (StoredValueType(v)) {
            case kInteger:
                for (int32_t i = 0; i < n; ++i) ar.WriteInt(ints_[size_t(i)]);
                break;
            case kDouble:
                for (int32_t i = 0; i < n; ++i) ar.WriteDouble(doubles_[size_t(i)]);
                break;
            default:
                // The array is stored whole; when only one value is stored a
                // reader fills every program from program 0, so the others are
                // written as that text too and a write reads back unchanged.
                if (n == 1 && program_count_ > 1)
                    ar.WriteStringArray(std::vector<std::string>(texts_.size(), texts_[0]), true);
                else
                    ar.WriteStringArray(texts_, true);
        }
    }
    ar.WriteRect(panel_rect_);
    if (v > 60) WriteText(ar, hint_);
}

void Ctl_SelfDrawing::Read(archive::ArchiveReader& ar) {
    ReadControlFields(ar);
    // Though unused, the two ints must be consumed, or whatever is read next, such as the text in
    // Ctl_SamplePlay2::Read, would start at the wrong place.
    if (ar.version() > 45 && ar.version() < 53) {
        unused_[0] = ar.ReadInt();
        unused_[1] = ar.ReadInt();
    }
}

void Ctl_SelfDrawing::Write(archive::ArchiveWriter& ar) const {
    WriteControlFields(ar);
    if (ar.version() > 45 && ar.version() < 53) {
        ar.WriteInt(unused_[0]);
        ar.WriteInt(unused_[1]);
    }
}

void Ctl_SamplePlay2::Read(archive::ArchiveReader& ar) {
    Ctl_SelfDrawing::Read(ar);
    // Follows all the base fields and lands in program 0 only.
    if (ar.version() < 76) texts_[0] = ar.ReadString();
}

// The old bank goes first, so a program outside the stored ones leaves the control with none. That
// range check also keeps text_value from throwing.
void Ctl_SamplePlay2::ReloadBank() {
    bank_.reset();
    const int32_t program = parent() ? parent()->current_program() : 0;
    if (program < 0 || program >= program_count()) return;
    const std::string& text = text_value(program);
    // A text of "kit.sf2,3" loads "kit.sf2"; without a comma, find returns npos and substr takes
    // the whole text.
    bank_ = LoadBankOrTell(text.substr(0, text.find(',')));
}

void Ctl_SamplePlay2::Write(archive::ArchiveWriter& ar) const {
    Ctl_SelfDrawing::Write(ar);
    // Only program 0's text has a place in these versions; the values written before it are the
    // integers chosen by StoredValueType from version 19 on.
    if (ar.version() < 76) WriteText(ar, texts_[0]);
}

}  // namespace tl::doc
