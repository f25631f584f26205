/*
 * Tells by content what a patch file is, obtains its patch document, and pairs that document with
 * a copy of the plug-in library that can be loaded. LoadPluginFor runs the whole path: a library
 * is loaded where it lies, while for a patch PatchDocument yields the bytes, BundleDocument writes
 * library and document into a fresh temporary folder, and the copy is loaded from there.
 * LoadedPlugin owns both the plug-in and that folder and must unload the first before deleting the
 * second. Functions that take an error pointer write a reason through it and return an empty
 * result on failure, so it must point to a string.
 */
#include "tools/tonelathe/plugin_source.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "document/model/document.h"
#include "document/model/library_resource.h"
#include "document/model/patch_text.h"
#include "editor/skin/skin_files.h"
#include "platform/services.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace tl::cli {

namespace {

#if defined(_WIN32)
constexpr const char* kLibraryExtension = ".dll";
#else
constexpr const char* kLibraryExtension = ".so";
#endif

// Where our plug-in library looks for the document it carries.
constexpr const char* kResourceType = "TL1";
// PatchDocument looks a resource up with these constants, while PutDocumentResource spells the
// type as L"TL1"; a change of type has to be made in both places.
constexpr uint16_t kResourceId = 165;

std::filesystem::path WithSuffix(const std::filesystem::path& base, const char* suffix) {
    // Appended, not replaced: a dot in NAME stays part of the name.
    std::filesystem::path p = base;
    // "bass.v2" with ".dat" becomes "bass.v2.dat". PatchDocument later turns "bass.v2.so" into
    // that same name by replacing the extension, which is how the pair is found again.
    p += suffix;
    return p;
}

#if defined(_WIN32)
bool PutDocumentResource(const std::filesystem::path& library, const platform::Bytes& document, std::string* error) {
    // FALSE keeps the library's other resources. Changes are queued on this handle and reach the
    // file when EndUpdateResourceW commits them.
    HANDLE update = BeginUpdateResourceW(library.c_str(), FALSE);
    if (update == nullptr) {
        *error = library.string() + ": cannot open its resources (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // One copy only, whatever language the library's own copy was filed under.
    for (WORD language : {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)})
        UpdateResourceW(update, L"TL1", MAKEINTRESOURCEW(kResourceId), language, nullptr, 0);
    // The calls above pass null data of size 0, which deletes; their results are ignored because a
    // language may have no copy to delete. The const_cast is there because the API takes a
    // non-const pointer.
    BOOL added = UpdateResourceW(update, L"TL1", MAKEINTRESOURCEW(kResourceId), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                 const_cast<uint8_t*>(document.data()), DWORD(document.size()));
    // When adding failed, TRUE discards the queued changes. Discarding can itself succeed, so
    // added is tested again to report the failure.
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
    // The clock is mixed in so that names still differ between runs where random_device yields a
    // fixed sequence.
    std::mt19937_64 random(uint64_t(entropy()) ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path folder = base / ("tonelathe-" + std::to_string(random() % 1000000000000ull));
        // create_directory returns false when the folder already exists, and another name is
        // tried. A returned folder was therefore made by this call, which matters because
        // LoadedPlugin later deletes it with all its contents.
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

PatchKind KindOfPatch(std::span<const uint8_t> b) {
    if (b.size() >= 4 && b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F') return PatchKind::kLibrary;
    // 64 bytes is the size of the DOS header that opens a PE file, so a shorter file starting with
    // "MZ" is not taken for a library.
    if (b.size() >= 64 && b[0] == 'M' && b[1] == 'Z') return PatchKind::kLibrary;
    // Text: no NUL byte near the start, and after blank and comment lines the
    // first word is `version`.
    const size_t head = std::min<size_t>(b.size(), 4096);
    // Searches at most the first 4096 bytes. Empty input counts as text here, but fails both
    // length tests below and ends as kUnknown.
    bool text = std::find(b.begin(), b.begin() + head, uint8_t(0)) == b.begin() + head;
    if (text) {
        // Steps over a UTF-8 byte order mark, which some editors put at the start of a text.
        size_t i = b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
        // A comment is skipped up to its newline, which the next turn takes as blank space. The
        // loop never moves i past b.size(), so the subtraction below cannot wrap.
        while (i < b.size()) {
            if (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n') {
                ++i;
            } else if (b[i] == '#') {
                while (i < b.size() && b[i] != '\n') ++i;
            } else {
                break;
            }
        }
        static constexpr std::string_view kFirst = "version";
        // The comparison is > and not >=, so that a byte after the word exists to be tested.
        // Requiring a blank there keeps "versions 3" from matching.
        if (b.size() - i > kFirst.size() && std::equal(kFirst.begin(), kFirst.end(), b.begin() + i) &&
            (b[i + kFirst.size()] == ' ' || b[i + kFirst.size()] == '\t'))
            return PatchKind::kText;
    }
    // A document starts with its layout's version word, little-endian. Words a
    // little past ours are still handed to the reader, which names the newer
    // release; text and larger words are not documents.
    if (b.size() >= 8 && !text) {
        // Bytes 05 01 00 00 give 0x105, or 261. A word below 1 << 24 has b[3] == 0, so a document
        // has a NUL among its first four bytes and cannot have been classed as text above.
        const uint32_t version = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        if (version < (1u << 24)) return PatchKind::kDocument;
    }
    return PatchKind::kUnknown;
}

// Reads 64 bytes, the least that KindOfPatch accepts for an "MZ" image. gcount limits the span to
// what was really read, so a missing or unreadable file gives an empty span and false.
bool IsPluginLibrary(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t magic[64] = {};
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
    return KindOfPatch(std::span<const uint8_t>(magic, size_t(in.gcount()))) == PatchKind::kLibrary;
}

std::optional<platform::Bytes> BuildPatchDocument(std::string_view text, const std::filesystem::path& text_path,
                                                  std::string* error) {
    // Module libraries the text carries are written to a folder of their own
    // and registered, so that the modules of their types can be named; the
    // folder goes once the registry has freed them.
    struct LibraryFolder {
        std::filesystem::path path;
        ~LibraryFolder() {
            std::error_code ignored;
            // The path stays empty unless a module library was met, and then there is nothing to
            // remove.
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    } libraries;
    // Module and plug names come from the registry.
    ModuleRegistry& registry = AcquireRegistry("", "", &CreateModuleRegistry);
    // Declared after libraries and so destroyed before it: the registry is released first and the
    // folder removed second. Swapping the two declarations would delete library files while the
    // registry may still have them loaded.
    struct Release {
        ~Release() { ReleaseRegistry(); }
    } release;
    doc::PatchTextOptions options;
    // Captures this call's locals by reference, so options must not outlive the function.
    options.embedded_file_read = [&](const doc::imbedded_file& file) {
        if (file.Extension() != "tlp") return;
        std::error_code failed;
        // The folder is made for the first module library and shared by later ones. An error here
        // is not tested, because opening the file below then fails and the library is not
        // registered.
        if (libraries.path.empty()) {
            libraries.path = std::filesystem::temp_directory_path(failed) /
                             ("tonelathe-build-" + std::to_string(std::random_device{}()));
            std::filesystem::create_directories(libraries.path, failed);
        }
        const std::filesystem::path written = libraries.path / file.FileName();
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        // Closed before registering, so that the whole file is on disk when the registry gets its
        // path and a failed flush shows in the test of out.
        out.close();
        if (out) registry.RegisterLibraryFile("", file.FileName(), written.string());
    };
    const std::filesystem::path base = text_path.parent_path();
    options.read_skin_folder = [&](const std::string& name, const std::string& folder, std::string* why) {
        // Going through u8string makes the folder name read as UTF-8; a plain std::string would be
        // read in the system's narrow encoding on Windows.
        return editor::ReadSkinFolder(base / std::filesystem::path(std::u8string(folder.begin(), folder.end())), name,
                                      why);
    };
    // Runs the callbacks set above, so they must be in place first. The document is declared last
    // and is destroyed before the registry is released.
    const auto document = doc::BuildPatchText(text, error, options);
    if (!document) return std::nullopt;
    return document->WriteDocument();
}

std::optional<platform::Bytes> PatchDocument(const std::filesystem::path& patch, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(patch, ec)) {
        *error = patch.string() + ": no such file";
        return std::nullopt;
    }
    std::optional<platform::Bytes> bytes = platform::ReadWholeFile(patch);
    if (!bytes) {
        *error = "cannot read " + patch.string();
        return std::nullopt;
    }
    // Turned away here with its own message; this also guarantees that the (*bytes)[0] below
    // exists.
    if (bytes->empty()) {
        *error = patch.string() + " is empty";
        return std::nullopt;
    }
    switch (KindOfPatch(*bytes)) {
        // Handed back unread: KindOfPatch has looked at the version word, not at the rest.
        case PatchKind::kDocument: return bytes;
        case PatchKind::kText: {
            std::string why;
            // The builder's reason goes to why first, so that the patch's path can be put in front
            // of it.
            auto document = BuildPatchDocument(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), patch, &why);
            if (!document) *error = patch.string() + ": " + why;
            return document;
        }
        case PatchKind::kLibrary: {
            std::optional<platform::Bytes> carried;
            // KindOfPatch gives kLibrary for just two openings, so 'M' means a PE file and
            // anything else is ELF. The choice follows the file's format, not the system the tool
            // runs on.
            if ((*bytes)[0] == 'M') {
                carried = doc::FindLibraryResource(*bytes, kResourceType, kResourceId);
                if (!carried) *error = patch.string() + " carries no patch document";
            } else {
                std::filesystem::path data = patch;
                data.replace_extension(".dat");
                carried = platform::ReadWholeFile(data);
                if (!carried) *error = patch.string() + ": no patch document beside it (" + data.string() + ")";
            }
            return carried;
        }
        // Leaves the switch for the shared message below.
        case PatchKind::kUnknown: break;
    }
    *error = patch.string() + ": not a patch text, a document or a plug-in library";
    return std::nullopt;
}

std::filesystem::path DefaultPluginLibrary() {
    const std::filesystem::path tool = platform::OwnLibraryPath();
    if (tool.empty()) return {};
    const std::filesystem::path name = std::string("Tonelathe") + kLibraryExtension;
    // For a tool in /b/tools this tries /b/tools/Tonelathe.so, then /b/shell/Tonelathe.so, with
    // .dll on Windows. The first regular file wins.
    for (const std::filesystem::path& candidate :
         {tool.parent_path() / name, tool.parent_path().parent_path() / "shell" / name}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

// Can also return an empty path, when neither the stripped copy nor a default library exists.
std::filesystem::path ReleasePluginLibrary() {
    const std::filesystem::path tool = platform::OwnLibraryPath();
    if (!tool.empty()) {
        const std::filesystem::path stripped = tool.parent_path() / "stripped" / (std::string("Tonelathe") + kLibraryExtension);
        std::error_code ec;
        if (std::filesystem::is_regular_file(stripped, ec)) return stripped;
    }
    return DefaultPluginLibrary();
}

std::filesystem::path BundlePatch(const std::filesystem::path& patch, const std::filesystem::path& plugin_library,
                                  const std::filesystem::path& out_base, std::string* error) {
    std::optional<platform::Bytes> bytes = platform::ReadWholeFile(patch);
    if (!bytes) {
        *error = "cannot read " + patch.string();
        return {};
    }
    if (bytes->empty()) {
        *error = patch.string() + " is empty";
        return {};
    }
    // The view points into bytes, which is safe to assign to here because the build has finished
    // before the old contents are replaced. Content of other kinds, kUnknown included, passes on
    // unchanged.
    if (KindOfPatch(*bytes) == PatchKind::kText &&
        !(bytes = BuildPatchDocument(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                     patch, error)))
        return {};
    return BundleDocument(*bytes, plugin_library, out_base, error);
}

std::filesystem::path BundleDocument(const platform::Bytes& document, const std::filesystem::path& plugin_library,
                                     const std::filesystem::path& out_base, std::string* error) {
    if (!IsPluginLibrary(plugin_library)) {
        *error = plugin_library.string() + " is not a plug-in library";
        return {};
    }
    // The extension comes from the library being copied, not from kLibraryExtension, so the copy
    // keeps its own form. The folder of out_base must already exist, since copy_file does not
    // create it.
    const std::filesystem::path library = WithSuffix(out_base, plugin_library.extension().string().c_str());
    std::error_code ec;
    // Overwriting lets the same out_base be bundled again.
    std::filesystem::copy_file(plugin_library, library, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        *error = "cannot write " + library.string() + ": " + ec.message();
        return {};
    }
#if defined(_WIN32)
    // Must follow the copy: the resource goes into the new file, and plugin_library itself stays
    // unchanged.
    if (!PutDocumentResource(library, document, error)) return {};
#else
    const std::filesystem::path data = WithSuffix(out_base, ".dat");
    std::ofstream out(data, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(document.data()), std::streamsize(document.size()));
    if (!out) {
        *error = "cannot write " + data.string();
        return {};
    }
#endif
    return library;
}

// Takes over the folder as well as the plug-in. A folder passed here is deleted with its contents
// later, so it must be one made for this purpose; pass an empty path for none.
LoadedPlugin::LoadedPlugin(std::unique_ptr<vsthost::HostedPlugin> plugin, std::filesystem::path temporary_folder)
    : plugin_(std::move(plugin)), temporary_folder_(std::move(temporary_folder)) {}

// exchange leaves the source's path empty. A plain move would leave it unspecified, and the
// source's destructor might then delete the folder this object now uses.
LoadedPlugin::LoadedPlugin(LoadedPlugin&& other) noexcept
    : plugin_(std::move(other.plugin_)), temporary_folder_(std::exchange(other.temporary_folder_, {})) {}

LoadedPlugin& LoadedPlugin::operator=(LoadedPlugin&& other) noexcept {
    if (this != &other) {
        // old takes the present plug-in and folder, and its destructor at the end of the block
        // unloads and deletes them in the right order. Assigning over the members directly would
        // lose the old folder's path and leave it on disk.
        LoadedPlugin old(std::move(*this));
        plugin_ = std::move(other.plugin_);
        temporary_folder_ = std::exchange(other.temporary_folder_, {});
    }
    return *this;
}

LoadedPlugin::~LoadedPlugin() {
    plugin_.reset();  // unloaded before its files go
    // Empty for a library loaded from its own place and for an object that was moved from. The
    // error code form of remove_all keeps a failed removal from throwing out of the destructor.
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
        // No folder is passed, so the user's own library is not deleted. plugin_override plays no
        // part here; it names a carrier for patches.
        auto plugin = vsthost::HostedPlugin::Load(patch, error);
        return LoadedPlugin(std::move(plugin), {});
    }
    // Done before the temporary folder is made, so a patch that yields no document leaves nothing
    // to remove.
    const std::optional<platform::Bytes> document = PatchDocument(patch, error);
    if (!document) return {};
    // A library named by the caller is used without falling back to the default; BundleDocument
    // checks that it is one.
    const std::filesystem::path carrier = plugin_override.empty() ? DefaultPluginLibrary() : std::filesystem::path(plugin_override);
    if (carrier.empty()) {
        *error = "cannot find the Tonelathe plug-in library to carry " + patch.string() + "; name it with --plugin";
        return {};
    }
    const std::filesystem::path folder = MakeTemporaryFolder(error);
    if (folder.empty()) return {};
    // The copy takes the patch's name without its extension: bass.txt becomes bass.so with
    // bass.dat beside it in the folder, or bass.dll holding the document on Windows.
    const std::filesystem::path library = BundleDocument(*document, carrier, folder / patch.stem(), error);
    std::unique_ptr<vsthost::HostedPlugin> plugin;
    if (!library.empty()) plugin = vsthost::HostedPlugin::Load(library, error);
    // The folder goes with the plug-in, or now when there is none.
    return LoadedPlugin(std::move(plugin), folder);
}

}  // namespace tl::cli
