// libFuzzer target: the texts of a wave shaper's curve, which come from patch
// documents. Any bytes as a formula (one statement, then with x set) and as a
// points text must evaluate, fail with a code, or draw a curve inside the
// table, never crash or read outside their text. The curve must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dsp/shaping/expression_evaluator.h"
#include "dsp/shaping/wave_shape_curve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static tl::dsp::Evaluator evaluator;
    double v = 0.0;
    const int32_t code = evaluator.Evaluate(text, v);
    if (code < 0 || code > tl::dsp::kEvalEmptyExpression) std::abort();
    if (code != 0 && tl::dsp::EvaluatorMessage(code).empty()) std::abort();
    evaluator.EvaluateWith("x", -2.5, text, v);

    tl::dsp::WaveShapeTable table;
    tl::dsp::FillFromPoints(text, table);
    for (float e : table.entries)
        if (!std::isfinite(e) || std::fabs(e) > 1.5f) std::abort();
    return 0;
}
