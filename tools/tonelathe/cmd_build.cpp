// `tonelathe build TEXT -o DOCUMENT`: a patch document from its text form.
#include <fstream>
#include <iterator>

#include "document/model/document.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {

int RunBuild(const Args& args) {
    std::string text_path, out;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("-o")) out = a.Value();
        else a.Positional(&text_path, "TEXT");
    }
    // Both names are needed, and this is tested before any file is touched, so a usage error
    // leaves an existing document alone.
    if (text_path.empty() || out.empty()) throw UsageError("build wants TEXT and -o DOCUMENT");
    std::ifstream in(text_path, std::ios::binary);
    if (!in) return Fail("build", "cannot read " + text_path);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const std::optional<platform::Bytes> bytes = BuildPatchDocument(text, text_path, &error);
    if (!bytes) return Fail("build", text_path + ": " + error);
    // The output is opened, and so truncated, only once the text has built; a failed build leaves
    // the old file as it was.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    // Closing flushes the buffer, so the test after it also catches a write that fails only at
    // that point.
    file.close();
    if (!file) return Fail("build", "cannot write " + out);
    return 0;
}

}  // namespace tl::cli
