// Object graphs: round trips of generated graphs, every failure cause, and
// freeing exactly once when a read fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"
#include "tests/support/archive_test_classes.h"

namespace tl::archive {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::LiveCount;
using testing::ReadTestGraph;
using testing::TestClasses;
using testing::TestLeaf;
using testing::TestNode;
using testing::WriteTestGraph;

// Builds a random tree of nodes with links to anything already built (self,
// ancestors, siblings, leaves) and strings of every length form.
class GraphMaker {
public:
    explicit GraphMaker(uint32_t seed) : rng_(seed) {}

    // The tree owns its nodes through children, while all_ keeps raw pointers in creation order;
    // moving a unique_ptr does not move the node, so they stay valid. The root goes in first, so
    // each later pick has a parent to choose from. all_ is not cleared, so use a fresh GraphMaker
    // for each graph.
    std::unique_ptr<TestNode> Make(int nodes) {
        auto root = std::make_unique<TestNode>();
        all_.push_back(root.get());
        Fill(*root);
        while (int(all_.size()) < nodes) {
            TestNode* parent = all_[Pick(all_.size())];
            auto child = std::make_unique<TestNode>();
            all_.push_back(child.get());
            Fill(*child);
            parent->children.push_back(std::move(child));
        }
        // Links are set once the whole tree exists, so a link can also point to a node created
        // later. The result may hold cycles, which the archive has to store as references.
        for (TestNode* n : all_) {
            switch (Pick(4)) {
                case 0: n->link = nullptr; break;
                case 1: n->link = n; break;
                default: n->link = all_[Pick(all_.size())]; break;
            }
        }
        return root;
    }

private:
    // The distribution includes both ends, so n = 4 gives 0 to 3. n must be at least 1, because n
    // - 1 wraps around for 0.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    void Fill(TestNode& n) {
        // The values lie around the points where the length prefix changes: one byte up to 254,
        // then 0xFF and a 16-bit word, then 0xFF, 0xFFFF and a 32-bit count. In the word form
        // 0xFFFE marks wide text, so it cannot be a length there.
        static const size_t lengths[] = {0, 1, 254, 255, 256, 0xFFFD, 0xFFFE, 0xFFFF, 70000};
        n.number = int32_t(rng_());
        size_t length = Pick(10) == 0 ? lengths[Pick(std::size(lengths))] : Pick(40);
        n.name.assign(length, char('a' + Pick(26)));
        n.wide_name = Pick(2) == 0;
        n.blob.assign(Pick(8), uint8_t(Pick(256)));
    }
    std::mt19937 rng_;
    std::vector<TestNode*> all_;
};

TEST(ArchiveGraph, GeneratedGraphsRoundTripByteIdentical) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        auto graph = GraphMaker(seed).Make(1 + int(seed * 7));
        Bytes first = WriteTestGraph(*graph);
        auto read = ReadTestGraph(first);
        // Each generated link points into the tree, so every object has an owner and none may be
        // left over.
        EXPECT_TRUE(read.orphans.empty());
        // Comparing a second write with the first checks fields, order, shared links and cycles
        // without walking two cyclic graphs side by side.
        EXPECT_EQ(WriteTestGraph(*read.root), first);
    }
    EXPECT_EQ(LiveCount::live, 0);
}

TEST(ArchiveGraph, MoreThan32767EntriesUseLongIndexForms) {
    auto root = std::make_unique<TestNode>();
    for (int i = 0; i < 40000; ++i) root->children.push_back(std::make_unique<TestNode>());
    root->link = root->children.back().get();  // written before the children: a new object...
    root->children.back()->link = root->children[39990].get();  // ...and a long back-reference
    Bytes first = WriteTestGraph(*root);
    auto read = ReadTestGraph(first);
    EXPECT_EQ(read.root->children.size(), 40000u);
    EXPECT_EQ(WriteTestGraph(*read.root), first);
}

