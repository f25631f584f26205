// The panel element of a "VST Plugin" module whose plug-in has an editor of
// its own: a place of the editor's size into which the plug-in's editor
// opens as a native child of the editor window, at the first paint that
// offers native children. Where none are offered (a headless panel) the
// place shows the plug-in's name. A plug-in whose editor is already open
// elsewhere says "Can't open VST Panel twice".
//
// Threads: the user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "document/model/hosted_plugin_state.h"
#include "editor/displays/owner_drawn.h"
#include "editor/visual/native_child.h"

namespace tl::editor {

class HostedPluginDisplay final : public hasOwnerDrawn {
public:
    HostedPluginDisplay(std::shared_ptr<doc::HostedPluginState> plugin, std::string name);
    ~HostedPluginDisplay() override;

    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    Point get_draw_size() const override { return size_; }
    void on_close(CMyOwnerDrawn& window) override { Close(); }

private:
    void Close();

    std::shared_ptr<doc::HostedPluginState> plugin_;
    std::string name_;
    Point size_{20, 20};
    NativeChildWindows* windows_ = nullptr;
    void* child_ = nullptr;
    Rect placed_{};
    bool refused_ = false;
};

}  // namespace tl::editor
