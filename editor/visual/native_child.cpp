/*
 * Keeps which editor window offers native children during the current paint, and a list of the
 * windows still alive. The state is global and has no lock, so it relies on a single thread.
 */
#include "editor/visual/native_child.h"

#include <algorithm>
#include <vector>

namespace tl::editor {

namespace {
NativeChildWindows* g_painting_native_children = nullptr;
std::vector<NativeChildWindows*> g_live_native_children;
}  // namespace

void RegisterNativeChildWindows(NativeChildWindows* windows) { g_live_native_children.push_back(windows); }

void UnregisterNativeChildWindows(NativeChildWindows* windows) {
    std::erase(g_live_native_children, windows);
}

// Only compares addresses, so it may be asked about a window that has already been destroyed.
bool NativeChildWindowsLive(const NativeChildWindows* windows) {
    return std::find(g_live_native_children.begin(), g_live_native_children.end(), windows) !=
           g_live_native_children.end();
}

NativeChildWindows* PaintingNativeChildWindows() { return g_painting_native_children; }

ScopedNativeChildWindows::ScopedNativeChildWindows(NativeChildWindows* windows)
    : outer_(g_painting_native_children) {
    g_painting_native_children = windows;
}

// Restoring the outer value lets paints nest, provided the scopes end in reverse order.
ScopedNativeChildWindows::~ScopedNativeChildWindows() { g_painting_native_children = outer_; }

}  // namespace tl::editor
