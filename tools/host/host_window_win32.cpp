/*
 * Gives a plug-in's editor a real Win32 parent window, feeds it mouse and key messages, and copies
 * the client area back as pixels. The child window is looked up afresh for each input, so input
 * fails while there is none. Mouse messages are posted and then dispatched by Pump before the call
 * returns, while keys go straight to the window procedure. One thread must do all of this, since
 * Win32 hands a window's messages only to the thread that created it.
 */
#include "tools/host/host_window.h"

#include <windows.h>

namespace tl::host {
namespace {

constexpr wchar_t kClassName[] = L"TonelatheHostWindow";

class Win32HostWindow final : public HostWindow {
public:
    Win32HostWindow(int32_t width, int32_t height) : width_(width), height_(height) {}
    ~Win32HostWindow() override {
        if (window_ != nullptr) DestroyWindow(window_);
        // Destroying the window takes its child windows with it; this then clears messages still
        // queued for the thread.
        Pump();
    }

    bool Create(std::string* error) {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
        window_class.lpszClassName = kClassName;
        // The class stays registered after a window is gone, so a second window finds it there and
        // that error counts as success.
        if (RegisterClassW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            *error = "cannot register the host window's class";
            return false;
        }
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        // The requested size is the inside, and the frame comes on top. AdjustWindowRect moves
        // left and top below zero, so the outer size is a difference: edges at -3 and 403 around a
        // width of 400 give 406.
        RECT outer{0, 0, width_, height_};
        AdjustWindowRect(&outer, style, FALSE);
        window_ = CreateWindowExW(0, kClassName, L"tonelathe editor", style, 0, 0, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window_ == nullptr) {
            *error = "cannot create the host window";
            return false;
        }
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        Pump();
        return true;
    }

    void* handle() override { return window_; }

    void Pump() override {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    bool HasChild() override { return GetWindow(window_, GW_CHILD) != nullptr; }

    bool Send(vst2::TonelathePanelInputKind kind, int32_t x, int32_t y, int32_t key, uint32_t flags) override {
        HWND child = GetWindow(window_, GW_CHILD);
        if (child == nullptr) return false;
        const WPARAM control = (flags & 0x8) ? MK_CONTROL : 0;
        // x takes the low 16 bits and y the high 16: 10, 20 becomes 0x0014000A.
        const LPARAM at = MAKELPARAM(x, y);
        BOOL posted = FALSE;
        switch (kind) {
            case vst2::kPanelPress: posted = PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON | control, at); break;
            case vst2::kPanelMove: posted = PostMessageW(child, WM_MOUSEMOVE, MK_LBUTTON | control, at); break;
            case vst2::kPanelRelease: posted = PostMessageW(child, WM_LBUTTONUP, control, at); break;
            // Straight to the window: a posted key would also be translated into a character.
            case vst2::kPanelKeyDown: return SendMessageW(child, WM_KEYDOWN, WPARAM(key), 1), true;
            // The comma drops the window procedure's answer, so a key counts as sent whether or
            // not the plug-in used it.
            case vst2::kPanelKeyUp: return SendMessageW(child, WM_KEYUP, WPARAM(key), 0xC0000001), true;
            case vst2::kPanelChar: return SendMessageW(child, WM_CHAR, WPARAM(key), 1), true;
            default: return false;
        }
        Pump();
        return posted != FALSE;
    }

    bool SendRightClick(int32_t x, int32_t y) override {
        HWND child = GetWindow(window_, GW_CHILD);
        if (child == nullptr) return false;
        const BOOL posted = PostMessageW(child, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y)) &&
                            PostMessageW(child, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
        Pump();
        return posted != FALSE;
    }

    bool Capture(std::vector<uint32_t>* pixels) override {
        Pump();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        // A negative height makes the rows run top down; a positive one would store the bottom row
        // first.
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC window_dc = GetDC(window_);
        HDC memory_dc = CreateCompatibleDC(window_dc);
        HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bool ok = false;
        if (memory_dc != nullptr && bitmap != nullptr) {
            HGDIOBJ old = SelectObject(memory_dc, bitmap);
            ok = BitBlt(memory_dc, 0, 0, width_, height_, window_dc, 0, 0, SRCCOPY) != FALSE;
            // GDI may batch its drawing, so the copy has to be finished before the bits are read
            // directly.
            GdiFlush();
            // These bits are the bitmap's own memory, gone after DeleteObject, hence the copy into
            // pixels first.
            const auto* source = static_cast<const uint32_t*>(bits);
            pixels->assign(source, source + size_t(width_) * size_t(height_));
            for (uint32_t& p : *pixels) p &= 0xFFFFFF;
            // A bitmap cannot be deleted while it is selected into a device context.
            SelectObject(memory_dc, old);
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (memory_dc != nullptr) DeleteDC(memory_dc);
        ReleaseDC(window_, window_dc);
        return ok;
    }

private:
    HWND window_ = nullptr;
    int32_t width_;
    int32_t height_;
};

}  // namespace

std::unique_ptr<HostWindow> HostWindow::Create(int32_t width, int32_t height, std::string* error) {
    auto window = std::make_unique<Win32HostWindow>(width, height);
    // A failed window is destroyed on return, and error must not be null because Create writes to
    // it unchecked.
    if (!window->Create(error)) return nullptr;
    return window;
}

}  // namespace tl::host
