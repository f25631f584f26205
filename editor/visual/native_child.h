// Native windows of outside code inside the editor's window: a hosted
// plug-in's own editor opens into one. The platform's editor window offers
// them while it paints the panel (only then is it known which window a
// visual belongs to); without one (headless panels) none is offered.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>

#include "editor/canvas/geometry.h"

namespace tl::editor {

class NativeChildWindows {
public:
    virtual ~NativeChildWindows() = default;
    // A child window at r (editor window coordinates); null when refused.
    // The handle is what the platform's window functions take (an HWND, an
    // X11 window id). When the editor window goes first, it calls closing
    // while the child still exists (so outside code can close what it
    // opened in it), then destroys the child.
    virtual void* CreateChild(const Rect& r, std::function<void()> closing) = 0;
    virtual void MoveChild(void* child, const Rect& r) = 0;
    virtual void DestroyChild(void* child) = 0;
};

// Windows register while they live, so a visual that outlives its window
// (closing order is the host's) does not reach a window that is gone.
void RegisterNativeChildWindows(NativeChildWindows* windows);
void UnregisterNativeChildWindows(NativeChildWindows* windows);
bool NativeChildWindowsLive(const NativeChildWindows* windows);

// The windows of the editor window being painted, or null.
NativeChildWindows* PaintingNativeChildWindows();

// Offers a window's children for as long as it lives (around a paint).
class ScopedNativeChildWindows {
public:
    explicit ScopedNativeChildWindows(NativeChildWindows* windows);
    ~ScopedNativeChildWindows();
    ScopedNativeChildWindows(const ScopedNativeChildWindows&) = delete;
    ScopedNativeChildWindows& operator=(const ScopedNativeChildWindows&) = delete;

private:
    NativeChildWindows* outer_;
};

}  // namespace tl::editor
