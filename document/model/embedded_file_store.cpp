/*
 * Sorts the files that documents carry into libraries, which go to disk, and the rest, which stay
 * in memory for lookup by name. SetLibraryFolder has to run before Accept, since libraries that
 * arrive while no folder is set are discarded. A batch is taken only while files_ is empty; one
 * made up of libraries alone leaves it empty again, so a later batch can still come in.
 */
#include "document/model/embedded_file_store.h"

#include <cctype>
#include <system_error>

#include "platform/messages.h"

namespace tl::doc {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::vector<std::filesystem::path> EmbeddedFileStore::Accept(std::vector<std::unique_ptr<imbedded_file>> files) {
    std::vector<std::filesystem::path> libraries;
    std::lock_guard hold(lock_);
    const std::filesystem::path& folder = library_folder_;
    // The loop below runs under the same lock, so a lookup from another thread can't see a library
    // that is about to be erased.
    if (files.empty() || !files_.empty()) return libraries;
    for (auto& f : files) files_.push_back(std::move(f));
    bool folder_made = false;
    for (auto it = files_.begin(); it != files_.end();) {
        std::string ext = (*it)->Extension();
        if (ext != "dll" && ext != "so" && ext != "tlp") {
            ++it;
            continue;
        }
        if (folder.empty()) {
            it = files_.erase(it);
            continue;
        }
        if (!folder_made) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            folder_made = true;
        }
        ExtractResult result = Extract(**it, folder, reference_time_);
        // A problem may come with a usable path: the icon is Exclamation only when no path
        // resulted.
        if (!result.problem.empty())
            platform::Messages().Show("Embedded file: " + result.problem,
                                      result.path.empty() ? platform::MessageIcon::Exclamation
                                                          : platform::MessageIcon::Information);
        if (!result.path.empty()) {
            // The local list covers this batch for the caller; libraries_ grows over batches and
            // serves LibraryPath.
            libraries.push_back(result.path);
            libraries_.push_back(result.path);
        }
        it = files_.erase(it);
    }
    return libraries;
}

void EmbeddedFileStore::SetLibraryFolder(const std::filesystem::path& folder,
                                         std::filesystem::file_time_type reference_time) {
    std::lock_guard hold(lock_);
    library_folder_ = folder;
    reference_time_ = reference_time;
}

std::filesystem::path EmbeddedFileStore::LibraryPath(std::string_view file_name) const {
    std::lock_guard hold(lock_);
    for (const auto& path : libraries_)
        if (SameIgnoringCase(path.filename().string(), file_name)) return path;
    return {};
}

size_t EmbeddedFileStore::size() const {
    std::lock_guard hold(lock_);
    return files_.size();
}

const std::vector<uint8_t>* EmbeddedFileStore::FindByFileName(std::string_view name) const {
    std::lock_guard hold(lock_);
    // The vector holds owning pointers, so its growth doesn't move the file objects whose bytes
    // are handed out here.
    for (const auto& f : files_)
        if (SameIgnoringCase(f->FileName(), name)) return &f->bytes;
    return nullptr;
}

}  // namespace tl::doc
