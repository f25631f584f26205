/*
 * Turns an error cause into fixed English text and builds the exception message from it, adding
 * any detail after a colon.
 */
#include "document/archive/archive_error.h"

namespace tl::archive {

const char* CauseText(ArchiveErrorCause cause) {
    switch (cause) {
        case ArchiveErrorCause::EndOfData: return "unexpected end of data";
        case ArchiveErrorCause::BadIndex: return "bad object index";
        case ArchiveErrorCause::BadClass: return "bad class";
        case ArchiveErrorCause::BadSchema: return "bad schema";
        case ArchiveErrorCause::Generic: return "archive error";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "archive error";
}

ArchiveError::ArchiveError(ArchiveErrorCause cause, const std::string& detail)
    : std::runtime_error(std::string(CauseText(cause)) + (detail.empty() ? "" : ": " + detail)), cause_(cause) {}

}  // namespace tl::archive
