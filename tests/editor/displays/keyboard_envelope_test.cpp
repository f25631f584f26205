// The panel keyboard (notes under the mouse and the computer keys, latch,
// what the engine is told) and the envelope editor (text, points and
// segment table; dragging, keys, zoom and menu).
#include <gtest/gtest.h>

#include "dsp/envelopes/envelope_segment_list.h"
#include "dsp/envelopes/ug_envelope_ms.h"

#include "document/model/control.h"
#include "document/model/module_classes.h"
#include "editor/displays/envelope_display.h"
#include "editor/displays/envelope_shape.h"
#include "editor/displays/keyboard_display.h"
#include "tests/editor/displays/display_fixture.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

using namespace test_displays;
using Sent = FakeEngineLink::Sent;

// Drives the panel keyboard and the envelope editor with mouse, key and menu events, and checks
// what they store and what they tell the engine. The keyboard turns a position or a computer key
// into a note and sends start and release codes through the engine link, which a fake records in
// order. The envelope editor changes a shape of points, writes it to the control as text, and the
// engine's segment table is built from that text. A running envelope gets the new table first and
// the notification after it.
TEST(KeyboardDisplayTest, NoteUnderAPoint) {
    // 120 wide: white keys 6 pixels; bottom half white keys, top half black keys between them.
    const Point size{120, 20};
    struct Case {
        Point p;
        int32_t note;
    };
    const Case cases[] = {
        {{1, 15}, 36},   {{7, 15}, 38},  {{13, 15}, 40}, {{19, 15}, 41}, {{37, 15}, 47}, {{43, 15}, 48},
        {{6, 5}, 37},    {{12, 5}, 39},  {{24, 5}, 42},  {{18, 5}, 41},  // E-F gap: the white key
        {{119, 15}, 69}, {{-5, 15}, 36},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyboardDisplay::NoteAt(c.p, size), c.note) << c.p.x << "," << c.p.y;
}

TEST(KeyboardDisplayTest, KeyMap) {
    // Letters map alike in either case. The row from Z starts at 48 and the row from Q an octave
    // higher at 60, with the keys above each row as the black notes. A key without a note gives
    // -1.
    const std::pair<int32_t, int32_t> map[] = {{'Z', 48}, {'s', 49}, {'M', 59}, {'Q', 60}, {'2', 61},
                                               {'0', 75}, {'p', 76}, {'A', -1}, {'1', -1}, {' ', -1}};
    for (auto [key, note] : map) EXPECT_EQ(KeyboardDisplay::NoteOfKey(key), note) << char(key);
}

// The link is set only after the host has opened the window, so opening sends nothing to the fake.
// The engine is declared before the host and is therefore still alive when the host closes its
// window.
struct KeyboardFixture {
    KeyboardFixture() {
        auto owned = std::make_unique<KeyboardDisplay>();
        keyboard = owned.get();
        host = std::make_unique<DisplayHost>(module, std::move(owned), 120, 20);
        host->root().link = &engine;
    }
    doc::Ctl_Keyboard2 module;
    FakeEngineLink engine;
    KeyboardDisplay* keyboard;
    std::unique_ptr<DisplayHost> host;
};

TEST(KeyboardDisplayTest, MousePlaysGlidesAndReleases) {
    KeyboardFixture f;
    EXPECT_EQ(f.host->window().keyboard_receiver(), &f.host->window());
    // x 11 falls on the second white key, 11 / 6 = 1, which is note 38. Code 3 goes out when a
    // note starts and code 4 when it ends.
    f.host->Press({11, 15});  // (11, 5) would be the top half; both play
    EXPECT_EQ(f.engine.sent, (std::vector<Sent>{{3, 38}}));
    f.host->Move({14, 15});
    f.host->Release({14, 15});
    // Moving to x 14 reaches the third white key, note 40. The old note ends before the new one
    // starts, so a glide never holds two notes.
    EXPECT_EQ(f.engine.sent, (std::vector<Sent>{{3, 38}, {4, 38}, {3, 40}, {4, 40}}));
    EXPECT_FALSE(f.keyboard->held(40));
}

