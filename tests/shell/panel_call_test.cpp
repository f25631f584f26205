// The panel call: a host (the tool) asks the built plug-in for its panel's
// size and then for its pixels, drawn headless by the plug-in itself.
#include <set>

#include "tests/shell/shell_fixture.h"

namespace tl::test {
namespace {

TEST_F(ShellTest, PanelCallGivesTheSizeThenDrawsTheDemoPanel) {
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(Library(), &error);  // carries the demo song
    ASSERT_NE(plugin, nullptr) << error;
    vst2::TonelathePanelSnapshot snapshot{};
    EXPECT_EQ(plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot), 0);  // no size set
    snapshot.size = int32_t(sizeof snapshot);
    ASSERT_EQ(plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot), 1);
    EXPECT_EQ(snapshot.width, 614);
    EXPECT_EQ(snapshot.height, 308);

    const int32_t stride = snapshot.width + 7;  // rows may be longer than the panel
    std::vector<uint32_t> pixels(size_t(stride) * size_t(snapshot.height), 0xABCDEF);
    snapshot.pixels = pixels.data();
    snapshot.stride = snapshot.width - 1;
    EXPECT_EQ(plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot), 0);
    snapshot.stride = stride;
    ASSERT_EQ(plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot), 1);
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < snapshot.height; ++y) {
        for (int32_t x = 0; x < snapshot.width; ++x) colours.insert(pixels[size_t(y) * size_t(stride) + size_t(x)]);
        for (int32_t x = snapshot.width; x < stride; ++x)
            EXPECT_EQ(pixels[size_t(y) * size_t(stride) + size_t(x)], 0xABCDEFu);  // nothing past the panel
    }
    EXPECT_GT(colours.size(), 50u);  // a skinned panel, not a blank
    EXPECT_EQ(colours.count(0xABCDEFu), 0u);
    EXPECT_TRUE(plugin->messages.empty());
}

TEST_F(ShellTest, PanelCallIsRefusedWithoutAPanelSize) {
    PatchMaker patch;  // a patch without a panel size
    auto plugin = Load(patch, "NoPanel");
    ASSERT_TRUE(plugin);
    vst2::TonelathePanelSnapshot snapshot{};
    snapshot.size = int32_t(sizeof snapshot);
    EXPECT_EQ(plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot), 0);
    EXPECT_EQ(plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, nullptr), 0);
    EXPECT_EQ(plugin->Dispatch(vst2::effVendorSpecific, 12345, 0, &snapshot), 0);
}

}  // namespace
}  // namespace tl::test
