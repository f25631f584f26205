// The editor window for Linux hosts: an X11 child window in the window the
// host hands effEditOpen, on a display connection of its own. The host
// calls idle on its user-interface thread; that is where events are read
// and the canvas is copied to the window (XPutImage). Native widgets are
// the canvas's own stand-ins here, and text is the canvas's.
#include "editor/backends/editor_window.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "editor/backends/x11_popup.h"
#include "editor/view/about_box.h"
#include "editor/visual/native_child.h"
#include "editor/visual/popup_menu.h"
#include "editor/visual/visual_ob.h"

// Last: Xlib's macros (None, Status, Bool ...) reach nothing of ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace tl::editor {
namespace {

// X errors (a parent that is gone, say) would end the host through Xlib's
// default handler: while a window is made they are only recorded.
int g_x_error = 0;
int RecordError(Display*, XErrorEvent* event) {
    g_x_error = event->error_code;
    return 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        g_x_error = 0;
        previous_ = XSetErrorHandler(RecordError);
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    // Whether a request so far failed.
    bool failed() {
        XSync(display_, False);
        return g_x_error != 0;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

uint32_t MouseFlagsOf(unsigned state) {
    uint32_t flags = 0;
    if (state & Button1Mask) flags |= 0x1;  // as a Windows mouse message's left-button bit
    if (state & ShiftMask) flags |= kMouseShift;
    if (state & ControlMask) flags |= kMouseControl;
    return flags;
}

uint32_t KeyFlagsOf(unsigned state) {
    uint32_t flags = 0;
    if (state & ShiftMask) flags |= kKeyShift;
    if (state & ControlMask) flags |= kKeyControl;
    return flags;
}

// The Windows virtual key code the panel's visuals expect; 0 for none.
int32_t VirtualKey(KeySym sym) {
    switch (sym) {
        case XK_BackSpace: return 8;
        case XK_Tab: case XK_ISO_Left_Tab: return 9;
        case XK_Return: case XK_KP_Enter: return 13;
        case XK_Escape: return 27;
        case XK_space: return 32;
        case XK_Prior: return 33;
        case XK_Next: return 34;
        case XK_End: return 35;
        case XK_Home: return 36;
        case XK_Left: return 37;
        case XK_Up: return 38;
        case XK_Right: return 39;
        case XK_Down: return 40;
        case XK_Delete: return 46;
        default: break;
    }
    if (sym >= XK_a && sym <= XK_z) return int32_t(sym - XK_a + 'A');
    if (sym >= XK_A && sym <= XK_Z) return int32_t(sym);
    if (sym >= XK_0 && sym <= XK_9) return int32_t(sym);
    return 0;
}

class X11EditorWindow;
int g_windows = 0;                           // open editor windows (UI thread)
X11EditorWindow* g_input_window = nullptr;  // the window whose input is being handled

int32_t ShowMenu(Point at, const std::vector<MenuEntry>& entries);
void QueueAboutBox(const AboutBox& box);

class X11EditorWindow final : public EditorWindow, public NativeChildWindows {
public:
    X11EditorWindow(PanelHost& host, Display* display) : host_(host), display_(display) {
        RegisterNativeChildWindows(this);
        if (g_windows++ == 0) {
            SetPopupMenuHandler(ShowMenu);
            SetAboutBoxHandler(QueueAboutBox);
        }
    }

    ~X11EditorWindow() override {
        UnregisterNativeChildWindows(this);
        // A hosted plug-in's editor still open in a child is closed while its
        // window exists, then the child goes.
        for (auto& [child, closing] : std::exchange(children_, {})) {
            if (closing) closing();
            XDestroyWindow(display_, child);
        }
        if (--g_windows == 0) {
            SetPopupMenuHandler(nullptr);
            SetAboutBoxHandler(nullptr);
        }
        if (image_ != nullptr) {
            image_->data = nullptr;  // the pixels are ours
            XDestroyImage(image_);
        }
        if (window_ != 0) XDestroyWindow(display_, window_);
        if (colormap_ != 0) XFreeColormap(display_, colormap_);
        XCloseDisplay(display_);
    }

    bool Create(::Window parent, std::string* error) {
        const Point size = host_.PanelSize();
        ErrorTrap trap(display_);
        XWindowAttributes parent_attributes;
        if (!XGetWindowAttributes(display_, parent, &parent_attributes) || trap.failed()) {
            *error = "the host's window is not a window on this display";
            return false;
        }
        // A 24-bit true-colour visual holds the canvas's 0x00RRGGBB pixels as they are.
        XVisualInfo info;
        if (!XMatchVisualInfo(display_, XScreenNumberOfScreen(parent_attributes.screen), 24, TrueColor, &info) ||
            info.red_mask != 0xFF0000 || info.green_mask != 0xFF00 || info.blue_mask != 0xFF) {
            *error = "the display has no 24-bit true-colour visual";
            return false;
        }
        colormap_ = XCreateColormap(display_, parent, info.visual, AllocNone);
        XSetWindowAttributes attributes{};
        attributes.colormap = colormap_;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                KeyPressMask | KeyReleaseMask | FocusChangeMask;
        window_ = XCreateWindow(display_, parent, 0, 0, unsigned(size.x), unsigned(size.y), 0, 24, InputOutput,
                                info.visual, CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attributes);
        pixels_.assign(size_t(size.x) * size_t(size.y), 0);
        image_ = XCreateImage(display_, info.visual, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels_.data()),
                              unsigned(size.x), unsigned(size.y), 32, size.x * 4);
        if (window_ == 0 || image_ == nullptr || trap.failed()) {
            *error = "the X server refused the editor's window";
            return false;
        }
        gc_ = DefaultGC(display_, XScreenNumberOfScreen(parent_attributes.screen));
        visual_ = info.visual;
        size_ = size;
        XMapWindow(display_, window_);
        XFlush(display_);
        return true;
    }

    void Idle() override {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            X11EditorWindow* outer = std::exchange(g_input_window, this);
            Handle(event);
            g_input_window = outer;
        }
        if (about_) {
            const AboutBox box = *std::exchange(about_, std::nullopt);
            std::vector<std::string> lines{box.title, ""};
            std::istringstream text(box.text);
            for (std::string line; std::getline(text, line);) lines.push_back(line);
            Popup({10, 10}, lines, false);
        }
        if (exposed_ || host_.PanelNeedsPaint()) {
            exposed_ = false;
            bool painted;
            {
                ScopedNativeChildWindows offer(this);
                painted = host_.PaintPanel({pixels_.data(), size_.x, size_.y, size_.x});
            }
            if (painted) {
                XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, unsigned(size_.x), unsigned(size_.y));
                // Processed before idle returns: the host (or a screen shot on
                // another connection) sees the new picture, however loaded the
                // server is.
                XSync(display_, False);
                return;
            }
        }
        XFlush(display_);
    }

