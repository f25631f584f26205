#include "dsp/shaping/wave_shape_curve.h"

#include <algorithm>
#include <cmath>

#include "dsp/shaping/decimal_text.h"

namespace tl::dsp {
namespace {

// A coordinate in Volts on the 0 … 100 grid. Clamped before converting, and
// rounded: a text such as "-4.9" must land on its own grid line, which
// truncating (-4.9 + 5) * 10 = 0.99999… would miss.
int32_t GridOf(double volts) {
    if (!(volts >= -5.0)) volts = -5.0;  // NaN too
    if (volts > 5.0) volts = 5.0;
    return int32_t(std::lround(volts * 10.0));
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    return p;
}

// Stores v, flushing magnitudes below 1e-20 to zero (no denormal curve
// values) and anything not finite as 0.
void Store(WaveShapeTable& table, int32_t i, double v) {
    const float f = float(v);
    table.entries[size_t(i)] = std::isfinite(f) && std::fabs(v) >= 1e-20 ? f : 0.0f;
}

}  // namespace

int32_t ParseCurvePoints(std::string_view text, CurvePoints& points) {
    const char* p = text.data();
    const char* end = p + text.size();
    int32_t count = 0;
    while (count < kCurvePoints) {
        p = SkipBlanks(p, end);
        if (p == end || *p != '(') break;
        const char* next;
        const double a = ReadDecimal(p + 1, end, &next);
        if (next == p + 1) break;
        p = SkipBlanks(next, end);
        if (p == end || *p != ',') break;
        const double b = ReadDecimal(p + 1, end, &next);
        if (next == p + 1) break;
        p = SkipBlanks(next, end);
        if (p == end || *p != ')') break;
        ++p;
        points[size_t(count)].x = GridOf(a) + 50;
        points[size_t(count)].y = 50 - GridOf(b);
        ++count;
    }
    return count;
}

void FillFromPoints(std::string_view text, WaveShapeTable& table) {
    CurvePoints points{};
    ParseCurvePoints(text, points);
    // Each segment runs from the previous point's exact table position (the
    // first from entry 0) to this one's, and writes the entries from that
    // position up to just below this one; every position lies in 0 … 512.
    double from = 0.0;
    int32_t c = 0;
    for (int32_t k = 1; k < kCurvePoints; ++k) {
        const double to = points[k].x * 5.12;
        const double y0 = points[k - 1].y, y1 = points[k].y;
        for (; c < to && c < kShapeSteps; ++c) {
            const double along = (c - from) / (to - from);
            Store(table, c, (50.0 - (along * (y1 - y0) + y0)) * 0.01);
        }
        from = to;
        c = int32_t(std::ceil(to));
    }
    const double last = table.entries[kShapeSteps - 1], before = table.entries[kShapeSteps - 2];
    Store(table, kShapeSteps, last + (last - before));
}

int32_t FillFromFormula(std::string_view text, Evaluator& evaluator, WaveShapeTable& table) {
    int32_t first_error = kEvalOk;
    for (int32_t i = 0; i <= kShapeSteps; ++i) {
        const double x = (double(i) / kShapeSteps - 0.5) * 10.0;
        double volts = 0.0;
        const int32_t error = evaluator.EvaluateWith("x", x, text, volts);
        if (error && !first_error) first_error = error;
        Store(table, i, error ? 0.0 : volts * 0.1);
    }
    return first_error;
}

const WaveShapeTable& WaveShapeCurves::TableFor(std::string_view text, Evaluator& evaluator) {
    for (const Entry& e : entries_)
        if (e.text == text) return *e.table;
    auto table = std::make_unique<WaveShapeTable>();
    if (form_ == CurveForm::kFormula)
        FillFromFormula(text, evaluator, *table);
    else
        FillFromPoints(text, *table);
    entries_.push_back({std::string(text), std::move(table)});
    return *entries_.back().table;
}

}  // namespace tl::dsp
