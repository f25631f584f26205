/*
 * Plots the control's formula by evaluating it once per pixel column and joining the results over
 * the shared grid.
 */
#include "editor/displays/formula_shape_display.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/shaping/expression_evaluator.h"
#include "dsp/shaping/wave_shape_curve.h"
#include "editor/displays/wave_shape_grid.h"

namespace tl::editor {

void FormulaShapeDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    constexpr double kScale = 0.95;
    DrawWaveShapeGrid(window, canvas, size, kScale);
    const int32_t w = size.x, h = size.y;
    if (w <= 0) return;
    std::string formula = control_.ValueTextFor(-1);
    if (formula.find_first_not_of(" \t\r\n") == std::string::npos) formula = dsp::kDefaultFormulaCurve;
    // Making an evaluator clears the process-wide variables, which the
    // shapers' formulas may use: the graph makes one for the process.
    static dsp::Evaluator evaluator;
    std::vector<Point> points;
    points.reserve(size_t(w));
    for (int32_t i = 0; i < w; ++i) {
        // The 95 % scale leaves a margin: at 400 pixels, column 390 is +5 V and column 0 about
        // -5.26 V.
        const double x = (i - w / 2) * 10.0 / (kScale * w);
        double y = 0.0;
        // A column that fails to evaluate or is not finite falls on the centre line.
        if (evaluator.EvaluateWith("x", x, formula, y) != dsp::kEvalOk || !std::isfinite(y)) y = 0.0;
        // Ten volts span 95 % of the height: at 200 pixels, 5 V gives row 5. The clamp comes
        // before the conversion because steep formulas can exceed int32_t.
        const double py = std::clamp(h / 2 - y * 0.095 * h + 0.5, -1.0e6, 1.0e6);
        points.push_back({i, int32_t(py)});
    }
    canvas.polyline(points.data(), points.size(), kShapeCurveColour);
}

}  // namespace tl::editor
