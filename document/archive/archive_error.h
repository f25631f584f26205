#pragma once

#include <stdexcept>
#include <string>

namespace tl::archive {

enum class ArchiveErrorCause {
    EndOfData,  // a value or block crosses the end of the source
    BadIndex,   // a reference names no registered class or object, or the wrong kind
    BadClass,   // unknown class name, or an object not of the expected class
    BadSchema,  // stored schema differs from a non-versionable class's own
    Generic,    // anything else: oversized lengths, too deep nesting, ownership faults
};

const char* CauseText(ArchiveErrorCause cause);

// Thrown by the archive reader and by the objects' read operations. The read
// that meets it fails as a whole.
class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveErrorCause cause, const std::string& detail);
    ArchiveErrorCause cause() const { return cause_; }

private:
    ArchiveErrorCause cause_;
};

}  // namespace tl::archive
