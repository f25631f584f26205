// The editor window for Windows hosts: a child window of the host's window.
// The canvas paints into a 32-bit DIB section that WM_PAINT copies to the
// screen; mouse and key messages become panel input. Native widgets are the
// canvas's own stand-ins and text is the canvas's, so the window shows
// exactly the pixels of a headless render.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "editor/backends/editor_window.h"
#include "editor/view/about_box.h"
#include "editor/view/file_chooser.h"
#include "editor/visual/native_child.h"
#include "editor/visual/popup_menu.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {
namespace {

constexpr wchar_t kClassName[] = L"TonelatheEditorView";
constexpr wchar_t kChildClassName[] = L"TonelathePluginEditorHolder";
int g_windows = 0;  // open editor windows of this library (UI thread)
HWND g_input_window = nullptr;  // the window whose input is being handled

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

uint32_t KeyFlags() {
    uint32_t flags = 0;
    if (GetKeyState(VK_SHIFT) < 0) flags |= kKeyShift;
    if (GetKeyState(VK_CONTROL) < 0) flags |= kKeyControl;
    return flags;
}

// Menus of panel visuals, shown where the visual lies, over the window
// whose input asked for them.
int32_t ShowMenu(Point at, const std::vector<MenuEntry>& entries) {
    if (g_input_window == nullptr || entries.empty()) return 0;
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& entry : entries)
        AppendMenuA(menu, MF_STRING, UINT_PTR(entry.command), entry.text.c_str());
    POINT screen{at.x, at.y};
    ClientToScreen(g_input_window, &screen);
    const int chosen = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x, screen.y,
                                          0, g_input_window, nullptr));
    DestroyMenu(menu);
    return chosen;
}

// The platform's open and save dialogs for the panel's file choosers.
std::optional<std::string> ChooseFileName(const FileDialogRequest& request) {
    char path[kMaxPath + 1] = {};
    request.file_name.copy(path, kMaxPath);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = g_input_window;
    dialog.lpstrFilter = request.filter.empty() ? nullptr : request.filter.c_str();
    dialog.lpstrFile = path;
    dialog.nMaxFile = DWORD(sizeof path);
    dialog.lpstrInitialDir = request.initial_folder.empty() ? nullptr : request.initial_folder.c_str();
    dialog.lpstrDefExt = request.default_extension.empty() ? nullptr : request.default_extension.c_str();
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                   (request.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    const BOOL chosen = request.save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!chosen) return std::nullopt;
    return std::string(path);
}

class Win32EditorWindow final : public EditorWindow, public NativeChildWindows {
public:
    explicit Win32EditorWindow(PanelHost& host) : host_(host) { RegisterNativeChildWindows(this); }

    ~Win32EditorWindow() override {
        UnregisterNativeChildWindows(this);
        // A hosted plug-in's editor still open in a child is closed while its
        // window exists, then the child goes.
        for (auto& [child, closing] : std::exchange(children_, {})) {
            if (closing) closing();
            DestroyWindow(child);
        }
        if (window_ != nullptr) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
        if (dib_ != nullptr) DeleteObject(dib_);
        if (memory_dc_ != nullptr) DeleteDC(memory_dc_);
        if (registered_ && --g_windows == 0) {
            UnregisterClassW(kClassName, ThisModule());
            SetPopupMenuHandler(nullptr);
            SetFileDialogHandler(nullptr);
            SetAboutBoxHandler(nullptr);
        }
    }