TEST(KeyboardDisplayTest, LatchHoldsUntilPressedAgainAndReleasesAllWhenTurnedOff) {
    KeyboardFixture f;
    // This point is the latch button, which takes the click before any key under it. It toggles
    // the latch and sends no note.
    f.host->Press({5, 5});
    f.host->Release({5, 5});
    EXPECT_TRUE(f.keyboard->latch());
    EXPECT_TRUE(f.engine.sent.empty());
    f.host->Press({11, 5});
    f.host->Release({11, 5});
    f.host->Press({1, 15});
    f.host->Release({1, 15});
    // With the latch on, letting go of the mouse sends nothing, so both notes go on sounding and
    // only their starts are recorded.
    EXPECT_EQ(f.engine.sent, (std::vector<Sent>{{3, 39}, {3, 36}}));  // (11, 5): D sharp
    f.host->Press({11, 5});  // held: released
    f.host->Release({11, 5});
    EXPECT_EQ(f.engine.sent.back(), (Sent{4, 39}));
    f.host->Press({5, 5});  // latch off releases the rest
    EXPECT_FALSE(f.keyboard->latch());
    EXPECT_EQ(f.engine.sent.back(), (Sent{4, 36}));
    PixelSurface s = f.host->Render();
    test::ExpectMatchesGolden(s, test::GoldenFolder("displays"), "keyboard_idle");
}

TEST(KeyboardDisplayTest, ComputerKeysPlayOnceWithoutShiftOrControl) {
    KeyboardFixture f;
    f.host->window().on_key_down('Q', 1, 0);
    f.host->window().on_key_down('Q', 1, 0);  // auto-repeat
    f.host->window().on_key_down('W', 1, kKeyShift);
    f.host->window().on_key_down('E', 1, kKeyControl);
    f.host->window().on_key_down('A', 1, 0);
    // Of the five key presses only the first plays. The second repeats a key that is still down,
    // the next two carry a modifier, and A has no note.
    EXPECT_EQ(f.engine.sent, (std::vector<Sent>{{3, 60}}));
    EXPECT_TRUE(f.keyboard->held(60));
    PixelSurface s = f.host->Render();
    test::ExpectMatchesGolden(s, test::GoldenFolder("displays"), "keyboard_q_held");
    f.host->window().on_key_up('Q', 1, 0);
    EXPECT_EQ(f.engine.sent.back(), (Sent{4, 60}));
    f.host->window().on_key_down('Q', 1, 0);  // a new press after the release plays again
    EXPECT_EQ(f.engine.sent.back(), (Sent{3, 60}));
}

TEST(KeyboardDisplayTest, WithoutARunningEngineTheReleaseSaysPressPlay) {
    KeyboardFixture f;
    f.engine.running = false;
    std::vector<std::string> shown;
    // The handler is a lambda without captures, which can still reach a static variable. It points
    // at a local vector, so the handler must be removed before the test returns.
    static std::vector<std::string>* sink = nullptr;
    sink = &shown;
    SetMessageHandler([](std::string_view text, MessageIcon) { sink->emplace_back(text); });
    f.host->Press({30, 15});
    f.host->Release({30, 15});
    SetMessageHandler(nullptr);
    // The press and the release together bring up the message once, not twice.
    EXPECT_EQ(shown, (std::vector<std::string>{"Press 'Play' button before using the keyboard."}));
}

TEST(EnvelopeShapeTest, TextPointsAndSegmentTable) {
    const EnvelopeShape d = EnvelopeShape::Parse("");
    ASSERT_EQ(d.points.size(), 3u);
    EXPECT_EQ(d.sustain, 1);
    // The S stands directly before the sustain point, so here it marks index 1. Times and levels
    // are written with six decimals.
    EXPECT_EQ(d.Text(), "(0.100000,1.000000)S(0.400000,0.800000)(1.000000,0.000000)");
    EXPECT_EQ(EnvelopeShape::Parse(d.Text()).Text(), d.Text());
    // The table the engine makes of the stored text.
    const dsp::EnvelopeSegments table = dsp::SegmentsFromPointsText(d.Text());
    // Three points make four segments. A rate is the size of the level change divided by the time
    // it takes: from 1 to 0.8 in 0.3 s is 0.2 / 0.3, and from 0.8 to 0 in 0.6 s is 0.8 / 0.6.
    ASSERT_EQ(table.size(), 4u);
    EXPECT_FLOAT_EQ(table[0].rate, 10.0f);  // 0 to 1 in 0.1 s
    EXPECT_EQ(table[0].kind, dsp::kSegmentOrdinary);
    EXPECT_NEAR(table[1].rate, 0.2 / 0.3, 1e-6);
    EXPECT_EQ(table[1].kind, dsp::kSegmentSustain);
    EXPECT_NEAR(table[2].rate, 0.8 / 0.6, 1e-6);
    EXPECT_EQ(table[2].kind, dsp::kSegmentEnd);
    EXPECT_EQ(table[3].kind, dsp::kSegmentEnd);
    EXPECT_FLOAT_EQ(table[3].rate, 10.0f);
    // Equal times do not divide by zero.
    EXPECT_FLOAT_EQ(dsp::SegmentsFromPointsText(EnvelopeShape::Parse("(0,0.5)").Text())[0].rate, 0.5f / 0.0001f);
}

