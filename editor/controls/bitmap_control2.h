// The bitmap controls of free control objects: CMyBmpCtrl2 shows its
// "Animation Position" property (0 to 1) as a frame of an image from the
// skin "global"; CMyBmpCtrlTinted draws its image as a shape tinted by its
// "Hue", "Saturation" and "Brightness" properties. The properties are
// controls (features.h) that the document's connections tie to features of
// modules; a change of the feature comes back through the property.
//
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "editor/binding/features.h"
#include "editor/controls/bitmap_control.h"

namespace tl::editor {

class CMyBmpCtrl2 : public CMyBmpCtrl, public has_control_properties {
public:
    explicit CMyBmpCtrl2(std::string image_name = "knob_sm", bool toggle = false);

    // 0 "Animation Position".
    std::optional<Property> get_property(int32_t index) override;
    // Stays closed when the image cannot be loaded.
    void open() override;
    std::string get_tooltip_text() const override { return {}; }
    void on_command(int32_t, Point) override {}

protected:
    // From the skin "global" (or the fall-back skin).
    const doc::CAnimBitmap* FindImage(const std::string& name) override;
    void Commit(float value) override;
    virtual int32_t image_mode() const;
    // The property's value changed: show it.
    virtual void OnPositionChanged();

    control_addin position_;
};

class CMyBmpCtrlTinted final : public CMyBmpCtrl2 {
public:
    CMyBmpCtrlTinted();

    // 0 "Hue", 1 "Saturation", 2 "Brightness".
    std::optional<Property> get_property(int32_t index) override;
    void open() override;
    Colour tint_colour() const { return tint_; }

private:
    int32_t image_mode() const override;
    void OnPositionChanged() override;
    void DrawPart(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) override;
    // Recomputes the tint from the three properties and redraws.
    void UpdateTint();

    Colour tint_ = 0;
    control_addin hue_;
    control_addin saturation_;
    control_addin brightness_;
};

// Hue, saturation and value, each 0 to 1, as a colour (0x00BBGGRR).
Colour TintColour(float hue, float saturation, float value);

}  // namespace tl::editor
