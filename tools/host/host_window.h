// A top-level window that the tool and the tests give a plug-in's editor,
// as a host does (effEditOpen), with input sent to the editor's window as
// real window events and the window's pixels read back from the screen.
// X11 on Linux (any X server; Xvfb in tests), Win32 on Windows.
//
// Threads: the thread that created it, which must also call the plug-in's
// editor functions (a host's user-interface thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vst/vst2_abi.h"

namespace tl::host {

class HostWindow {
public:
    // A window whose inside is width by height pixels, shown on screen.
    // Null and a reason when there is no display.
    static std::unique_ptr<HostWindow> Create(int32_t width, int32_t height, std::string* error);
    virtual ~HostWindow() = default;

    // What effEditOpen gets: an HWND, or an X11 window id.
    virtual void* handle() = 0;
    // Handles the events waiting for this thread's windows (on Windows the
    // plug-in's window gets its messages here, as in a host's loop).
    virtual void Pump() = 0;
    // The plug-in's window: whether this window holds one.
    virtual bool HasChild() = 0;
    // Sends one piece of input (kinds as the panel-input call has them) to
    // the plug-in's window as the platform's own event.
    virtual bool Send(vst2::TonelathePanelInputKind kind, int32_t x, int32_t y, int32_t key, uint32_t flags) = 0;
    // A right-button press and release at x, y.
    virtual bool SendRightClick(int32_t x, int32_t y) = 0;
    // The window's inside as the screen shows it, 0x00RRGGBB, rows top down.
    virtual bool Capture(std::vector<uint32_t>* pixels) = 0;
};

}  // namespace tl::host
