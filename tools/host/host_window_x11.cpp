/*
 * Opens a separate X connection for each host window, shows the window and waits until the server
 * has mapped it, then acts on whatever child window the plug-in has put inside. Input is built as
 * X events by hand and sent to that child, each followed by a round trip to the server. Keys need
 * an extra step, from key number to keysym to keycode, because an X key event names a key and
 * modifiers instead of a character. Pixels come back through an image of the host window.
 */
#include "tools/host/host_window.h"

#include <chrono>
#include <thread>

// Last: Xlib's macros reach nothing of ours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace tl::host {
namespace {

// Turns a key number into a keysym: 13 gives Return and 65 gives the keysym of A. Numbers without
// one, such as 0 or 256, give NoSymbol, which makes SendKey refuse the key.
KeySym SymOfKey(int32_t key) {
    switch (key) {
        case 8: return XK_BackSpace;
        case 9: return XK_Tab;
        case 13: return XK_Return;
        case 27: return XK_Escape;
        case 37: return XK_Left;
        case 38: return XK_Up;
        case 39: return XK_Right;
        case 40: return XK_Down;
        case 46: return XK_Delete;
        default: break;
    }
    // Printable Latin-1: the keysym is the character.
    return key >= 32 && key < 256 ? KeySym(key) : NoSymbol;
}

// Owns the display connection from construction on, so a window whose Create failed still closes
// it.
class X11HostWindow final : public HostWindow {
public:
    X11HostWindow(Display* display, int32_t width, int32_t height)
        : display_(display), width_(width), height_(height) {}
    ~X11HostWindow() override {
        // Goes before XCloseDisplay, which ends the connection this request needs. The server
        // destroys the windows inside along with it.
        if (window_ != 0) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    bool Create(std::string* error) {
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, unsigned(width_),
                                      unsigned(height_), 0, BlackPixel(display_, screen),
                                      BlackPixel(display_, screen));
        // Selected before mapping, or the MapNotify awaited below could be missed.
        XSelectInput(display_, window_, StructureNotifyMask);
        XMapWindow(display_, window_);
        // Mapped before the plug-in draws: an unmapped window keeps no pixels.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            XEvent event;
            // Does not block, and flushes the output buffer when nothing matches, so the map
            // request really leaves. The loop can therefore keep its own five-second limit,
            // looking again every 2 ms.
            if (XCheckTypedWindowEvent(display_, window_, MapNotify, &event)) return true;
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        *error = "the X server did not show the window";
        return false;
    }

    // The window id itself travels in the pointer's bits; it is not an address to read through.
    void* handle() override { return reinterpret_cast<void*>(uintptr_t(window_)); }

