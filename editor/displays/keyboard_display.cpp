/*
 * Draws a piano keyboard and turns mouse presses and computer keys into key-down and key-up
 * notifications for the engine module. Both inputs are mapped to a MIDI note and go through Play,
 * which consults the latch; Hold and Release then change held_, notify the engine if there is a
 * link and ask for a repaint. draw reads held_, so the picture follows the panel's own record even
 * without a link.
 */
#include "editor/displays/keyboard_display.h"

#include <algorithm>

#include "editor/displays/display_text.h"
#include "engine/midi/ug_midi_keyboard.h"
#include "editor/editor_messages.h"

namespace tl::editor {

namespace {

// Semitones of the white keys of an octave from C.
constexpr int32_t kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

int32_t WhiteKeyNote(int32_t index) { return KeyboardDisplay::kLowestNote + index / 7 * 12 + kWhiteSemitones[index % 7]; }

// No black key after E and after B.
bool HasBlackKeyAfter(int32_t white_index) { return white_index % 7 != 2 && white_index % 7 != 6; }

}  // namespace

int32_t KeyboardDisplay::NoteAt(Point p, Point size) {
    const int32_t b = KeyWidth(size.x);
    const int32_t x = std::max(p.x, 0);
    // Positions count in half keys, 14 to an octave: even numbers are white keys, odd ones the
    // boundaries between them. With b = 6, x = 20 gives c = 6, the F.
    int32_t c = x / b * 2;
    if (p.y < size.y / 2) {
        // Adding half a key picks the nearest boundary: b = 6 and x = 5 give a = 1, the C sharp.
        // Slot 5 lies between E and F, so there the white key stays.
        const int32_t a = (x + b / 2) / b * 2 - 1;
        if (a % 14 != 5) c = a;
    }
    int32_t d = c % 14;
    // E and F are one semitone apart, so numbers above E drop by one: the F at 6 becomes 5, note
    // 41.
    if (d > 4) d -= 1;
    const int32_t note = d + c / 14 * 12 - (d > 11 ? 1 : 0) + kLowestNote;
    return std::clamp(note, 0, 127);
}

int32_t KeyboardDisplay::NoteOfKey(int32_t key) {
    struct KeyNote {
        char key;
        int8_t note;
    };
    static constexpr KeyNote kMap[] = {
        {'Z', 48}, {'S', 49}, {'X', 50}, {'D', 51}, {'C', 52}, {'V', 53}, {'G', 54}, {'B', 55}, {'H', 56}, {'N', 57},
        {'J', 58}, {'M', 59}, {'Q', 60}, {'2', 61}, {'W', 62}, {'3', 63}, {'E', 64}, {'R', 65}, {'5', 66}, {'T', 67},
        {'6', 68}, {'Y', 69}, {'7', 70}, {'U', 71}, {'I', 72}, {'9', 73}, {'O', 74}, {'0', 75}, {'P', 76},
    };
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    for (const KeyNote& k : kMap)
        if (k.key == key) return k.note;
    return -1;
}

void KeyboardDisplay::on_open(CMyOwnerDrawn& window) { window.set_keyboard_receiver(&window); }

void KeyboardDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    const int32_t w = size.x, h = size.y, b = KeyWidth(w);
    canvas.fill_rect({0, 0, w, h}, Rgb(255, 255, 255));
    for (int32_t i = 0; i * b < w; ++i) {
        if (held(WhiteKeyNote(i))) canvas.fill_rect({i * b + 1, 0, (i + 1) * b, h}, kHeldColour);
        canvas.line({i * b, 0}, {i * b, h}, 0);
    }
    // A black key begins two thirds into its white key and is as wide again, which centres it on
    // the boundary: for b = 6 it covers 4 to 8.
    const int32_t black = 2 * b / 3;
    for (int32_t i = 0; black + i * b < w; ++i) {
        if (!HasBlackKeyAfter(i)) continue;
        const int32_t x = black + i * b;
        canvas.fill_rect({x, 0, x + black, h / 2}, held(WhiteKeyNote(i) + 1) ? kHeldColour : 0);
    }
    const Colour latch_colour = latch_ ? kLatchOnColour : kLatchOffColour;
    DrawTtyText(window, canvas, 0, 0, "T", kAlignLeft, &latch_colour);
}

void KeyboardDisplay::Hold(CMyOwnerDrawn& window, int32_t note) {
    // The index is not checked here, so callers must pass 0 to 127; NoteAt clamps to that, and the
    // -1 of NoteOfKey is turned away before Play.
    held_[size_t(note)] = true;
    if (EngineLink* link = window.get_engine_link()) link->NotifyEngine(window.module(), ug_midi_keyboard::kNotifyKeyDown, note);
    window.repaint();
}

void KeyboardDisplay::Release(CMyOwnerDrawn& window, int32_t note) {
    if (note < 0 || note > 127) return;
    held_[size_t(note)] = false;
    if (EngineLink* link = window.get_engine_link()) link->NotifyEngine(window.module(), ug_midi_keyboard::kNotifyKeyUp, note);
    window.repaint();
}

void KeyboardDisplay::Play(CMyOwnerDrawn& window, int32_t note) {
    if (latch_ && held(note)) {
        Release(window, note);
        return;
    }
    Hold(window, note);
    current_ = note;
}

void KeyboardDisplay::on_draw_mouse_down(CMyOwnerDrawn& window, uint32_t, Point p) {
    if (p.x <= 10 && p.y <= 10) {
        latch_ = !latch_;
        if (!latch_)
            for (int32_t n = 0; n < 128; ++n)
                if (held_[size_t(n)]) Release(window, n);
        window.repaint();
        return;
    }
    Play(window, NoteAt(p, window.size()));
}

void KeyboardDisplay::on_draw_mouse_move(CMyOwnerDrawn& window, uint32_t, Point p) {
    if (current_ < 0) return;
    const int32_t note = NoteAt(p, window.size());
    if (note == current_) return;
    if (!latch_) Release(window, current_);
    Play(window, note);
}

void KeyboardDisplay::on_draw_mouse_up(CMyOwnerDrawn& window, uint32_t, Point) {
    const EngineLink* link = window.get_engine_link();
    if (link == nullptr || !link->EngineRunning()) ShowMessage("Press 'Play' button before using the keyboard.");
    if (!latch_ && current_ >= 0) Release(window, current_);
    current_ = -1;
}

void KeyboardDisplay::on_draw_key_down(CMyOwnerDrawn& window, int32_t key, int32_t repeat, uint32_t flags) {
    if (flags & (kKeyShift | kKeyControl)) return;
    const int32_t note = NoteOfKey(key);
    if (note < 0) return;
    const size_t slot = size_t(note);
    // Slots are notes, not key codes. With latch on, a repeat let through would reach Play and
    // release the note just held.
    if (repeat > 1 || keys_down_[slot]) return;  // auto-repeat
    keys_down_[slot] = true;
    Play(window, note);
}

void KeyboardDisplay::on_draw_key_up(CMyOwnerDrawn& window, int32_t key, int32_t, uint32_t flags) {
    const int32_t note = NoteOfKey(key);
    if (note < 0) return;
    // Cleared ahead of the modifier test; otherwise a key let go with Shift down would count as a
    // repeat at its next press.
    keys_down_[size_t(note)] = false;
    if (flags & (kKeyShift | kKeyControl)) return;
    if (!latch_) Release(window, note);
}

}  // namespace tl::editor
