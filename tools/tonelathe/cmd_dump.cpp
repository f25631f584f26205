// `tonelathe dump PATCH`: a patch as readable text.
#include <cstdio>

#include "document/model/patch_text.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {

int RunDump(const Args& args) {
    std::string patch;
    for (ArgCursor a(args); !a.Done();) {
        a.Positional(&patch, "PATCH");
    }
    if (patch.empty()) throw UsageError("dump wants a PATCH");
    std::string error;
    const std::optional<platform::Bytes> bytes = PatchDocument(patch, &error);
    if (!bytes) return Fail("dump", error);
    // Module and plug names come from the registry.
    AcquireRegistry("", "", &CreateModuleRegistry);
    // Gives the registry back on each return below. It is declared before doc, so doc is destroyed
    // first, while the registry is still held.
    struct Release {
        ~Release() { ReleaseRegistry(); }
    } release;
    doc::CTonelatheDocBase doc;
    if (!doc.ReadDocument(*bytes)) return Fail("dump", patch + ": " + doc.error());
    std::string text = doc::DumpPatchText(doc, &error);
    // Empty text is taken as failure, with the reason in error.
    if (text.empty()) return Fail("dump", patch + ": " + error);
    // Written by length and not as a format string, so percent signs and zero bytes in the patch
    // come out unchanged.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace tl::cli
