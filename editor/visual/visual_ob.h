// The visual object model of the panel: a tree of visuals rooted in the
// view. A visual has a rectangle in its parent's coordinates, flag bits, a
// parent and children reached through an iterator; it paints itself and its
// children onto a canvas, answers hit tests, takes mouse and keyboard input
// and watches the document object it shows.
//
// Window-owning visuals (CWndOb: the view, and later native controls) are
// where painting starts; all others (CPaintObject) are windowless and drawn
// by their parent. Layout editing (selecting, moving and resizing visuals
// with the mouse) belongs to the desktop editor and is not part of the
// plug-in: is_layout_editable() is always false here.
//
// Ownership: a parent deletes its owned children (flag kOwnedByParent) when
// it closes or dies; other children are deleted by whoever made them, and
// unlink themselves from their parent (flag kUnlinkOnDestroy).
//
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/model/doc_object.h"
#include "document/model/skin_info.h"
#include "editor/canvas/canvas.h"
#include "editor/visual/engine_link.h"
#include "editor/visual/popup_menu.h"

namespace tl::editor {

enum VisualFlags : uint32_t {
    kFillFace = 0x2,                 // fill the own rectangle before drawing (structure view)
    kCentreInCell = 0x4,             // centred horizontally in its grid cell
    kOpen = 0x8,                     // open: registered with its document object
    kStretchWidth = 0x10,            // takes its grid column's width; the last one's column gets spare width
    kResizable = 0x20,
    kDisplayOnly = 0x40,             // takes no mouse presses
    kHitChildren = 0x80,             // hit tests go to the children; the visual alone is never hit
    kOwnedByParent = 0x100,          // deleted by its parent
    kMovable = 0x200,
    kFocusable = 0x400,
    kStretchHeight = 0x800,          // takes its grid row's height; the last one's row gets spare height
    kUnlinkOnDestroy = 0x1000,
    kHasToolTip = 0x4000,
    kRedrawNow = 0x10000,            // a change redraws at once (redraw_child_now) instead of invalidating
    kHitChildrenOutsideLayout = 0x20000,  // as kHitChildren while layout editing is off
    kRepaintAfterMove = 0x40000,
    kToolTipFromParent = 0x80000,
    kNoDecorators = 0x100000,
};

// View kinds: which view a visual belongs to.
inline constexpr int32_t kViewPanel = 128;
inline constexpr int32_t kViewStructure = 256;

// Z-order values: a parent keeps its children sorted by descending z-order.
inline constexpr int32_t kZConnection = 0;
inline constexpr int32_t kZPanelBox = 1;
inline constexpr int32_t kZNormal = 100;

// Key input: the key codes a Windows keyboard message carries, and flag
// bits for the modifier keys held.
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyEnter = 13;
enum KeyFlags : uint32_t { kKeyShift = 1, kKeyControl = 2 };
inline constexpr int32_t kKeySpace = 32;
inline constexpr int32_t kKeyLeft = 37;
inline constexpr int32_t kKeyUp = 38;
inline constexpr int32_t kKeyRight = 39;
inline constexpr int32_t kKeyDown = 40;
// Mouse input: flag bits of a Windows mouse message for the keys held.
enum MouseFlags : uint32_t { kMouseShift = 0x4, kMouseControl = 0x8 };

class CVisualOb;
class CWndOb;

// Walks and edits the children of one visual. The caller owns it.
class GenericIterator {
public:
    virtual ~GenericIterator() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool done() const = 0;
    virtual CVisualOb* current() const = 0;
    // Removes the current child and returns it; the iterator moves to the next.
    virtual CVisualOb* remove_current() = 0;
    // Positions on the child; false (and done) when it is not there.
    virtual bool find(const CVisualOb* child) = 0;
    virtual void insert_front(CVisualOb* child) = 0;
    virtual void append(CVisualOb* child) = 0;
    // Inserts before the current child (at the end when done); stays on the current one.
    virtual void insert_before(CVisualOb* child) = 0;
    virtual void last() = 0;
    virtual void previous() = 0;
};

// Iterates a child list (panel roots, free groups); it_visual_ob_group adds
// grid bookkeeping on removal.
class it_visual_ob_list : public GenericIterator {
public:
    explicit it_visual_ob_list(std::vector<CVisualOb*>& list) : list_(list) {}
    void first() override { i_ = 0; }
    void next() override { ++i_; }
    bool done() const override { return i_ < 0 || size_t(i_) >= list_.size(); }
    CVisualOb* current() const override { return done() ? nullptr : list_[size_t(i_)]; }
    CVisualOb* remove_current() override;
    bool find(const CVisualOb* child) override;
    void insert_front(CVisualOb* child) override;
    void append(CVisualOb* child) override { list_.push_back(child); }
    void insert_before(CVisualOb* child) override;
    void last() override { i_ = int64_t(list_.size()) - 1; }
    void previous() override { --i_; }

protected:
    std::vector<CVisualOb*>& list_;
    int64_t i_ = 0;
};

// Iterates the one child slot of a visual (the view, a border): inserting
// fills the slot, removing empties it.
class it_visual_ob_single final : public GenericIterator {
public:
    explicit it_visual_ob_single(CVisualOb*& slot) : slot_(slot) {}
    void first() override { at_ = 0; }
    void next() override { at_ = 1; }
    bool done() const override { return at_ != 0 || slot_ == nullptr; }
    CVisualOb* current() const override { return done() ? nullptr : slot_; }
    CVisualOb* remove_current() override;
    bool find(const CVisualOb* child) override;
    void insert_front(CVisualOb* child) override { slot_ = child; }
    void append(CVisualOb* child) override { slot_ = child; }
    void insert_before(CVisualOb* child) override { slot_ = child; }
    void last() override { at_ = 0; }
    void previous() override { at_ = 1; }

private:
    CVisualOb*& slot_;
    int at_ = 0;
};

// The children of a leaf: always done.
class it_visual_ob_list_empty final : public GenericIterator {
public:
    void first() override {}
    void next() override {}
    bool done() const override { return true; }
    CVisualOb* current() const override { return nullptr; }
    CVisualOb* remove_current() override { return nullptr; }
    bool find(const CVisualOb*) override { return false; }
    void insert_front(CVisualOb*) override {}
    void append(CVisualOb*) override {}
    void insert_before(CVisualOb*) override {}
    void last() override {}
    void previous() override {}
};

class CVisualOb;

// Who holds the keyboard focus, the mouse and the keyboard-receiver role.
// One set per window tree: panels of several instances share the host's
// user-interface thread and must not take these from each other. A visual
// that goes away is cleared from every set.
struct InputState {
    InputState();
    ~InputState();
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    CVisualOb* focused = nullptr;
    CVisualOb* capturing = nullptr;
    CVisualOb* keyboard_receiver = nullptr;
};

class CVisualOb : public doc::ObjectWatcher {
public:
    CVisualOb();
    CVisualOb(const CVisualOb&) = delete;
    CVisualOb& operator=(const CVisualOb&) = delete;
    // Unlinks from the parent (under kUnlinkOnDestroy), leaves its document
    // object's notifier, and is forgotten as the focused, capturing or
    // keyboard-receiving visual.
    ~CVisualOb() override;

