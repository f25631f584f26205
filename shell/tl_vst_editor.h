// The plug-in's editor: answers the host's editor calls (getRect, open,
// close, idle) and shows the patch's panel in a window inside the host's.
// Made once with the effect when the patch has a panel; the host may open
// and close the window any number of times. Each open builds the panel
// afresh from the document, so it shows the values of the moment.
//
// Threads: the host's user-interface thread only.
#pragma once

#include <memory>

#include "editor/backends/editor_window.h"
#include "vst/audio_effect.h"

namespace tl::shell {

class TlVst;

class TlVstEditor final : public vstkit::AEffEditor, public editor::PanelHost {
public:
    // size: the panel size the document stores.
    TlVstEditor(TlVst* effect, editor::Point size);
    ~TlVstEditor() override;

    // The stored panel size, also before the window is opened.
    bool getRect(vstkit::ERect** rect) override;
    bool open(void* parent_window) override;
    void close() override;
    // The application's idle work (what the engine queued for the panel),
    // then the window's input and repaint.
    void idle() override;

    editor::Point PanelSize() override { return size_; }
    bool PaintPanel(const editor::SurfaceView& surface) override;
    bool PanelNeedsPaint() override;
    void PanelInput(const editor::PanelEvent& event) override;
    std::string PanelToolTip(editor::Point p) override;

private:
    TlVst& vst_;
    editor::Point size_;
    vstkit::ERect rect_{};
    std::unique_ptr<editor::PanelSession> session_;  // while open
    std::unique_ptr<editor::EditorWindow> window_;   // while open
};

}  // namespace tl::shell
