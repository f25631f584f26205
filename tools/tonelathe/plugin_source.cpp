#include "tools/tonelathe/plugin_source.h"

#include <chrono>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "platform/services.h"

namespace tl::cli {

namespace {

#if defined(_WIN32)
constexpr const char* kLibraryExtension = ".dll";
#else
constexpr const char* kLibraryExtension = ".so";
#endif

std::filesystem::path WithSuffix(const std::filesystem::path& base, const char* suffix) {
    // Appended, not replaced: a dot in NAME stays part of the name.
    std::filesystem::path p = base;
    p += suffix;
    return p;
}

#if defined(_WIN32)
bool PutDocumentResource(const std::filesystem::path& library, const platform::Bytes& document, std::string* error) {
    HANDLE update = BeginUpdateResourceW(library.c_str(), FALSE);
    if (update == nullptr) {
        *error = library.string() + ": cannot open its resources (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // One copy only, whatever language the library's own copy was filed under.
    for (WORD language : {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)})
        UpdateResourceW(update, L"TL1", MAKEINTRESOURCEW(165), language, nullptr, 0);
    BOOL added = UpdateResourceW(update, L"TL1", MAKEINTRESOURCEW(165), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                 const_cast<uint8_t*>(document.data()), DWORD(document.size()));
    if (!EndUpdateResourceW(update, added ? FALSE : TRUE) || !added) {
        *error = library.string() + ": cannot write the document resource (error " +
                 std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}
#endif

std::filesystem::path MakeTemporaryFolder(std::string* error) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        *error = "no temporary folder: " + ec.message();
        return {};
    }
    std::random_device entropy;
    std::mt19937_64 random(uint64_t(entropy()) ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path folder = base / ("tonelathe-" + std::to_string(random() % 1000000000000ull));
        if (std::filesystem::create_directory(folder, ec)) return folder;
    }
    *error = "cannot make a temporary folder in " + base.string();
    return {};
}

}  // namespace

std::string FourCCText(int32_t id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((uint32_t(id) >> shift) & 0xFF);
        s += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return s;
}

bool IsPluginLibrary(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') ||
           (magic[0] == 'M' && magic[1] == 'Z');
}

std::filesystem::path DefaultPluginLibrary() {
    const std::filesystem::path tool = platform::OwnLibraryPath();
    if (tool.empty()) return {};
    const std::filesystem::path name = std::string("Tonelathe") + kLibraryExtension;
    for (const std::filesystem::path& candidate :
         {tool.parent_path() / name, tool.parent_path().parent_path() / "shell" / name}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

std::filesystem::path BundlePatch(const std::filesystem::path& document, const std::filesystem::path& plugin_library,
                                  const std::filesystem::path& out_base, std::string* error) {
    std::optional<platform::Bytes> bytes = platform::ReadWholeFile(document);
    if (!bytes) {
        *error = "cannot read " + document.string();
        return {};
    }
    if (bytes->empty()) {
        *error = document.string() + " is empty";
        return {};
    }
    if (!IsPluginLibrary(plugin_library)) {
        *error = plugin_library.string() + " is not a plug-in library";
        return {};
    }
    const std::filesystem::path library = WithSuffix(out_base, plugin_library.extension().string().c_str());
    std::error_code ec;
    std::filesystem::copy_file(plugin_library, library, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        *error = "cannot write " + library.string() + ": " + ec.message();
        return {};
    }
#if defined(_WIN32)
    if (!PutDocumentResource(library, *bytes, error)) return {};
#else
    const std::filesystem::path data = WithSuffix(out_base, ".dat");
    std::ofstream out(data, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    if (!out) {
        *error = "cannot write " + data.string();
        return {};
    }
#endif
    return library;
}

LoadedPlugin::LoadedPlugin(std::unique_ptr<vsthost::HostedPlugin> plugin, std::filesystem::path temporary_folder)
    : plugin_(std::move(plugin)), temporary_folder_(std::move(temporary_folder)) {}

LoadedPlugin::LoadedPlugin(LoadedPlugin&& other) noexcept
    : plugin_(std::move(other.plugin_)), temporary_folder_(std::exchange(other.temporary_folder_, {})) {}

LoadedPlugin& LoadedPlugin::operator=(LoadedPlugin&& other) noexcept {
    if (this != &other) {
        LoadedPlugin old(std::move(*this));
        plugin_ = std::move(other.plugin_);
        temporary_folder_ = std::exchange(other.temporary_folder_, {});
    }
    return *this;
}

LoadedPlugin::~LoadedPlugin() {
    plugin_.reset();  // unloaded before its files go
    if (!temporary_folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temporary_folder_, ec);
    }
}

LoadedPlugin LoadPluginFor(const std::filesystem::path& patch, const std::string& plugin_override,
                           std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(patch, ec)) {
        *error = patch.string() + ": no such file";
        return {};
    }
    if (IsPluginLibrary(patch)) {
        auto plugin = vsthost::HostedPlugin::Load(patch, error);
        return LoadedPlugin(std::move(plugin), {});
    }
    const std::filesystem::path carrier = plugin_override.empty() ? DefaultPluginLibrary() : std::filesystem::path(plugin_override);
    if (carrier.empty()) {
        *error = "cannot find the Tonelathe plug-in library to carry " + patch.string() + "; name it with --plugin";
        return {};
    }
    const std::filesystem::path folder = MakeTemporaryFolder(error);
    if (folder.empty()) return {};
    const std::filesystem::path library = BundlePatch(patch, carrier, folder / patch.stem(), error);
    std::unique_ptr<vsthost::HostedPlugin> plugin;
    if (!library.empty()) plugin = vsthost::HostedPlugin::Load(library, error);
    // The folder goes with the plug-in, or now when there is none.
    return LoadedPlugin(std::move(plugin), folder);
}

}  // namespace tl::cli
