// Reads the archive encoding: little-endian values, strings in either width,
// counts, and object graphs with class tags and back-references.
//
// Everything read from the source is untrusted. Lengths, counts and raw blocks
// are checked against the bytes left before anything is allocated, references
// must name the right kind of entry, and nesting is bounded.
//
// Ownership: the reader keeps every object it creates. An object's read
// operation hands its children over with Adopt (or AdoptExternal for an owner
// outside the archive), and from then on the owner deletes them. If the read
// fails, destroying the reader deletes every created object nobody owns, and
// with them their adopted subtrees, so each object is freed exactly once.
// Commit ends that duty and returns the objects nobody adopted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/archive/archive_error.h"
#include "document/archive/archive_types.h"
#include "document/archive/class_table.h"
#include "document/archive/serializable.h"

namespace tl::archive {

// Where the reader's bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to n bytes; returns how many (0 at the end).
    virtual size_t Read(uint8_t* dst, size_t n) = 0;
    virtual uint64_t Remaining() const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
    size_t Read(uint8_t* dst, size_t n) override;
    uint64_t Remaining() const override { return data_.size() - pos_; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// nullptr when the file cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::filesystem::path& path);

class ArchiveReader {
public:
    static constexpr size_t kBufferSize = 4096;
    static constexpr int kMaxNesting = 256;
    static constexpr size_t kMaxClassNameLength = 63;

    ArchiveReader(std::unique_ptr<ByteSource> source, const ClassTable& classes);
    ArchiveReader(std::span<const uint8_t> data, const ClassTable& classes);
    ~ArchiveReader();  // deletes unowned objects unless committed
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    uint8_t ReadByte();
    uint16_t ReadWord();
    int16_t ReadShort();
    int32_t ReadInt();
    uint32_t ReadUInt();
    uint64_t ReadUInt64();
    double ReadDouble();
    Rect ReadRect();
    PointPair ReadPointPair();
    void ReadRaw(uint8_t* dst, size_t n);
    std::vector<uint8_t> ReadRaw(uint64_t n);

    // A count of elements that each take at least min_element_bytes; a count
    // that cannot fit in the bytes left is an end-of-data error.
    uint32_t ReadCount(size_t min_element_bytes = 1);

    // Either form; wide strings become UTF-8. *was_wide tells which form it was.
    std::string ReadString(bool* was_wide = nullptr);
    std::vector<std::string> ReadStringArray();

    // Null, an earlier object, or a new object filled by its own Read.
    Serializable* ReadObject();
    template <class T>
    T* ReadObject() {
        Serializable* ob = ReadObject();
        if (ob == nullptr) return nullptr;
        auto* typed = dynamic_cast<T*>(ob);
        if (typed == nullptr) ThrowBadClass(*ob);
        return typed;
    }
    std::vector<Serializable*> ReadObjectList();
    template <class T>
    std::vector<T*> ReadObjectList() {
        uint32_t n = ReadCount(2);
        std::vector<T*> list;
        list.reserve(n);
        for (uint32_t i = 0; i < n; ++i) list.push_back(ReadObject<T>());
        return list;
    }

    // The parent takes ownership of the child: an ArchiveError if the child
    // is null, not made by this reader, already owned, or the parent's own
    // ancestor. The parent must delete the child when it is destroyed.
    void Adopt(const Serializable& parent, Serializable* child);
    // Same for an owner that is not an archive object (the document itself).
    void AdoptExternal(Serializable* child);
    bool IsOwned(const Serializable* ob) const;

    // The read succeeded: the reader forgets its objects and hands back those
    // nobody adopted, for the caller to keep alive as long as the rest.
    std::vector<std::unique_ptr<Serializable>> Commit();

    // The document version that every object's read consults for its gates.
    uint32_t version() const { return version_; }
    void set_version(uint32_t v) { version_ = v; }
    // The schema stored for the class of the object whose Read is running.
    uint16_t stored_schema() const { return current_schema_; }

    uint64_t remaining() const;
    uint64_t position() const { return consumed_; }

private:
    struct Entry {
        const ArchiveClass* cls = nullptr;  // class entry
        uint16_t stored_schema = 0;
        Serializable* object = nullptr;  // object entry
    };
    enum class Owner : uint8_t { None, Object, External };
    struct Created {
        std::unique_ptr<Serializable> object;  // held until adopted or committed
        Owner owner = Owner::None;
        const Serializable* parent = nullptr;
    };

    void Fill(uint8_t* dst, size_t n);
    void Need(uint64_t n) const;
    uint64_t ReadStringLength(bool& wide);
    [[noreturn]] void ThrowBadClass(const Serializable& ob) const;
    Created& CreatedEntry(const Serializable* ob, const char* what);

    std::unique_ptr<ByteSource> source_;
    const ClassTable& classes_;
    uint8_t buffer_[kBufferSize];
    size_t buf_pos_ = 0;
    size_t buf_end_ = 0;
    uint64_t consumed_ = 0;

    std::vector<Entry> entries_;  // index i+1 is entries_[i]
    std::vector<Created> created_;
    std::unordered_map<const Serializable*, size_t> created_index_;
    bool committed_ = false;
    int depth_ = 0;
    uint32_t version_ = 0;
    uint16_t current_schema_ = 0;
};

}  // namespace tl::archive
