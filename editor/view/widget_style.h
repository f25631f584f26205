// The look the headless stand-ins of the native widgets share (edit boxes,
// drop-down lists, buttons, track bars, arrows): a dark face, a light edge
// that brightens with the focus, text in the skin's "control_edit" font
// category; buttons are raised while up and sunk while held.
#pragma once

#include "editor/canvas/geometry.h"

namespace tl::editor::widget_style {

constexpr const char* kFontCategory = "control_edit";
constexpr Colour kFace = Rgb(16, 18, 22);
constexpr Colour kEdge = Rgb(90, 96, 104);
constexpr Colour kFocusEdge = Rgb(170, 176, 184);
constexpr Colour kButtonFace = Rgb(52, 56, 62);
constexpr Colour kPressedFace = Rgb(30, 96, 150);
constexpr Colour kHighlight = Rgb(120, 126, 134);
constexpr Colour kShadow = Rgb(10, 11, 14);
constexpr Colour kMark = Rgb(200, 204, 210);

}  // namespace tl::editor::widget_style
