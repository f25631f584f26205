// The background of the wave-shape displays: axes, the identity diagonal,
// a tick every volt (-5 V to +5 V) and volt labels, scaled by g.
//
// Threads: the user-interface thread.
#pragma once

#include "editor/canvas/canvas.h"

namespace tl::editor {

class CMyOwnerDrawn;

inline constexpr Colour kShapeGridColour = Rgb(0, 100, 0);
inline constexpr Colour kShapeCurveColour = Rgb(0, 255, 0);

void DrawWaveShapeGrid(const CMyOwnerDrawn& window, Canvas& canvas, Point size, double g);

}  // namespace tl::editor
