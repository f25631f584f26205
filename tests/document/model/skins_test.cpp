// The process-wide skin registry and the images a document carries.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "document_test_support.h"

namespace tl::doc::testing {
namespace {

std::unique_ptr<SkinInfo> Named(const std::string& name) {
    auto s = std::make_unique<SkinInfo>();
    s->name = name;
    return s;
}

TEST(SkinRegistry, FindsByNameIgnoringCaseAndFallsBack) {
    SkinManagerUse skins;
    EXPECT_EQ(skins->find_skin("anything"), nullptr);
    const SkinInfo* metal = skins->Register(Named("Metal"));
    EXPECT_EQ(skins->find_skin("unknown"), metal);  // only one: it is the fall-back
    EXPECT_EQ(skins->last_missing_skin(), "unknown");
    const SkinInfo* plain = skins->Register(Named("default"));
    EXPECT_EQ(skins->find_skin("Default"), plain);
    EXPECT_EQ(skins->find_skin("METAL"), metal);
    EXPECT_EQ(skins->find_skin("unknown"), plain);  // a skin named "default" wins the fall-back
    skins->Register(Named("Wood"));
    EXPECT_EQ(skins->skin_by_index(2)->name, "Wood");
    EXPECT_EQ(skins->skin_by_index(5), plain);
    // A second skin of a known name is discarded, the first one kept.
    EXPECT_EQ(skins->Register(Named("DEFAULT")), plain);
    EXPECT_EQ(skins->size(), 3u);
}

TEST(SkinRegistry, LivesUntilTheLastUserReleasesIt) {
    auto first = std::make_unique<SkinManagerUse>();
    const SkinInfo* kept = (*first)->Register(Named("default"));
    {
        SkinManagerUse second;
        first.reset();
        EXPECT_EQ(second->find_skin("default"), kept);
    }
    EXPECT_EQ(SkinManager::Current(), nullptr);
}

// Instances are created and destroyed on different host threads; each
// registers the skins of its document and looks them up. Run under the
// thread sanitizer by the test command.
TEST(SkinRegistry, InstancesOnSeveralThreadsShareItSafely) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                SkinManagerUse use;
                use->Register(Named("default"));
                use->Register(Named("skin " + std::to_string(t)));
                EXPECT_NE(use->find_skin("skin " + std::to_string(t)), nullptr);
                EXPECT_NE(use->skin_by_index(1), nullptr);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(SkinManager::Current(), nullptr);
}

TEST(SkinImages, TwoDocumentsWithTheSameSkinShareOneAndBothWriteBack) {
    RegistryScope registry;
    std::vector<uint8_t> bytes = SampleDocument(94720)->WriteDocument();
    CTonelatheDocBase a, b;
    ASSERT_TRUE(a.ReadDocument(bytes));
    ASSERT_TRUE(b.ReadDocument(bytes));  // reads the duplicate completely and drops it
    EXPECT_EQ(SkinManager::Current()->size(), 1u);
    EXPECT_EQ(a.skins()[0], b.skins()[0]);
    EXPECT_EQ(b.patch_container()->skin(), a.skins()[0]);
    EXPECT_EQ(b.WriteDocument(), bytes);
    const SkinInfo& skin = *a.skins()[0];
    ASSERT_EQ(skin.bitmaps.size(), 3u);
    EXPECT_EQ(skin.bitmaps[0]->buffer_flag, 0);
    EXPECT_TRUE(skin.bitmaps[1]->has_transparency());
    EXPECT_NE(dynamic_cast<const CAnimBitmap*>(skin.bitmaps[1].get()), nullptr);
    EXPECT_EQ(skin.fonts[0]->colour, 16777215u);
}

TEST(SkinImages, PixelCountMustMatchTheSize) {
    RegistryScope registry;
    CSkinBitmap big;
    big.width = 530;
    big.height = 264;
    big.pixels.assign(size_t(530 * 264), 0);
    archive::ArchiveWriter ar;
    big.Write(ar);
    std::vector<uint8_t> bytes = ar.Close();
    // Height, width, the empty name in its wide form (four bytes), then the count.
    const size_t count_at = 4 + 4 + 4;
    EXPECT_EQ(bytes[count_at] | bytes[count_at + 1] << 8 | bytes[count_at + 2] << 16, 139920);

    auto doc = SampleDocument(94720);
    auto skin = SampleSkin("broken");
    skin->bitmaps[0]->pixels.pop_back();  // 3 pixels for 2 x 2
    doc->AddSkin(std::move(skin));
    CTonelatheDocBase read;
    EXPECT_FALSE(read.ReadDocument(doc->WriteDocument()));
    EXPECT_NE(read.error().find("stores 3 pixels for 2 x 2"), std::string::npos) << read.error();
}

}  // namespace
}  // namespace tl::doc::testing
