// The live side of a "VST Plugin" module: its loaded plug-in (VST_Wrapper),
// the plug-in's parameters and programs as patch parameters, and what the
// module does with them: finding the embedded library, setting up the
// module's audio plugs, the replacing probe, applying the stored form and
// taking it again. One is made per library: changing a module's library
// makes a new one, so an engine still running the old plug-in keeps it.
//
// Threads: the user-interface thread, except OnAutomate and RequestRefresh
// (any thread, lock-free), which only mark parameters for Idle.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/model/hosted_plugin_state.h"
#include "plugins/vst_host/parameter_vst.h"
#include "plugins/vst_host/vst_wrapper.h"

namespace tl::doc {
class Ctl_VST_Plugin;
}

namespace tl::vst_host {

class VST_HostApp final : public doc::HostedPluginState {
public:
    explicit VST_HostApp(doc::Ctl_VST_Plugin& module);
    ~VST_HostApp() override;

    // Gives a module (just inserted, or read from a document) its plug-in:
    // the library the module names is loaded when the patch embeds it. With
    // first_setup, also sets up the module as a newly inserted one. False and
    // a reason in *error when no plug-in could be attached; *embedded tells
    // whether the patch carried the library at all.
    static bool Attach(doc::Ctl_VST_Plugin& module, bool first_setup, std::string* error, bool* embedded = nullptr);
    // Sets the module's library (a bare file name; any folder is dropped)
    // and attaches it as a newly inserted module.
    static bool Insert(doc::Ctl_VST_Plugin& module, const std::string& library, std::string* error);

    // Loads the library of that bare name if a document embedded it.
    bool FindEmbeddedLibrary(const std::string& name, std::string* error, bool* embedded = nullptr);
    // entry: a plug-in already in this process (fuzzing), which path only
    // names; null loads the library at path.
    bool LoadLibraryFile(const std::filesystem::path& path, std::string* error, vst2::EntryProc entry = nullptr);
    // The module's "Signal in" and "Signal Out" plugs follow the plug-in's pins.
    void SetupPlugs();
    // SetupPlugs, the title, and the two fixes.
    void FirstSetup();
    // True when processReplacing writes the outputs it is given.
    bool ReplacingProbe();
    // The stored form read with the document, given to the plug-in.
    void ApplyStored(const doc::VstStoredState& stored);

    void Capture(doc::VstStoredState& into) override;
    std::vector<doc::generic_parameter*> Parameters() override;

    // UI thread, at idle: watchers of parameters changed by automation are
    // told; the plug-in's editor and idle calls are made.
    void Idle() override;
    bool HasEditor() override;
    void EditorSize(int32_t* width, int32_t* height) override { wrapper_.EditGetRect(width, height); }
    bool OpenEditor(void* parent) override { return wrapper_.EditOpen(parent); }
    void CloseEditor() override { wrapper_.EditClose(); }
    // Any thread: the plug-in reported a parameter change (audioMasterAutomate).
    void OnAutomate(int32_t index);
    // Any thread: a parameter was marked changed.
    void RequestRefresh() { refresh_pending_.store(true, std::memory_order_release); }
    // Any thread: the plug-in asked for idle calls.
    void RequestIdle() { idle_requested_.store(true, std::memory_order_release); }
    bool idle_requested() const { return idle_requested_.load(std::memory_order_acquire); }
    // A parameter's controller binding changed.
    void OnBindingsChanged();

    VST_Wrapper& wrapper() { return wrapper_; }
    doc::Ctl_VST_Plugin& module() const { return module_; }
    // One slot per plug-in parameter, then "Program" and "Program Name"; a
    // slot may be empty. Fixed once the library is loaded.
    const std::vector<std::unique_ptr<parameter_vst>>& slots() const { return slots_; }
    int32_t parameter_count() const { return parameter_count_; }
    const std::string& library_name() const { return library_name_; }
    std::filesystem::file_time_type library_time() const { return library_time_; }
    int32_t unique_id() const { return unique_id_; }

private:
    doc::Ctl_VST_Plugin& module_;
    VST_Wrapper wrapper_;
    std::string library_name_;
    std::filesystem::path library_path_;
    std::filesystem::file_time_type library_time_{};
    int32_t unique_id_ = 0;
    int32_t parameter_count_ = 0;
    std::vector<std::unique_ptr<parameter_vst>> slots_;
    std::vector<uint8_t> automatable_;  // taken at load, read by OnAutomate
    std::atomic<bool> refresh_pending_{false};
    std::atomic<bool> idle_requested_{false};
};

// The attacher the document calls after reading a "VST Plugin" module.
void AttachHostedPluginAfterLoad(doc::Ctl_VST_Plugin& module);

}  // namespace tl::vst_host
