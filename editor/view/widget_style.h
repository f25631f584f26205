// The look the headless stand-ins of the native widgets share (edit boxes,
// drop-down lists): a dark face, a light edge that brightens with the focus,
// text in the skin's "control_edit" font category.
#pragma once

#include "editor/canvas/geometry.h"

namespace tl::editor::widget_style {

constexpr const char* kFontCategory = "control_edit";
constexpr Colour kFace = Rgb(16, 18, 22);
constexpr Colour kEdge = Rgb(90, 96, 104);
constexpr Colour kFocusEdge = Rgb(170, 176, 184);

}  // namespace tl::editor::widget_style
