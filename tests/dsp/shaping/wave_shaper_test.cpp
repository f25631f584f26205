// "WaveShaper" and "WaveShaper2": the curves drawn from points and formulas,
// the points texts the editor or a damaged patch may hold, program changes,
// and the audio thread left without allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dsp/shaping/wave_shape_curve.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

using dsp::WaveShapeTable;

// Plug positions, for the rig calls that take an index instead of a plug's name. Both shaper types
// are driven through the same two signal positions, so their plug order must agree.
constexpr int32_t kSignalIn = 0, kSignalOut = 1, kIgnoreProgramChange = 2;

// More than one text makes the values per-program. The count has to be read before the texts are
// moved out, since a moved-from vector no longer has a dependable size. An empty list gives a
// module with no stored text at all.
StoredValues Curves(const char* type, std::vector<std::string> texts, int32_t current = 0) {
    StoredValues v;
    v.type_name = type;
    v.per_program = texts.size() > 1;
    v.texts = std::move(texts);
    v.current_program = current;
    return v;
}

TEST(WaveShaper, TheDefaultCurvePassesAFullScaleSineUnchangedAndClampsBeyondIt) {
    for (bool stored : {false, true}) {
        EngineRig rig;
        ug_base* shaper = rig.Add("WaveShaper");
        // Both passes must meet the same expectations, so storing the default text has to draw the
        // same curve as storing nothing.
        if (stored) shaper->TakeStoredValues(Curves("WaveShaper", {std::string(dsp::kDefaultPointsCurve)}));
        std::vector<float> in = rig.SineSamples(441.0, 0.5f, 4410);
        // Samples are a tenth of the voltage: 0.8 stands for 8 V and lies beyond the curve's 5 V
        // end, which is 0.5.
        const std::vector<float> beyond = {0.8f, -0.8f, 0.5f, -0.5f, 100.0f, std::numeric_limits<float>::quiet_NaN()};
        in.insert(in.end(), beyond.begin(), beyond.end());
        rig.Stream(shaper, kSignalIn, in, 0.0f);
        Sink* out = rig.Listen(shaper, kSignalOut);
        rig.Start();
        rig.Run(in.size());
        double worst = 0.0;
        for (size_t i = 0; i < 4410; ++i) worst = std::fmax(worst, std::fabs(double(out->samples[i]) - in[i]));
        EXPECT_LT(worst, 1e-6) << (stored ? "stored default text" : "no stored text");
        const float expected[] = {0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f};  // NaN reads the -5 V end
        for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(out->samples[4410 + i], expected[i], 1e-6) << beyond[i];
    }
}

TEST(WaveShaper, FormulaCurvesFollowTheFormulaAndFailedPointsAreSilent) {
    struct Case {
        const char* formula;  // empty: the default "5 * sin(x/PI)"
        double (*volts)(double x);
    };
    const Case cases[] = {
        {"", [](double x) { return 5.0 * std::sin(x / 3.141592653589793); }},
        {"x^3 / 25", [](double x) { return x * x * x / 25.0; }},
        {"log(x)", [](double x) { return x > 0.0 ? std::log(x) : 0.0; }},  // -inf and NaN store 0
        {"1/x", [](double x) { return x == 0.0 ? 0.0 : 1.0 / x; }},         // x = 0 divides by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EngineRig rig;
        ug_base* shaper = rig.Add("WaveShaper2");
        // An empty formula is passed as no text, not as one empty text, so the module falls back
        // on its own default.
        shaper->TakeStoredValues(*c.formula ? Curves("WaveShaper2", {c.formula}) : Curves("WaveShaper2", {}));
        // Inputs on the table's own points, where no interpolation blurs the
        // curve: x = i × 10/512 - 5 V.
        std::vector<float> in;
        // Every eighth table point gives 65 inputs from -5 V to 5 V. i = 256 is exactly 0 V, so
        // "log(x)" and "1/x" are read at the point where they fail.
        for (int32_t i = 0; i <= 512; i += 8) in.push_back(float(i) / 512.0f - 0.5f);
        rig.Stream(shaper, kSignalIn, in, 0.0f);
        Sink* out = rig.Listen(shaper, kSignalOut);
        rig.Start();
        rig.Run(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            const double x = double(in[i]) * 10.0;
            // The tolerance is absolute up to 1 V and relative above it. The positive input
            // nearest zero for "1/x" is i = 264, x = 0.15625 V, giving 6.4 V and a tolerance of
            // 6.4e-5. That result also shows that formula curves may go beyond 5 V.
            EXPECT_NEAR(out->samples[i] * 10.0, c.volts(x), 1e-5 * std::fmax(1.0, std::fabs(c.volts(x)))) << x << " V";
        }
    }
    // The default formula at +5 V: 5 × sin(5/π).
    EngineRig rig;
    ug_base* shaper = rig.Add("WaveShaper2");
    shaper->TakeStoredValues(Curves("WaveShaper2", {}));
    rig.Set(shaper, kSignalIn, "5");
    Sink* out = rig.Listen(shaper, kSignalOut);
    rig.Start();
    rig.Run(64);
    EXPECT_NEAR(out->samples.back() * 10.0, 4.99893, 1e-5);
}

