// The envelope editor's graph (Ctl_Env_Edit): the envelope's points over a
// visible time span, with handles to drag, arrow keys to nudge the current
// point, a zoom button (top right: left half in, right half out) and a
// menu to delete, insert and mark the sustain point. Every change is
// written back to the control's text, which the engine reads when it is
// next built.
//
// Threads: the user-interface thread.
#pragma once

#include <array>
#include <bitset>
#include <memory>

#include "document/model/control.h"
#include "editor/displays/envelope_segment_field.h"
#include "editor/displays/envelope_shape.h"
#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class EnvelopeDisplay final : public hasOwnerDrawn {
public:
    static constexpr int32_t kDeleteSegment = 34985;
    static constexpr int32_t kInsertSegment = 34986;
    static constexpr int32_t kSustainSegment = 34987;
    static constexpr double kMinSpan = 0.01;  // seconds
    static constexpr double kMaxSpan = 1000.0;
    static constexpr double kLastPointLimit = 999.0;
    static constexpr Colour kGridColour = Rgb(0, 100, 0);
    static constexpr Colour kCurveColour = Rgb(0, 255, 0);
    static constexpr Colour kCurrentColour = Rgb(255, 255, 255);

    explicit EnvelopeDisplay(doc::CControl& control);

    // The edit boxes' parameters, in the order Cur Segment, Segment Rate, Segment Level.
    EnvelopeSegmentField& field(int32_t kind) { return *fields_[size_t(kind)]; }
    // Makes point i current (held to the points there are).
    void SelectPoint(int32_t i);
    // Moves the current point to that many seconds after the previous one.
    void SetSegmentTime(double seconds);
    // Sets the current point's level, unless it is the last point.
    void SetSegmentLevel(double level);

    void on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) override;
    // The window, while open: the way to the engine for a changed shape.
    void on_open(CMyOwnerDrawn& window) override { window_ = &window; }
    void on_close(CMyOwnerDrawn& window) override { window_ = nullptr; }
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    bool takes_focus() const override { return true; }
    void on_draw_mouse_down(CMyOwnerDrawn& window, uint32_t flags, Point p) override;
    void on_draw_mouse_move(CMyOwnerDrawn& window, uint32_t flags, Point p) override;
    void on_draw_mouse_up(CMyOwnerDrawn& window, uint32_t flags, Point p) override;
    void on_draw_key_down(CMyOwnerDrawn& window, int32_t key, int32_t repeat, uint32_t flags) override;
    void on_draw_key_up(CMyOwnerDrawn& window, int32_t key, int32_t repeat, uint32_t flags) override;
    void add_draw_menu_items(CMyOwnerDrawn& window, std::vector<MenuEntry>& menu, Point p) override;
    bool on_draw_command(CMyOwnerDrawn& window, int32_t id, Point p) override;

    const EnvelopeShape& shape() const { return shape_; }
    int32_t current() const { return current_; }
    double span() const { return span_; }
    // The point whose 7 by 7 handle holds p in a window of that size, or -1.
    int32_t PointAt(Point p, Point size) const;

private:
    Point PixelOf(const EnvelopePoint& point, Point size) const;
    // Moves the current point, held between its neighbours' times and to -1 … 1.
    void MoveCurrent(double time, double level);
    // Writes the text back, tells the fields and repaints the windows.
    void Store();
    void Changed();

    doc::CControl& control_;
    EnvelopeShape shape_;
    double span_ = 3.0;    // visible seconds
    int32_t current_ = 0;
    bool dragging_ = false;
    std::bitset<256> keys_down_;  // to tell auto-repeat
    std::array<std::unique_ptr<EnvelopeSegmentField>, 3> fields_;
    CMyOwnerDrawn* window_ = nullptr;
};

}  // namespace tl::editor
