/*
 * Keeps the table of module types, finds and reads files, and shares one registry between its
 * users. The constructor makes the built-in entries, RegisterEngineClass and SetDocumentFactory
 * attach factories, and FillDescriptions then uses the engine factories to get plug lists; library
 * types are appended behind the built-ins. File reading runs from CompletePath through
 * OpenForReading to ReadWholeFile. The global functions at the end count users under one mutex and
 * destroy the registry with the last of them.
 */
#include "registry/module_registry.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "document/archive/archive_reader.h"
#include "registry/builtin_modules.h"

namespace tl {

namespace {

// Read-only file over a copy of an embedded file's bytes.
class OwnedMemorySource final : public archive::ByteSource {
public:
    explicit OwnedMemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t Read(uint8_t* dst, size_t n) override {
        n = std::min(n, bytes_.size() - pos_);
        std::copy_n(bytes_.data() + pos_, n, dst);
        pos_ += n;
        return n;
    }
    uint64_t Remaining() const override { return bytes_.size() - pos_; }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// A file name that already names a place: a drive or scheme (':'), or a
// path rooted at a separator (POSIX absolute paths, UNC names).
bool IsRootedPath(std::string_view name) {
    return name.find(':') != std::string_view::npos ||
           (!name.empty() && (name.front() == '/' || name.front() == '\\'));
}

std::string_view ExtensionOf(std::string_view name) {
    std::string_view file = FileNamePart(name);
    size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : file.substr(dot + 1);
}

}  // namespace

ModuleRegistry::ModuleRegistry(std::string folder, std::string library_name) : folder_(std::move(folder)) {
    for (const BuiltInModuleRow& row : BuiltInModuleRows()) {
        auto info = std::make_unique<Module_Info>();
        info->id = int32_t(entries_.size());
        info->flags = row.flags;
        info->name = row.name;
        info->engine_class = row.engine_class;
        info->name_resource = row.name_resource;
        info->group_resource = row.group_resource;
        IndexEntry(*info);
        entries_.push_back(std::move(info));
    }
    // The separator follows the folder's own ending. Folder "/a/" with library "kit" gives
    // "/a/kit/", while a folder ending otherwise gets a backslash. The folder should come with its
    // separator, since none is put between it and the library name.
    char separator = !folder_.empty() && folder_.back() == '/' ? '/' : '\\';
    std::string files_folder = folder_;
    if (!library_name.empty()) files_folder += library_name + separator;
    file_types_ = BuiltInFileTypes(files_folder);
}

void ModuleRegistry::RegisterEngineClass(std::string_view engine_class, ModuleFactory factory) {
    bool found = false;
    for (auto& e : entries_) {
        // No early exit on a match, because types share classes: "ug_oscillator2" serves
        // "Oscillator", "SAMPLE Adder" and "New Osc".
        if (e->engine_class != engine_class) continue;
        e->create_module = factory;
        found = true;
    }
    if (!found) throw std::logic_error("no module type uses engine class " + std::string(engine_class));
}

void ModuleRegistry::SetDocumentFactory(int32_t id, DocumentObjectFactory factory) {
    if (id < 0 || id >= size()) throw std::logic_error("no module type " + std::to_string(id));
    entries_[size_t(id)]->create_document_object = factory;
}

void ModuleRegistry::FillDescriptions(Describer describe) {
    for (auto& e : entries_) {
        e->descriptions = InterfaceList();
        // Engine classes have to be registered by now; an entry without create_module is left with
        // an empty list.
        if (!e->create_module) continue;
        describe(e->create_module, e->descriptions);
    }
}

int32_t ModuleRegistry::Append(std::unique_ptr<Module_Info> info) {
    // The id must be set before IndexEntry, which gets the lookup key from GetId.
    info->id = size();
    IndexEntry(*info);
    entries_.push_back(std::move(info));
    return size() - 1;
}

void ModuleRegistry::RegisterLibraryFile(const std::string& folder, const std::string& file_name,
                                         const std::string& full_path) {
    const size_t dot = file_name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : file_name.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "tl1" || extension == "dll") {
        library_files_.push_back(folder + "\\" + file_name);
    } else if (extension == "tlp" && library_type_maker_) {
        // The maker is told size() as the id, the same one Append then assigns; a null result adds
        // nothing.
        if (auto type = library_type_maker_(full_path, file_name, folder, size())) Append(std::move(type));
    }
}

const Module_Info* ModuleRegistry::Entry(int32_t id) const {
    return id >= 0 && id < size() ? entries_[size_t(id)].get() : nullptr;
}

void ModuleRegistry::IndexEntry(const Module_Info& info) {
    by_id_.insert_or_assign(info.GetId(), &info);
    // A repeated name goes to the latest entry: among the built-ins "LED Indicator" is at 45 and
    // 49, so FindIdByName returns 49.
    by_name_.insert_or_assign(info.name, &info);
}

const Module_Info* ModuleRegistry::FindById(std::string_view id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

int32_t ModuleRegistry::FindIdByName(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? -1 : it->second->id;
}

const FileType& ModuleRegistry::FileTypeFor(std::string_view extension) const {
    for (const FileType& t : file_types_)
        if (t.extension == extension) return t;
    return file_types_.front();
}

std::string ModuleRegistry::CompletePath(std::string_view name, std::string_view extension) const {
    std::string path(name);
    if (path.find('.') == std::string::npos) {
        path += '.';
        path += extension;
    }
    if (path.empty() || !IsRootedPath(path)) {
        std::string_view own = ExtensionOf(path);
        // The name's own extension picks the folder before the requested one does. "kick" with
        // "wav" has become "kick.wav" above and lands in the "wav" entry's default folder, which
        // must end in a separator.
        path = FileTypeFor(own.empty() ? extension : own).default_folder + path;
    }
    return path;
}

std::unique_ptr<archive::ByteSource> ModuleRegistry::OpenForReading(std::string_view name,
                                                                    std::string_view extension) const {
    std::string path = CompletePath(name, extension);
    if (auto file = archive::OpenFileSource(path)) return file;
    if (!embedded_files_) return nullptr;
    const std::vector<uint8_t>* bytes = embedded_files_->FindByFileName(FileNamePart(path));
    if (!bytes) return nullptr;
    // The source gets its own copy, so it stays readable if the document drops the embedded file.
    return std::make_unique<OwnedMemorySource>(*bytes);
}

ModuleRegistry::FileRead ModuleRegistry::ReadWholeFile(std::string_view name, std::string_view extension,
                                                       uint64_t max_bytes, std::vector<uint8_t>& bytes) const {
    bytes.clear();
    std::unique_ptr<archive::ByteSource> source = OpenForReading(name, extension);
    if (!source) return FileRead::kMissing;
    const uint64_t size = source->Remaining();
    // Checked before the resize, so an oversized file costs no memory. bytes is left empty unless
    // kRead is returned, and an empty file still counts as kRead.
    if (size > max_bytes) return FileRead::kTooLarge;
    bytes.resize(size_t(size));
    if (size > 0 && source->Read(bytes.data(), bytes.size()) != bytes.size()) {
        bytes.clear();
        return FileRead::kFailed;
    }
    return FileRead::kRead;
}

namespace {
std::mutex g_registry_mutex;
std::unique_ptr<ModuleRegistry> g_registry;
int g_registry_users = 0;
}  // namespace

ModuleRegistry& AcquireRegistry(const std::string& folder, const std::string& library_name, RegistryBuilder build) {
    std::lock_guard lock(g_registry_mutex);
    // Only the first user's folder and library name count while the registry lives. build runs
    // with the mutex held, so it must not call these global functions; if it throws, the user
    // count is unchanged.
    if (!g_registry) g_registry = build(folder, library_name);
    ++g_registry_users;
    return *g_registry;
}

void ReleaseRegistry() {
    std::lock_guard lock(g_registry_mutex);
    if (g_registry_users == 0) return;
    if (--g_registry_users == 0) g_registry.reset();
}

// Does not count as a user: the pointer is good only until the last ReleaseRegistry.
ModuleRegistry* CurrentRegistry() {
    std::lock_guard lock(g_registry_mutex);
    return g_registry.get();
}

}  // namespace tl
