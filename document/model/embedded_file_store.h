// The process's embedded files: what documents carried inside themselves.
// Module libraries among them are written out to a folder of their own so
// they can be registered; every other file stays in memory, where file plugs
// find it by name when it is missing on disk.
//
// Threads: the host threads of several plug-in instances share one store
// (documents hand files in, engines being built look them up); every member
// takes the store's lock. Never used on the audio thread.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "document/model/embedded_file.h"
#include "registry/file_types.h"

namespace tl::doc {

class EmbeddedFileStore final : public EmbeddedFiles {
public:
    // Takes a document's embedded files. When the store already holds files
    // from an earlier document, the new ones are dropped. Otherwise files of
    // extension "dll", "so" (a VST 2 library built for Linux) or "tlp" are
    // extracted into the library folder (created
    // if needed; an existing file is rewritten only when it is older than the
    // reference time and different) and leave the store; the rest stay.
    // Without a library folder, libraries are dropped unwritten.
    // Returns the paths of the libraries written or found, for registration.
    std::vector<std::filesystem::path> Accept(std::vector<std::unique_ptr<imbedded_file>> files);
    // Where libraries go: the registry's folder for "dll" files, and the
    // plug-in library's own last-write time.
    void SetLibraryFolder(const std::filesystem::path& folder, std::filesystem::file_time_type reference_time);

    // Where a library of that bare file name (case ignored) was extracted by
    // Accept; empty when no document carried one.
    std::filesystem::path LibraryPath(std::string_view file_name) const;

    // Kept files are never removed, so the bytes stay valid while the store lives.
    const std::vector<uint8_t>* FindByFileName(std::string_view name) const override;
    size_t size() const;

private:
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<imbedded_file>> files_;
    std::vector<std::filesystem::path> libraries_;
    std::filesystem::path library_folder_;
    std::filesystem::file_time_type reference_time_{};
};

}  // namespace tl::doc
