// Files a document carries inside itself (external module libraries and the
// like), so that an exported plug-in runs where the files are missing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"

namespace tl::doc {

class imbedded_file final : public archive::Serializable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    // The path on the machine where the file was embedded.
    std::string path;
    std::vector<uint8_t> bytes;

    // The part after the last separator of the stored path.
    std::string FileName() const;
    // Lower-cased text after the last dot of the file name; empty if none.
    std::string Extension() const;
};

// A stored path reduced to a name that is safe to create inside one folder: no
// separators, no drive, not "." or "..", no control characters. Empty when the
// stored path gives no such name.
std::string SafeFileName(const std::string& stored_path);

struct ExtractResult {
    std::filesystem::path path;  // empty when nothing usable was produced
    bool written = false;        // bytes were written by this call
    std::string problem;         // why the path is empty, or what was replaced
};

// Writes the file into the folder under its bare name when the target is
// missing, or older than reference_time and different. A target with the same
// bytes, or one at least as new, is left alone. Nothing outside the folder is
// ever touched.
ExtractResult Extract(const imbedded_file& file, const std::filesystem::path& folder,
                      std::filesystem::file_time_type reference_time);

}  // namespace tl::doc
