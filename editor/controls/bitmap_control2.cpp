/*
 * Ties the bitmap control to properties in place of a mapper. A user's value goes through Commit
 * into position_, and a change of that property comes back through OnPositionChanged, which stores
 * it and lets the base class work out the position. The tinted class keeps tint_ derived from its
 * three properties and paints with it in DrawPart.
 */
#include "editor/controls/bitmap_control2.h"

#include <algorithm>
#include <cmath>

#include "document/model/skin_manager.h"
#include "editor/skin/skin.h"
#include "editor/skin/skin_files.h"

namespace tl::editor {

Colour TintColour(float hue, float saturation, float value) {
    auto byte = [](double c) { return uint32_t(std::clamp(c, 0.0, 1.0) * 255 + 0.5); };
    const double h = std::clamp(double(hue), 0.0, 1.0), s = std::clamp(double(saturation), 0.0, 1.0),
                 v = std::clamp(double(value), 0.0, 1.0);
    if (s == 0) return Rgb(byte(v), byte(v), byte(v));
    // The hue circle has six sectors, and f is the place within one. Hue 0.5 gives sector 3 with f
    // 0, which at full saturation and value is (0, 1, 1), cyan. Hue 1 would give sector 6; held at
    // 5 with f 1 it yields red, the same as hue 0.
    const int i = std::min(int(std::floor(6 * h)), 5);
    const double f = 6 * h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return Rgb(byte(rgb[i][0]), byte(rgb[i][1]), byte(rgb[i][2]));
}

// --- CMyBmpCtrl2 ---------------------------------------------------------------------

CMyBmpCtrl2::CMyBmpCtrl2(std::string image_name, bool toggle)
    : CMyBmpCtrl(std::move(image_name), toggle, NormalisedValue{}), position_([this] { OnPositionChanged(); }) {}

std::optional<has_control_properties::Property> CMyBmpCtrl2::get_property(int32_t index) {
    if (index == 0) return Property{"Animation Position", &position_};
    return std::nullopt;
}

int32_t CMyBmpCtrl2::image_mode() const { return kImageColour; }

const doc::CAnimBitmap* CMyBmpCtrl2::FindImage(const std::string& name) {
    doc::SkinManager* skins = doc::SkinManager::Current();
    const doc::SkinInfo* global = skins ? skins->find_skin("global") : nullptr;
    return dynamic_cast<const doc::CAnimBitmap*>(get_bitmap(global, name, image_mode()));
}

// No scaling is needed, as both the value and the property run from 0 to 1.
void CMyBmpCtrl2::Commit(float value) { position_.set(value); }

void CMyBmpCtrl2::OnPositionChanged() {
    set_shown_value(position_.get());
    UpdatePosition();
}

void CMyBmpCtrl2::open() {
    if (is_open() || !LoadImage()) return;
    // Without a connected feature the control keeps the value it has. The value must be set before
    // the base open, which computes the position from it.
    if (position_.feature() != nullptr) set_shown_value(position_.get());
    CMyBmpCtrl::open();
}

// --- CMyBmpCtrlTinted ----------------------------------------------------------------

CMyBmpCtrlTinted::CMyBmpCtrlTinted()
    : CMyBmpCtrl2("circle_tint"),
      hue_([this] { UpdateTint(); }),
      saturation_([this] { UpdateTint(); }),
      brightness_([this] { UpdateTint(); }) {
    flags_ |= kRedrawNow;
}

std::optional<has_control_properties::Property> CMyBmpCtrlTinted::get_property(int32_t index) {
    switch (index) {
        case 0: return Property{"Hue", &hue_};
        case 1: return Property{"Saturation", &saturation_};
        case 2: return Property{"Brightness", &brightness_};
        default: return std::nullopt;
    }
}

int32_t CMyBmpCtrlTinted::image_mode() const { return kImageTintShape; }

void CMyBmpCtrlTinted::open() {
    CMyBmpCtrl2::open();
    // The base open may have refused for want of an image, and then the tint is left alone.
    if (is_open()) tint_ = TintColour(hue_.get(), saturation_.get(), brightness_.get());
}

void CMyBmpCtrlTinted::UpdateTint() {
    tint_ = TintColour(hue_.get(), saturation_.get(), brightness_.get());
    if (is_open()) invalidate(get_client_rect());
}

void CMyBmpCtrlTinted::OnPositionChanged() {
    tint_ = TintColour(hue_.get(), saturation_.get(), brightness_.get());
    CMyBmpCtrl2::OnPositionChanged();
    // UpdatePosition redraws only when the position moves, so a new tint on the same frame needs
    // its own redraw.
    if (is_open()) invalidate(get_client_rect());
}

void CMyBmpCtrlTinted::DrawPart(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    if (image() != nullptr) draw_tinted(*image(), canvas, x, y, w, h, sx, sy, tint_);
}

}  // namespace tl::editor
