// Controls: modules that are also parameters, with one stored value per
// program. Their settings are the value texts of their plugs.
#pragma once

#include <string>
#include <vector>

#include "document/model/generic_parameter.h"
#include "document/model/module.h"
#include "document/model/sound_banks.h"

namespace tl::doc {

// A control is its own parameter: its name is its title, its value the one
// stored for the current index (see CurrentIndex).
class CControl : public CUG, public generic_parameter {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadControlFields(ar); }
    void Write(archive::ArchiveWriter& ar) const override { WriteControlFields(ar); }

    // Value type 6 appears in some documents and is taken as double.
    enum ValueType : int32_t { kInteger = 0, kText = 1, kDouble = 3, kFloatOrInteger = 6 };

    CControl() : CControl(kDouble, 128) {}

    int32_t program_count() const { return program_count_; }
    int32_t value_type() const { return value_type_; }
    // 1 when the control ignores program changes, else its program count.
    int32_t effective_program_count() const;

    double double_value(int program) const { return doubles_.at(size_t(program)); }
    int32_t int_value(int program) const { return ints_.at(size_t(program)); }
    const std::string& text_value(int program) const { return texts_.at(size_t(program)); }
    void set_double_value(int program, double v) { doubles_.at(size_t(program)) = v; }
    void set_int_value(int program, int32_t v) { ints_.at(size_t(program)) = v; }
    void set_text_value(int program, std::string v) { texts_.at(size_t(program)) = std::move(v); }

    const Rect& panel_rect() const { return panel_rect_; }
    void set_panel_rect(const Rect& r) { panel_rect_ = r; }
    const std::string& hint() const { return hint_; }
    void set_hint(std::string hint) { hint_ = std::move(hint); }

    bool has_identifier() const { return has_identifier_; }
    int32_t identifier() const { return identifier_; }
    void set_identifier(int32_t id) {
        identifier_ = id;
        has_identifier_ = true;
    }
    // Keeps the identifier unless a control among `present` (in children
    // order) takes it; controls below the running bound are not compared, so
    // documents that hold equal identifiers keep them.
    void MakeIdentifierUnique(const std::vector<const CDocOb*>& present);

    // A control wired to a module plug takes that plug's name as its title
    // and its value as the value of every program. Runs when a user connects,
    // never while a document is read, so stored titles survive loading.
    void OnConnectionAdded(CPlug2& plug, CLine2& line) override;
    // Sets a program's value from its text form; program -1 sets them all.
    // Quietly, for configuring a control; users' edits go through SetValueFor.
    void SetValueFromText(int program, const std::string& text);

    // The program whose value is visible: the container's current program,
    // or 0 when the control keeps one value or stands in no container.
    int32_t CurrentIndex() const;
    // Patch memory. Program -1 means the current index. A getter asked for a
    // program beyond the stored ones answers program 0 ("" when none is
    // stored); setters ignore such programs. A setter that changes the value
    // of the current index tells the watchers (kNotifyValueChanged, 0).
    std::string ValueTextFor(int program) const;
    void SetValueFor(int program, const std::string& text);
    void SetDoubleFor(int program, double value);
    void SetIntFor(int program, int32_t value);
    // Copies the source program's value into programs first..last (cut to
    // the stored programs).
    void CopyProgram(int source, int first, int last);
    // The container switched to this program: the stored value of the new
    // current index becomes the visible one (kNotifyValueChanged, 1).
    void LoadProgram(int program);

    // generic_parameter
    CDocOb* owner() const override { return const_cast<CControl*>(this); }
    int32_t datatype() const override;
    std::string name() const override { return title_; }
    std::string ValueText() const override { return ValueTextFor(-1); }
    void SetFromText(const std::string& text) override { SetValueFor(-1, text); }
    int32_t PersistentId() const override { return identifier_; }

protected:
    CControl(ValueType type, int32_t programs);
    bool IsDoubleType() const { return value_type_ == kDouble || value_type_ == kFloatOrInteger; }
    // Resolves -1; -1 again when the program is not stored.
    int StoredIndex(int program) const;
    void ValueChanged(int program);

    void ReadControlFields(archive::ArchiveReader& ar) {
        ReadModuleFields(ar);
        ReadValueFields(ar);
    }
    void WriteControlFields(archive::ArchiveWriter& ar) const {
        WriteModuleFields(ar);
        WriteValueFields(ar);
    }
    // What a control stores after the module fields.
    void ReadValueFields(archive::ArchiveReader& ar);
    void WriteValueFields(archive::ArchiveWriter& ar) const;
    // The value type the values are stored with in a document of version v.
    virtual int32_t StoredValueType(uint32_t v) const { return value_type_; }
    // The number of program values a writer stores.
    int32_t StoredValueCount() const;

