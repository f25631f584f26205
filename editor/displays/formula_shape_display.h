// The formula wave shaper's graph (Ctl_WaveShape2): the curve of the
// control's formula in x (volts in, volts out) over -5 V to +5 V, one point
// per pixel column, on the wave-shape grid at 95 %. Display only: the
// formula is typed into the read-out box under it.
//
// Threads: the user-interface thread.
#pragma once

#include "document/model/control.h"
#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class FormulaShapeDisplay final : public hasOwnerDrawn {
public:
    explicit FormulaShapeDisplay(doc::CControl& control) : control_(control) {}
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;

private:
    doc::CControl& control_;
};

}  // namespace tl::editor
