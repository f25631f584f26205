// The file chooser the panel's widgets use (the browse button; bank and
// program commands): it prepares what the platform's open or save dialog
// is shown with (a filter for the extension's file type, the initial folder
// and file name) and files the chosen path as the type's current folder and,
// inside the type's default folder, as a path relative to it.
//
// The editor does not show dialogs itself: whoever runs it (a window
// backend, the panel command, a test) sets the dialog handler; without one
// nothing is chosen. The file-type table is set the same way.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "registry/file_types.h"

namespace tl::editor {

struct FileDialogRequest {
    bool save = false;
    // "Description (*.ext)\0*.ext\0All Files (*.*)\0*.*\0\0", NULs included.
    std::string filter;
    std::string file_name;
    std::string default_extension;
    std::string initial_folder;
};

// The chosen path, or nothing when the user cancelled.
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;

void SetFileDialogHandler(FileDialogHandler handler);
// The table whose folders the chooser reads and updates (null: none; a
// type without entry is described as "Files" with empty folders).
void SetFileTypeTable(std::vector<FileType>* types);

// The request for a path that the user is asked about.
FileDialogRequest PrepareFileDialog(bool save, const std::string& extension, const std::string& path,
                                    const FileType& type);

// Asks for a file of the extension's type, starting from path; on a choice
// path becomes the chosen path and true is returned. A chosen path as long
// as the dialog's buffer (kMaxPath characters) or longer is refused.
bool ChooseFile(bool save, const std::string& extension, std::string& path);

inline constexpr size_t kMaxPath = 500;

}  // namespace tl::editor
