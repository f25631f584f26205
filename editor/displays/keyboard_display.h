// The panel keyboard (Ctl_Keyboard2): a piano keyboard from C (note 36)
// that plays its engine module (ug_midi_keyboard) with the mouse and, as the
// panel's keyboard receiver, with the computer keys (Z row and Q row, two
// octaves from note 48). The "T" in the corner toggles latch: latched notes
// stay held until pressed again.
//
// Threads: the user-interface thread.
#pragma once

#include <array>
#include <bitset>

#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class KeyboardDisplay final : public hasOwnerDrawn {
public:
    static constexpr int32_t kLowestNote = 36;
    static constexpr Colour kHeldColour = Rgb(255, 0, 0);
    static constexpr Colour kLatchOnColour = Rgb(0, 240, 0);
    static constexpr Colour kLatchOffColour = Rgb(100, 100, 100);

    // The white key width of a window w wide.
    static int32_t KeyWidth(int32_t w) { return w / 50 + 4; }
    // The note under a point of a window of that size (0 to 127).
    static int32_t NoteAt(Point p, Point size);
    // The note a computer key plays, or -1.
    static int32_t NoteOfKey(int32_t key);

    void on_open(CMyOwnerDrawn& window) override;
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    Point get_draw_size() const override { return {120, 19}; }
    void on_draw_mouse_down(CMyOwnerDrawn& window, uint32_t flags, Point p) override;
    void on_draw_mouse_move(CMyOwnerDrawn& window, uint32_t flags, Point p) override;
    void on_draw_mouse_up(CMyOwnerDrawn& window, uint32_t flags, Point p) override;
    void on_draw_key_down(CMyOwnerDrawn& window, int32_t key, int32_t repeat, uint32_t flags) override;
    void on_draw_key_up(CMyOwnerDrawn& window, int32_t key, int32_t repeat, uint32_t flags) override;

    bool held(int32_t note) const { return note >= 0 && note < 128 && held_[size_t(note)]; }
    bool latch() const { return latch_; }
    int32_t current() const { return current_; }

private:
    // A press on a note: with latch a held note is released, else held and current.
    void Play(CMyOwnerDrawn& window, int32_t note);
    void Hold(CMyOwnerDrawn& window, int32_t note);
    void Release(CMyOwnerDrawn& window, int32_t note);

    std::bitset<128> held_;
    std::bitset<256> keys_down_;  // computer keys held, to tell auto-repeat
    int32_t current_ = -1;
    bool latch_ = false;
};

}  // namespace tl::editor