    void Pump() override {
        // Events on this connection are taken off the queue and dropped. XPending is asked first
        // because XNextEvent would wait on an empty queue.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    bool HasChild() override { return Child() != 0; }

    bool Send(vst2::TonelathePanelInputKind kind, int32_t x, int32_t y, int32_t key, uint32_t flags) override {
        const ::Window child = Child();
        if (child == 0) return false;
        unsigned state = (flags & 0x8) ? ControlMask : 0;
        XEvent event{};
        switch (kind) {
            case vst2::kPanelPress:
            case vst2::kPanelRelease:
                event.xbutton.type = kind == vst2::kPanelPress ? ButtonPress : ButtonRelease;
                event.xbutton.button = Button1;
                // X reports the buttons as they were just before the event: a press does not list
                // its own button, a release does. With Control held, a release carries ControlMask
                // and Button1Mask.
                event.xbutton.state = state | (kind == vst2::kPanelRelease ? Button1Mask : 0);
                Place(event.xbutton, child, x, y);
                break;
            case vst2::kPanelMove:
                event.xmotion.type = MotionNotify;
                event.xmotion.state = state | Button1Mask;
                Place(event.xmotion, child, x, y);
                break;
            case vst2::kPanelKeyDown:
            case vst2::kPanelKeyUp:
            case vst2::kPanelChar:
                return SendKey(child, kind, key, (flags & 0x2) ? ControlMask : 0);
            default:
                return false;
        }
        return Deliver(child, event);
    }

    bool SendRightClick(int32_t x, int32_t y) override {
        const ::Window child = Child();
        if (child == 0) return false;
        XEvent event{};
        event.xbutton.type = ButtonPress;
        event.xbutton.button = Button3;
        Place(event.xbutton, child, x, y);
        if (!Deliver(child, event)) return false;
        event.xbutton.type = ButtonRelease;
        // The release reuses the press event, so position and target stay the same; only now is
        // the button listed as held.
        event.xbutton.state = Button3Mask;
        return Deliver(child, event);
    }

    bool Capture(std::vector<uint32_t>* pixels) override {
        // Lets the server finish this connection's earlier requests before the image is taken.
        XSync(display_, False);
        XImage* image =
            XGetImage(display_, window_, 0, 0, unsigned(width_), unsigned(height_), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        pixels->resize(size_t(width_) * size_t(height_));
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                (*pixels)[size_t(y) * size_t(width_) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return true;
    }

private:
    ::Window Child() {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window_, &root, &parent, &children, &count)) return 0;
        // The server lists children from the bottom of the stack up, so with several this is the
        // lowest. The id is copied before the list is freed.
        const ::Window child = count > 0 ? children[0] : 0;
        if (children != nullptr) XFree(children);
        return child;
    }

    // Fills the fields that button, motion and key events have in common; a template, since Xlib
    // gives each its own struct. The caller sets type, button or key, and state.
    template <typename Event>
    void Place(Event& event, ::Window child, int32_t x, int32_t y) {
        event.display = display_;
        event.window = child;
        event.root = RootWindow(display_, DefaultScreen(display_));
        event.subwindow = 0;
        event.time = CurrentTime;
        event.x = x;
        event.y = y;
        event.x_root = x;
        event.y_root = y;
        event.same_screen = True;
    }

    // To the client that made the window (the plug-in), then through the
    // server before anything else is asked of it.
    bool Deliver(::Window child, XEvent& event) {
        // The empty event mask makes the server pick the window's creator, whatever input that
        // client selected.
        const Status sent = XSendEvent(display_, child, False, 0, &event);
        XSync(display_, False);
        return sent != 0;
    }

    // Sends one event for a key down or up, but a press and a release for a character. A key the
    // current keyboard mapping lacks is refused before anything is sent.
    bool SendKey(::Window child, vst2::TonelathePanelInputKind kind, int32_t key, unsigned state) {
        const KeySym sym = SymOfKey(key);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        if (code == 0) return false;
        // Upper-case letters and shifted signs need Shift on their key.
        if (kind == vst2::kPanelChar && FirstKeysym(code) != sym) state |= ShiftMask;
        XEvent event{};
        event.xkey.type = kind == vst2::kPanelKeyUp ? KeyRelease : KeyPress;
        event.xkey.keycode = code;
        event.xkey.state = state;
        Place(event.xkey, child, 0, 0);
        if (!Deliver(child, event)) return false;
        if (kind != vst2::kPanelChar) return true;
        // The release keeps the keycode and modifiers of the press, Shift included.
        event.xkey.type = KeyRelease;
        return Deliver(child, event);
    }

    // The first keysym is what the key gives without Shift. On a usual layout the key for A lists
    // a first, so the character A differs from it and gets Shift, while a does not.
    KeySym FirstKeysym(KeyCode code) {
        int per_code = 0;
        KeySym* syms = XGetKeyboardMapping(display_, code, 1, &per_code);
        const KeySym first = (syms != nullptr && per_code > 0) ? syms[0] : NoSymbol;
        if (syms != nullptr) XFree(syms);
        return first;
    }

    Display* display_;
    ::Window window_ = 0;
    int32_t width_;
    int32_t height_;
};

}  // namespace

std::unique_ptr<HostWindow> HostWindow::Create(int32_t width, int32_t height, std::string* error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *error = "cannot connect to the X display (is DISPLAY set?)";
        return nullptr;
    }
    // The window object takes over the connection here, so a failing Create below closes it too.
    auto window = std::make_unique<X11HostWindow>(display, width, height);
    if (!window->Create(error)) return nullptr;
    return window;
}

}  // namespace tl::host
