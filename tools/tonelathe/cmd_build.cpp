// `tonelathe build TEXT -o DOCUMENT`: a patch document from its text form.
#include <fstream>
#include <iterator>

#include "document/model/patch_text.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tools/tonelathe/command.h"

namespace tl::cli {

int RunBuild(const Args& args) {
    std::string text_path, out;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("-o")) out = a.Value();
        else a.Positional(&text_path, "TEXT");
    }
    if (text_path.empty() || out.empty()) throw UsageError("build wants TEXT and -o DOCUMENT");
    std::ifstream in(text_path, std::ios::binary);
    if (!in) return Fail("build", "cannot read " + text_path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AcquireRegistry("", "", &CreateModuleRegistry);
    struct Release {
        ~Release() { ReleaseRegistry(); }
    } release;
    std::string error;
    auto doc = doc::BuildPatchText(text, &error);
    if (!doc) return Fail("build", text_path + ": " + error);
    std::vector<uint8_t> bytes = doc->WriteDocument();
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) return Fail("build", "cannot write " + out);
    return 0;
}

}  // namespace tl::cli
