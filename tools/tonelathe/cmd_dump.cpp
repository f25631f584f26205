// `tonelathe dump PATCH`: a patch document as readable text.
#include <cstdio>

#include "document/model/patch_text.h"
#include "registry/module_registry.h"
#include "tools/tonelathe/command.h"
#include "shell/module_library.h"

namespace tl::cli {
namespace {

int RunDump(const Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tonelathe dump PATCH\n");
        return 2;
    }
    // Module and plug names come from the registry.
    AcquireRegistry("", "", &CreateModuleRegistry);
    struct Release {
        ~Release() { ReleaseRegistry(); }
    } release;
    doc::CTonelatheDocBase doc;
    if (!doc.ReadDocumentFile(args[0])) {
        std::fprintf(stderr, "tonelathe dump: %s: %s\n", args[0].c_str(), doc.error().c_str());
        return 1;
    }
    std::string error;
    std::string text = doc::DumpPatchText(doc, &error);
    if (text.empty()) {
        std::fprintf(stderr, "tonelathe dump: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

const Command kDump("dump", "dump PATCH             a patch document (or a plug-in's) as readable text", RunDump);

}  // namespace
}  // namespace tl::cli
