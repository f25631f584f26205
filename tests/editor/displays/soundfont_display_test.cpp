// The SoundFont player's panel: the selections in the control's text, the
// bank the document loads, the menus and what a choice writes back.
#include <gtest/gtest.h>

#include "document/model/control.h"
#include "editor/displays/soundfont_display.h"
#include "dsp/samples/ug_sample_player2.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tests/dsp/samples/sample_fixtures.h"
#include "tests/editor/displays/display_fixture.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

using namespace test_displays;
using Selection = SoundFontDisplay::Selection;

// Checks how the SoundFont panel reads, shows and stores a bank and preset for each channel. The
// control's text is the file's path followed by one fixed-width entry per channel, which this
// function also builds for the expected values. Parsing and writing are checked without a window.
// The loaded case sets the path on the control, opens the panel, reads its menus and makes
// choices, which must change the text and notify the engine.
std::string Selections(const std::vector<std::pair<int, int>>& channels) {
    std::string text;
    char part[32];
    for (auto [bank, preset] : channels) {
        // An entry is 8 characters as long as both numbers have at most three digits. Two ints of
        // any size need no more than 25 bytes here, so the buffer cannot overflow.
        std::snprintf(part, sizeof part, ",%3d %3d", bank, preset);
        text += part;
    }
    return text;
}

TEST(SoundFontDisplayTest, SelectionsAreReadWithinTheirRanges) {
    std::vector<std::pair<int, int>> channels(16, {0, 5});
    channels[1] = {128, 127};
    channels[2] = {999, 999};  // held to 128, 127
    std::string text = Selections(channels);
    // The replacement is exactly 8 characters long, so the entries after it stay in place and only
    // this channel is affected.
    text.replace(3 * 8, 8, ",abc  12");  // channel 4 unreadable: the default
    const auto table = SoundFontDisplay::ParseSelections(text);
    EXPECT_EQ(table[0], (Selection{0, 5}));
    EXPECT_EQ(table[1], (Selection{128, 127}));
    EXPECT_EQ(table[2], (Selection{128, 127}));
    EXPECT_EQ(table[3], (Selection{0, 0}));
    EXPECT_EQ(table[15], (Selection{0, 5}));
    // Too short: every channel bank 0, preset 0; the drum channel bank 128.
    const auto defaults = SoundFontDisplay::ParseSelections(text.substr(0, 127));
    EXPECT_EQ(defaults[0], (Selection{0, 0}));
    EXPECT_EQ(defaults[9], (Selection{128, 0}));
    // The values held to their range are what gets written back, not the 999 that was read.
    EXPECT_EQ(SoundFontDisplay::StoredText("a.sf2", table).substr(5, 24), ",  0   5,128 127,128 127");
    EXPECT_EQ(SoundFontDisplay::StoredText("a.sf2", table).size(), 5u + 128u);
}

TEST(SoundFontDisplayTest, WithoutABankSaysNotLoaded) {
    doc::Ctl_SamplePlay2 control;
    DisplayHost host(control, std::make_unique<SoundFontDisplay>(control), 100, 56);
    PixelSurface s = host.Render();
    test::ExpectMatchesGolden(s, test::GoldenFolder("displays"), "soundfont_not_loaded");
}

// Holds the module registry for the length of each test. The test body's control and window are
// destroyed before the destructor releases the registry.
class SoundFontLoadedTest : public ::testing::Test {
protected:
    SoundFontLoadedTest() { AcquireRegistry("", "test", &CreateModuleRegistry); }
    ~SoundFontLoadedTest() override { ReleaseRegistry(); }
};

TEST_F(SoundFontLoadedTest, MenusListTheBanksAndPresetsAndAChoiceIsStored) {
    // The file has to exist before its path is set, because the bank is expected to be there right
    // afterwards.
    const auto path = test::WriteTempFile("tl-displays-test.sf2", test::TestBank().Write());
    doc::Ctl_SamplePlay2 control;
    control.SetValueFor(-1, path.string());
    auto owned = std::make_unique<SoundFontDisplay>(control);
    SoundFontDisplay* panel = owned.get();
    DisplayHost host(control, std::move(owned), 100, 56);
    FakeEngineLink engine;
    host.root().link = &engine;
    ASSERT_NE(control.bank(), nullptr);
    // The text holds only a path and no selections, so the table has its defaults, with the drum
    // channel on bank 128.
    EXPECT_EQ(panel->table()[9], (Selection{128, 0}));

    auto texts = [](const std::vector<MenuEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.text);
        return out;
    };
    EXPECT_EQ(panel->MenuEntries(0).size(), 16u);
    EXPECT_EQ(texts(panel->MenuEntries(1)), (std::vector<std::string>{"Bank   0", "Bank 128"}));
    // The ROM-only preset is left out.
    EXPECT_EQ(texts(panel->MenuEntries(2)),
              (std::vector<std::string>{"  1 - Global", "  2 - Overlap", "  3 - Stereo", "  5 - Velocity"}));
    PixelSurface s = host.Render();
    test::ExpectMatchesGolden(s, test::GoldenFolder("displays"), "soundfont_loaded");

    // A command is the first menu command plus the value chosen. For presets that is the preset's
    // number counted from 0, not its place in the menu: "5 - Velocity" is the fourth entry but has
    // offset 4.
    panel->Choose(host.window(), 0, SoundFontDisplay::kFirstMenuCommand + 2);  // channel 3
    panel->Choose(host.window(), 2, SoundFontDisplay::kFirstMenuCommand + 4);  // its preset 5
    EXPECT_EQ(panel->shown_channel(), 2);
    std::vector<std::pair<int, int>> expected(16, {0, 0});
    expected[2] = {0, 4};
    expected[9] = {128, 0};
    EXPECT_EQ(control.ValueTextFor(-1), path.string() + Selections(expected));
    // Only the preset choice notifies the engine. Switching the shown channel changes nothing that
    // is played.
    EXPECT_EQ(engine.sent, (std::vector<FakeEngineLink::Sent>{{ug_sample_player2::kReapplySelections, 0}}));
    // Out-of-range commands change nothing.
    panel->Choose(host.window(), 1, SoundFontDisplay::kFirstMenuCommand + 129);
    panel->Choose(host.window(), 0, SoundFontDisplay::kFirstMenuCommand - 1);
    EXPECT_EQ(control.ValueTextFor(-1), path.string() + Selections(expected));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tl::editor
