// Up-down arrows beside an edit box (CMySpinButtonCtrl): they step the
// parameter's integer value by one within its integer range (1 to 128 when
// it has none); the edit box beside them shows the value.
//
// Until the window backends give it a native up-down control it is
// windowless: a press on the upper half steps up, on the lower half down;
// Up and Down do the same.
//
// Threads: the user-interface thread.
#pragma once

#include "editor/binding/param_watcher.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CMySpinButtonCtrl final : public CPaintObject, public ParamWatcher {
public:
    explicit CMySpinButtonCtrl(doc::generic_parameter* parameter);

    int32_t position() const { return position_; }
    int32_t low() const { return low_; }
    int32_t high() const { return high_; }
    // As a press of an arrow: one up (+1) or down (-1), within the range.
    void step(int32_t direction);

    Point get_min_size() override;
    void draw_self(Canvas& canvas) override;
    void on_value_changed() override;
    void handle_mouse_down(uint32_t flags, Point p) override;
    void handle_mouse_up(uint32_t flags, Point p) override;
    void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) override;

private:
    int32_t position_ = 1;
    int32_t low_ = 1;
    int32_t high_ = 128;
    int32_t held_ = 0;  // the arrow drawn pressed: +1, -1, or 0
};

}  // namespace tl::editor
