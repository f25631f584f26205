/*
 * Rejects a null parent or an empty panel before any platform window code runs.
 */
#include "editor/backends/editor_window.h"

namespace tl::editor {

std::unique_ptr<EditorWindow> EditorWindow::Open(void* parent, PanelHost& host, std::string* error) {
    const Point size = host.PanelSize();
    if (parent == nullptr || size.x <= 0 || size.y <= 0) {
        *error = parent == nullptr ? "the host gave no window" : "the patch has no panel size";
        // With both wrong, the missing window is reported.
        return nullptr;
    }
    return OpenNative(parent, host, error);
}

}  // namespace tl::editor
