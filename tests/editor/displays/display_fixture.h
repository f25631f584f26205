// A display window standing alone, as a panel would hold it: a root window
// that answers the engine link (a fake that records what it is told), the
// display's window opened on its module, and renders into a pixel surface.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/model/connection.h"
#include "document/model/module.h"
#include "document/model/plug.h"
#include "editor/displays/owner_drawn.h"
#include "editor/text/text_renderer.h"
#include "editor/visual/engine_link.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor::test_displays {

class FakeEngineLink final : public EngineLink {
public:
    struct Sent {
        int32_t code;
        int32_t value;
        bool operator==(const Sent&) const = default;
    };
    bool NotifyEngine(const doc::CDocOb&, int32_t code, int32_t value) override {
        sent.push_back({code, value});
        return running;
    }
    bool EngineRunning() const override { return running; }
    ug_base* EngineModule(const doc::CDocOb&) override { return module; }
    std::vector<Sent> sent;
    ug_base* module = nullptr;
    bool running = true;
};

class RootWindow final : public CWndOb {
public:
    EngineLink* get_engine_link() const override { return link; }
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_single>(child_);
    }
    EngineLink* link = nullptr;

private:
    CVisualOb* child_ = nullptr;
};

// A named plug on the module, wired to nothing or to a line the caller keeps.
inline doc::CPlug2* AddNamedPlug(doc::CUG& module, const std::string& name, std::string value = "") {
    auto plug = std::make_unique<doc::CPlugNameable>();
    plug->set_name(name);
    plug->set_value(std::move(value));
    return module.AddPlug(std::move(plug));
}

// The display's window, w by h, open on the module inside a root window.
class DisplayHost {
public:
    DisplayHost(doc::CUG& module, std::unique_ptr<hasOwnerDrawn> display, int32_t w, int32_t h) {
        root_.set_rect({0, 0, w, h});
        window_ = new CMyOwnerDrawn(module, std::move(display));
        window_->set_rect({0, 0, w, h});
        root_.add_child(window_, true);
        root_.open();
    }
    ~DisplayHost() {
        root_.close();
        delete window_;
    }
    CMyOwnerDrawn& window() { return *window_; }
    RootWindow& root() { return root_; }

    PixelSurface Render() {
        PixelSurface surface(window_->size().x, window_->size().y, Rgb(1, 2, 3));
        Canvas canvas(surface.view(), &DefaultTextRenderer());
        window_->draw_self(canvas);
        return surface;
    }
    void Press(Point p, uint32_t flags = 0) { window_->on_mouse_down(flags, p); }
    void Move(Point p) { window_->on_mouse_move(0, p); }
    void Release(Point p) { window_->on_mouse_up(0, p); }

private:
    RootWindow root_;
    CMyOwnerDrawn* window_;
};

// Pixels of a colour in a rectangle of a render.
inline int32_t CountColour(const PixelSurface& s, Colour c, Rect r) {
    int32_t n = 0;
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, s.height()); ++y)
        for (int32_t x = std::max(r.left, 0); x < std::min(r.right, s.width()); ++x) n += s.at(x, y) == c;
    return n;
}

// Pixels that are neither of two colours (text, traces) in a rectangle.
inline int32_t CountOther(const PixelSurface& s, Colour a, Colour b, Rect r) {
    int32_t n = 0;
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, s.height()); ++y)
        for (int32_t x = std::max(r.left, 0); x < std::min(r.right, s.width()); ++x)
            n += s.at(x, y) != a && s.at(x, y) != b;
    return n;
}

}  // namespace tl::editor::test_displays
