/*
 * Turns a module library into a registry type: loads it, fetches its entry point and asks a
 * temporary module for name, identifier, flags and plugs. Opening must come before Describe, which
 * needs main_ to make that module. Temporary and lasting modules alike go through LoadInstance,
 * which books a wrapper slot, calls main and checks the object it gets. Load failures are shown
 * once until the next reload, since each further module would meet the same one.
 */
#include "plugins/module_library/module_info_plugin.h"

#include <cstdio>

#include "document/model/document_factories.h"
#include "platform/messages.h"
#include "plugins/module_library/host_callback.h"
#include "plugins/module_library/plugin_wrapper_list.h"
#include "plugins/module_library/ug_plugin.h"
#include "registry/module_registry.h"

namespace tl {

namespace {

// Stops after max characters, so a text without a terminator is not read beyond that limit. A null
// text gives an empty string.
std::string LibraryInfoText(const char* text, size_t max) {
    if (text == nullptr) return {};
    size_t n = 0;
    while (n < max && text[n] != '\0') ++n;
    return std::string(text, n);
}

std::unique_ptr<archive::Serializable> PluginDocumentObject(int32_t type_index) {
    // The type is looked up by index at call time; without a current registry or a matching entry
    // the result is nullptr.
    const ModuleRegistry* registry = CurrentRegistry();
    const Module_Info* type = registry ? registry->Entry(type_index) : nullptr;
    if (type == nullptr) return nullptr;
    return doc::CreateModuleOfType(*type);
}

std::unique_ptr<ug_base> PluginEngineModule(const Module_Info& type) {
    // SetUp installs this function in Module_Info_Plugin entries, which is what makes the downcast
    // valid.
    return static_cast<const Module_Info_Plugin&>(type).CreatePluginModule();
}

}  // namespace

Module_Info_Plugin::Module_Info_Plugin(std::filesystem::path full_path, const std::string& file_name,
                                       const std::string& folder, int32_t index)
    : library_path(std::move(full_path)) {
    SetUp(file_name, index);
    group_text = folder;
    OpenLibrary();
    Describe();
}

Module_Info_Plugin::Module_Info_Plugin(tlp_main_fn main, const std::string& file_name, int32_t index)
    : library_path(file_name), main_(main), in_process_(true) {
    SetUp(file_name, index);
    Describe();
}

void Module_Info_Plugin::SetUp(const std::string& file_name, int32_t index) {
    // Cuts at the last dot: "reverb.v2.dll" gives "reverb.v2", and a name without a dot stays
    // whole. Describe replaces it when the library gives a name.
    name = file_name.substr(0, file_name.rfind('.'));
    create_document_object = &PluginDocumentObject;
    create_typed_module = &PluginEngineModule;
    flags = MI_HAS_ENGINE_MODULE;
    id = index;
    engine_class = "ug_plugin";
}

Module_Info_Plugin::~Module_Info_Plugin() = default;

void Module_Info_Plugin::ShowOnce(const std::string& text) const {
    // Testing and marking happen in one step, so two callers cannot both show a message.
    if (failure_shown_.exchange(true)) return;
    platform::Messages().Show(text, platform::MessageIcon::None);
}

void Module_Info_Plugin::OpenLibrary() {
    std::string error;
    library_ = platform::DynamicLibrary::Open(library_path, &error);
    if (!library_) {
        ShowOnce("Can't load TL Plugin(" + error + "). (" + library_path.string() + ").");
        return;
    }
    // Without the export main_ becomes null, which LoadInstance refuses.
    main_ = reinterpret_cast<tlp_main_fn>(library_->Symbol("main"));
}

void Module_Info_Plugin::ReloadLibrary() {
    // Lets a failure of the new attempt be shown even if an earlier one was.
    failure_shown_ = false;
    if (in_process_) {
        Describe();
        return;
    }
    // main_ points into the library, so it is cleared before the unload. The old library must go
    // before OpenLibrary runs, because the system loader hands back an already loaded copy of the
    // same file.
    main_ = nullptr;
    library_.reset();
    OpenLibrary();
    Describe();
}

bool Module_Info_Plugin::LoadInstance(ug_plugin& module) const {
    const std::string path = library_path.string();
    if (main_ == nullptr) {
        ShowOnce("Can't load TL Plugin. (dosn't export 'main()' function). (" + path + ").");
        return false;
    }
    // The slot is booked before main runs, so a full list is reported without creating an object
    // that would have to be given up.
    const int32_t slot = Plugin_Wrapper_List2::Add(&module);
    if (slot < 0) {
        ShowOnce("Can't load TL Plugin. (too many of its modules at once). (" + path + ").");
        return false;
    }
    module.type = this;
    module.wrapper_slot = slot;
    // The library may call the host from inside main, before its object is known here. SetCreating
    // names the module under construction for just that stretch.
    Plugin_Wrapper_List2::SetCreating(&module);
    plugin_object* object = main_(&host_callback);
    Plugin_Wrapper_List2::SetCreating(nullptr);

    std::string why;
    if (object == nullptr) {
        why = "'main()' gave no object";
    } else if (object->magic != TLP_MAGIC && object->magic != TLP_MAGIC_OLD) {
        char text[80];
        std::snprintf(text, sizeof text, "'main()' gave an object of unknown magic 0x%08X", unsigned(object->magic));
        why = text;
    } else if (object->dispatcher == nullptr) {
        why = "'main()' gave an object without a dispatcher";
    } else if (Plugin_Wrapper_List2::Find(object) != nullptr) {
        why = "'main()' gave an object that another module already holds";
    }
    if (!why.empty()) {
        // Takes back the booking, so the refused module does not keep the number of a slot that is
        // free again.
        module.type = nullptr;
        module.wrapper_slot = -1;
        Plugin_Wrapper_List2::Remove(slot);
        ShowOnce("Can't load TL Plugin. (" + why + "). (" + path + ").");
        return false;
    }
    module.library_object = object;
    // Only an accepted object is written to; a refused one may belong to another module, whose
    // handle must stay as it is.
    object->host_handle = Plugin_Wrapper_List2::HandleOf(slot);
    return true;
}

std::unique_ptr<ug_plugin> Module_Info_Plugin::CreatePluginModule() const {
    if (!loaded()) return nullptr;
    auto module = std::make_unique<ug_plugin>();
    if (!LoadInstance(*module)) return nullptr;
    // These are the flags gathered so far: the temporary module of the first Describe is made
    // before the library has added its own.
    module->flags = uint32_t(engine_flags);
    return module;
}

void Module_Info_Plugin::Describe() {
    // Starts from an empty list, so a reload that fails leaves no plugs of the earlier library
    // behind.
    descriptions = InterfaceList();
    std::unique_ptr<ug_plugin> module = CreatePluginModule();
    if (!module) return;
    plugin_info_record info{};
    // The record starts zeroed, so a library that does not answer this call leaves identifier null
    // and is asked by the separate name and identifier calls below.
    module->Dispatch(TLP_GET_INFO, 0, 0, &info, 0.0f);
    if (info.identifier != nullptr) {
        if (std::string given = LibraryInfoText(info.name, TLP_NAME_BUFFER_SIZE); !given.empty()) name = given;
        identifier = LibraryInfoText(info.identifier, TLP_NAME_BUFFER_SIZE);
        extra_text = LibraryInfoText(info.help, TLP_MAX_TEXT_LENGTH);
        // Bits outside kLibraryEngineFlags are dropped, and the rest are added to those already
        // set.
        engine_flags |= info.engine_flags & kLibraryEngineFlags;
    } else {
        char buffer[TLP_NAME_BUFFER_SIZE] = {};
        module->Dispatch(TLP_GET_NAME, 0, 0, buffer, 0.0f);
        // The library may have filled the whole buffer, so the last byte is forced to zero before
        // it is read as a string.
        buffer[TLP_NAME_BUFFER_SIZE - 1] = '\0';
        if (buffer[0] != '\0') name = buffer;
        module->Dispatch(TLP_GET_IDENTIFIER, 0, 0, buffer, 0.0f);
        buffer[TLP_NAME_BUFFER_SIZE - 1] = '\0';
        identifier = buffer;
        extra_text = identifier;
    }
    const std::string path = library_path.string();
    // "BI" and a number names a built-in type: a library may not take the
    // place of one in the documents that use it.
    if (identifier.size() > 2 && identifier.compare(0, 2, "BI") == 0 &&
        identifier.find_first_not_of("0123456789", 2) == std::string::npos) {
        // "BI12" ends up here, while "BI" alone and "BI1x" are kept. Clearing the identifier
        // leaves the type in the registry without a name that documents could use.
        platform::Messages().Show("TL Plugin " + path + " gives the identifier " + identifier +
                                      " of a built-in type: documents cannot name its type.",
                                  platform::MessageIcon::Exclamation);
        identifier.clear();
    } else if (identifier.empty()) {
        platform::Messages().Show("TL Plugin " + path + " gives no identifier: documents cannot name its type.",
                                  platform::MessageIcon::Exclamation);
    }
    std::string problem;
    // A reported problem is shown but does not discard the descriptions already listed.
    module->ListPlugs(descriptions, &problem);
    if (!problem.empty())
        platform::Messages().Show("TL Plugin " + path + ": " + problem + ".", platform::MessageIcon::Exclamation);
    // The addresses belong to the temporary module's object.
    for (InterfaceObject& d : descriptions) {
        d.value_address = nullptr;
        d.buffer_pointer_target = nullptr;
    }
}

std::unique_ptr<Module_Info> MakeModuleLibraryType(const std::string& full_path, const std::string& file_name,
                                                   const std::string& folder, int32_t index) {
    return std::make_unique<Module_Info_Plugin>(std::filesystem::path(full_path), file_name, folder, index);
}

}  // namespace tl
