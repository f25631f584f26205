/*
 * Loads and stores the module kinds that add fields of their own after the common module fields,
 * with branches for older archive versions. AfterLoad then ties the stored data to the running
 * program: a plug-in identifier is looked up in the registry, and a VST module is handed to the
 * attacher. While a VST plug-in is attached, writing takes its current state rather than the one
 * that was read. Each Write must mirror its Read, because the fields are told apart by position
 * alone.
 */
#include "document/model/module_classes.h"

#include <bit>

#include "document/model/container.h"
#include "document/model/stored_form.h"
#include "platform/messages.h"
#include "registry/module_registry.h"

namespace tl::doc {

const archive::ArchiveClass CSwitch::kClass = ArchiveClassOf<CSwitch>("CSwitch");
const archive::ArchiveClass CMidiAutomator::kClass = ArchiveClassOf<CMidiAutomator>("CMidiAutomator");
const archive::ArchiveClass Cosc_sf::kClass = ArchiveClassOf<Cosc_sf>("Cosc_sf");
const archive::ArchiveClass CControlPlugs::kClass = ArchiveClassOf<CControlPlugs>("CControlPlugs");
const archive::ArchiveClass Ctl_Keyboard2::kClass = ArchiveClassOf<Ctl_Keyboard2>("Ctl_Keyboard2");
const archive::ArchiveClass CLED::kClass = ArchiveClassOf<CLED>("CLED");
const archive::ArchiveClass CPlugin::kClass = ArchiveClassOf<CPlugin>("CPlugin");
const archive::ArchiveClass Ctl_PatchSel::kClass = ArchiveClassOf<Ctl_PatchSel>("Ctl_PatchSel");
const archive::ArchiveClass Ctl_VST_Plugin::kClass = ArchiveClassOf<Ctl_VST_Plugin>("Ctl_VST_Plugin");

void ModuleWithRect::Read(archive::ArchiveReader& ar) {
    ReadModuleFields(ar);
    rect = ar.ReadRect();
}

void ModuleWithRect::Write(archive::ArchiveWriter& ar) const {
    WriteModuleFields(ar);
    ar.WriteRect(rect);
}

void CPlugin::Read(archive::ArchiveReader& ar) {
    ReadModuleFields(ar);
    plugin_id = ar.ReadString();
}

void CPlugin::Write(archive::ArchiveWriter& ar) const {
    WriteModuleFields(ar);
    WriteText(ar, plugin_id);
}

void CPlugin::AfterLoad() {
    const ModuleRegistry* registry = CurrentRegistry();
    // Without a registry nothing can be checked, so the type stays as it was read.
    if (registry == nullptr || plugin_id.empty()) return;
    if (registry->FindById(plugin_id) != nullptr) {
        type_id_ = plugin_id;
        return;
    }
    // Only the type is replaced; plugin_id keeps its text, so saving the document still writes the
    // identifier that wasn't found.
    type_id_ = "BI113";
    platform::Messages().Show("Can't load TL Plugin. >" + plugin_id, platform::MessageIcon::None);
}

Ctl_PatchSel::Ctl_PatchSel() { type_id_ = type_ids::kPatchSelect; }
Ctl_PatchSel::~Ctl_PatchSel() = default;

// Creates the value on first use; a module read from version 50 or later has none until then.
Ctl_PatchSel::OldValue& Ctl_PatchSel::mutable_old_value() {
    if (!old_value_) old_value_ = std::make_unique<OldValue>();
    return *old_value_;
}

void Ctl_PatchSel::Read(archive::ArchiveReader& ar) {
    ReadModuleFields(ar);
    if (ar.version() < 50) {
        old_value_ = std::make_unique<OldValue>();
        old_value_->ReadValueFields(ar);
        type_id_ = type_ids::kPatchSelect;
        // Version 18 counted programs from 0.
        if (ar.version() == 18) old_value_->set_int_value(0, old_value_->int_value(0) + 1);
    }
}

void Ctl_PatchSel::Write(archive::ArchiveWriter& ar) const {
    WriteModuleFields(ar);
    if (ar.version() < 50) {
        // A separate value is filled so that the shift for version 18 doesn't alter the module. It
        // carries over just the first integer and the panel rectangle, and the other fields go out
        // with their defaults.
        OldValue value;
        if (old_value_) {
            value.set_int_value(0, old_value_->int_value(0));
            value.set_panel_rect(old_value_->panel_rect());
        }
        // Undoes the shift made in Read: program 1 in memory is stored as 0.
        if (ar.version() == 18) value.set_int_value(0, value.int_value(0) - 1);
        value.WriteValueFields(ar);
    }
}

void Ctl_VST_Plugin::Read(archive::ArchiveReader& ar) {
    ReadModuleFields(ar);
    uint32_t v = ar.version();
    if (v < 50) {
        uint32_t n = ReadIntCount(ar, 4, "Ctl_VST_Plugin old values");
        for (uint32_t i = 0; i < n; ++i) old_values.push_back(ar.ReadInt());
        old_rect = ar.ReadRect();
        if (v > 45) {
            old_pair[0] = ar.ReadInt();
            old_pair[1] = ar.ReadInt();
        }
    }
    library = ar.ReadString();
    // Older documents may hold a full path, of which only the part after the last backslash is
    // kept: "C:\fx\echo.dll" becomes "echo.dll". Without a backslash, npos + 1 wraps to 0 and the
    // whole text stays.
    if (v < 55) library = library.substr(library.find_last_of('\\') + 1);
    needs_first_setup = v < 43;
    unique_id = v >= 55 ? ar.ReadInt() : 0;
    programs_are_chunks = ar.ReadInt() != 0;
    parameter_count = int32_t(ReadIntCount(ar, 0, "Ctl_VST_Plugin parameter count"));
    uint32_t program_count = ReadIntCount(ar, 1, "Ctl_VST_Plugin program count");
    current_program = ar.ReadInt();
    if (programs_are_chunks && v > 38) bank_chunk = ar.ReadRaw(ReadIntCount(ar, 1, "Ctl_VST_Plugin bank chunk"));
    // Checked before the resize below, so that false counts can't cause a huge allocation. At 4
    // bytes a value, 100 parameters in 16 programs need 6400 bytes still unread.
    if (!programs_are_chunks && uint64_t(parameter_count) * 4 * program_count > ar.remaining())
        ThrowMalformed("Ctl_VST_Plugin '" + title_ + "' stores more parameter values than the data holds");
    for (uint32_t p = 0; p < program_count; ++p) {
        Program program;
        program.name = ar.ReadString();
        // What follows the name depends on the form: parameter values, a chunk of its own before
        // version 39, or nothing, since from 39 on bank_chunk is stored once for the whole bank.
        if (!programs_are_chunks) {
            program.parameters.resize(size_t(parameter_count));
            // Floats are stored as their 32-bit patterns, so a value survives loading and saving
            // bit for bit.
            for (float& value : program.parameters) value = std::bit_cast<float>(ar.ReadUInt());
        } else if (v < 39) {
            program.chunk = ar.ReadRaw(ReadIntCount(ar, 1, "Ctl_VST_Plugin program chunk"));
        }
        programs.push_back(std::move(program));
    }
    if (v > 41) {
        uint32_t c = ReadIntCount(ar, 4, "Ctl_VST_Plugin MIDI assignments");
        for (uint32_t i = 0; i < c; ++i) midi_slots.push_back(ar.ReadInt());
    }
}

namespace {

// One pointer for the whole process, without a lock. It must be set before documents load, because
// AfterLoad passes over modules while it is null.
HostedPluginAttacher g_hosted_plugin_attacher = nullptr;

}  // namespace

void SetHostedPluginAttacher(HostedPluginAttacher attacher) { g_hosted_plugin_attacher = attacher; }
HostedPluginAttacher CurrentHostedPluginAttacher() { return g_hosted_plugin_attacher; }

void IdleHostedPlugins(CContainer& top) {
    // A list of containers still to visit replaces recursion, so nested containers are reached at
    // whatever depth.
    std::vector<CContainer*> containers{&top};
    while (!containers.empty()) {
        CContainer* c = containers.back();
        containers.pop_back();
        for (const auto& child : c->children()) {
            if (auto* inner = dynamic_cast<CContainer*>(child.get())) containers.push_back(inner);
            if (auto* vst = dynamic_cast<Ctl_VST_Plugin*>(child.get()); vst && vst->hosted) vst->hosted->Idle();
        }
    }
}

void Ctl_VST_Plugin::AfterLoad() {
    if (g_hosted_plugin_attacher) g_hosted_plugin_attacher(*this);
}

void Ctl_VST_Plugin::Write(archive::ArchiveWriter& ar) const {
    WriteModuleFields(ar);
    uint32_t v = ar.version();
    if (v < 50) {
        ar.WriteInt(int32_t(old_values.size()));
        for (int32_t value : old_values) ar.WriteInt(value);
        ar.WriteRect(old_rect);
        if (v > 45) {
            ar.WriteInt(old_pair[0]);
            ar.WriteInt(old_pair[1]);
        }
    }
    // Copies the stored part of this module. Capture changes the copy, so saving leaves the
    // module's own stored form as it was; with no plug-in attached, that form is written
    // unchanged.
    VstStoredState s = *this;
    if (hosted) hosted->Capture(s);
    ar.WriteString(s.library);
    if (v >= 55) ar.WriteInt(s.unique_id);
    ar.WriteInt(s.programs_are_chunks ? 1 : 0);
    // Programs carry no value count of their own. When they aren't chunks, each must hold exactly
    // parameter_count values, or Read would lose its place in everything that follows.
    ar.WriteInt(s.parameter_count);
    ar.WriteInt(int32_t(s.programs.size()));
    ar.WriteInt(s.current_program);
    if (s.programs_are_chunks && v > 38) {
        ar.WriteInt(int32_t(s.bank_chunk.size()));
        ar.WriteRaw(s.bank_chunk);
    }
    for (const Program& program : s.programs) {
        ar.WriteString(program.name);
        if (!s.programs_are_chunks) {
            for (float value : program.parameters) ar.WriteUInt(std::bit_cast<uint32_t>(value));
        } else if (v < 39) {
            ar.WriteInt(int32_t(program.chunk.size()));
            ar.WriteRaw(program.chunk);
        }
    }
    if (v > 41) {
        ar.WriteInt(int32_t(s.midi_slots.size()));
        for (int32_t slot : s.midi_slots) ar.WriteInt(slot);
    }
}

void Cosc_sf::ReloadBank() {
    // The old bank goes first, so a module without a "File Name" plug ends up with none instead of
    // keeping a stale one.
    bank_.reset();
    if (const CPlug2* name = FindPlug("File Name")) bank_ = LoadBankOrTell(name->value());
}

}  // namespace tl::doc
