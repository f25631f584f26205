// Damaged documents a host may be handed: each is refused with a message or
// plays; none may crash the host, and describing one as text stays in
// proportion to its size. The files are inputs that once crashed the engine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "document/model/document.h"
#include "document/model/patch_text.h"
#include "tests/shell/shell_fixture.h"

namespace tl::test {
namespace {

std::vector<std::filesystem::path> DamagedDocuments() {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = std::filesystem::path(TL_TEST_SOURCE_DIR) / "shell" / "damaged";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".tl1") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(ShellTest, DamagedDocumentsAreRefusedOrPlayNeverCrash) {
    const auto files = DamagedDocuments();
    ASSERT_GE(files.size(), 6u) << "the damaged documents are missing";
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string error;
        const std::filesystem::path library = cli::BundlePatch(file, Library(), folder_ / file.stem(), &error);
        ASSERT_FALSE(library.empty()) << error;
        auto plugin = vsthost::HostedPlugin::Load(library, &error);
        if (!plugin) continue;  // refused at creation, with its message
        host::RenderOptions options;
        options.seconds = 0.1;
        host::RenderResult result;
        host::Render(*plugin, options, &result, &error);  // refused at resume or played
        for (const auto& channel : result.audio.channels)
            for (float s : channel) ASSERT_TRUE(std::isfinite(s));
    }
}

TEST(DamagedDocuments, TheirTextFormStaysInProportion) {
    RegistryUse registry;
    for (const auto& file : DamagedDocuments()) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        doc::CTonelatheDocBase document;
        if (!document.ReadDocument(bytes)) continue;
        const auto start = std::chrono::steady_clock::now();
        std::string failure;
        const std::string text = doc::DumpPatchText(document, &failure);
        // A generous bound: the text is at most a few hundred times the bytes.
        EXPECT_LT(text.size(), bytes.size() * 400 + 100000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

}  // namespace
}  // namespace tl::test
