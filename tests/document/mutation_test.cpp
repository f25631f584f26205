// A short, deterministic run of the document fuzz target's idea in the
// default build: damaged documents are read as documents or refused, and
// whatever reads writes back stably.
#include <gtest/gtest.h>

#include <random>

#include "document/model/patch_text.h"
#include "document_test_support.h"
#include "platform/messages.h"

namespace tl::doc::testing {
namespace {

// Damages a copy of a document's bytes with one to four random edits, which the test below then
// reads. Each edit picks an offset inside the current size, so cutting at offset 0 empties the
// buffer and ends the loop early, before the modulo could divide by zero. Overwriting a byte can
// put back the value it had, so the result may equal the input.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 5);
    int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        size_t at = rng() % bytes.size();
        switch (kind(rng)) {
            case 0: bytes[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 1: bytes[at] = uint8_t(rng()); break;
            case 2: bytes[at] = std::array<uint8_t, 4>{0x00, 0xFF, 0x7F, 0x80}[rng() % 4]; break;
            case 3: bytes.resize(at); break;
            case 4: bytes.insert(bytes.begin() + std::ptrdiff_t(at), uint8_t(rng())); break;
            default: bytes.erase(bytes.begin() + std::ptrdiff_t(at)); break;
        }
    }
    return bytes;
}

TEST(DocumentMutation, DamagedDocumentsReadOrFailCleanlyAndWriteBackStably) {
    RegistryScope registry;
    platform::CapturingMessageSink messages;
    // The fixed seed repeats the run, and one generator serves all versions, so changing a count
    // or an edit shifts every later case.
    std::mt19937 rng(20261215);
    int read = 0, refused = 0;
    for (uint32_t version : {47u, 68u, 94720u}) {
        std::vector<uint8_t> original = SampleDocument(version)->WriteDocument();
        for (int i = 0; i < 700; ++i) {
            // Each round starts from the intact original, so damage never builds up beyond four
            // edits.
            std::vector<uint8_t> damaged = Mutate(original, rng);
            CTonelatheDocBase doc;
            if (!doc.ReadDocument(damaged)) {
                ++refused;
                EXPECT_EQ(doc.top_container(), nullptr);
                continue;
            }
            ++read;
            std::vector<uint8_t> written = doc.WriteDocument();
            CTonelatheDocBase again;
            ASSERT_TRUE(again.ReadDocument(written)) << again.error();
            // Compared with the first write, not the damaged bytes, which may read without being
            // what the writer would produce.
            ASSERT_EQ(again.WriteDocument(), written);
            std::string error;
            std::string text = DumpPatchText(again, &error);
            // An empty dump skips the text round trip; otherwise the rebuilt document must give
            // the same bytes.
            if (!text.empty()) {
                auto built = BuildPatchText(text, &error);
                ASSERT_NE(built, nullptr) << error;
                EXPECT_EQ(built->WriteDocument(), written);
            }
        }
    }
    (void)messages.Taken();
    // Both outcomes occur, so the run reaches past the first fields.
    EXPECT_GT(read, 50);
    EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace tl::doc::testing
