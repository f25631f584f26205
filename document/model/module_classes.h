// Module classes whose document side adds little or nothing to a module:
// the patch selector, panel keyboards and LEDs, switches, external module
// plug-ins, and the hosted VST plug-in's stored state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/model/control.h"
#include "document/model/hosted_plugin_state.h"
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

// "VST Plugin": the stored state of a hosted VST 2 plug-in (which library,
// and its programs as the plug-in reported them when the document was
// saved), and the live plug-in once the host layer attached it.
class Ctl_VST_Plugin final : public CUG_with_patches, public VstStoredState {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    // While a plug-in is attached, writes its state as it is now.
    void Write(archive::ArchiveWriter& ar) const override;
    // UI thread: hands the module to the host layer's attacher.
    void AfterLoad() override;
    // UI thread: the stored fields take the attached plug-in's state now
    // (for readers of the fields, such as the text form).
    void SyncStoredState() {
        if (hosted) hosted->Capture(*this);
    }

    // Fields of documents before version 50, kept to write them again.
    std::vector<int32_t> old_values;
    Rect old_rect;
    int32_t old_pair[2] = {0, 0};
    // The loaded plug-in; shared with the engine modules built from this one,
    // so it stays loaded while they run.
    std::shared_ptr<HostedPluginState> hosted;
};

}  // namespace tl::doc