    // Children for hosted plug-ins' editors: plain windows of the editor's
    // visual, mapped at once.
    void* CreateChild(const Rect& r, std::function<void()> closing) override {
        if (r.right <= r.left || r.bottom <= r.top) return nullptr;
        ErrorTrap trap(display_);
        XSetWindowAttributes attributes{};
        attributes.colormap = colormap_;
        const ::Window child =
            XCreateWindow(display_, window_, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top), 0,
                          24, InputOutput, visual_, CWColormap | CWBorderPixel | CWBackPixel, &attributes);
        if (child == 0 || trap.failed()) return nullptr;
        XMapWindow(display_, child);
        XSync(display_, False);
        children_.emplace_back(child, std::move(closing));
        return reinterpret_cast<void*>(uintptr_t(child));
    }
    void MoveChild(void* child, const Rect& r) override {
        XMoveResizeWindow(display_, ::Window(reinterpret_cast<uintptr_t>(child)), r.left, r.top,
                          unsigned(r.right - r.left), unsigned(r.bottom - r.top));
    }
    void DestroyChild(void* child) override {
        const auto id = ::Window(reinterpret_cast<uintptr_t>(child));
        if (std::erase_if(children_, [id](const auto& c) { return c.first == id; }) == 0) return;
        ErrorTrap trap(display_);
        XDestroyWindow(display_, id);
    }

    // The chosen entry's command, or 0.
    int32_t Menu(Point at, const std::vector<MenuEntry>& entries) {
        std::vector<std::string> lines;
        for (const MenuEntry& entry : entries) lines.push_back(entry.text);
        const int row = Popup(at, lines, true);
        return row >= 0 ? entries[size_t(row)].command : 0;
    }

    void set_about(const AboutBox& box) { about_ = box; }

