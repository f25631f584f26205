// The scope and the text console: what they draw from the data their engine
// modules hand over, and how that data gets to them.
#include <gtest/gtest.h>

#include "document/model/control.h"
#include "document/model/module_classes.h"
#include "dsp/meters/ug_monitor.h"
#include "dsp/meters/ug_scope.h"
#include "editor/displays/console_display.h"
#include "editor/displays/display_data.h"
#include "editor/displays/scope_display.h"
#include "tests/editor/displays/display_fixture.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

using namespace test_displays;

// Feeds the scope and the text console and checks their pixels and stored lines. Data reaches a
// display either directly through its own accessors or from an engine module, whose published
// capture or appended log lines TakeDisplayData passes to the display open on the document module.
// The scope draws a channel only if the plug for it is connected, whatever its buffer holds.
// Renders start from a colour that is not black, so a pixel the display failed to paint would be
// counted as foreign.
constexpr Colour kBlack = 0;

// Only the first plug can be connected; the second stays open in every case. The line carries no
// signal and merely makes the connection list non-empty. The host is declared last, so the window
// closes before the line and the module are destroyed.
struct ScopeFixture {
    ScopeFixture(int32_t w, int32_t h, bool connect_a) {
        a = AddNamedPlug(scope, "Signal A");
        AddNamedPlug(scope, "Signal B");
        if (connect_a) a->mutable_connections().push_back(&line);
        auto owned = std::make_unique<ScopeDisplay>();
        display = owned.get();
        host = std::make_unique<DisplayHost>(scope, std::move(owned), w, h);
    }
    doc::Ctl_Scope scope;
    doc::CLine2 line;
    doc::CPlug2* a;
    ScopeDisplay* display;
    std::unique_ptr<DisplayHost> host;
};

// Below 50 pixels the scale ticks every 4 V; labels need more than 30.
TEST(ScopeDisplayTest, LowWindowTicksEveryFourVolts) {
    ScopeFixture f(60, 40, false);
    const PixelSurface s = f.host->Render();
    const double k = ScopeDisplay::PixelsPerVolt(40);
    for (int32_t v = -10; v <= 10; ++v) {
        // 0 V is at the middle row, 20, and positive volts go up. The result is cut to a whole
        // row.
        const int32_t y = int32_t(20 - v * k);
        if (y == 20) continue;  // the horizontal axis
        // The vertical axis is at x 30 and a short tick reaches 2 pixels to each side, so x 32 is
        // its last pixel. x 34 would be reached only by the longer ticks at multiples of 5 V.
        EXPECT_EQ(s.at(32, y) == ScopeDisplay::kGridColour, v % 4 == 0) << v << " V";
        EXPECT_NE(s.at(34, y), ScopeDisplay::kGridColour) << v << " V";  // no 5 V multiple among them
    }
}

TEST(ScopeDisplayTest, UnconnectedWindowOf30PixelsDrawsOnlyTheGrid) {
    ScopeFixture f(60, 30, false);
    f.display->channel_a().fill(0.5f);
    const PixelSurface s = f.host->Render();
    EXPECT_EQ(CountOther(s, kBlack, ScopeDisplay::kGridColour, {0, 0, 60, 30}), 0);
    // The axes take 60 + 30 pixels less the shared crossing. Four ticks, at -8, -4, 4 and 8 V, add
    // 4 pixels each, since the fifth pixel of a tick lies on the axis: 105 in all.
    EXPECT_EQ(CountColour(s, ScopeDisplay::kGridColour, {0, 0, 60, 30}), 60 + 30 - 1 + 4 * 4);
}

