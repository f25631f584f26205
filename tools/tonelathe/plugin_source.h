// What the PATCH argument of a command names, told apart by content: a
// plug-in library to load as it is, or a patch (a document, or its text form
// built in memory) that our plug-in library must carry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/services.h"
#include "vst/vst2_host.h"

namespace tl::cli {

enum class PatchKind { kText, kDocument, kLibrary, kUnknown };

// From the first bytes: an ELF or PE image is a library; text whose first
// statement is `version` is a patch text; a leading version word a document
// reader would take is a document.
PatchKind KindOfPatch(std::span<const uint8_t> bytes);

bool IsPluginLibrary(const std::filesystem::path& path);

// The patch document PATCH stands for: a document as it is, a patch text
// built, or the document a plug-in library carries (a Windows library's
// resource, else NAME.dat beside it). nullopt and a one-line reason when
// there is none.
std::optional<platform::Bytes> PatchDocument(const std::filesystem::path& patch, std::string* error);

// The document of a patch text; skin folders it names are read relative to
// the text's own folder. nullopt and the builder's "line N: ..." reason.
std::optional<platform::Bytes> BuildPatchDocument(std::string_view text, const std::filesystem::path& text_path,
                                                  std::string* error);

// A plug-in identifier as its four characters ('?' for unprintable bytes).
std::string FourCCText(int32_t id);

// Our plug-in library: beside the tool, else in the build tree's shell folder;
// empty when neither exists.
std::filesystem::path DefaultPluginLibrary();

// The library to hand to users: the build's copy stripped of debug
// information (stripped/ beside the tool), else DefaultPluginLibrary().
std::filesystem::path ReleasePluginLibrary();

// Writes out_base + the library's extension: a copy of plugin_library that
// carries the document. Windows libraries get it as their "TL1"/165
// resource; elsewhere it goes beside the copy as out_base + ".dat".
// Returns the library written, or an empty path and a reason.
std::filesystem::path BundleDocument(const platform::Bytes& document, const std::filesystem::path& plugin_library,
                                     const std::filesystem::path& out_base, std::string* error);
// The same for a file's bytes taken as a document whatever they hold (a patch
// text is built first): how tests hand a plug-in damaged documents. Commands
// check what PATCH is with PatchDocument instead.
std::filesystem::path BundlePatch(const std::filesystem::path& patch, const std::filesystem::path& plugin_library,
                                  const std::filesystem::path& out_base, std::string* error);

// A loaded plug-in, and the temporary bundle behind it (removed once the
// plug-in is unloaded).
class LoadedPlugin {
public:
    LoadedPlugin() = default;
    LoadedPlugin(std::unique_ptr<vsthost::HostedPlugin> plugin, std::filesystem::path temporary_folder);
    LoadedPlugin(LoadedPlugin&& other) noexcept;
    LoadedPlugin& operator=(LoadedPlugin&& other) noexcept;
    ~LoadedPlugin();

    explicit operator bool() const { return plugin_ != nullptr; }
    vsthost::HostedPlugin* operator->() const { return plugin_.get(); }
    vsthost::HostedPlugin& operator*() const { return *plugin_; }

private:
    std::unique_ptr<vsthost::HostedPlugin> plugin_;
    std::filesystem::path temporary_folder_;
};

// Loads the plug-in a host would get for PATCH: a library as it is, a patch
// text or document carried by plugin_override (or our default library). An empty
// result comes with a one-line reason (the plug-in's own message where it
// gave one).
LoadedPlugin LoadPluginFor(const std::filesystem::path& patch, const std::string& plugin_override,
                           std::string* error);

}  // namespace tl::cli
