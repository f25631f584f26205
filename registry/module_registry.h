// The catalogue of module types: the 122 built-in types in their fixed order
// (index = identifier number), then types that external module libraries add.
//
// Building it: the built-in rows are created, every module family registers
// its engine classes (registry/module_families.h), then each type with an
// engine class gets its plug descriptions from a temporary module's
// ListInterface. A type whose engine class is not registered keeps no factory
// and no descriptions, and creating it fails with a message naming it.
//
// Bridges to higher layers, by function pointer only (the registry never
// includes them): module families register their factories here, the
// engine's describer lists a class's plugs and calls the factories
// (engine/module_factory.h).
//
// Threads: built, looked up and released on the UI/control thread (or during
// engine construction); the audio thread never touches it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "registry/file_types.h"
#include "registry/module_info.h"

namespace tl {

namespace archive {
class ByteSource;
}

class ModuleRegistry {
public:
    // folder: the folder files resolve against, ending in a separator
    // ("C:\PLUGINS\"); library_name: the plug-in library's file name without
    // extension ("Bass"). The file types' folders become folder + library_name
    // + the folder's separator.
    ModuleRegistry(std::string folder, std::string library_name);
    // Registration (while building). Fills every built-in row whose engine
    // class is engine_class; a class that no row names is a programming
    // error (std::logic_error).
    void RegisterEngineClass(std::string_view engine_class, ModuleFactory factory);
    // Document side: the factory of the type with this index.
    void SetDocumentFactory(int32_t id, DocumentObjectFactory factory);
    // Lists the plug descriptions of every type with an engine class through
    // the engine's describer (engine/module_factory.h).
    using Describer = void (*)(ModuleFactory factory, InterfaceList& list);
    void FillDescriptions(Describer describe);
    // Appends a type supplied by an external module library; returns its id.
    int32_t Append(std::unique_ptr<Module_Info> info);
    // Makes the type of a module library file (installed by the layer that
    // loads libraries); nullptr leaves the file unregistered.
    using LibraryTypeMaker = std::unique_ptr<Module_Info> (*)(const std::string& full_path,
                                                              const std::string& file_name,
                                                              const std::string& folder, int32_t index);
    void SetLibraryTypeMaker(LibraryTypeMaker maker) { library_type_maker_ = maker; }
    // A library file extracted from a document. By the extension (after the
    // last dot, any case): "tl1" and "dll" join LibraryFiles() as folder +
    // "\" + file name; "tlp" becomes a new type through the maker.
    void RegisterLibraryFile(const std::string& folder, const std::string& file_name, const std::string& full_path);
    const std::vector<std::string>& LibraryFiles() const { return library_files_; }

    int32_t size() const { return int32_t(entries_.size()); }
    // nullptr when out of range.
    const Module_Info* Entry(int32_t id) const;
    // Exact identifier text ("BI3"); the last entry of that identifier wins.
    // Each identifier is formatted once, when its entry is added.
    const Module_Info* FindById(std::string_view id) const;
    // Exact, case-sensitive name; the last entry of that name wins; -1 if none.
    int32_t FindIdByName(std::string_view name) const;

    // File services.
    const std::vector<FileType>& FileTypes() const { return file_types_; }
    // The entry with exactly this extension, else the first (default) one.
    const FileType& FileTypeFor(std::string_view extension) const;
    std::string CompletePath(std::string_view name, std::string_view extension) const;
    // The file on disk, else the document's embedded file of the same name
    // (read from memory); nullptr when neither exists.
    std::unique_ptr<archive::ByteSource> OpenForReading(std::string_view name, std::string_view extension) const;
    // The whole file OpenForReading finds, for layers that do not read
    // archives themselves: kRead and its bytes, or why not.
    enum class FileRead { kRead, kMissing, kTooLarge, kFailed };
    FileRead ReadWholeFile(std::string_view name, std::string_view extension, uint64_t max_bytes,
                           std::vector<uint8_t>& bytes) const;
    // Not owned; nullptr removes them (suites and fuzz targets lend theirs).
    void SetEmbeddedFiles(const EmbeddedFiles* files) { embedded_files_ = files; }
    // The registry's own list, kept for its whole life: installed once when
    // the registry is built, before other threads see it; documents read by
    // the plug-in hand their embedded files to it.
    void OwnEmbeddedFiles(std::unique_ptr<EmbeddedFiles> files) {
        owned_embedded_files_ = std::move(files);
        embedded_files_ = owned_embedded_files_.get();
    }
    EmbeddedFiles* OwnedEmbeddedFiles() const { return owned_embedded_files_.get(); }

    const std::string& Folder() const { return folder_; }

private:
    // Heterogeneous look-up: a string_view finds a string key without a copy.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Index = std::unordered_map<std::string, const Module_Info*, TextHash, std::equal_to<>>;
    // Adds the entry to both indexes; a later entry replaces an earlier one.
    void IndexEntry(const Module_Info& info);

    std::vector<std::unique_ptr<Module_Info>> entries_;
    Index by_id_;
    Index by_name_;
    std::vector<FileType> file_types_;
    std::vector<std::string> library_files_;
    LibraryTypeMaker library_type_maker_ = nullptr;
    std::string folder_;
    std::unique_ptr<EmbeddedFiles> owned_embedded_files_;
    const EmbeddedFiles* embedded_files_ = nullptr;
};

// Makes a complete registry (the plug-in's module library supplies it).
using RegistryBuilder = std::unique_ptr<ModuleRegistry> (*)(std::string folder, std::string library_name);

// The process-wide registry: created by build for the first acquirer,
// counted, destroyed when the count returns to zero. The arguments of later
// acquisitions are ignored. UI/control thread.
ModuleRegistry& AcquireRegistry(const std::string& folder, const std::string& library_name, RegistryBuilder build);
void ReleaseRegistry();
// The process-wide registry, or nullptr when none is acquired.
ModuleRegistry* CurrentRegistry();

}  // namespace tl