TEST(ScopeDisplayTest, TallWindowHasLabelsAndTheConnectedTrace) {
    ScopeFixture f(100, 100, true);
    // A sample of 1.0 stands for 10 V, so 0.5 is drawn 5 * k pixels above the middle.
    f.display->channel_a().fill(0.5f);   // 5 V
    f.display->channel_b().fill(-0.5f);  // not connected: not drawn
    const PixelSurface s = f.host->Render();
    const double k = ScopeDisplay::PixelsPerVolt(100);
    // Half-length 4 at 5 V multiples, 2 otherwise.
    EXPECT_EQ(s.at(54, int32_t(50 + 5 * k)), ScopeDisplay::kGridColour);
    EXPECT_EQ(s.at(52, int32_t(50 + 1 * k)), ScopeDisplay::kGridColour);
    EXPECT_NE(s.at(54, int32_t(50 + 1 * k)), ScopeDisplay::kGridColour);
    // The trace of 5 V runs across; nothing of B.
    EXPECT_EQ(s.at(20, int32_t(50 - 0.5 * 10 * k)), ScopeDisplay::kTraceA);
    EXPECT_EQ(CountColour(s, ScopeDisplay::kTraceB, {0, 0, 100, 100}), 0);
    // Labels right of the axis.
    EXPECT_GT(CountOther(s, kBlack, ScopeDisplay::kGridColour, {54, 0, 100, 100}) -
                  CountColour(s, ScopeDisplay::kTraceA, {54, 0, 100, 100}),
              20);
    test::ExpectMatchesGolden(const_cast<PixelSurface&>(s), test::GoldenFolder("displays"), "scope");
}

TEST(ScopeDisplayTest, TakesTheCaptureTheEngineModuleHandsOver) {
    ScopeFixture f(100, 100, true);
    ug_scope engine;
    // A ramp gives each sample its own value, so reading 0.99 at index 99 shows that the order is
    // kept as well.
    for (int32_t i = 0; i < ug_scope::kCaptureLength; ++i) engine.feed().Data().a[size_t(i)] = 0.01f * float(i);
    engine.feed().Publish();
    ASSERT_TRUE(TakeDisplayData(f.scope, engine));
    EXPECT_FLOAT_EQ(f.display->channel_a()[99], 0.99f);
    EXPECT_TRUE(engine.feed().Free());  // the slot is free for the next capture
    doc::Ctl_Slider slider;
    // A module without a display that can take the data is refused.
    EXPECT_FALSE(TakeDisplayData(slider, engine));
}

TEST(ConsoleDisplayTest, KeepsSevenLinesAndObeysCls) {
    ConsoleDisplay console;
    for (int32_t i = 1; i <= 8; ++i) console.AddLine("line " + std::to_string(i) + "\n");
    ASSERT_EQ(console.lines().size(), 7u);
    // The eighth line pushes out the oldest. The newline at the end of each line is not stored.
    EXPECT_EQ(console.lines().front(), "line 2");
    EXPECT_EQ(console.lines().back(), "line 8");
    console.AddLine("<other command>");
    EXPECT_EQ(console.lines().size(), 7u);
    console.AddLine("<CLS>");
    EXPECT_TRUE(console.lines().empty());
    console.AddLine("a\nb");
    ASSERT_EQ(console.lines().size(), 1u);
    // A newline inside the text is removed and does not split it into two lines.
    EXPECT_EQ(console.lines()[0], "ab");
}

TEST(ConsoleDisplayTest, TakesTheMonitorsLinesAndDrawsThemTwelvePixelsApart) {
    doc::Ctl_tty tty;
    auto owned = std::make_unique<ConsoleDisplay>();
    ConsoleDisplay* console = owned.get();
    DisplayHost host(tty, std::move(owned), 200, 100);
    ug_monitor monitor;
    // All four lines wait in the log and are taken in one go, in order. The clear command
    // therefore removes only the line before it and leaves the two after it.
    for (const char* line : {"status RUN", "<CLS>", "status ONE_OFF 2.500 V", "in 2.500 V"}) monitor.log().Append(line);
    ASSERT_TRUE(TakeDisplayData(tty, monitor));
    ASSERT_EQ(console->lines().size(), 2u);
    EXPECT_EQ(console->lines()[0], "status ONE_OFF 2.500 V");
    const PixelSurface s = host.Render();
    // With black given twice, the count covers every pixel that is not black, which here means
    // text. Line one fills rows 0 to 11 and line two rows 12 to 23.
    EXPECT_GT(CountOther(s, kBlack, kBlack, {0, 0, 200, 12}), 0);
    EXPECT_GT(CountOther(s, kBlack, kBlack, {0, 12, 200, 24}), 0);
    EXPECT_EQ(CountOther(s, kBlack, kBlack, {0, 26, 200, 100}), 0);
    test::ExpectMatchesGolden(const_cast<PixelSurface&>(s), test::GoldenFolder("displays"), "console");
}

}  // namespace
}  // namespace tl::editor