TEST(EnvelopeShapeTest, TolerantParsing) {
    // Spaces are allowed anywhere between the parts, and levels are held to -1 to 1: 2.0 becomes 1
    // and -3 becomes -1.
    EXPECT_EQ(EnvelopeShape::Parse(" ( 0.2 , 2.0 ) S (0.5,-3)").Text(), "(0.200000,1.000000)S(0.500000,-1.000000)");
    std::string many;
    for (int i = 0; i < 65; ++i) many += "(" + std::to_string(i) + ",0)";
    const std::string default_text = EnvelopeShape::Parse("").Text();
    // One bad point rejects the whole text and brings back the default shape; the readable points
    // before it are not kept. Bad means a time that runs backwards or is negative, a missing
    // bracket, a value that is not a number, no points, or more than 64 of them.
    for (const std::string& bad : {std::string("(0.5,1)(0.2,0)"), std::string("(1,2"), std::string("(x,1)"),
                                   std::string("(1,nan)"), std::string("S"), std::string("(-1,0)"), many})
        EXPECT_EQ(EnvelopeShape::Parse(bad).Text(), default_text) << bad;
    // Cutting the text at its last bracket removes just the 65th point, which shows that the count
    // alone caused the rejection above.
    EXPECT_EQ(EnvelopeShape::Parse(many.substr(0, many.rfind('('))).points.size(), 64u);
}

// The control is declared before the host, because the display and its window refer to it until
// the host is destroyed. The envelope pointer is borrowed from the host.
struct EnvelopeFixture {
    EnvelopeFixture() {
        auto owned = std::make_unique<EnvelopeDisplay>(control);
        envelope = owned.get();
        host = std::make_unique<DisplayHost>(control, std::move(owned), 300, 100);
    }
    doc::Ctl_Env_Edit control;
    EnvelopeDisplay* envelope;
    std::unique_ptr<DisplayHost> host;
};

TEST(EnvelopeDisplayTest, DragMovesTheCurrentPointBetweenItsNeighboursAndStoresTheText) {
    EnvelopeFixture f;  // 3 s over 300 pixels: 100 pixels a second
    // The sustain point (0.4 s, 0.8) lies at 40, 10.
    EXPECT_EQ(f.envelope->PointAt({42, 12}, {300, 100}), 1);
    f.host->Press({42, 12});
    EXPECT_EQ(f.envelope->current(), 1);
    f.host->Move({200, -50});  // beyond the next point and the top
    f.host->Release({200, -50});
    // Time stops at the next point's 1 s, and equal times are allowed. Level stops at 1.
    EXPECT_EQ(f.control.ValueTextFor(-1), "(0.100000,1.000000)S(1.000000,1.000000)(1.000000,0.000000)");
    f.host->Press({100, 50});  // the last point may go as far as 999 s
    f.host->Move({2000, 75});
    f.host->Release({2000, 75});
    // The window's edge does not limit the time: x 2000 at 100 pixels a second is 20 s. y 75 gives
    // (50 - 75) / 50 = -0.5, so a drag can move the last level.
    EXPECT_EQ(f.control.ValueTextFor(-1), "(0.100000,1.000000)S(1.000000,1.000000)(20.000000,-0.500000)");
}

// A changed shape reaches a running envelope at once: the table of the
// stored text, then the notification that makes the voices take it.
TEST(EnvelopeDisplayTest, ARunningEnvelopeGetsTheNewTable) {
    EnvelopeFixture f;
    FakeEngineLink engine;
    auto envelope = std::make_unique<ug_envelope_ms>();
    engine.module = envelope.get();
    f.host->root().link = &engine;
    f.host->Press({42, 12});
    f.host->Move({42, 62});
    f.host->Release({42, 62});
    EXPECT_EQ(engine.sent, (std::vector<FakeEngineLink::Sent>{{ug_envelope_ms::kNotifyLiveSegments, 0}}));
    // Starts at a value the read must overwrite, so that the 0 checked below has to come from the
    // published table.
    int32_t program = -1;
    dsp::EnvelopeSegments table;
    table.reserve(size_t(dsp::LiveSegments::kCapacity));
    ASSERT_TRUE(envelope->live_segments().Read(&program, table));
    EXPECT_EQ(program, 0);
    // The expected table is made from the stored text by the same function, so the values can be
    // compared exactly.
    const dsp::EnvelopeSegments expected = dsp::SegmentsFromPointsText(f.control.ValueTextFor(-1));
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].level, expected[i].level);
        EXPECT_EQ(table[i].rate, expected[i].rate);
        EXPECT_EQ(table[i].kind, expected[i].kind);
    }
    EXPECT_LT(table[1].level, 0.0f);  // the sustain point dragged 50 pixels down, from 0.8
}

