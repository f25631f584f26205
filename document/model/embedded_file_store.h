// The process's embedded files: what documents carried inside themselves.
// Module libraries among them are written out to a folder of their own so
// they can be registered; every other file stays in memory, where file plugs
// find it by name when it is missing on disk.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "document/model/embedded_file.h"
#include "registry/file_types.h"

namespace tl::doc {

class EmbeddedFileStore final : public EmbeddedFiles {
public:
    // Takes a document's embedded files. When the store already holds files
    // from an earlier document, the new ones are dropped. Otherwise files of
    // extension "dll" or "tlp" are extracted into `folder` (created if
    // needed; an existing file is rewritten only when it is older than
    // `reference_time` and different) and leave the store; the rest stay.
    // Returns the paths of the libraries written or found, for registration.
    std::vector<std::filesystem::path> Accept(std::vector<std::unique_ptr<imbedded_file>> files,
                                              const std::filesystem::path& folder,
                                              std::filesystem::file_time_type reference_time);

    const std::vector<uint8_t>* FindByFileName(std::string_view name) const override;
    size_t size() const { return files_.size(); }

private:
    std::vector<std::unique_ptr<imbedded_file>> files_;
};

}  // namespace tl::doc
