// A parameter as a vertical track bar (CMySliderCtrl): positions 0 to 100
// from the top, so the top is the maximum: position = round(100 - 100 ×
// normalised value), and moving the thumb sets the value (100 - position) /
// 100. Ticks every 10 positions.
//
// Until the window backends give it a native track bar it is windowless: a
// press or a drag puts the thumb at the pointer, Up and Down move it one
// position, Page Up and Page Down ten.
//
// Threads: the user-interface thread.
#pragma once

#include "editor/binding/param_watcher.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CMySliderCtrl final : public CPaintObject, public ParamWatcher {
public:
    explicit CMySliderCtrl(doc::generic_parameter* parameter);

    int32_t position() const { return position_; }
    // As the user's move of the thumb (limited to 0 to 100).
    void move_to(int32_t position);

    Point get_min_size() override { return {kWidth, 90}; }
    void draw_self(Canvas& canvas) override;
    void on_value_changed() override;
    void handle_mouse_down(uint32_t flags, Point p) override;
    void handle_mouse_move(uint32_t flags, Point p) override;
    void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) override;

    static constexpr int32_t kWidth = 26;
    static constexpr int32_t kThumbHeight = 10;

private:
    int32_t PositionAt(int32_t y) const;
    int32_t ThumbCentre() const;

    int32_t position_ = 100;
};

}  // namespace tl::editor
