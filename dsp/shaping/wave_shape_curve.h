// Transfer curves of the wave shapers: a table of 514 output values (1.0 =
// 10 V) over the input range -5 V … +5 V (entry i is input i/512 - 0.5;
// entry 513 is a guard), filled from a points text or a formula.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/shaping/expression_evaluator.h"

namespace tl::dsp {

inline constexpr int32_t kShapeTableSize = 514;
inline constexpr int32_t kShapeSteps = 512;

// Eleven points on a 0 … 100 grid, in Volts from -5 to +5, as "(x,y)" pairs.
inline constexpr std::string_view kDefaultPointsCurve =
    "(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)(4.0,4.0)(5.0,5.0)";
// A formula in x (Volts) giving Volts.
inline constexpr std::string_view kDefaultFormulaCurve = "5 * sin(x/PI)";

enum class CurveForm { kPoints, kFormula };

struct WaveShapeTable {
    std::array<float, kShapeTableSize> entries{};  // zero until filled

    // Any thread, no allocation: the curve at input in (sample units),
    // interpolated; inputs beyond ±5 V, and NaN, read the end entries.
    float Shape(float in) const {
        const float p = (in + 0.5f) * float(kShapeSteps);
        if (!(p > 0.0f)) return entries[0];
        if (p >= float(kShapeSteps)) return entries[kShapeSteps];
        const int32_t i = int32_t(p);
        const float f = p - float(i);
        return entries[size_t(i)] + f * (entries[size_t(i) + 1] - entries[size_t(i)]);
    }
};

// A point of a points text on the 0 … 100 grid: x from -5 V to +5 V, y from
// +5 V down to -5 V (growing downward, as on screen).
struct CurveGridPoint {
    int32_t x = 0;
    int32_t y = 0;
};
inline constexpr int32_t kCurvePoints = 11;
using CurvePoints = std::array<CurveGridPoint, kCurvePoints>;

// Reads up to eleven "(x,y)" pairs in Volts, in order, until the text ends or
// stops being pairs; coordinates beyond ±5 V are clamped, and rounded to the
// grid. Returns how many were read; the others are left as they were.
int32_t ParseCurvePoints(std::string_view text, CurvePoints& points);

// Fills table from a points text: up to eleven "(x,y)" pairs in Volts, in
// order; the curve runs through them piecewise linearly (point 0's x is
// taken as -5 V). Pairs beyond the eleventh are ignored, coordinates beyond
// ±5 V are clamped, and points a text leaves out sit at (-5 V, +5 V).
// Construction / UI thread.
void FillFromPoints(std::string_view text, WaveShapeTable& table);

// Fills table from a formula in x, evaluated for each entry's input. An entry
// whose evaluation fails, or gives no finite number, is 0. Returns the first
// error code met (0 if none). Construction / UI thread.
int32_t FillFromFormula(std::string_view text, Evaluator& evaluator, WaveShapeTable& table);

// The tables of one wave shaper, one per distinct curve text: a text met
// again gets the table already filled from it, without filling it anew.
// Construction / UI thread; the tables never move once made.
class WaveShapeCurves {
public:
    explicit WaveShapeCurves(CurveForm form) : form_(form) {}
    const WaveShapeTable& TableFor(std::string_view text, Evaluator& evaluator);
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string text;
        std::unique_ptr<WaveShapeTable> table;
    };
    CurveForm form_;
    std::vector<Entry> entries_;
};

}  // namespace tl::dsp
