/*
 * Wraps one call to an installed dialog handler with the work before and after it. ChooseFile
 * picks the file type's entry, has PrepareFileDialog build the request, runs the handler and then
 * updates both the entry's current folder and the caller's path. The handler and the table pointer
 * are process-wide state without a lock, and the handler must be set before a choice can succeed.
 */
#include "editor/view/file_chooser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tl::editor {

namespace {

FileDialogHandler& Handler() {
    static FileDialogHandler handler;
    return handler;
}

// Returns a reference to the pointer itself so the setter can replace it. The vector stays with
// the caller and must outlive its use here.
std::vector<FileType>*& Table() {
    static std::vector<FileType>* table = nullptr;
    return table;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    // The cast to unsigned char in the comparison matters: std::tolower is undefined for negative
    // values other than EOF.
    if (prefix.empty() || prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

void SetFileDialogHandler(FileDialogHandler handler) { Handler() = std::move(handler); }

void SetFileTypeTable(std::vector<FileType>* types) { Table() = types; }

FileDialogRequest PrepareFileDialog(bool save, const std::string& extension, const std::string& path,
                                    const FileType& type) {
    FileDialogRequest request;
    request.save = save;
    const char nul = '\0';
    // The NULs are appended as single characters because a string literal converted to std::string
    // would stop at its first NUL.
    request.filter = type.description + " (*." + extension + ")" + nul + "*." + extension + nul +
                     "All Files (*.*)" + nul + "*.*" + nul + nul;
    request.default_extension = extension;
    const size_t slash = path.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    request.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The dialog's buffer holds kMaxPath characters with the terminator.
    if (request.file_name.size() >= kMaxPath) request.file_name.clear();
    // A colon marks a folder with a drive, used as it is. Otherwise "Bank\a.wav" with current
    // folder "C:\Snd" opens in "C:\Snd\Bank" with file name "a.wav".
    if (folder.find(':') != std::string::npos)
        request.initial_folder = folder;
    else if (folder.empty())
        request.initial_folder = type.current_folder;
    else
        request.initial_folder = type.current_folder + "\\" + folder;
    return request;
}

bool ChooseFile(bool save, const std::string& extension, std::string& path) {
    if (!Handler()) return false;
    FileType fallback{extension, "Files", {}, {}};
    // The local fallback serves only when the table is null or empty, and a folder stored in it is
    // lost on return. In a filled table an unlisted extension uses the first entry.
    FileType* type = &fallback;
    if (std::vector<FileType>* table = Table(); table != nullptr && !table->empty()) {
        auto it = std::find_if(table->begin(), table->end(), [&](const FileType& t) { return t.extension == extension; });
        type = it != table->end() ? &*it : &table->front();
    }
    // The platform's dialogs may move the process's current folder: put it back.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    const std::optional<std::string> chosen = Handler()(PrepareFileDialog(save, extension, path, *type));
    // Skipped if the current folder could not be read; the error_code overload keeps a failed
    // restore from throwing.
    if (!error) std::filesystem::current_path(current, error);
    // Checked before anything is stored, so a false return leaves path and the type's folders as
    // they were.
    if (!chosen || chosen->empty() || chosen->size() >= kMaxPath) return false;
    const size_t slash = chosen->rfind('\\');
    if (slash != std::string::npos) type->current_folder = chosen->substr(0, slash);
    // With default folder "C:\Snd\", the choice "c:\snd\a.wav" becomes "a.wav": case is ignored
    // and exactly the prefix's length is cut.
    path = StartsWithIgnoringCase(*chosen, type->default_folder) ? chosen->substr(type->default_folder.size())
                                                                   : *chosen;
    return true;
}

}  // namespace tl::editor
