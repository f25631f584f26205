// `tonelathe build TEXT -o PATCH`: a patch document from its text form.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/model/patch_text.h"
#include "editor/skin/skin_files.h"
#include "registry/module_registry.h"
#include "tools/tonelathe/command.h"
#include "shell/module_library.h"

namespace tl::cli {
namespace {

int RunBuild(const Args& args) {
    if (args.size() != 3 || args[1] != "-o") {
        std::fprintf(stderr, "usage: tonelathe build TEXT -o PATCH\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tonelathe build: cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AcquireRegistry("", "", &CreateModuleRegistry);
    struct Release {
        ~Release() { ReleaseRegistry(); }
    } release;
    std::string error;
    doc::PatchTextOptions options;
    // A skin folder is named relative to the text's own folder.
    const std::filesystem::path base = std::filesystem::path(args[0]).parent_path();
    options.read_skin_folder = [&](const std::string& name, const std::string& folder, std::string* why) {
        return editor::ReadSkinFolder(base / std::filesystem::path(std::u8string(folder.begin(), folder.end())), name, why);
    };
    auto doc = doc::BuildPatchText(text, &error, options);
    if (!doc) {
        std::fprintf(stderr, "tonelathe build: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = doc->WriteDocument();
    std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "tonelathe build: cannot write %s\n", args[2].c_str());
        return 1;
    }
    return 0;
}

const Command kBuild("build", "build TEXT -o PATCH    a patch document from its text form", RunBuild);

}  // namespace
}  // namespace tl::cli
