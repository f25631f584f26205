/*
 * Shows a list of text lines in its own X window and blocks until one is chosen or the window is
 * dismissed. The constructor sizes the window from the measured text; Run creates it, grabs
 * pointer and keyboard, and releases everything once Loop returns the result. Loop turns pointer
 * and key events into a lit row, and a change of that row repaints the whole pixel buffer and
 * copies it to the window. Events of other windows go to the caller's callback, so the editor is
 * still served meanwhile.
 */
#include "editor/backends/x11_popup.h"

#include <algorithm>
#include <cstdint>

#include "editor/canvas/canvas.h"
#include "editor/text/text_renderer.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace tl::editor {
namespace {

constexpr int32_t kPad = 8;
constexpr Colour kFace = Rgb(236, 236, 236);
constexpr Colour kEdge = Rgb(90, 90, 90);
constexpr Colour kLit = Rgb(48, 96, 176);

class Popup {
public:
    Popup(const X11PopupPlace& place, const std::vector<std::string>& lines, bool menu)
        : place_(place), lines_(lines), menu_(menu) {
        PixelSurface probe(1, 1);
        Canvas canvas(probe.view(), &DefaultTextRenderer());
        for (const std::string& line : lines_) {
            // An empty line is measured as a space, so that it still has a text height to
            // contribute.
            const Point extent = canvas.text_extent(line.empty() ? " " : line);
            width_ = std::max(width_, extent.x + 2 * kPad);
            row_ = std::max(row_, extent.y + 6);
        }
        width_ = std::max(width_, 80);
        // Two pixels above the rows and two below: 3 lines with a row height of 20 give 64. Draw
        // and RowAt count on the same offset.
        height_ = row_ * int32_t(lines_.size()) + 4;
    }

    int Run(const std::function<void(const XEvent&)>& others) {
        Display* display = place_.display;
        const int screen = DefaultScreen(display);
        const ::Window root = RootWindow(display, screen);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, place_.over, root, place_.at.x, place_.at.y, &x, &y, &child);
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow. On a 1920-pixel screen a 200-pixel pop-up asked for at 1800 moves to 1720; one
        // wider than the screen starts at 0.
        x = std::clamp(x, 0, std::max(0, DisplayWidth(display, screen) - width_));
        y = std::clamp(y, 0, std::max(0, DisplayHeight(display, screen) - height_));
        XSetWindowAttributes attributes{};
        // Keeps the window manager from framing or placing the window; it gives such a window no
        // focus either, hence the keyboard grab below.
        attributes.override_redirect = True;
        attributes.colormap = place_.colormap;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
        // The zeroed border pixel is passed explicitly because, with a depth unlike the root's,
        // the inherited border would be a BadMatch error.
        window_ = XCreateWindow(display, root, x, y, unsigned(width_), unsigned(height_), 0, 24, InputOutput,
                                place_.visual, CWOverrideRedirect | CWColormap | CWBorderPixel | CWEventMask,
                                &attributes);
        pixels_.assign(size_t(width_) * size_t(height_), 0);
        // The image borrows the vector's memory, so pixels_ must not be resized while image_
        // exists.
        image_ = XCreateImage(display, place_.visual, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels_.data()),
                              unsigned(width_), unsigned(height_), 32, width_ * 4);
        XMapRaised(display, window_);
        // Clicks elsewhere close it, as they close a menu.
        XGrabPointer(display, window_, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        XGrabKeyboard(display, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime);
        const int result = Loop(others);
        XUngrabKeyboard(display, CurrentTime);
        XUngrabPointer(display, CurrentTime);
        // XDestroyImage frees the data pointer as well, so it is cleared first.
        image_->data = nullptr;  // the pixels are ours
        XDestroyImage(image_);
        XDestroyWindow(display, window_);
        XFlush(display);
        return result;
    }

private:
    int Loop(const std::function<void(const XEvent&)>& others) {
        for (;;) {
            XEvent event;
            XNextEvent(place_.display, &event);
            if (event.xany.window != window_) {
                others(event);
                continue;
            }
            switch (event.type) {
                case Expose:
                    if (event.xexpose.count == 0) Draw();
                    break;
                case MotionNotify:
                    Light(RowAt(event.xmotion.x, event.xmotion.y));
                    break;
                case ButtonPress: {
                    // A press inside chooses (a message just closes); outside dismisses.
                    const int row = RowAt(event.xbutton.x, event.xbutton.y);
                    return menu_ ? row : -1;
                }
                case KeyPress: {
                    XKeyEvent key = event.xkey;
                    KeySym sym = NoSymbol;
                    char text[8];
                    XLookupString(&key, text, sizeof text, &sym, nullptr);
                    if (!menu_ || sym == XK_Escape) return -1;
                    const int count = int(lines_.size());
                    // With nothing lit (-1) Down goes to row 0 and Up to the last row. The count
                    // is above 0 because RunX11Popup turns away an empty list.
                    if (sym == XK_Down) Light((lit_ + 1) % count);
                    if (sym == XK_Up) Light(lit_ <= 0 ? count - 1 : lit_ - 1);
                    if (sym == XK_Return || sym == XK_KP_Enter) return lit_;
                    break;
                }
                default:
                    break;
            }
        }
    }

    // With 3 rows of 20, y 45 gives (45 - 2) / 20 = row 2; the strips at y 0..1 and 62..63 belong
    // to no row.
    int RowAt(int x, int y) const {
        if (x < 0 || x >= width_ || y < 2 || y >= height_ - 2) return -1;
        return std::min(int(lines_.size()) - 1, (y - 2) / row_);
    }

    void Light(int row) {
        if (!menu_ || row == lit_) return;
        lit_ = row;
        Draw();
    }

    void Draw() {
        Canvas canvas({pixels_.data(), width_, height_, width_}, &DefaultTextRenderer());
        canvas.fill_rect({0, 0, width_, height_}, kFace);
        canvas.frame_rect({0, 0, width_, height_}, kEdge);
        canvas.text_state().transparent = true;
        for (int i = 0; i < int(lines_.size()); ++i) {
            const int32_t top = 2 + i * row_;
            const bool lit = menu_ && i == lit_;
            if (lit) canvas.fill_rect({2, top, width_ - 2, top + row_}, kLit);
            canvas.text_state().colour = lit ? Rgb(255, 255, 255) : Rgb(0, 0, 0);
            canvas.text_out(kPad, top + 3, lines_[size_t(i)]);
        }
        XPutImage(place_.display, window_, DefaultGC(place_.display, DefaultScreen(place_.display)), image_, 0, 0, 0,
                  0, unsigned(width_), unsigned(height_));
        XFlush(place_.display);
    }

    X11PopupPlace place_;
    // Held by reference, so the caller's lines must outlive the pop-up; RunX11Popup blocks until
    // it is done with them.
    const std::vector<std::string>& lines_;
    bool menu_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t row_ = 14;
    int lit_ = -1;
    ::Window window_ = 0;
    XImage* image_ = nullptr;
    std::vector<uint32_t> pixels_;
};

}  // namespace

int RunX11Popup(const X11PopupPlace& place, const std::vector<std::string>& lines, bool menu,
                const std::function<void(const XEvent&)>& others) {
    if (lines.empty()) return -1;
    return Popup(place, lines, menu).Run(others);
}

}  // namespace tl::editor