private:
    // Meanwhile the editor's own input waits; only its exposures are kept.
    int Popup(Point at, const std::vector<std::string>& lines, bool menu) {
        return RunX11Popup({display_, visual_, colormap_, window_, at}, lines, menu, [this](const XEvent& event) {
            if (event.type == Expose && event.xany.window == window_) exposed_ = true;
        });
    }

    void Handle(const XEvent& event) {
        switch (event.type) {
            case Expose:
                exposed_ = true;
                break;
            case ButtonPress:
                if (event.xbutton.button == Button3) {
                    host_.PanelInput({PanelEvent::kContextMenu, {event.xbutton.x, event.xbutton.y}, 0, 0});
                    break;
                }
                // The wheel and the middle button have no use on the panel yet.
                if (event.xbutton.button != Button1) break;
                XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                dragging_ = true;
                host_.PanelInput({PanelEvent::kPress, {event.xbutton.x, event.xbutton.y}, 0,
                                  MouseFlagsOf(event.xbutton.state) | 0x1});
                break;
            case MotionNotify:
                // Only while the button is down: the window holds the pointer then.
                if (dragging_)
                    host_.PanelInput({PanelEvent::kMove, {event.xmotion.x, event.xmotion.y}, 0,
                                      MouseFlagsOf(event.xmotion.state)});
                break;
            case ButtonRelease:
                if (event.xbutton.button != Button1 || !dragging_) break;
                dragging_ = false;
                host_.PanelInput({PanelEvent::kRelease, {event.xbutton.x, event.xbutton.y}, 0,
                                  MouseFlagsOf(event.xbutton.state) & ~0x1u});
                break;
            case KeyPress:
            case KeyRelease: {
                XKeyEvent key = event.xkey;
                char text[8];
                KeySym sym = NoSymbol;
                const int length = XLookupString(&key, text, sizeof text, &sym, nullptr);
                const int32_t code = VirtualKey(sym);
                const uint32_t flags = KeyFlagsOf(key.state);
                if (event.type == KeyRelease) {
                    if (code != 0) host_.PanelInput({PanelEvent::kKeyUp, {}, code, flags});
                    break;
                }
                // As Windows sends them: the key, then the character it types.
                if (code != 0) host_.PanelInput({PanelEvent::kKeyDown, {}, code, flags});
                for (int i = 0; i < length; ++i)
                    if (text[i] != 127)  // Delete types nothing on Windows either
                        host_.PanelInput({PanelEvent::kChar, {}, int32_t(uint8_t(text[i])), flags});
                break;
            }
            default:
                break;
        }
    }

    PanelHost& host_;
    Display* display_;
    ::Window window_ = 0;
    std::vector<std::pair<::Window, std::function<void()>>> children_;  // hosted plug-ins' editors
    Colormap colormap_ = 0;
    GC gc_ = nullptr;
    Visual* visual_ = nullptr;
    std::optional<AboutBox> about_;  // shown from the next idle
    XImage* image_ = nullptr;
    std::vector<uint32_t> pixels_;
    Point size_{};
    bool exposed_ = true;
    bool dragging_ = false;
};

int32_t ShowMenu(Point at, const std::vector<MenuEntry>& entries) {
    return g_input_window != nullptr ? g_input_window->Menu(at, entries) : 0;
}

void QueueAboutBox(const AboutBox& box) {
    if (g_input_window != nullptr) g_input_window->set_about(box);
}

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::OpenNative(void* parent, PanelHost& host, std::string* error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *error = "cannot connect to the X display";
        return nullptr;
    }
    auto window = std::make_unique<X11EditorWindow>(host, display);
    if (!window->Create(::Window(reinterpret_cast<uintptr_t>(parent)), error)) return nullptr;
    return window;
}

}  // namespace tl::editor
