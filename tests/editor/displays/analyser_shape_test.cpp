// The analyser, the response display and the two wave-shape displays.
#include <gtest/gtest.h>

#include "document/model/control.h"
#include "dsp/meters/ug_freq_anal.h"
#include "editor/displays/analyser_display.h"
#include "editor/displays/display_data.h"
#include "editor/displays/formula_shape_display.h"
#include "editor/displays/response_display.h"
#include "editor/displays/wave_shape_display.h"
#include "editor/displays/wave_shape_grid.h"
#include "tests/editor/displays/display_fixture.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

using namespace test_displays;

// Probes the analyser, response and wave-shape displays at pixels whose positions are worked out
// by hand, and compares some whole renders with golden images. Marks and curve text are checked
// through static functions that need no window. The other checks put a display into a DisplayHost,
// feed it a spectrum, a table, a text or mouse events, and then render. Spectrum data must be
// published by the engine module before TakeDisplayData can hand it to the open display. The
// wave-shape displays share their text with the module, so edits and redraws both go through it.
std::vector<std::string> Labels(const std::vector<AnalyserDisplay::Mark>& marks) {
    std::vector<std::string> labels;
    for (const auto& m : marks) labels.push_back(m.label);
    return labels;
}

TEST(AnalyserDisplayTest, FrequencyLabelsOnBothScales) {
    const auto linear = AnalyserDisplay::FrequencyMarks(true, 44100.0, 128);
    EXPECT_EQ(Labels(linear), (std::vector<std::string>{"5k", "10k", "15k", "20k", "25k"}));
    // The window's width covers half the sample rate, so a mark lies at f * 2 * width / rate:
    // 1280000 / 44100 gives 29 for 5 kHz. By the same sum 20 kHz lands at 116, and 25 kHz at 145,
    // which is past the right edge.
    EXPECT_EQ(linear[0].x, 5000 * 2 * 128 / 44100);
    EXPECT_LT(linear[3].x, 128);
    EXPECT_GE(linear[4].x, 128);  // outside the window
    // Successive log marks are a factor of 4 apart, which is two octaves. At 110 pixels an octave
    // takes 10 pixels, so six marks run from 20 to 120 in steps of 20.
    const auto log = AnalyserDisplay::FrequencyMarks(false, 44100.0, 110);
    EXPECT_EQ(Labels(log), (std::vector<std::string>{".04", ".16", ".64", "2.6", "10.2", "41k"}));
    EXPECT_EQ(log[0].x, 20);
    EXPECT_EQ(log[5].x, 120);
}

// The scale text goes into the module's plug before the window opens: "1" selects the log scale
// and "0" the linear one. The host owns the display, and the raw pointer is valid only as long as
// the host is. The module is declared first, so it outlives the window that refers to it.
struct AnalyserFixture {
    AnalyserFixture(const char* scale, int32_t w, int32_t h) {
        AddNamedPlug(module, "Signal in");
        AddNamedPlug(module, "Frequency Scale", scale);
        auto owned = std::make_unique<AnalyserDisplay>();
        display = owned.get();
        host = std::make_unique<DisplayHost>(module, std::move(owned), w, h);
    }
    doc::Ctl_FreqAn module;
    AnalyserDisplay* display;
    std::unique_ptr<DisplayHost> host;
};

TEST(AnalyserDisplayTest, TraceOfTheHandedOverSpectrumOnTheLevelGrid) {
    AnalyserFixture f("1", 256, 75);
    ug_freq_anal engine;
    auto& spectrum = engine.feed().Data();
    spectrum.bins.fill(-100.0f);
    // The two arrays get different levels, so a trace at -20 and -40 dB can only come from the
    // bands; the bins would put it at -100 dB. The step at band 264 lies between the two probed
    // columns, x 40 and x 200.
    for (size_t i = 0; i < spectrum.bands.size(); ++i) spectrum.bands[i] = i < 264 ? -20.0f : -40.0f;
    engine.feed().Publish();
    ASSERT_TRUE(TakeDisplayData(f.module, engine));
    const PixelSurface s = f.host->Render();
    // -20 dB lies at y 25, -40 dB at y 45 (75 pixels high); grid lines at 5, 25, 45, 65.
    EXPECT_EQ(s.at(40, 25), AnalyserDisplay::kTraceColour);
    EXPECT_EQ(s.at(200, 45), AnalyserDisplay::kTraceColour);
    EXPECT_EQ(s.at(200, 65), AnalyserDisplay::kGridColour);
    EXPECT_EQ(s.at(170, 5), AnalyserDisplay::kGridColour);
    test::ExpectMatchesGolden(const_cast<PixelSurface&>(s), test::GoldenFolder("displays"), "analyser_log");
}

TEST(AnalyserDisplayTest, LinearScaleStartsAtMinusHundredBelowTheWindow) {
    AnalyserFixture f("0", 128, 50);
    const PixelSurface s = f.host->Render();
    // No spectrum has been handed over, so the trace still has its starting levels, which lie
    // below the bottom edge and leave no pixel of its colour.
    EXPECT_EQ(CountColour(s, AnalyserDisplay::kTraceColour, {0, 0, 128, 50}), 0);
    // The 5k line at x 29 from y 8 down.
    EXPECT_EQ(s.at(29, 30), AnalyserDisplay::kGridColour);
}

