/*
 * Connects the host's editor calls to a panel session built from the document and to the window
 * that displays it. open() creates the session and then the window, which gets this object as its
 * panel host. The callbacks that use the session hold the document lock, as do its creation and
 * destruction; the window is opened and destroyed without it.
 */
#include "shell/tl_vst_editor.h"

#include <cstdint>

#include "platform/messages.h"
#include "shell/tl_vst.h"

namespace tl::shell {

TlVstEditor::TlVstEditor(TlVst* effect, editor::Point size) : AEffEditor(effect), vst_(*effect), size_(size) {
    rect_.right = int16_t(size.x);
    rect_.bottom = int16_t(size.y);
}

TlVstEditor::~TlVstEditor() { close(); }

bool TlVstEditor::getRect(vstkit::ERect** rect) {
    *rect = &rect_;
    return true;
}

bool TlVstEditor::open(void* parent_window) {
    close();
    {
        auto lock = vst_.LockDocument();
        session_ = std::make_unique<editor::PanelSession>(*vst_.application().GetDocument(), &vst_);
    }
    std::string error;
    // An invalid session leaves both window_ and error empty, and that selects the no-panel text
    // below.
    if (session_->valid()) window_ = editor::EditorWindow::Open(parent_window, *this, &error);
    if (!window_) {
        if (error.empty()) error = "the patch has no panel";
        platform::Messages().Show(vst_.application().library_stem() + ": cannot open the editor: " + error,
                                  platform::MessageIcon::Exclamation);
        close();
        return false;
    }
    AEffEditor::open(parent_window);
    window_->Idle();  // the first picture at once
    return true;
}

void TlVstEditor::close() {
    // The window goes before the session it paints from, and outside the lock, which the panel
    // callbacks take for themselves.
    window_.reset();
    if (session_) {
        auto lock = vst_.LockDocument();
        session_.reset();
    }
    AEffEditor::close();
}

void TlVstEditor::idle() {
    if (!window_) return;
    vst_.IdleWork();
    window_->Idle();
}

bool TlVstEditor::PaintPanel(const editor::SurfaceView& surface) {
    auto lock = vst_.LockDocument();
    return session_ && session_->paint(surface);
}

bool TlVstEditor::PanelNeedsPaint() {
    auto lock = vst_.LockDocument();
    return session_ && session_->needs_paint();
}

void TlVstEditor::PanelInput(const editor::PanelEvent& event) {
    // The controls change parameters: automation goes out once the lock is released.
    auto lock = vst_.LockDocument();
    if (session_) session_->input(event);
}

std::string TlVstEditor::PanelToolTip(editor::Point p) {
    auto lock = vst_.LockDocument();
    return session_ ? session_->tooltip(p) : std::string();
}

}  // namespace tl::shell
