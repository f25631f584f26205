/*
 * Loads a hosted plug-in for a document module and carries its state both ways. Attach builds the
 * app, finds the library among the files the patch embedded, and then runs FirstSetup for a new
 * plug-in or replays stored state with ApplyStored. Capture writes that state back. Both rely on
 * slots_, which LoadLibraryFile fills by parameter number with the two program slots last. Changes
 * that were only marked reach the watchers through Idle.
 */
#include "plugins/vst_host/vst_host_app.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "document/model/embedded_file_store.h"
#include "document/model/module_classes.h"
#include "platform/messages.h"
#include "plugins/vst_host/parameter_vst_xtra.h"
#include "registry/module_registry.h"

namespace tl::vst_host {

namespace {

// Description indices of the two audio plugs; they must equal kSignalIn and kSignalOut in
// ug_vst_plugin's Plug enum.
enum : int16_t { kDocSignalIn = 3, kDocSignalOut = 4 };

std::string BareFileName(const std::string& text) {
    // Cuts at either separator on any platform: "a/b/c.dll" gives "c.dll".
    const size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The plug-ins a document can name: only those its patch embedded.
std::filesystem::path EmbeddedLibraryPath(const std::string& name) {
    const ModuleRegistry* registry = CurrentRegistry();
    if (!registry) return {};
    const auto* store = dynamic_cast<const doc::EmbeddedFileStore*>(registry->OwnedEmbeddedFiles());
    return store ? store->LibraryPath(name) : std::filesystem::path();
}

}  // namespace

VST_HostApp::VST_HostApp(doc::Ctl_VST_Plugin& module) : module_(module), wrapper_(this) {}

// Unloaded in the body, while slots_ and the other members still exist for any call the plug-in
// makes as it closes.
VST_HostApp::~VST_HostApp() { wrapper_.UnloadEffect(); }

bool VST_HostApp::Attach(doc::Ctl_VST_Plugin& module, bool first_setup, std::string* error, bool* embedded) {
    // The old app is released before anything else, so a failed attach leaves hosted null. The new
    // one is installed only once its setup is done.
    module.hosted.reset();
    if (embedded) *embedded = false;
    if (module.library.empty()) return false;
    auto app = std::make_shared<VST_HostApp>(module);
    if (!app->FindEmbeddedLibrary(module.library, error, embedded)) return false;
    if (first_setup) {
        app->FirstSetup();
    } else {
        app->ApplyStored(module);
        if (std::exchange(module.needs_first_setup, false)) app->FirstSetup();
    }
    module.hosted = std::move(app);
    return true;
}

bool VST_HostApp::Insert(doc::Ctl_VST_Plugin& module, const std::string& library, std::string* error) {
    module.library = BareFileName(library);
    return Attach(module, true, error);
}

bool VST_HostApp::FindEmbeddedLibrary(const std::string& name, std::string* error, bool* embedded) {
    library_name_ = BareFileName(name);
    const std::filesystem::path path = EmbeddedLibraryPath(library_name_);
    // Lets AttachHostedPluginAfterLoad tell a library the patch lacks from one that is there but
    // would not load.
    if (embedded) *embedded = !path.empty();
    if (path.empty()) {
        if (error) *error = "Can't load VST Plugin. (the patch does not embed \"" + library_name_ + "\").";
        return false;
    }
    return LoadLibraryFile(path, error);
}

bool VST_HostApp::LoadLibraryFile(const std::filesystem::path& path, std::string* error, vst2::EntryProc entry) {
    std::error_code failed;
    library_time_ = std::filesystem::last_write_time(path, failed);
    library_path_ = path;
    slots_.clear();
    if (!(entry ? wrapper_.LoadEffect(entry, path, error) : wrapper_.LoadEffect(path, error))) return false;
    unique_id_ = wrapper_.effect()->uniqueID;
    parameter_count_ = wrapper_.ParameterCount();
    // With 10 parameters there are 12 slots: 0 to 9, then 10 for Program and 11 for Program Name.
    slots_.resize(size_t(parameter_count_) + 2);
    automatable_.assign(size_t(parameter_count_), 0);
    for (int32_t i = 0; i < parameter_count_; ++i) {
        const std::string name = wrapper_.GetParamName(i);
        // A skipped parameter leaves a null slot, so later indices still match the plug-in's and
        // code that walks slots_ must test for null. Its automatable_ entry stays 0, so OnAutomate
        // passes it by.
        if (name == "invalid index" || (name.empty() && i > 32)) continue;
        slots_[size_t(i)] = std::make_unique<parameter_vst>(*this, i);
        automatable_[size_t(i)] = wrapper_.CanBeAutomated(i) ? 1 : 0;
    }
    slots_[size_t(parameter_count_)] =
        std::make_unique<parameter_vst_xtra>(*this, parameter_count_, parameter_vst_xtra::kProgram);
    slots_[size_t(parameter_count_) + 1] =
        std::make_unique<parameter_vst_xtra>(*this, parameter_count_ + 1, parameter_vst_xtra::kProgramName);
    return true;
}

void VST_HostApp::SetupPlugs() {
    vst2::AEffect* fx = wrapper_.effect();
    if (!fx) return;
    auto fit = [&](int16_t description, int32_t wanted) {
        std::vector<doc::CPlug2*> have;
        for (const auto& plug : module_.plugs())
            if (plug->description_index() == description) have.push_back(plug.get());
        // Surplus plugs are taken from the end, so the lower pins keep theirs.
        while (int32_t(have.size()) > wanted) {
            module_.RemovePlug(have.back());
            have.pop_back();
        }
        for (int32_t i = int32_t(have.size()); i < wanted; ++i) {
            auto plug = std::make_unique<doc::CPlug2>();
            plug->set_description_index(description);
            plug->set_value("0");
            module_.AddPlug(std::move(plug));
        }
    };
    fit(kDocSignalIn, fx->numInputs);
    fit(kDocSignalOut, fx->numOutputs);
}

void VST_HostApp::FirstSetup() {
    if (!wrapper_.IsLoaded()) return;
    SetupPlugs();
    const std::string name = wrapper_.GetEffectName();
    module_.set_title(name);
    auto set = [&](const char* plug, const char* value) {
        if (doc::CPlug2* p = module_.FindPlug(plug)) p->set_value(value);
    };
    // The probe runs only for plug-ins that claim processReplacing; for the rest the fix would not
    // change what ChooseRoutine picks.
    if ((wrapper_.effect()->flags & vst2::effFlagsCanReplacing) && !ReplacingProbe()) set("ProcessReplacing Fix", "1");
    // rfind with position 0 is a prefix test, so that name matches with anything after it, while
    // the others must match exactly.
    if (name == "Model-E" || name.rfind("Pro-52", 0) == 0 || name == "Native Instruments B4" || name == "Mono One" ||
        name == "SampleTank")
        set("Data Alignment Fix", "1");
}

// Runs 8 silent frames with the outputs preset to a huge value. If the first output sample is
// still above 100, the plug-in added to the buffer or left it alone instead of overwriting it, and
// the probe fails. With no outputs there is nothing to check and it passes.
bool VST_HostApp::ReplacingProbe() {
    vst2::AEffect* fx = wrapper_.effect();
    if (!fx || !fx->processReplacing) return false;
    constexpr int32_t kFrames = 8;
    std::vector<std::vector<float>> ins(size_t(fx->numInputs), std::vector<float>(kFrames, 0.f));
    std::vector<std::vector<float>> outs(size_t(fx->numOutputs), std::vector<float>(kFrames, 1.24e8f));
    std::vector<float*> in_ptrs, out_ptrs;
    for (auto& b : ins) in_ptrs.push_back(b.data());
    for (auto& b : outs) out_ptrs.push_back(b.data());
    // Plug-ins may index one pointer past their declared pins.
    in_ptrs.push_back(nullptr);
    out_ptrs.push_back(nullptr);
    // The same start sequence as in ug_vst_plugin's Open: rate and block size before MainsOn and
    // again after it.
    for (int pass = 0; pass < 2; ++pass) {
        wrapper_.SetSampleRate(44100.f);
        wrapper_.SetBlockSize(kFrames);
        if (pass == 0) wrapper_.MainsOn();
    }
    fx->processReplacing(fx, in_ptrs.data(), out_ptrs.data(), kFrames);
    wrapper_.MainsOff();
    return outs.empty() || !(outs[0][0] > 100.f);
}

void VST_HostApp::ApplyStored(const doc::VstStoredState& stored) {
    vst2::AEffect* fx = wrapper_.effect();
    if (!fx) return;
    const bool chunks = (fx->flags & vst2::effFlagsProgramChunks) != 0;
    const int32_t programs = std::max(1, wrapper_.ProgramCount());
    // Sound data is restored only into a plug-in of the same shape. After a mismatch the program
    // names, controller bindings and current program are still applied, as far as they fit.
    const bool matches = int32_t(stored.programs.size()) == programs && stored.programs_are_chunks == chunks &&
                         stored.parameter_count == parameter_count_;
    if (matches && chunks) wrapper_.SetChunk(stored.bank_chunk);
    const int32_t named = std::min<int32_t>(int32_t(stored.programs.size()), wrapper_.ProgramCount());
    for (int32_t i = 0; i < int32_t(stored.programs.size()); ++i) {
        const auto& program = stored.programs[size_t(i)];
        if (i < named) {
            wrapper_.SetProgram(i);
            wrapper_.SetProgramName(program.name);
        }
        if (!matches) continue;
        if (!chunks)
            for (int32_t k = 0; k < int32_t(program.parameters.size()) && k < parameter_count_; ++k)
                wrapper_.SetParameter(k, program.parameters[size_t(k)]);
        else
            wrapper_.SetChunk(program.chunk);
    }
    for (size_t i = 0; i < stored.midi_slots.size() && i < slots_.size(); ++i) {
        if (!slots_[i]) continue;
        const int32_t packed = stored.midi_slots[i];
        // Undoes Capture's packing: controller 7 with number 5 is stored as 7 * 65536 + 5 =
        // 458757. The cast through int16_t brings 0xFFFF back as -1, unbound.
        slots_[i]->SetController(int32_t(int16_t(uint32_t(packed) >> 16)), int32_t(packed & 0xFFFF));
    }
    // Restoring the programs moves the selection, so the stored program is chosen last; the clamp
    // covers a plug-in that has fewer programs than the document.
    if (wrapper_.ProgramCount() > 0)
        wrapper_.SetProgram(std::clamp(stored.current_program, 0, wrapper_.ProgramCount() - 1));
}

void VST_HostApp::Capture(doc::VstStoredState& into) {
    into.library = library_name_;
    vst2::AEffect* fx = wrapper_.effect();
    if (!fx) {
        // Without a plug-in the module keeps what the document said, but
        // writes what an empty one would.
        into.unique_id = 0;
        into.programs_are_chunks = false;
        into.parameter_count = 0;
        into.current_program = 0;
        into.bank_chunk.clear();
        into.programs.assign(1, {});
        into.midi_slots.clear();
        return;
    }
    into.unique_id = unique_id_;
    into.programs_are_chunks = (fx->flags & vst2::effFlagsProgramChunks) != 0;
    into.parameter_count = parameter_count_;
    const int32_t count = wrapper_.ProgramCount();
    const int32_t current = wrapper_.GetProgram();
    into.current_program = count > 0 ? current : 0;
    into.bank_chunk = into.programs_are_chunks ? wrapper_.GetChunk() : std::vector<uint8_t>();
    // At least one entry, so a plug-in without programs still gets a place for its parameters.
    into.programs.assign(size_t(std::max(1, count)), {});
    for (int32_t i = 0; i < int32_t(into.programs.size()); ++i) {
        auto& program = into.programs[size_t(i)];
        // Names and parameter values are read from the current program, so each one is selected in
        // turn and the original selection is put back after the loop.
        if (count > 0) wrapper_.SetProgram(i);
        program.name = wrapper_.GetProgramName();
        if (!into.programs_are_chunks)
            for (int32_t k = 0; k < parameter_count_; ++k) program.parameters.push_back(wrapper_.GetParameter(k));
    }
    if (count > 0) wrapper_.SetProgram(current);
    into.midi_slots.clear();
    // A null slot stores 0 to hold its place, since ApplyStored matches slots by position.
    for (const auto& slot : slots_)
        into.midi_slots.push_back(slot ? int32_t(uint32_t(uint16_t(int16_t(slot->controller()))) << 16 |
                                                 uint32_t(slot->number() & 0xFFFF))
                                       : 0);
}

std::vector<doc::generic_parameter*> VST_HostApp::Parameters() {
    std::vector<doc::generic_parameter*> out;
    for (const auto& slot : slots_)
        if (slot) out.push_back(slot.get());
    return out;
}

void VST_HostApp::Idle() {
    // TakeChanged clears the mark as it reads it, so several changes between two idles become one
    // notice per parameter.
    if (refresh_pending_.exchange(false, std::memory_order_acq_rel))
        for (const auto& slot : slots_)
            if (slot && slot->TakeChanged()) slot->NotifyWatchers(doc::kNotifyValueChanged, 1);
    if (wrapper_.editor_open) wrapper_.EditIdle();
    // effIdle is repeated at each idle until the plug-in answers with something other than 1.
    if (wrapper_.need_idle.load(std::memory_order_relaxed) && wrapper_.Dispatch(vst2::effIdle) != 1)
        wrapper_.need_idle.store(false, std::memory_order_relaxed);
}

bool VST_HostApp::HasEditor() {
    vst2::AEffect* fx = wrapper_.effect();
    return fx && (fx->flags & vst2::effFlagsHasEditor);
}

void VST_HostApp::OnAutomate(int32_t index) {
    // automatable_ has no entries for the two program slots, so only the plug-in's own parameters
    // get past this test.
    if (index < 0 || size_t(index) >= automatable_.size() || !automatable_[size_t(index)]) return;
    if (parameter_vst* slot = slots_[size_t(index)].get()) slot->MarkChanged();
}

void VST_HostApp::OnBindingsChanged() {
    // Without a running engine module nothing is lost: Open builds its lists from the bindings as
    // they stand then.
    if (VstEngineSide* engine = wrapper_.engine_side()) engine->PostBindingsChanged();
}

void AttachHostedPluginAfterLoad(doc::Ctl_VST_Plugin& module) {
    // A library the patch does not carry is not loaded, and not complained
    // of: documents read by the editor or the tools extract nothing.
    std::string error;
    bool embedded = false;
    if (!VST_HostApp::Attach(module, false, &error, &embedded) && embedded)
        platform::Messages().Show(module.title() + " : " + error, platform::MessageIcon::Exclamation);
}

}  // namespace tl::vst_host
