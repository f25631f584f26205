// The read-out edit box of a parameter (CMyEdit): the parameter's value as
// text that the user may retype. Typing marks the box changed; the text is
// committed to the parameter when the box loses the focus, never earlier.
// Any change of the parameter rewrites the text and unmarks it.
//
// Until the window backends give it a native edit window it is windowless:
// it draws its own box in the skin's "control_edit" font and takes typed
// characters through on_char, which is how the headless panel and the
// tests drive it.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "editor/binding/param_watcher.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CMyEdit final : public CPaintObject, public ParamWatcher {
public:
    // Characters the box is sized for; 0 picks 6 for a text parameter, else 4.
    CMyEdit(doc::generic_parameter* parameter, int32_t characters);

    const std::string& text() const { return text_; }
    bool changed() const { return changed_; }

    // Width: characters × the font's average character width + 2; height:
    // the average character height.
    Point get_min_size() override;
    void draw_self(Canvas& canvas) override;
    void on_value_changed() override;
    // Getting the focus selects the whole text, so typing replaces it.
    void set_focus() override;
    void on_kill_focus() override;
    void handle_mouse_down(uint32_t flags, Point p) override { set_focus(); }
    // Printable characters type, Backspace (8) deletes; Tab and Enter move the focus on.
    void handle_char(int32_t key, int32_t repeat, uint32_t flags) override;

    // The most characters a commit reads.
    static constexpr size_t kMaxCommit = 256;

private:
    int32_t characters_;
    std::string text_;
    bool changed_ = false;
    bool all_selected_ = false;
};

}  // namespace tl::editor