TEST(ArchiveGraph, ReadsFromFilesAcrossBufferBoundaries) {
    auto graph = GraphMaker(99).Make(300);
    Bytes bytes = WriteTestGraph(*graph);
    // Guards the premise of the test: a file that fitted into one buffer would pass without a
    // single refill.
    ASSERT_GT(bytes.size(), 3 * ArchiveReader::kBufferSize);
    auto path = std::filesystem::temp_directory_path() / "tonelathe_archive_file_test.bin";
    {
        ArchiveWriter w;
        w.WriteObject(graph.get());
        ASSERT_TRUE(w.CloseToFile(path));
    }
    {
        // The inner scope destroys the reader and its source before the file is removed; Windows
        // may refuse to delete a file that is still open.
        auto source = OpenFileSource(path);
        ASSERT_NE(source, nullptr);
        ArchiveReader r(std::move(source), TestClasses());
        std::unique_ptr<TestNode> root(r.ReadObject<TestNode>());
        // Commit hands back objects that nobody adopted. The root already belongs to the
        // unique_ptr above, so it has to be declared as owned before Commit.
        r.AdoptExternal(root.get());
        r.Commit();
        EXPECT_EQ(WriteTestGraph(*root), bytes);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(OpenFileSource(path), nullptr);
}

// A new-class tag 0xFFFF, schema 1, name length 9 and the name without a terminator, all words
// little-endian. At the start of a stream this gives the class index 1 and the node index 2, which
// the cases below refer to.
Bytes NodeHeader() {
    Bytes b = {0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00};
    for (char c : std::string("CTestNode")) b.push_back(uint8_t(c));
    return b;
}

// Node fields up to the link: number 0, empty name, empty blob.
const Bytes kEmptyFields = {0, 0, 0, 0, 0x00, 0x00, 0x00};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ArchiveGraph, EveryFailureCauseAndNothingLeaks) {
    // Same layout as NodeHeader, with schema 3. The case that uses it appends 24 zero bytes, so
    // that the leaf fails for its class and not for lack of data.
    Bytes leaf_class = {0xFF, 0xFF, 0x03, 0x00, 0x09, 0x00, 'C', 'T', 'e', 's', 't', 'L', 'e', 'a', 'f'};
    struct Case {
        const char* what;
        Bytes bytes;
        ArchiveErrorCause cause;
    };
    // Index 0 is null, and the high bit marks a class tag: 0x8001 is a new object of class 1,
    // while 0x8002 wrongly names the root object. In "child owned twice" the link is null and the
    // count is 2; 0x8001 creates node 3 with empty fields, and 0x0003 then offers that node to the
    // same parent again.
    const Case cases[] = {
        {"back-reference past the table", {0x05, 0x00}, ArchiveErrorCause::BadIndex},
        {"back-reference to a class", Join({NodeHeader(), kEmptyFields, {0x01, 0x00}}), ArchiveErrorCause::BadIndex},
        {"class tag naming an object", Join({NodeHeader(), kEmptyFields, {0x02, 0x80}}), ArchiveErrorCause::BadIndex},
        {"class tag with index 0", {0x00, 0x80}, ArchiveErrorCause::BadIndex},
        {"long back-reference past the table", {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}, ArchiveErrorCause::BadIndex},
        {"unknown class", {0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 'C', 'X', 'Y'}, ArchiveErrorCause::BadClass},
        {"class name of 64 bytes", Join({{0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00}, Bytes(64, 'C')}),
         ArchiveErrorCause::BadClass},
        {"wrong schema of a fixed class", {0xFF, 0xFF, 0x02, 0x00, 0x09, 0x00, 'C', 'T', 'e', 's', 't', 'N', 'o', 'd', 'e'},
         ArchiveErrorCause::BadSchema},
        {"child of the wrong class",
         Join({NodeHeader(), kEmptyFields, {0x00, 0x00}, {0x01, 0x00}, leaf_class, Bytes(24, 0)}),
         ArchiveErrorCause::BadClass},
        {"node that owns itself", Join({NodeHeader(), kEmptyFields, {0x00, 0x00}, {0x01, 0x00, 0x02, 0x00}}),
         ArchiveErrorCause::Generic},
        {"child owned twice",
         Join({NodeHeader(), kEmptyFields, {0x00, 0x00}, {0x02, 0x00}, {0x01, 0x80}, kEmptyFields,
               {0x00, 0x00, 0x00, 0x00}, {0x03, 0x00}}),
         ArchiveErrorCause::Generic},
        {"null child", Join({NodeHeader(), kEmptyFields, {0x00, 0x00}, {0x01, 0x00, 0x00, 0x00}}),
         ArchiveErrorCause::Generic},
        {"count larger than the data", Join({NodeHeader(), kEmptyFields, {0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}),
         ArchiveErrorCause::EndOfData},
        {"string longer than the data", Join({NodeHeader(), {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}),
         ArchiveErrorCause::EndOfData},
        {"raw block longer than the data", Join({NodeHeader(), {0, 0, 0, 0, 0x00}, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10}}),
         ArchiveErrorCause::EndOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadTestGraph(c.bytes);
            ADD_FAILURE() << "read succeeded";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.cause(), c.cause) << e.what();
        }
        // Checked after each case, so that a leak is reported under the case that caused it.
        EXPECT_EQ(LiveCount::live, 0);
    }
}