    bool Create(HWND parent, std::string* error) {
        size_ = host_.PanelSize();
        if (g_windows == 0) {
            WNDCLASSW window_class{};
            window_class.style = CS_DBLCLKS;
            window_class.lpfnWndProc = &Win32EditorWindow::Procedure;
            window_class.hInstance = ThisModule();
            window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
            window_class.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
            window_class.lpszClassName = kClassName;
            if (RegisterClassW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
                *error = "cannot register the editor's window class";
                return false;
            }
            SetPopupMenuHandler(ShowMenu);
            SetFileDialogHandler(ChooseFileName);
            // Shown from the next idle call of the window that asked, never
            // from inside the message that asked for it.
            SetAboutBoxHandler([](const AboutBox& box) {
                if (auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(g_input_window, GWLP_USERDATA)))
                    self->about_ = box;
            });
        }
        ++g_windows;
        registered_ = true;

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size_.x;
        info.bmiHeader.biHeight = -size_.y;  // top-down rows, as the canvas keeps them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        memory_dc_ = CreateCompatibleDC(nullptr);
        dib_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (memory_dc_ == nullptr || dib_ == nullptr) {
            *error = "cannot make the editor's bitmap";
            return false;
        }
        pixels_ = static_cast<uint32_t*>(bits);
        SelectObject(memory_dc_, dib_);

