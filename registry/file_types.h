// File types of file-name plugs and file dialogs, and the file services that
// turn a plug's file name into something to read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

struct FileType {
    std::string extension;  // compared exactly; "" is the default entry
    std::string description;
    std::string default_folder;
    std::string current_folder;
};

// The ten entries, both folders set to the given folder.
std::vector<FileType> BuiltInFileTypes(const std::string& folder);

// The document's embedded files, as the registry's file services see them.
// The document side implements this and installs it on the registry.
class EmbeddedFiles {
public:
    virtual ~EmbeddedFiles() = default;
    // Bytes of the first embedded file whose file-name part equals name,
    // ignoring case; nullptr when none.
    virtual const std::vector<uint8_t>* FindByFileName(std::string_view name) const = 0;
};

// The file-name part of a path (after the last '\' or '/').
std::string_view FileNamePart(std::string_view path);

}  // namespace tl