    // Notifications from the document object: 34 re-sorts the visual among
    // its siblings and raises it; 35 takes the object's stored rectangle
    // when the data is this visual's view kind.
    virtual void on_notify(doc::CDocOb& source, int32_t code, intptr_t data);
    void OnObjectNotify(doc::CDocOb& source, int32_t code, intptr_t data) final { on_notify(source, code, data); }

    virtual std::string get_tooltip_text() const;
    virtual bool is_layout_editable() const { return parent_ ? parent_->is_layout_editable() : false; }
    virtual int32_t get_grid_size() const { return 1; }
    virtual CWndOb* get_host_window() { return parent_ ? parent_->get_host_window() : nullptr; }
    virtual const doc::SkinInfo* get_skin() const { return parent_ ? parent_->get_skin() : nullptr; }
    // The engine behind the panel; null when the panel runs without one.
    virtual EngineLink* get_engine_link() const { return parent_ ? parent_->get_engine_link() : nullptr; }
    virtual std::unique_ptr<GenericIterator> create_child_iterator();
    virtual void on_key_down(int32_t key, int32_t repeat, uint32_t flags);
    virtual void on_key_up(int32_t key, int32_t repeat, uint32_t flags);
    virtual void on_char(int32_t key, int32_t repeat, uint32_t flags) {}
    virtual void on_kill_focus();
    // A point of this visual in the coordinates of its window tree's root.
    virtual Point to_window_coords(Point p) const;
    virtual void capture_mouse();
    virtual int32_t get_view_kind() const { return parent_ ? parent_->get_view_kind() : 0; }
    virtual void on_mouse_down(uint32_t flags, Point p) {}
    virtual void on_mouse_up(uint32_t flags, Point p);
    virtual void on_mouse_move(uint32_t flags, Point p) {}
    virtual void draw_background(Canvas& canvas) {}
    // Context menus: the entries this visual offers at p (own coordinates);
    // none in the base.
    virtual void add_context_menu_items(std::vector<MenuEntry>& menu, Point p) {}
    // A menu command chosen at p (own coordinates); a visual that does not
    // know it passes it to its parent.
    virtual void on_command(int32_t id, Point p);
    virtual void redraw_child_now(CVisualOb* child);
    virtual void paint(Canvas& canvas) {}
    virtual void raise_to_top();
    virtual void set_focus();
    virtual doc::CDocOb* get_document_object() const { return nullptr; }
    virtual void move_by(int32_t dx, int32_t dy);
    // Deletes the owned children and closes the others, clears kOpen and
    // leaves the document object's notifier.
    virtual void close();
    // Sets kOpen, registers with the document object and opens the children.
    virtual void open();
    virtual void set_rect(const Rect& r) { rect_ = r; }
    Rect get_rect() const { return rect_; }
    virtual Rect get_client_rect() const = 0;
    virtual int32_t get_z_order() const { return kZNormal; }
    // Whether the point (own coordinates) hits this visual.
    virtual bool hit_test(Point p);
    virtual void invalidate(const Rect& r) {}
    virtual Point get_min_size() { return {10, 10}; }
    // Inserts at the front (topmost) or the back of the children, keeping
    // them sorted by descending z-order, and becomes the child's parent.
    virtual void add_child(CVisualOb* child, bool at_front);