        // Clipping children keeps the canvas's blit off hosted plug-ins' editors.
        window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                  size_.x, size_.y, parent, nullptr, ThisModule(), nullptr);
        if (window_ == nullptr) {
            *error = "cannot create the editor's window in the host's";
            return false;
        }
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        AddToolTip();
        return true;
    }

    void Idle() override {
        if (host_.PanelNeedsPaint()) InvalidateRect(window_, nullptr, FALSE);
        if (about_) {
            const AboutBox box = *std::exchange(about_, std::nullopt);
            MessageBoxA(window_, box.text.c_str(), box.title.c_str(), MB_OK);
        }
    }

    // Children for hosted plug-ins' editors: plain windows of a class that
    // paints nothing itself, shown at once.
    void* CreateChild(const Rect& r, std::function<void()> closing) override {
        if (r.right <= r.left || r.bottom <= r.top || !RegisterChildClass()) return nullptr;
        HWND child = CreateWindowExW(0, kChildClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, window_, nullptr, ThisModule(), nullptr);
        if (child == nullptr) return nullptr;
        children_.emplace_back(child, std::move(closing));
        new_children_.push_back(child);
        return child;
    }
    void MoveChild(void* child, const Rect& r) override {
        SetWindowPos(static_cast<HWND>(child), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void DestroyChild(void* child) override {
        const auto handle = static_cast<HWND>(child);
        if (std::erase_if(children_, [handle](const auto& c) { return c.first == handle; }) == 0) return;
        std::erase(new_children_, handle);
        DestroyWindow(handle);
    }

private:
    // Registered once per process and kept: a child class has no state.
    static bool RegisterChildClass() {
        static const bool registered = [] {
            WNDCLASSW window_class{};
            window_class.lpfnWndProc = DefWindowProcW;
            window_class.hInstance = ThisModule();
            window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
            window_class.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
            window_class.lpszClassName = kChildClassName;
            return RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        }();
        return registered;
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcW(window, message, w, l);
        HWND outer = g_input_window;
        g_input_window = window;
        const LRESULT result = self->Handle(message, w, l);
        g_input_window = outer;
        return result;
    }

    LRESULT Handle(UINT message, WPARAM w, LPARAM l) {
        const Point p{short(LOWORD(l)), short(HIWORD(l))};
        const uint32_t mouse_flags = uint32_t(w) & (MK_LBUTTON | MK_SHIFT | MK_CONTROL);
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window_, &paint);
                bool painted;
                {
                    ScopedNativeChildWindows offer(this);
                    painted = host_.PaintPanel({pixels_, size_.x, size_.y, size_.x});
                }
                if (painted) {
                    GdiFlush();
                    BitBlt(dc, 0, 0, size_.x, size_.y, memory_dc_, 0, 0, SRCCOPY);
                }
                EndPaint(window_, &paint);
                // A child made during this paint was not clipped from its
                // blit: it paints again over it.
                for (HWND child : std::exchange(new_children_, {}))
                    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                return 0;
            }
            case WM_ERASEBKGND:
                return 1;  // every pixel is painted
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                SetFocus(window_);
                SetCapture(window_);
                dragging_ = true;
                last_ = p;
                host_.PanelInput({PanelEvent::kPress, p, 0, mouse_flags});
                return 0;
            case WM_MOUSEMOVE:
                if (!dragging_) {
                    HoverAt(p);
                    return 0;
                }
                if (GetCapture() != window_) return 0;
                last_ = p;
                host_.PanelInput({PanelEvent::kMove, p, 0, mouse_flags});
                return 0;
            case WM_LBUTTONUP:
                if (!dragging_) return 0;
                dragging_ = false;
                ReleaseCapture();
                host_.PanelInput({PanelEvent::kRelease, p, 0, mouse_flags});
                return 0;
            case WM_CAPTURECHANGED:
                // Another window took the mouse (a dialog, a switch of
                // application): the drag ends where it was.
                if (dragging_ && HWND(l) != window_) {
                    dragging_ = false;
                    host_.PanelInput({PanelEvent::kRelease, last_, 0, 0});
                }
                return 0;
            case WM_KEYDOWN:
                host_.PanelInput({PanelEvent::kKeyDown, {}, int32_t(w), KeyFlags()});
                return 0;
            case WM_KEYUP:
                host_.PanelInput({PanelEvent::kKeyUp, {}, int32_t(w), KeyFlags()});
                return 0;
            case WM_CHAR:
                host_.PanelInput({PanelEvent::kChar, {}, int32_t(w), KeyFlags()});
                return 0;
            case WM_RBUTTONDOWN:
                return 0;
            case WM_CONTEXTMENU: {
                if (dragging_ || GetCapture() == window_) return 0;  // no menu in the middle of a drag
                POINT at{short(LOWORD(l)), short(HIWORD(l))};
                if (l == -1) GetCursorPos(&at);  // from the keyboard
                ScreenToClient(window_, &at);
                host_.PanelInput({PanelEvent::kContextMenu, {at.x, at.y}, 0, 0});
                return 0;
            }
            case WM_NOTIFY: {
                auto* header = reinterpret_cast<NMHDR*>(l);
                if (header->hwndFrom != tooltip_ || header->code != TTN_NEEDTEXTA)
                    return DefWindowProcW(window_, message, w, l);
                // The text stays here until the tip asks again.
                POINT at;
                GetCursorPos(&at);
                ScreenToClient(window_, &at);
                RECT client;
                GetClientRect(window_, &client);
                tip_text_ = PtInRect(&client, at) ? host_.PanelToolTip({at.x, at.y}) : std::string();
                reinterpret_cast<NMTTDISPINFOA*>(l)->lpszText = tip_text_.data();
                return 0;
            }
            case WM_GETDLGCODE:
                return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
            default:
                return DefWindowProcW(window_, message, w, l);
        }
    }

    // One tool for the whole window; its text is asked for on demand and
    // changes with the visual under the mouse.
    void AddToolTip() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, ThisModule(), nullptr);
        if (tooltip_ == nullptr) return;
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(window_);
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 128);
    }

    // A new tip when the mouse comes over another text.
    void HoverAt(Point p) {
        if (tooltip_ == nullptr) return;
        const std::string text = host_.PanelToolTip(p);
        if (text == hover_text_) return;
        hover_text_ = text;
        SendMessageA(tooltip_, TTM_POP, 0, 0);
        SendMessageA(tooltip_, TTM_UPDATE, 0, 0);
    }

    PanelHost& host_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;  // destroyed with window_, its owner
    std::string tip_text_;
    std::string hover_text_;
    std::optional<AboutBox> about_;
    HDC memory_dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    uint32_t* pixels_ = nullptr;
    Point size_{};
    Point last_{};  // where the mouse was last seen during a drag
    bool dragging_ = false;
    bool registered_ = false;
    std::vector<std::pair<HWND, std::function<void()>>> children_;  // with their closing callbacks
    std::vector<HWND> new_children_;                                 // made during the paint under way
};

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::OpenNative(void* parent, PanelHost& host, std::string* error) {
    auto window = std::make_unique<Win32EditorWindow>(host);
    if (!window->Create(static_cast<HWND>(parent), error)) return nullptr;
    return window;
}

}  // namespace tl::editor
