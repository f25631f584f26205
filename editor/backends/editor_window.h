// The plug-in's editor as a native window inside the host's: one backend
// per platform (Win32 on Windows, X11 elsewhere) creates the child window,
// copies the panel's canvas into it and turns the platform's mouse and key
// events into panel input. Every pixel comes from the canvas; a backend
// draws nothing itself.
//
// Threads: the host's user-interface thread, which calls open, close and
// idle. Nothing here is touched by the audio thread.
#pragma once

#include <memory>
#include <string>

#include "editor/canvas/canvas.h"
#include "editor/view/panel_session.h"

namespace tl::editor {

// What a window needs from the plug-in: its panel, entered under whatever
// lock the plug-in guards its document with.
class PanelHost {
public:
    virtual ~PanelHost() = default;
    virtual Point PanelSize() = 0;
    // Paints the whole panel into a surface of at least its size.
    virtual bool PaintPanel(const SurfaceView& surface) = 0;
    // Whether anything was invalidated since the last paint.
    virtual bool PanelNeedsPaint() = 0;
    virtual void PanelInput(const PanelEvent& event) = 0;
    // The tool tip of what lies under p; empty for none.
    virtual std::string PanelToolTip(Point p) = 0;
};

class EditorWindow {
public:
    virtual ~EditorWindow() = default;  // destroys the native window

    // Input that arrived since the last call, then a repaint when the panel
    // changed or the window was uncovered.
    virtual void Idle() = 0;

    // A child window of parent (an HWND on Windows, an X11 window id
    // elsewhere) at 0,0 with the panel's size. Null and a reason when the
    // platform refuses.
    static std::unique_ptr<EditorWindow> Open(void* parent, PanelHost& host, std::string* error);

private:
    // The platform's part of Open, given a parent and a panel size.
    static std::unique_ptr<EditorWindow> OpenNative(void* parent, PanelHost& host, std::string* error);
};

}  // namespace tl::editor