TEST(ArchiveGraph, NestingIsBounded) {
    auto root = std::make_unique<TestNode>();
    TestNode* tip = root.get();
    // Builds a single chain five levels deeper than the limit. It is written outside the try
    // block, since the limit is expected from the reader alone.
    for (int i = 0; i < ArchiveReader::kMaxNesting + 5; ++i) {
        tip->children.push_back(std::make_unique<TestNode>());
        tip = tip->children.back().get();
    }
    Bytes bytes = WriteTestGraph(*root);
    try {
        ReadTestGraph(bytes);
        ADD_FAILURE() << "read succeeded";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveErrorCause::Generic);
    }
    EXPECT_EQ(LiveCount::live, 1 + ArchiveReader::kMaxNesting + 5);  // only the original graph
}

TEST(ArchiveGraph, ObjectsNobodyAdoptedAreHandedBackOnCommit) {
    TestNode root;
    TestLeaf stray;
    root.link = &stray;  // referenced, never owned
    Bytes bytes = WriteTestGraph(root);
    {
        auto read = ReadTestGraph(bytes);
        ASSERT_EQ(read.orphans.size(), 1u);
        // The link does not own its target, so it stays valid only while read.orphans holds the
        // leaf.
        EXPECT_EQ(read.root->link, read.orphans[0].get());
    }
    EXPECT_EQ(LiveCount::live, 2);  // the two on this stack
}

TEST(ArchiveGraph, TruncationAtEveryOffsetFailsCleanly) {
    auto graph = GraphMaker(7).Make(12);
    Bytes bytes = WriteTestGraph(*graph);
    // The source graph stays alive during the loop, so the count must return to this number and
    // not to zero.
    int before = LiveCount::live;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Bytes part(bytes.begin(), bytes.begin() + cut);
        try {
            ReadTestGraph(part);
            ADD_FAILURE() << "read of " << cut << " bytes succeeded";
        } catch (const ArchiveError& e) {
            // A prefix of a valid archive holds no wrong bytes, so running out of data is the only
            // cause accepted, even for the empty input at cut 0.
            ASSERT_EQ(e.cause(), ArchiveErrorCause::EndOfData) << cut;
        }
        ASSERT_EQ(LiveCount::live, before) << cut;
    }
}

TEST(ArchiveGraph, RandomMutationsNeverCrashOrLeak) {
    auto graph = GraphMaker(3).Make(20);
    Bytes bytes = WriteTestGraph(*graph);
    int before = LiveCount::live;
    std::mt19937 rng(1234);
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes m = bytes;
        int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) m[rng() % m.size()] = uint8_t(rng());
        try {
            auto read = ReadTestGraph(m);
            // A mutated archive may still be readable. Writing the result visits its objects and
            // links, so a dangling pointer has a chance to show; the bytes are not compared, as
            // the content may differ.
            WriteTestGraph(*read.root);
        } catch (const ArchiveError&) {
            ++failures;
        }
        ASSERT_EQ(LiveCount::live, before) << round;
    }
    // Shows that the edits do reach the reader's checks; if every round succeeded, the loop would
    // prove little.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tl::archive
