// A module type supplied by an external module library (a "tlp" file): the
// loaded library, the identifier and plug descriptions the library gave when
// asked, and the factory of its engine modules (ug_plugin).
//
// The library is outside code: everything it answers is checked before use
// (null texts read as empty, the plug listing capped and range-checked).
//
// Threads: construction, ReloadLibrary and destruction on the UI/control
// thread that reads documents (the registry's rules); CreatePluginModule and
// LoadInstance during engine construction.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/services.h"
#include "plugins/module_library/module_library_abi.h"
#include "registry/module_info.h"

namespace tl {

class ug_plugin;

class Module_Info_Plugin final : public Module_Info {
public:
    // Longest plug listing accepted; a library that never ends its listing
    // is cut here.
    static constexpr int32_t kMaxPlugs = 256;
    // Engine flag bits a library may ask for: stays awake, stops polyphony
    // analysis, never suspend, sort early. Bits the engine keeps for its own
    // bookkeeping (open, suspended, clone) are not the library's to set.
    static constexpr int32_t kLibraryEngineFlags = 0x20 | 0x40 | 0x200 | 0x2000;

    // Loads the library at full_path and asks it to describe itself. The
    // name is the file name without its extension until the library names
    // the type; group_text is folder.
    Module_Info_Plugin(std::filesystem::path full_path, const std::string& file_name, const std::string& folder,
                       int32_t index);
    // A library already in this process, given by its "main" (fuzzing and
    // tests of library answers): described like a loaded file; file_name
    // names it in messages.
    Module_Info_Plugin(tlp_main_fn main, const std::string& file_name, int32_t index);
    ~Module_Info_Plugin() override;

    std::string GetId() const override { return identifier; }

    // Frees the library, then loads and describes it again (the editor
    // stops a running engine around this). A type made from a "main" is
    // described again.
    void ReloadLibrary();

    // A new engine module holding its own library object, or nullptr.
    std::unique_ptr<ug_plugin> CreatePluginModule() const;
    // Gives module a new library object from "main"; false when the library
    // has no "main" or gives no acceptable object.
    bool LoadInstance(ug_plugin& module) const;

    bool loaded() const { return library_ != nullptr || in_process_; }

    std::string identifier;
    std::filesystem::path library_path;
    int32_t engine_flags = 0;

private:
    // Construction: what both constructors set (name from the file name, the
    // factories, the engine class).
    void SetUp(const std::string& file_name, int32_t index);
    void OpenLibrary();
    void Describe();
    // Shows a failure of this library once per load, not once per voice.
    void ShowOnce(const std::string& text) const;

    std::unique_ptr<platform::DynamicLibrary> library_;
    tlp_main_fn main_ = nullptr;
    bool in_process_ = false;  // main_ was given, not looked up in a file
    // Engines of several plug-in instances may be built at once.
    mutable std::atomic<bool> failure_shown_{false};
};

// The registry's maker for "tlp" files (ModuleRegistry::LibraryTypeMaker).
std::unique_ptr<Module_Info> MakeModuleLibraryType(const std::string& full_path, const std::string& file_name,
                                                   const std::string& folder, int32_t index);

}  // namespace tl
