// Module classes whose document side adds little or nothing to a module:
// the patch selector, panel keyboards and LEDs, switches, external module
// plug-ins, and the hosted VST plug-in's stored state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/model/control.h"
#include "document/model/module.h"
#include "document/model/sound_banks.h"

namespace tl::doc {

#define TL_PLAIN_MODULE_CLASS(Name, Base)                                                 \
    class Name final : public Base {                                                      \
    public:                                                                               \
        static const archive::ArchiveClass kClass;                                        \
        const archive::ArchiveClass& archive_class() const override { return kClass; }    \
    };

TL_PLAIN_MODULE_CLASS(CSwitch, CUG)
TL_PLAIN_MODULE_CLASS(CMidiAutomator, CUG)
TL_PLAIN_MODULE_CLASS(CControlPlugs, CUG)

// "Soundfont Oscillator": holds the bank its "File Name" names.
class Cosc_sf final : public CUG {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void AfterLoad() override { ReloadBank(); }
    // UI thread: loads the bank "File Name" names now (the old one is
    // released first).
    void ReloadBank();
    const LoadedBank& bank() const { return bank_; }

private:
    LoadedBank bank_;
};

// A module followed by a rectangle: the panel keyboard and the old LED.
class ModuleWithRect : public CUG {
public:
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    Rect rect;
};

class Ctl_Keyboard2 final : public ModuleWithRect {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
};

class CLED final : public ModuleWithRect {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
};

// A module of an external module library, named by the library's identifier.
class CPlugin final : public CUG {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    // UI thread: a module whose library type is not registered becomes the
    // built-in "Plugin" type, and the user is told which one is missing.
    void AfterLoad() override;
    std::string plugin_id;
};

// "Patch Select". Documents before version 50 stored it as a one-program
// list control; that value is kept for writing such documents again.
class Ctl_PatchSel final : public CUG {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    Ctl_PatchSel();
    ~Ctl_PatchSel() override;

    class OldValue;
    const OldValue* old_value() const { return old_value_.get(); }
    OldValue& mutable_old_value();

private:
    std::unique_ptr<OldValue> old_value_;
};

class Ctl_PatchSel::OldValue final : public CControl {
public:
    OldValue() : CControl(kInteger, 1) {}
    using CControl::ReadValueFields;
    using CControl::WriteValueFields;
};

// The stored state of a hosted VST 2 plug-in: which library, and its
// programs as the plug-in reported them when the document was saved.
class Ctl_VST_Plugin final : public CUG_with_patches {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    struct Program {
        std::string name;
        std::vector<float> parameters;  // when programs are not chunks
        std::vector<uint8_t> chunk;     // per-program chunk of documents before version 39
    };
    std::string library;
    int32_t unique_id = 0;
    bool programs_are_chunks = false;
    int32_t parameter_count = 0;
    int32_t current_program = 0;
    std::vector<uint8_t> bank_chunk;
    std::vector<Program> programs;
    std::vector<int32_t> midi_slots;  // controller << 16 | NRPN per parameter

    // Fields of documents before version 50, kept to write them again.
    std::vector<int32_t> old_values;
    Rect old_rect;
    int32_t old_pair[2] = {0, 0};
};

}  // namespace tl::doc
