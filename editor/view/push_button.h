// A momentary push button (CMyButton): pressing it (the mouse, or Space)
// sets 1, releasing it sets 0, each time to the bound parameter's
// normalised value, then the menu mapper, then its own property 0
// "Position", which the document's connections may tie to a feature.
//
// Until the window backends give it a native button it is windowless and
// draws its own face with the caption in the "control_edit" font.
//
// Threads: the user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "editor/binding/control_mapper.h"
#include "editor/binding/features.h"
#include "editor/binding/param_watcher.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CMyButton final : public CPaintObject,
                        public ParamWatcher,
                        public control_float_normalised,
                        public has_control_properties {
public:
    explicit CMyButton(std::string caption, doc::generic_parameter* parameter = nullptr,
                       std::unique_ptr<control_mapper_bmc_menu> menu = nullptr);

    bool pressed() const { return pressed_; }
    const std::string& caption() const { return caption_; }

    // 0 "Position".
    std::optional<Property> get_property(int32_t index) override;
    // The caption's extent plus 8 by 4; 20 by 15 without a caption.
    Point get_min_size() override;
    void draw_self(Canvas& canvas) override;
    void handle_mouse_down(uint32_t flags, Point p) override;
    void handle_mouse_up(uint32_t flags, Point p) override;
    void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) override;
    void handle_key_up(int32_t key, int32_t repeat, uint32_t flags) override;
    void on_command(int32_t id, Point) override {
        if (menu_) menu_->on_command(id);
    }

private:
    void Set(float value);

    std::string caption_;
    std::unique_ptr<control_mapper_bmc_menu> menu_;
    bool pressed_ = false;
};

}  // namespace tl::editor