    int32_t program_count_;
    int32_t value_type_;
    std::vector<double> doubles_;
    std::vector<int32_t> ints_;
    std::vector<std::string> texts_;
    Rect panel_rect_{0, 0, 10, 10};
    std::string hint_;
    int32_t identifier_ = 0;
    bool has_identifier_ = false;
};

// Declares a control class whose stored form is the base's.
#define TL_CONTROL_CLASS(Name, Base, Type, Programs)                          \
    class Name : public Base {                                                \
    public:                                                                   \
        static const archive::ArchiveClass kClass;                            \
        const archive::ArchiveClass& archive_class() const override { return kClass; } \
        Name() : Base(Type, Programs) {}                                      \
                                                                              \
    protected:                                                                \
        Name(ValueType type, int32_t programs) : Base(type, programs) {}      \
    };

// The host may automate sliders and list entries, and no other control.
class Ctl_Slider final : public CControl {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    Ctl_Slider() : CControl(kDouble, 128) {}
    bool automatable() const override { return true; }
    // 0..1 between the "Lo Value" and "Hi Value" plugs' values.
    float GetNormalised() const override;
    void SetNormalised(float x) override;

private:
    // The bounds as the plugs give them (0 and 10 for a slider without them).
    double LoValue() const;
    float HiValue() const;
};

class Ctl_Combo final : public CControl {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    Ctl_Combo() : CControl(kInteger, 128) {}
    bool automatable() const override { return true; }
    // The list of the module input that "Choice" drives (through container
    // walls); "" while it drives none.
    std::string EnumList() const override;
};

class Ctl_Text final : public CControl {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    Ctl_Text() : CControl(kText, 128) {}
    // A file name when the input "Text Out" drives (through container walls)
    // takes one; its extension is that input's range.
    bool IsFileName() const override;
    std::string FileExtension() const override;

private:
    // The description of the module input "Text Out" drives; null for none.
    const InterfaceObject* DrivenInput() const;
};
TL_CONTROL_CLASS(Ctl_PushButton, CControl, kDouble, 128)
TL_CONTROL_CLASS(Ctl_LED, CControl, kDouble, 1)
TL_CONTROL_CLASS(Ctl_PeakMeter, CControl, kDouble, 1)
TL_CONTROL_CLASS(Ctl_VoltMeter, CControl, kDouble, 1)

// A control that draws itself. Documents of versions 46 to 52 store two
// more ints, which nothing uses.
class Ctl_SelfDrawing : public CControl {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    Ctl_SelfDrawing() : Ctl_SelfDrawing(kDouble, 128) {}
    // The two ints of versions 46 to 52.
    int32_t* unused_fields() { return unused_; }

protected:
    Ctl_SelfDrawing(ValueType type, int32_t programs) : CControl(type, programs) {}
    int32_t unused_[2] = {0, 0};
};

TL_CONTROL_CLASS(Ctl_Scope, Ctl_SelfDrawing, kInteger, 128)
TL_CONTROL_CLASS(Ctl_tty, Ctl_SelfDrawing, kInteger, 128)
TL_CONTROL_CLASS(Ctl_FreqAn, Ctl_SelfDrawing, kInteger, 128)
TL_CONTROL_CLASS(Ctl_FreqResp, Ctl_SelfDrawing, kInteger, 128)
TL_CONTROL_CLASS(Ctl_GenProg, Ctl_SelfDrawing, kInteger, 128)
TL_CONTROL_CLASS(Ctl_Env_Edit, Ctl_SelfDrawing, kText, 128)
TL_CONTROL_CLASS(Ctl_WaveShape, Ctl_SelfDrawing, kText, 128)
TL_CONTROL_CLASS(Ctl_WaveShape2, Ctl_WaveShape, kText, 128)

// Stores only the control form, without the self-drawing ints.
class Ctl_Keyboard final : public Ctl_SelfDrawing {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadControlFields(ar); }
    void Write(archive::ArchiveWriter& ar) const override { WriteControlFields(ar); }
    Ctl_Keyboard() : Ctl_SelfDrawing(kInteger, 128) {}
};

// Sample player panel. Documents before version 76 stored integer values
// and then the sound file's text for program 0.
class Ctl_SamplePlay2 final : public Ctl_SelfDrawing {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    Ctl_SamplePlay2() : Ctl_SelfDrawing(kText, 128) {}
    void AfterLoad() override { ReloadBank(); }
    // UI thread: loads the bank the current program's text names (the path
    // before its first comma), releasing the old one first.
    void ReloadBank();
    const LoadedBank& bank() const { return bank_; }

protected:
    int32_t StoredValueType(uint32_t v) const override { return v < 76 ? kInteger : value_type_; }

private:
    LoadedBank bank_;
};

}  // namespace tl::doc