    // Releases the mouse if this visual holds it.
    void release_mouse();

    CVisualOb* parent() const { return parent_; }
    void set_parent(CVisualOb* parent) { parent_ = parent; }
    uint32_t flags() const { return flags_; }
    void set_flags(uint32_t bits) { flags_ |= bits; }
    void clear_flags(uint32_t bits) { flags_ &= ~bits; }
    bool is_open() const { return (flags_ & kOpen) != 0; }
    int32_t tab_index() const { return tab_index_; }
    void set_tab_index(int32_t index) { tab_index_ = index; }

    // The deepest visual under a point of this visual's coordinates, found
    // by descending into the first child (first to last) that is hit;
    // *local receives the point in the target's coordinates.
    CVisualOb* find_target(Point p, Point* local);
    // A point of this visual in another visual's coordinates (same tree).
    Point convert_to(const CVisualOb& other, Point p) const;
    // Moves the keyboard focus from this visual to the next (or previous)
    // sibling by tab index, climbing to the parent's level when none is left
    // and wrapping at the last level searched.
    void move_focus(bool forward);

    // The input state of this visual's tree: its root's, or one shared by
    // the trees whose root keeps none (headless panels without a view).
    InputState& input_state();
    CVisualOb* focused() { return input_state().focused; }
    CVisualOb* capturing() { return input_state().capturing; }
    CVisualOb* keyboard_receiver() { return input_state().keyboard_receiver; }
    void set_keyboard_receiver(CVisualOb* receiver) { input_state().keyboard_receiver = receiver; }

protected:
    // Roots that keep their tree's input state answer it.
    virtual InputState* own_input_state() { return nullptr; }
    // Deletes owned children and detaches the others; for destructors of
    // visuals that hold children.
    static void DestroyChildren(std::vector<CVisualOb*>& children);
    // Gives the focus to this visual, or to its child of smallest (largest
    // when going backward) tab index, recursively.
    void focus_into(bool forward);

