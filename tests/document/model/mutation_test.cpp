// A short, deterministic run of the document fuzz target's idea in the
// default build: damaged documents are read as documents or refused, and
// whatever reads writes back stably.
#include <gtest/gtest.h>

#include <random>

#include "document/model/patch_text.h"
#include "engine/construction/engine_builder.h"
#include "engine/tl_audio_master.h"
#include "document_test_support.h"
#include "platform/messages.h"

namespace tl::doc::testing {
namespace {

// Applies one to four edits to its own copy. Each position is drawn from the current size, so
// later edits act on bytes that earlier ones already changed or moved. The loop also stops once
// the bytes run out, because the modulo needs a size above zero.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 5);
    int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        size_t at = rng() % bytes.size();
        switch (kind(rng)) {
            case 0: bytes[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 1: bytes[at] = uint8_t(rng()); break;
            case 2: bytes[at] = std::array<uint8_t, 4>{0x00, 0xFF, 0x7F, 0x80}[rng() % 4]; break;
            // Cuts the document at this position; a cut at 0 empties it and ends the loop.
            case 3: bytes.resize(at); break;
            case 4: bytes.insert(bytes.begin() + std::ptrdiff_t(at), uint8_t(rng())); break;
            default: bytes.erase(bytes.begin() + std::ptrdiff_t(at)); break;
        }
    }
    return bytes;
}

// Makes 700 damaged copies for each of three versions. A refused document must leave no top
// container behind; an accepted one must survive a write, a read and a second write unchanged.
TEST(DocumentMutation, DamagedDocumentsReadOrFailCleanlyAndWriteBackStably) {
    RegistryScope registry;
    platform::CapturingMessageSink messages;
    // The seed is fixed and the generator runs on across versions, so changing a round count or
    // the version list changes the damage in everything that follows.
    std::mt19937 rng(20261215);
    int read = 0, refused = 0;
    for (uint32_t version : {47u, 68u, 94720u}) {
        std::vector<uint8_t> original = SampleDocument(version)->WriteDocument();
        for (int i = 0; i < 700; ++i) {
            std::vector<uint8_t> damaged = Mutate(original, rng);
            CTonelatheDocBase doc;
            if (!doc.ReadDocument(damaged)) {
                ++refused;
                EXPECT_EQ(doc.top_container(), nullptr);
                continue;
            }
            ++read;
            // This first write, not the damaged input, is the reference for the comparisons below,
            // so reading may normalise damage as long as the result is then stable.
            std::vector<uint8_t> written = doc.WriteDocument();
            CTonelatheDocBase again;
            ASSERT_TRUE(again.ReadDocument(written)) << again.error();
            ASSERT_EQ(again.WriteDocument(), written);
            std::string error;
            std::string text = DumpPatchText(again, &error);
            // An empty dump skips the text check without failing the round.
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

// A small patch the engine can build: adders in a row inside the patch
// container, out through its wall.
const char* kPlayablePatch = R"(version 94720
top CContainer "Main"
  CContainer "Patch"
    plug io 0 name "Out" value "0" word 1 link inside "IO Mod"."Out"
    plug io 0 name "Spare" value "0" word 2
    plug plain 1 value "6"
    plug plain 2 value "0"
    CUG "First"
      type "BI71"
      plug plain 0 value "0"
      plug plain 1 value "0"
    end
    CUG "Second"
      type "BI71"
      plug plain 0 value "0"
      plug plain 1 value "0"
    end
    CUG "IO Mod"
      type "BI4"
      plug io 0 name "Out" value "0" word 0 link outside."Out"
      plug io 0 name "Spare" value "0" word 2
    end
    connect "First"."Out" -> "Second"."In"
    connect "Second"."Out" -> "IO Mod"."Out"
  end
  CUG "Host"
    type "BI71"
    plug plain 0 value "0"
    plug plain 1 value "0"
  end
  connect "Patch"."Out" -> "Host"."In"
end
)";

// Takes damaged patches one step further: those that still read are built into an engine and run
// for four blocks.
TEST(DocumentMutation, DamagedPlayablePatchesBuildAnEngineOrAreRefused) {
    RegistryScope registry;
    platform::CapturingMessageSink messages;
    std::string error;
    auto patch = BuildPatchText(kPlayablePatch, &error);
    ASSERT_NE(patch, nullptr) << error;
    std::vector<uint8_t> original = patch->WriteDocument();
    std::mt19937 rng(5);
    int rendered = 0;
    for (int i = 0; i < 400; ++i) {
        // Round 0 uses the undamaged patch.
        std::vector<uint8_t> damaged = i == 0 ? original : Mutate(original, rng);
        CTonelatheDocBase doc;
        // BuildTree needs a container to refer to, so a document that reads without one is passed
        // over as well.
        if (!doc.ReadDocument(damaged) || doc.top_container() == nullptr) continue;
        TlAudioMaster master(nullptr, *CurrentRegistry());
        master.ChooseBlockSize(64);
        master.SetSampleRate(44100.0f);
        try {
            EngineBuilder builder(master, nullptr);
            // The tree is local to the try block and the master is not, so the tree is destroyed
            // first, also when something throws.
            std::unique_ptr<ug_container> root = builder.BuildTree(*doc.top_container());
            master.Start(root.get());
            master.SetRunning(true);
            for (int block = 0; block < 4; ++block) master.ProcessBlock(64);
            master.SetRunning(false);
            // Reached only if building and all four blocks finished without an exception.
            ++rendered;
        } catch (const std::exception&) {
        }
    }
    (void)messages.Taken();
    // The undamaged round can account for one, so at least one damaged patch has to play too.
    EXPECT_GT(rendered, 1);
}

}  // namespace
}  // namespace tl::doc::testing
