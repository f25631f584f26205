// Small helpers shared by the document classes' read and write operations.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "document/archive/archive_error.h"
#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"

namespace tl::doc {

// The newest document version this reader knows; documents are written at the
// version they were read with, so old files keep their layout.
constexpr uint32_t kNewestVersion = 94720;

template <class T>
archive::ArchiveClass ArchiveClassOf(std::string_view name, uint16_t schema = 1, bool versionable = false) {
    return {name, schema, versionable, []() -> std::unique_ptr<archive::Serializable> { return std::make_unique<T>(); }};
}

// Documents store every text in the wide form.
inline void WriteText(archive::ArchiveWriter& ar, std::string_view text) { ar.WriteWideString(text); }

// A count stored as a plain int: negative or larger than the bytes left could
// hold (each element taking at least min_element_bytes) is malformed.
inline uint32_t ReadIntCount(archive::ArchiveReader& ar, size_t min_element_bytes, std::string_view what) {
    int32_t n = ar.ReadInt();
    if (n < 0 || uint64_t(n) * min_element_bytes > ar.remaining())
        throw archive::ArchiveError(archive::ArchiveErrorCause::Generic,
                                    std::string(what) + ": count " + std::to_string(n) + " does not fit the data");
    return uint32_t(n);
}

[[noreturn]] inline void ThrowMalformed(const std::string& detail) {
    throw archive::ArchiveError(archive::ArchiveErrorCause::Generic, detail);
}

}  // namespace tl::doc