TEST(ResponseDisplayTest, TracesAreHeightsFromTheBottom) {
    doc::Ctl_FreqResp module;
    auto owned = std::make_unique<ResponseDisplay>();
    ResponseDisplay* display = owned.get();
    DisplayHost host(module, std::move(owned), 100, 100);
    EXPECT_EQ(CountColour(host.Render(), ResponseDisplay::kTraceColour, {0, 0, 100, 100}), 0);
    ResponseDisplay::Table table{};
    // Each row holds one height per trace. Only the trace at index 3 is raised, and a height of 30
    // in a window of 100 is drawn at y 100 - 30 = 70.
    for (auto& row : table) row[3] = 30;
    display->SetTable(table);
    const PixelSurface s = host.Render();
    EXPECT_EQ(s.at(10, 70), ResponseDisplay::kTraceColour);
    EXPECT_EQ(s.at(10, 100 - 0 - 1), 0u);  // a trace of height 0 lies just below the window
}

TEST(WaveShapeDisplayTest, CurveTextIsReadClampedAndWrittenBack) {
    struct Case {
        const char* text;
        Point first, second, last;
    };
    // A volt is 10 pixels on both axes and y grows downwards: x = (v + 5) * 10 and y = (5 - v) *
    // 10. The pair (0,2.5) therefore becomes {50, 25}. Points are filled in the order of the text,
    // not sorted into place by their voltage.
    const Case cases[] = {
        {"", {0, 100}, {10, 90}, {100, 0}},                                 // the identity
        {"(-9,9)(-4.0,-6)", {0, 0}, {10, 100}, {0, 0}},                   // clamped; missing points at -5 V, +5 V
        {"  (-5.0,-5.0) (0,2.5)(5,5)", {0, 100}, {50, 25}, {0, 0}},
        {"garbage", {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const auto points = WaveShapeDisplay::ParseCurve(c.text);
        EXPECT_EQ(points[0], c.first) << c.text;
        EXPECT_EQ(points[1], c.second) << c.text;
        EXPECT_EQ(points[10], c.last) << c.text;
    }
    EXPECT_EQ(WaveShapeDisplay::CurveText(WaveShapeDisplay::ParseCurve("")),
              "(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)(4.0,4.0)(5.0,5.0)");
}

TEST(WaveShapeDisplayTest, DraggingKeepsPointsInsideTheirLimitsAndStoresTheText) {
    doc::Ctl_WaveShape module;
    auto owned = std::make_unique<WaveShapeDisplay>(module);
    WaveShapeDisplay* display = owned.get();
    DisplayHost host(module, std::move(owned), 100, 100);
    // The first point sideways: stays at x 0.
    host.Press({0, 100});
    ASSERT_EQ(display->dragged(), 0);
    host.Move({30, 100});
    EXPECT_EQ(display->points()[0], (Point{0, 100}));
    host.Release({30, 100});
    // A middle point far up and right: the top edge, one left of its neighbour.
    host.Press({50, 50});
    ASSERT_EQ(display->dragged(), 5);
    // The next point stands at x 60, so x stops at 59 and the points keep their left-to-right
    // order. The negative y is held to 0, which is +5 V.
    host.Move({90, -80});
    EXPECT_EQ(display->points()[5], (Point{59, 0}));
    // The five points before this one take 11 characters each, so its text starts at 55. Pixel 59
    // is written as 0.9 V. The text is already stored here, while the button is still down.
    EXPECT_EQ(module.ValueTextFor(-1).substr(55, 12), "(0.9,5.0)(1.");
    host.Release({90, -80});
    EXPECT_EQ(display->dragged(), -1);
    // Reading the stored text again gives the same points.
    EXPECT_EQ(WaveShapeDisplay::ParseCurve(module.ValueTextFor(-1)), display->points());
    const PixelSurface s = host.Render();
    test::ExpectMatchesGolden(const_cast<PixelSurface&>(s), test::GoldenFolder("displays"), "wave_shape");
}

TEST(FormulaShapeDisplayTest, DrawsTheFormulaOnePointPerColumn) {
    doc::Ctl_WaveShape2 module;
    module.SetValueFor(-1, "x");
    DisplayHost host(module, std::make_unique<FormulaShapeDisplay>(module), 100, 100);
    PixelSurface s = host.Render();
    // y = x volts: x at column i is (i - 50) * 10 / 95 V, drawn at 50 - y * 9.5 + 0.5.
    for (int32_t i : {10, 30, 70, 90}) {
        const double v = (i - 50) * 10.0 / 95.0;
        // The two scale factors cancel, so the curve of y = x lies at 100 - i: column 10 has v =
        // -4.21 and gives 90.5, cut to 90. The added 0.5 turns the cut into rounding and absorbs
        // small floating-point errors.
        EXPECT_EQ(s.at(i, int32_t(50 - v * 9.5 + 0.5)), kShapeCurveColour) << i;
    }
    // The value is changed while the window stays open, so the next render has to take its formula
    // from the module again.
    module.SetValueFor(-1, "");  // the default formula
    s = host.Render();
    test::ExpectMatchesGolden(s, test::GoldenFolder("displays"), "formula_shape");
}

}  // namespace
}  // namespace tl::editor