TEST(WaveShaper, PointsTextsOutsideTheEditorsGridAreMended) {
    struct Case {
        const char* why;
        const char* text;
        std::vector<std::pair<float, float>> in_out;  // volts
    };
    // Each expected pair follows from the mended points. In "(-5,0)(0,5)(1e9,-5)" the last point
    // is pulled back to 5 V, so the line falls from 5 V at 0 V to -5 V at 5 V and reads 0 V at 2.5
    // V. In the -4.9 V case the point is 0.1 × 512 / 10 = 5.12 steps from the left end, apart from
    // the first point.
    const Case cases[] = {
        {"a twelfth pair is ignored",
         "(-5,-5)(-4,-4)(-3,-3)(-2,-2)(-1,-1)(0,0)(1,1)(2,2)(3,3)(4,4)(5,5)(5,-5)",
         {{-5, -5}, {-2.5f, -2.5f}, {4.9f, 4.9f}, {5, 5}}},
        {"points beyond 5 V are clamped to it", "(-9,-9)(-4,-4)(-3,-3)(-2,-2)(-1,-1)(0,0)(1,1)(2,2)(3,3)(4,4)(50,90)",
         {{-5, -5}, {-1.5f, -1.5f}, {4.5f, 4.5f}, {5, 5}}},
        {"far and trailing points stay inside the table", "(-5,0)(0,5)(1e9,-5)",
         {{-5, 0}, {-2.5f, 2.5f}, {0, 5}, {2.5f, 0}}},
        {"-4.9 V lies on its own grid line", "(-5,-5)(-4.9,5)(5,5)", {{-5, -5}, {-4.5f, 5}, {2, 5}}},
        {"points a short text leaves out do not draw", "(-5,-5)(0,0)", {{-5, -5}, {-2.5f, -2.5f}, {2.5f, 0}}},
        {"a number that is not one ends the text", "(-5,nan)(5,5)", {{-5, 0}, {5, 0}}},
        {"spaces are allowed", " ( -5 , -5 ) ( 5 , 5 ) ", {{-5, -5}, {0, 0}, {4, 4}}},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so no entry can be left over from the text before.
        WaveShapeTable table;
        dsp::FillFromPoints(c.text, table);
        for (const auto& [in, expected] : c.in_out)
            EXPECT_NEAR(table.Shape(in * 0.1f) * 10.0f, expected, 1e-4) << c.why << ": " << in << " V";
    }
}

TEST(WaveShaper, TheSameTextAgainDoesNotFillItsTableAgain) {
    dsp::Evaluator evaluator;
    double n = 0.0;
    // The evaluator keeps n between calls, which lets the formulas below count their own
    // evaluations.
    ASSERT_EQ(evaluator.Evaluate("n = 0", n), dsp::kEvalOk);
    // Each evaluation of this formula counts itself.
    dsp::WaveShapeCurves curves(dsp::CurveForm::kFormula);
    // An assignment yields the value assigned. Entry 0 sees n = 1 and stores 1 V as 0.1; entry 512
    // sees n = 513 and stores 51.3. The table is therefore filled in ascending order with one
    // evaluation per entry.
    const WaveShapeTable& first = curves.TableFor("n = n + 1", evaluator);
    EXPECT_FLOAT_EQ(first.entries[0], 0.1f);
    EXPECT_FLOAT_EQ(first.entries[512], 51.3f);
    const WaveShapeTable& again = curves.TableFor("n = n + 1", evaluator);
    EXPECT_EQ(&again, &first);
    // Reading n leaves it unchanged. A second fill would have raised it from 513 to 1026.
    ASSERT_EQ(evaluator.Evaluate("n", n), dsp::kEvalOk);
    EXPECT_EQ(n, 513.0);
    const WaveShapeTable& other = curves.TableFor("n = n + 2", evaluator);
    EXPECT_NE(&other, &first);
    EXPECT_EQ(curves.size(), 2u);
    ASSERT_EQ(evaluator.Evaluate("n", n), dsp::kEvalOk);
    // The second formula adds 2 for each of 513 entries: 513 + 1026 = 1539, three times 513.
    EXPECT_EQ(n, 513.0 * 3);
}

TEST(WaveShaper, ProgramChangesPickTheProgramsCurveWithoutAllocating) {
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignoring program changes" : "following program changes");
        EngineRig rig;
        ug_base* shaper = rig.Add("WaveShaper2");
        shaper->TakeStoredValues(Curves("WaveShaper2", {"x", "-x", "x / 2"}));
        rig.Set(shaper, kIgnoreProgramChange, ignore ? "1" : "0");
        rig.Set(shaper, kSignalIn, "2");
        Sink* out = rig.Listen(shaper, kSignalOut);
        rig.Start();
        // Start-up work and the first value are finished before counting begins, so the count
        // covers the program changes alone.
        rig.Run(256);
        AllocationCounter::Begin();
        // Both times lie ahead of sample 256, where the rig now stands. Posting is inside the
        // counted stretch too, so it must not allocate either.
        shaper->PostProgramChange(300, 1);
        shaper->PostProgramChange(700, 2);
        rig.Run(1024);
        EXPECT_EQ(AllocationCounter::End(), 0u);
        // 2 V gives 0.2 through "x", -0.2 through "-x" and 0.1 through "x / 2". When changes are
        // ignored, the first curve stays in use.
        const float after_first = ignore ? 0.2f : -0.2f, after_second = ignore ? 0.2f : 0.1f;
        // The pairs 299/300 and 699/700 pin each change to its exact sample, not merely to its
        // block.
        EXPECT_NEAR(out->samples[299], 0.2f, 1e-6);
        EXPECT_NEAR(out->samples[300], after_first, 1e-6);
        EXPECT_NEAR(out->samples[699], after_first, 1e-6);
        EXPECT_NEAR(out->samples[700], after_second, 1e-6);
        EXPECT_NEAR(out->samples.back(), after_second, 1e-6);
        // The constant output sleeps between changes.
        EXPECT_FALSE(rig.InRunList(shaper));
    }
}

}  // namespace
}  // namespace tl::test