TEST(EnvelopeDisplayTest, KeysNudgeAndSelectAndAutoRepeatIsIgnored) {
    EnvelopeFixture f;
    CMyOwnerDrawn& w = f.host->window();
    w.on_key_down(kKeyTab, 1, 0);
    w.on_key_up(kKeyTab, 1, 0);
    EXPECT_EQ(f.envelope->current(), 1);
    w.on_key_down(kKeyRight, 1, 0);
    w.on_key_down(kKeyRight, 1, 0);  // auto-repeat
    w.on_key_up(kKeyRight, 1, 0);
    w.on_key_down(kKeyDown, 1, 0);
    w.on_key_up(kKeyDown, 1, 0);
    // One press moves the point by one pixel at this scale: 0.01 s sideways, and 0.02 in level
    // because 50 pixels cover a level of 1. Had the repeated key counted, the time would be 0.42.
    EXPECT_NEAR(f.envelope->shape().points[1].time, 0.41, 1e-9);
    EXPECT_NEAR(f.envelope->shape().points[1].level, 0.78, 1e-9);
    w.on_key_down(kKeyTab, 1, kKeyShift);
    EXPECT_EQ(f.envelope->current(), 0);
    EXPECT_EQ(f.control.ValueTextFor(-1), "(0.100000,1.000000)S(0.410000,0.780000)(1.000000,0.000000)");
}

TEST(EnvelopeDisplayTest, ZoomButtonIsHeldWithinItsSpan) {
    EnvelopeFixture f;
    f.host->Press({290, 5});  // right half: out
    f.host->Release({290, 5});
    EXPECT_NEAR(f.envelope->span(), 3.3, 1e-9);
    // One step out multiplied the span by 1.1. At that ratio 61 steps in would bring 3.3 s down to
    // 0.01 s, so 200 presses are sure to run into the lower limit.
    for (int i = 0; i < 200; ++i) {
        f.host->Press({280, 5});  // left half: in
        f.host->Release({280, 5});
    }
    EXPECT_DOUBLE_EQ(f.envelope->span(), EnvelopeDisplay::kMinSpan);
    PixelSurface s = f.host->Render();  // 0.01 s: ticks stay one a pixel at most
    EXPECT_EQ(s.width(), 300);
}

TEST(EnvelopeDisplayTest, MenuDeletesInsertsAndMarksTheSustainPoint) {
    EnvelopeFixture f;
    std::vector<MenuEntry> menu;
    f.host->window().add_context_menu_items(menu, {100, 50});  // the last point
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].command, EnvelopeDisplay::kInsertSegment);
    // Items are appended to the vector, so it has to be emptied before the next count. The first
    // point offers one entry more than the last.
    menu.clear();
    f.host->window().add_context_menu_items(menu, {10, 0});
    EXPECT_EQ(menu.size(), 3u);
    // The new point goes halfway between the clicked point and the one before it: time (0.1 + 0.4)
    // / 2 = 0.25 and level (1 + 0.8) / 2 = 0.9. The sustain mark stays with the point at 0.4 s,
    // although its index moves from 1 to 2.
    f.host->window().on_command(EnvelopeDisplay::kInsertSegment, {40, 10});  // between 0.1 s and 0.4 s
    EXPECT_EQ(f.control.ValueTextFor(-1),
              "(0.100000,1.000000)(0.250000,0.900000)S(0.400000,0.800000)(1.000000,0.000000)");
    f.host->window().on_command(EnvelopeDisplay::kSustainSegment, {100, 50});
    f.host->window().on_command(EnvelopeDisplay::kDeleteSegment, {10, 0});
    // The mark was put on the last point at index 3. Deleting the first point shifts it to index
    // 2, so the S still stands before the same point.
    EXPECT_EQ(f.control.ValueTextFor(-1), "(0.250000,0.900000)(0.400000,0.800000)S(1.000000,0.000000)");
    PixelSurface s = f.host->Render();
    test::ExpectMatchesGolden(s, test::GoldenFolder("displays"), "envelope");
}

}  // namespace
}  // namespace tl::editor
