// Knobs, sliders, buttons and bar graphs drawn from a skin image
// (CMyBmpCtrl): the image's descriptor says what kind of control it is
// (control type), how the mouse acts on it (mode letter) and its geometry.
// The value is a percent, 0 to 100, bound through a mapper (owned) to a
// parameter; a change from anywhere comes back through the mapper and
// redraws the control when the frame or handle position it selects moves.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/model/skin_info.h"
#include "editor/binding/control_mapper.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

// Control types and mode letters of a control image's descriptor.
enum BitmapControlType : int32_t { kSliderImage = 0, kKnobImage = 1, kButtonImage = 2, kBarGraphImage = 3 };
enum BitmapMouseMode : int32_t {
    kDragVertical = 0,
    kDragHorizontal = 1,
    kPressRelease = 2,
    kDragRotary = 3,
    kStepFrames = 4,
};

class CMyBmpCtrl : public CPaintObject {
public:
    // The mapper (may be null) is owned; toggle makes a button flip on each press.
    CMyBmpCtrl(std::string image_name, std::unique_ptr<control_mapper_bmc> binding, bool toggle = false);
    ~CMyBmpCtrl() override;

    // A user's (or a key's) new value, 0 to 100 (0 to 1 for the controls of
    // control objects): nothing when it is the current one; else the binding
    // takes it and its notification redraws.
    void set_value(float value);
    float value() const { return value_; }
    // The pixel offset the value selects: a frame's top row, a handle's
    // place, or the lit rows of a bar graph.
    int32_t position() const { return position_; }
    // The frame shown by a knob or button (the position in frame heights).
    int32_t frame() const;
    const doc::CAnimBitmap* image() const { return image_; }
    // The bound value changed: show it (percent = normalised × 100).
    void on_value_changed();
    // Shows a value without asking the binding (a stepping button's press).
    void show_normalised(float value);
    // A non-zero scale selects wrapped frames (rotary switches).
    void set_wrap(float offset, float scale) {
        wrap_offset_ = offset;
        wrap_scale_ = scale;
    }

    // The image's frame size; 20 by 20 without an image.
    Point get_min_size() override;
    std::string get_tooltip_text() const override;
    void open() override;
    void draw_self(Canvas& canvas) override;
    void on_command(int32_t id, Point) override {
        if (binding_) binding_->on_command(id);
    }

    void handle_mouse_down(uint32_t flags, Point p) override;
    void handle_mouse_up(uint32_t flags, Point p) override;
    // Drags by the image's mode; Control (kMouseControl) makes them fine.
    void handle_mouse_move(uint32_t flags, Point p) override;
    // Up and Right add 1 percent, Left and Down take 1; Space presses and
    // releases a button.
    void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) override;
    void handle_key_up(int32_t key, int32_t repeat, uint32_t flags) override;

protected:
    // The controls of control objects: the value is 0 to 1, frames are
    // chosen from the exact value, and rotary drags weigh their moves
    // differently (see the .cpp).
    struct NormalisedValue {};
    CMyBmpCtrl(std::string image_name, bool toggle, NormalisedValue);

    // The image by name: from the skin in force, as a colour image.
    virtual const doc::CAnimBitmap* FindImage(const std::string& name);
    // Hands a user's value on to what the control is bound to.
    virtual void Commit(float value);
    // Draws a part of the image (tinted controls tint it).
    virtual void DrawPart(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy);
    bool LoadImage();
    // Recomputes the position and redraws when it moved.
    void UpdatePosition();
    void set_shown_value(float value) { value_ = value; }
    const std::string& image_name() const { return image_name_; }

private:
    int32_t PositionFor(float value) const;
    int32_t FrameFor(float value) const;
    void Press();
    void Release();
    int32_t mode() const { return image_ ? image_->mode_letter : 0; }
    float Clamp(float v) const;

    const doc::CAnimBitmap* image_ = nullptr;
    int32_t position_ = 0;
    float drag_vote_ = 0.f;
    bool toggle_;
    std::string image_name_;
    float value_ = 0.f;
    std::unique_ptr<control_mapper_bmc> binding_;
    float wrap_offset_ = 0.f;
    float wrap_scale_ = 0.f;
    // The value of the full range: 100, or 1 for the normalised controls.
    float full_ = 100.f;
    Point last_point_{};
    bool image_tried_ = false;
};

}  // namespace tl::editor
