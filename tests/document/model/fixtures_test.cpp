// The fixture patches (text form, tests/document/model/fixtures): each builds into
// a document that reads back with the defaults of its version and writes
// back byte for byte, through bytes and through the text form again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/model/patch_text.h"
#include "document_test_support.h"

namespace tl::doc::testing {
namespace {

std::filesystem::path FixtureFolder() {
    return std::filesystem::path(TL_TEST_SOURCE_DIR) / "document" / "model" / "fixtures";
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing fixture is a broken checkout: it fails, naming the file.
std::unique_ptr<CTonelatheDocBase> Fixture(const std::string& name, std::vector<uint8_t>* bytes) {
    const std::filesystem::path path = FixtureFolder() / name;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "missing fixture " << path;
    std::string error;
    auto built = BuildPatchText(Slurp(path), &error);
    EXPECT_NE(built, nullptr) << name << ": " << error;
    if (!built) return nullptr;
    *bytes = built->WriteDocument();
    auto doc = std::make_unique<CTonelatheDocBase>();
    EXPECT_TRUE(doc->ReadDocument(*bytes)) << doc->error();
    return doc;
}

TEST(Fixtures, EveryFixtureRoundTripsThroughBytesAndText) {
    RegistryScope registry;
    ASSERT_TRUE(std::filesystem::is_directory(FixtureFolder())) << "missing fixture folder " << FixtureFolder();
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FixtureFolder())) {
        if (entry.path().extension() != ".tlt") continue;
        ++count;
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<uint8_t> bytes;
        auto doc = Fixture(entry.path().filename().string(), &bytes);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->WriteDocument(), bytes);
        std::string error;
        auto again = BuildPatchText(DumpPatchText(*doc, &error), &error);
        ASSERT_NE(again, nullptr) << error;
        EXPECT_EQ(again->WriteDocument(), bytes);
    }
    EXPECT_GE(count, 9);
}

TEST(Fixtures, OldVersionsTakeTheirDefaults) {
    RegistryScope registry;
    std::vector<uint8_t> bytes;
    // Version 47: no skin name or program names stored.
    auto v47 = Fixture("version_47.tlt", &bytes);
    ASSERT_NE(v47, nullptr);
    CContainer* patch = v47->patch_container();
    EXPECT_EQ(patch->skin_name(), "default");
    EXPECT_EQ(patch->program_name(1), "Patch 2");
    EXPECT_EQ(patch->current_program(), 0);
    // Version 50: programs stored, but no header block.
    auto v50 = Fixture("version_50.tlt", &bytes);
    ASSERT_NE(v50, nullptr);
    EXPECT_EQ(v50->patch_container()->program_name(1), "Bright");
    EXPECT_EQ(v50->header.program_count, 16);
    EXPECT_TRUE(v50->header.can_mono);
    EXPECT_EQ(v50->header.unique_id, "");
    // Version 7: connections come only from the containers; plugs list them anyway.
    auto v7 = Fixture("version_7.tlt", &bytes);
    ASSERT_NE(v7, nullptr);
    const CContainer* p7 = v7->patch_container();
    const CLine2* last = dynamic_cast<const CLine2*>(p7->children().back().get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->from()->connections().size(), 1u);
    EXPECT_EQ(last->type_id(), "BI42");
    // The hand-made one.
    auto tiny = Fixture("tiny_hand_made.tlt", &bytes);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->header.product_text, "Tiny");
    EXPECT_EQ(tiny->patch_container()->children().size(), 5u);
}

}  // namespace
}  // namespace tl::doc::testing
