/*
 * Opens the plug-in's own editor inside the panel from the paint path and keeps it aligned with
 * the window from then on. The first draw that finds native children creates one and hands it to
 * OpenEditor; later draws move it when its place has changed. Close, reached from on_close and the
 * destructor, undoes this and does nothing when there is no child.
 */
#include "editor/displays/hosted_plugin_display.h"

namespace tl::editor {

HostedPluginDisplay::HostedPluginDisplay(std::shared_ptr<doc::HostedPluginState> plugin, std::string name)
    : plugin_(std::move(plugin)), name_(std::move(name)) {
    int32_t w = 20, h = 20;
    plugin_->EditorSize(&w, &h);
    size_ = {w, h};
}

HostedPluginDisplay::~HostedPluginDisplay() { Close(); }

void HostedPluginDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    canvas.fill_rect({0, 0, size.x, size.y}, Rgb(24, 24, 32));
    const Point at = window.to_window_coords({0, 0});
    const Rect place{at.x, at.y, at.x + size_.x, at.y + size_.y};
    if (child_ == nullptr && !refused_) {
        if (NativeChildWindows* windows = PaintingNativeChildWindows()) {
            child_ = windows->CreateChild(place, [this] {
                plugin_->CloseEditor();
                child_ = nullptr;
                windows_ = nullptr;
            });
            if (child_ != nullptr && plugin_->OpenEditor(child_)) {
                windows_ = windows;
                placed_ = place;
            } else {
                if (child_ != nullptr) windows->DestroyChild(child_);
                child_ = nullptr;
                // Stays set for the life of this display, so a failed attempt is not repeated at
                // each paint.
                refused_ = true;
            }
        }
    } else if (child_ != nullptr && windows_ == PaintingNativeChildWindows() && windows_ != nullptr &&
               (place.left != placed_.left || place.top != placed_.top)) {
        windows_->MoveChild(child_, place);
        placed_ = place;
    }
    if (child_ != nullptr) return;
    canvas.text_state().colour = Rgb(220, 220, 220);
    canvas.text_state().transparent = true;
    canvas.text_out(4, 4, refused_ ? "Can't open VST Panel twice" : name_);
}

void HostedPluginDisplay::Close() {
    if (child_ == nullptr) return;
    plugin_->CloseEditor();
    // The host of the child may be gone before this display, so windows_ is checked before it is
    // used.
    if (NativeChildWindowsLive(windows_)) windows_->DestroyChild(child_);
    child_ = nullptr;
    windows_ = nullptr;
}

}  // namespace tl::editor
