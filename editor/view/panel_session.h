// A patch's panel kept open without a window: built once at the stored
// panel size, it takes mouse and key input as a window would hand it over
// and paints on demand. The plug-in keeps one for its headless panel calls,
// and tests drive controls through it.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "document/model/document.h"
#include "editor/view/panel_view.h"

namespace tl::editor {

// One piece of input as a window hands it over (kinds as the plug-in's
// panel-input call numbers them).
struct PanelEvent {
    enum Kind : int32_t { kPress = 1, kMove, kRelease, kKeyDown, kKeyUp, kChar, kContextMenu };
    Kind kind;
    Point p{};         // window coordinates, for the mouse
    int32_t key = 0;   // a Windows virtual key code, or the typed character
    uint32_t flags = 0;  // MouseFlags for the mouse, KeyFlags for keys
};

class PanelSession {
public:
    // Opens the patch container's panel; valid() is false when the document
    // has no patch container or no panel size. The engine link, if any,
    // must outlive the session.
    explicit PanelSession(const doc::CTonelatheDocBase& document, EngineLink* engine = nullptr);
    ~PanelSession();

    bool valid() const { return view_ != nullptr; }
    Point size() const { return size_; }
    CTonelatheViewBase* view() const { return view_.get(); }

    // Window coordinates; flags as a mouse message carries them
    // (kMouseControl while Control is held). Moves and the release go to
    // the visual that captured the mouse, if any.
    void press(Point p, uint32_t flags);
    void move(Point p, uint32_t flags);
    void release(Point p, uint32_t flags);
    // A press first takes the focus from a visual elsewhere, as a click
    // on another window does (an edit box commits its text then).
    // Keys and typed characters go to the focused visual (flags: KeyFlags).
    void key_down(int32_t key, uint32_t flags);
    void key_up(int32_t key, uint32_t flags);
    void character(int32_t key, uint32_t flags);
    // A right click: the visual under p offers its menu entries, and the
    // one chosen goes back to it. Nothing while a visual holds the mouse.
    void context_menu(Point p);
    // Any of the above; false for an unknown kind.
    bool input(const PanelEvent& event);
    // The tool tip of the visual under p; empty for none.
    std::string tooltip(Point p) const;

    // Whether anything was invalidated since the last paint.
    bool needs_paint() const;

    // The whole panel into a surface of at least its size.
    bool paint(const SurfaceView& surface);

private:
    // The visual under p (window coordinates) or the capturing one, and p in its coordinates.
    CVisualOb* Target(Point p, Point* local) const;
    bool InTree(const CVisualOb* visual) const;

    std::unique_ptr<CTonelatheViewBase> view_;
    Point size_{};
};

}  // namespace tl::editor
