// Small archive classes for tests and the fuzzer: a node that uses every kind
// of field (owned children, a free reference, strings of either width, a raw
// block) and a leaf of a versionable class. Live instances are counted so that
// tests can prove a failed read frees everything exactly once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"
#include "document/archive/class_table.h"

namespace tl::testing {

// Base that counts into one total shared by both classes below. The copy constructor counts as
// well, because a copy's destructor still subtracts and an uncounted copy would leave the total
// one too low. The total is a plain int, so create and destroy instances on one thread at a time.
struct LiveCount {
    static inline int live = 0;
    LiveCount() { ++live; }
    LiveCount(const LiveCount&) { ++live; }
    ~LiveCount() { --live; }
};

class TestLeaf final : public archive::Serializable, LiveCount {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    // Must take the fields in the order Write puts them; schema_seen is taken from the reader's
    // state and has no counterpart in Write.
    void Read(archive::ArchiveReader& ar) override {
        value = ar.ReadDouble();
        rect = ar.ReadRect();
        schema_seen = ar.stored_schema();
    }
    void Write(archive::ArchiveWriter& ar) const override {
        ar.WriteDouble(value);
        ar.WriteRect(rect);
    }
    double value = 0;
    Rect rect;
    uint16_t schema_seen = 0;
};

class TestNode final : public archive::Serializable, LiveCount {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override {
        number = ar.ReadInt();
        // Records the string's width too, so that Write can choose the same form again.
        name = ar.ReadString(&wide_name);
        blob = ar.ReadRaw(ar.ReadCount());
        // Not adopted here, so an object reached only through a link ends up among the orphans of
        // ReadTestGraph.
        link = ar.ReadObject();
        uint32_t n = ar.ReadCount(2);
        // With the room reserved, emplace_back cannot fail on allocation after Adopt, while the
        // child is still held by a raw pointer alone.
        children.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            TestNode* child = ar.ReadObject<TestNode>();
            ar.Adopt(*this, child);
            children.emplace_back(child);
        }
    }
    // Each count goes before its items, since Read sizes its loops by it: 3 blob bytes and 2
    // children give number, name, 3, the bytes, link, 2, child, child.
    void Write(archive::ArchiveWriter& ar) const override {
        ar.WriteInt(number);
        wide_name ? ar.WriteWideString(name) : ar.WriteString(name);
        ar.WriteCount(blob.size());
        ar.WriteRaw(blob);
        ar.WriteObject(link);
        ar.WriteCount(children.size());
        for (const auto& c : children) ar.WriteObject(c.get());
    }

    int32_t number = 0;
    std::string name;
    bool wide_name = false;
    std::vector<uint8_t> blob;
    const archive::Serializable* link = nullptr;  // not owned; may point anywhere
    std::vector<std::unique_ptr<TestNode>> children;
};

// Defined outside the class because make_unique needs the complete type.
inline const archive::ArchiveClass TestLeaf::kClass{"CTestLeaf", 3, true,
                                                    []() -> std::unique_ptr<archive::Serializable> {
                                                        return std::make_unique<TestLeaf>();
                                                    }};
inline const archive::ArchiveClass TestNode::kClass{"CTestNode", 1, false,
                                                    []() -> std::unique_ptr<archive::Serializable> {
                                                        return std::make_unique<TestNode>();
                                                    }};

// Built on the first call, then shared by later reads.
inline const archive::ClassTable& TestClasses() {
    static const archive::ClassTable table = [] {
        archive::ClassTable t;
        t.Register(TestNode::kClass);
        t.Register(TestLeaf::kClass);
        return t;
    }();
    return table;
}

// A whole archive is one root node plus whatever it left unowned.
struct ReadResult {
    std::unique_ptr<TestNode> root;
    // Destroyed before root, whose links may point here; node destructors never follow a link.
    std::vector<std::unique_ptr<archive::Serializable>> orphans;
};

inline ReadResult ReadTestGraph(std::span<const uint8_t> bytes) {
    archive::ArchiveReader ar(bytes, TestClasses());
    TestNode* root = ar.ReadObject<TestNode>();
    // Must precede Commit, so that root is claimed by the caller and not also returned as an
    // orphan.
    ar.AdoptExternal(root);
    ReadResult result;
    result.root.reset(root);
    result.orphans = ar.Commit();
    return result;
}

inline std::vector<uint8_t> WriteTestGraph(const TestNode& root) {
    archive::ArchiveWriter ar;
    ar.WriteObject(&root);
    return ar.Close();
}

}  // namespace tl::testing
