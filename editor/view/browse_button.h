// The button beside a file name's edit box (CMyBrowseButton): a press asks
// for a file of the parameter's extension ("wav" until a parameter is
// bound), starting from the parameter's file name, and sets the parameter
// to the chosen path (file_chooser.h).
//
// Windowless until the window backends exist: it draws its own face, an
// open folder.
//
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "editor/binding/param_watcher.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CMyBrowseButton final : public CPaintObject, public ParamWatcher {
public:
    explicit CMyBrowseButton(doc::generic_parameter* parameter);

    const std::string& extension() const { return extension_; }
    const std::string& file_name() const { return file_name_; }

    // Also takes the parameter's file extension.
    void set_parameter(doc::generic_parameter* parameter) override;
    void on_value_changed() override;
    Point get_min_size() override { return {20, 20}; }
    void draw_self(Canvas& canvas) override;
    void handle_mouse_down(uint32_t flags, Point p) override;
    void handle_mouse_up(uint32_t flags, Point p) override;
    void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) override;

private:
    void Browse();

    std::string extension_ = "wav";
    std::string file_name_;
    bool pressed_ = false;
};

}  // namespace tl::editor
