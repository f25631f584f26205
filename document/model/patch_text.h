// The readable text form of a patch document: one block per object with
// named fields, modules and plugs referred to by name, one line per
// connection, '#' comments. Building the text again gives back the same
// document byte for byte.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "document/model/document.h"

namespace tl::doc {

// The document as text. Fails (empty result, *error set) only for a tree
// the text cannot name, such as a connection between plugs of two
// containers.
std::string DumpPatchText(const CTonelatheDocBase& doc, std::string* error);

// A document from its text; null and *error ("line N: ...") when the text
// is malformed or describes a structure no document may hold.
std::unique_ptr<CTonelatheDocBase> BuildPatchText(std::string_view text, std::string* error);

struct PatchTextOptions {
    // Reads the skin folder that a "skin-folder NAME FOLDER" line names, as
    // the skin NAME; null and *error when it cannot. Without it such lines
    // are refused: only a build from a file reads folders.
    std::function<std::unique_ptr<SkinInfo>(const std::string& name, const std::string& folder, std::string* error)>
        read_skin_folder;
    // Called with each "embedded-file" as its line is read, before the
    // modules that follow it: a builder that knows where to put module
    // libraries registers their types here, so the text can name them.
    std::function<void(const imbedded_file& file)> embedded_file_read;
};
std::unique_ptr<CTonelatheDocBase> BuildPatchText(std::string_view text, std::string* error,
                                                  const PatchTextOptions& options);

}  // namespace tl::doc