    Rect rect_{0, 0, 2, 2};
    uint32_t flags_ = kUnlinkOnDestroy;
    CVisualOb* parent_ = nullptr;
    int32_t tab_index_ = -1;

private:
    doc::CDocOb* registered_with_ = nullptr;
};

// A visual with a window of its own: painting of its subtree starts here,
// and invalidated areas collect here until they are painted. The window
// backends give it a native window; without one (headless rendering) it
// paints into any canvas it is handed.
class CWndOb : public CVisualOb {
public:
    CWndOb* get_host_window() override { return this; }
    // White.
    void draw_background(Canvas& canvas) override;
    Rect get_client_rect() const override { return AtOrigin(rect_); }
    void invalidate(const Rect& r) override { dirty_ = Union(dirty_, Intersect(r, get_client_rect())); }
    // A window backend draws the child again at once; a headless window has
    // no screen to draw on, so the child's area waits for the next paint.
    void redraw_child_now(CVisualOb* child) override;
    // Scroll support of scrolling decorators; none in the base.
    virtual Point auto_scroll(Point p) { return {}; }
    virtual Point get_scroll_position() const { return {}; }

    // What a paint of the window does: the background, then the children
    // from last to first, each that the clip shows, at its own origin.
    void paint_window(Canvas& canvas);
    // The part of the window invalidated since the last take (empty: none).
    Rect dirty() const { return dirty_; }
    Rect take_dirty() {
        const Rect r = dirty_;
        dirty_ = {};
        return r;
    }

private:
    Rect dirty_{};
};

// A windowless visual: drawn by its parent into the parent's canvas.
class CPaintObject : public CVisualOb {
public:
    // draw_self, then the children from last to first.
    void paint(Canvas& canvas) override;
    // Passes the rectangle, in the parent's coordinates, to the parent while open.
    void invalidate(const Rect& r) override;
    // Invalidates the old and the new place; children move with the origin.
    void set_rect(const Rect& r) override;
    void open() override;
    void close() override;
    void on_notify(doc::CDocOb& source, int32_t code, intptr_t data) override;
    Rect get_client_rect() const override { return AtOrigin(rect_); }
    void on_key_down(int32_t key, int32_t repeat, uint32_t flags) override { handle_key_down(key, repeat, flags); }
    void on_key_up(int32_t key, int32_t repeat, uint32_t flags) override { handle_key_up(key, repeat, flags); }
    void on_char(int32_t key, int32_t repeat, uint32_t flags) override { handle_char(key, repeat, flags); }
    void on_mouse_down(uint32_t flags, Point p) override { handle_mouse_down(flags, p); }
    void on_mouse_up(uint32_t flags, Point p) override { handle_mouse_up(flags, p); }
    void on_mouse_move(uint32_t flags, Point p) override { handle_mouse_move(flags, p); }

    virtual void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) { CVisualOb::on_key_down(key, repeat, flags); }
    virtual void handle_key_up(int32_t key, int32_t repeat, uint32_t flags) { CVisualOb::on_key_up(key, repeat, flags); }
    // Tab moves the focus forward (backward with Shift), Enter forward.
    virtual void handle_char(int32_t key, int32_t repeat, uint32_t flags);
    virtual void draw_self(Canvas& canvas) {}
    virtual void handle_mouse_down(uint32_t flags, Point p) {}
    virtual void handle_mouse_up(uint32_t flags, Point p) { CVisualOb::on_mouse_up(flags, p); }
    virtual void handle_mouse_move(uint32_t flags, Point p) {}
};

// Paints the children of a visual from last to first (the first lies on
// top), skipping those outside the clip.
void PaintChildren(CVisualOb& parent, Canvas& canvas);

}  // namespace tl::editor
