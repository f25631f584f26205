/*
 * Decodes primitive values, strings and object graphs from a byte source. All bytes pass through
 * Fill, which checks a request against what is left and serves it from a small buffer or straight
 * from the source. ReadObject recurses through each new object's own Read and numbers classes and
 * objects together in entries_ as they appear, so reads must follow the stored order exactly. New
 * objects are held in created_ until Adopt or AdoptExternal releases them. A successful read ends
 * with Commit; without it the destructor deletes what is still held.
 */
#include "document/archive/archive_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

#include "document/archive/text_encoding.h"

namespace tl::archive {

namespace {

constexpr uint16_t kNullTag = 0x0000;
// Says that the real tag follows as 32 bits, for indexes too large for 15 bits.
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint16_t kNewClassTag = 0xFFFF;
// Set for a class index, clear for an object index; a 16-bit tag keeps the same flag in its own
// top bit.
constexpr uint32_t kClassBit = 0x80000000u;
constexpr uint16_t kWideMarker = 0xFFFE;

class FileSource final : public ByteSource {
public:
    FileSource(std::ifstream in, uint64_t size) : in_(std::move(in)), left_(size) {}
    size_t Read(uint8_t* dst, size_t n) override {
        n = size_t(std::min<uint64_t>(n, left_));
        in_.read(reinterpret_cast<char*>(dst), std::streamsize(n));
        size_t got = size_t(in_.gcount());
        left_ -= got;
        if (got < n) left_ = 0;  // the file shrank under us: it ends here
        return got;
    }
    uint64_t Remaining() const override { return left_; }

private:
    std::ifstream in_;
    uint64_t left_;
};

}  // namespace

size_t MemorySource::Read(uint8_t* dst, size_t n) {
    n = std::min(n, data_.size() - pos_);
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::unique_ptr<ByteSource> OpenFileSource(const std::filesystem::path& path) {
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    return std::make_unique<FileSource>(std::move(in), size);
}

ArchiveReader::ArchiveReader(std::unique_ptr<ByteSource> source, const ClassTable& classes)
    : source_(std::move(source)), classes_(classes) {}

ArchiveReader::ArchiveReader(std::span<const uint8_t> data, const ClassTable& classes)
    : ArchiveReader(std::make_unique<MemorySource>(data), classes) {}

ArchiveReader::~ArchiveReader() {
    if (committed_) return;
    // Unowned objects are roots of the ownership forest; deleting them (latest
    // first) deletes their adopted subtrees through their own destructors.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) it->object.reset();
}

uint64_t ArchiveReader::remaining() const { return (buf_end_ - buf_pos_) + source_->Remaining(); }

// Throws before anything is consumed. The count stays 64-bit so that a huge stored length is
// compared whole, before any narrowing to size_t.
void ArchiveReader::Need(uint64_t n) const {
    if (n > remaining())
        throw ArchiveError(ArchiveErrorCause::EndOfData, std::to_string(n) + " bytes needed at offset " +
                                                              std::to_string(consumed_) + ", " +
                                                              std::to_string(remaining()) + " left");
}

// The source delivered less than it announced (a file shrank while read).
[[noreturn]] static void ThrowTruncated() {
    throw ArchiveError(ArchiveErrorCause::EndOfData, "the source ended early");
}

// Copies exactly n bytes or throws. With 100 bytes buffered, a request for 5000 takes those 100,
// then asks the source for the other 4900 directly. A request for 3100 refills the buffer after
// the first 100 and takes 3000 from it.
void ArchiveReader::Fill(uint8_t* dst, size_t n) {
    Need(n);
    while (n > 0) {
        if (buf_pos_ == buf_end_) {
            if (n >= kBufferSize) {  // large blocks bypass the buffer
                size_t got = source_->Read(dst, n);
                if (got == 0) ThrowTruncated();
                dst += got;
                n -= got;
                consumed_ += got;
                continue;
            }
            buf_pos_ = 0;
            buf_end_ = source_->Read(buffer_, kBufferSize);
            if (buf_end_ == 0) ThrowTruncated();
        }
        size_t take = std::min(n, buf_end_ - buf_pos_);
        std::memcpy(dst, buffer_ + buf_pos_, take);
        buf_pos_ += take;
        consumed_ += take;
        dst += take;
        n -= take;
    }
}

uint8_t ArchiveReader::ReadByte() {
    uint8_t b;
    Fill(&b, 1);
    return b;
}

uint16_t ArchiveReader::ReadWord() {
    uint8_t b[2];
    Fill(b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

int16_t ArchiveReader::ReadShort() { return int16_t(ReadWord()); }

uint32_t ArchiveReader::ReadUInt() {
    uint8_t b[4];
    Fill(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t ArchiveReader::ReadInt() { return int32_t(ReadUInt()); }

uint64_t ArchiveReader::ReadUInt64() {
    // Two statements fix the order: inside one expression the high half could be read first.
    uint64_t lo = ReadUInt();
    uint64_t hi = ReadUInt();
    return lo | (hi << 32);
}

double ArchiveReader::ReadDouble() { return std::bit_cast<double>(ReadUInt64()); }

Rect ArchiveReader::ReadRect() {
    Rect r;
    r.left = ReadInt();
    r.top = ReadInt();
    r.right = ReadInt();
    r.bottom = ReadInt();
    return r;
}

PointPair ArchiveReader::ReadPointPair() {
    PointPair p;
    p.x = ReadInt();
    p.y = ReadInt();
    return p;
}

void ArchiveReader::ReadRaw(uint8_t* dst, size_t n) { Fill(dst, n); }

std::vector<uint8_t> ArchiveReader::ReadRaw(uint64_t n) {
    Need(n);
    std::vector<uint8_t> block(static_cast<size_t>(n));
    Fill(block.data(), block.size());
    return block;
}

uint32_t ArchiveReader::ReadCount(size_t min_element_bytes) {
    uint32_t n = ReadWord();
    // 0xFFFF is an escape to a 32-bit count: FF FF 00 00 01 00 is 65536.
    if (n == 0xFFFF) n = ReadUInt();
    // The product is 64-bit, and the floor of 1 keeps the count bounded even if the caller passes
    // 0.
    Need(uint64_t(n) * std::max<size_t>(min_element_bytes, 1));
    return n;
}

// The highest value of each length form escapes to the next wider one: a byte, then 16, 32 and 64
// bits. So 05 is 5, FF 2C 01 is 300, and FF FE FF 05 is a wide string of 5 units. The marker
// counts once; a second 0xFFFE is taken as the length 65534.
uint64_t ArchiveReader::ReadStringLength(bool& wide) {
    for (;;) {
        uint8_t b = ReadByte();
        if (b < 0xFF) return b;
        uint16_t w = ReadWord();
        if (w == kWideMarker && !wide) {
            wide = true;  // the length follows again, from the top
            continue;
        }
        if (w < 0xFFFF) return w;
        uint32_t d = ReadUInt();
        if (d < 0xFFFFFFFFu) return d;
        uint64_t q = ReadUInt64();
        if (q > 0x7FFFFFFFu) throw ArchiveError(ArchiveErrorCause::Generic, "string length " + std::to_string(q));
        return q;
    }
}

std::string ArchiveReader::ReadString(bool* was_wide) {
    bool wide = false;
    uint64_t length = ReadStringLength(wide);
    if (was_wide) *was_wide = wide;
    if (!wide) {
        Need(length);
        std::string text(size_t(length), '\0');
        Fill(reinterpret_cast<uint8_t*>(text.data()), text.size());
        return text;
    }
    // The length counts UTF-16 units of two bytes, not characters.
    Need(length * 2);
    std::u16string units(size_t(length), u'\0');
    for (auto& u : units) u = char16_t(ReadWord());
    return Utf16ToUtf8(units);
}

std::vector<std::string> ArchiveReader::ReadStringArray() {
    uint32_t n = ReadCount(1);
    std::vector<std::string> list;
    list.reserve(n);
    for (uint32_t i = 0; i < n; ++i) list.push_back(ReadString());
    return list;
}

void ArchiveReader::ThrowBadClass(const Serializable& ob) const {
    throw ArchiveError(ArchiveErrorCause::BadClass,
                       "object of class " + std::string(ob.archive_class().name) + " where another was expected");
}

// Indexes start at 1 and cover classes and objects alike. The first object read makes its class
// entry 1 and itself entry 2. If its Read adds no entries, a second object of that class has the
// tag 0x8001 and becomes entry 3, and a later tag 0x0002 returns the first object again.
Serializable* ArchiveReader::ReadObject() {
    uint16_t tag = ReadWord();
    if (tag == kNullTag) return nullptr;
    // The short form is spread to the long layout: 0x8003 becomes 0x80000003, class index 3.
    uint32_t v = (tag == kBigObjectTag) ? ReadUInt() : (uint32_t(tag & 0x7FFF) | ((tag & 0x8000) ? kClassBit : 0));

    if ((v & kClassBit) == 0) {
        if (v == 0) return nullptr;  // the long form can spell null too
        if (v > entries_.size())
            throw ArchiveError(ArchiveErrorCause::BadIndex, "reference to index " + std::to_string(v));
        const Entry& e = entries_[v - 1];
        if (e.object == nullptr)
            throw ArchiveError(ArchiveErrorCause::BadIndex, "index " + std::to_string(v) + " names a class");
        // This may be an object whose own Read is still running, so its fields can be incomplete.
        return e.object;
    }

    size_t class_entry;
    if (tag == kNewClassTag) {
        uint16_t schema = ReadWord();
        uint16_t name_length = ReadWord();
        // Checked before Fill, which would otherwise write past the fixed array.
        if (name_length > kMaxClassNameLength)
            throw ArchiveError(ArchiveErrorCause::BadClass, "class name of " + std::to_string(name_length) + " bytes");
        char name[kMaxClassNameLength];
        Fill(reinterpret_cast<uint8_t*>(name), name_length);
        std::string_view class_name(name, name_length);
        const ArchiveClass* cls = classes_.Find(class_name);
        if (cls == nullptr) throw ArchiveError(ArchiveErrorCause::BadClass, "unknown class " + std::string(class_name));
        // A versionable class takes any stored schema; its Read can ask stored_schema() which one
        // it got.
        if (!cls->versionable && schema != cls->schema)
            throw ArchiveError(ArchiveErrorCause::BadSchema, std::string(class_name) + " schema " +
                                                                 std::to_string(schema));
        if (entries_.size() >= 0x7FFFFFFFu) throw ArchiveError(ArchiveErrorCause::Generic, "too many entries");
        entries_.push_back({cls, schema, nullptr});
        class_entry = entries_.size() - 1;
    } else {
        uint32_t index = v & ~kClassBit;
        if (index == 0 || index > entries_.size() || entries_[index - 1].cls == nullptr)
            throw ArchiveError(ArchiveErrorCause::BadIndex, "class reference to index " + std::to_string(index));
        class_entry = index - 1;
    }

    // Each level recurses on the call stack. The outermost object starts at depth 0, so 256 levels
    // pass and the 257th throws.
    if (depth_ >= kMaxNesting)
        throw ArchiveError(ArchiveErrorCause::Generic, "objects nested deeper than " + std::to_string(kMaxNesting));
    if (entries_.size() >= 0x7FFFFFFFu) throw ArchiveError(ArchiveErrorCause::Generic, "too many entries");

    // A copy, because push_back below and in nested reads can move the entries.
    const Entry class_info = entries_[class_entry];
    std::unique_ptr<Serializable> made = class_info.cls->create();
    Serializable* ob = made.get();
    created_index_.emplace(ob, created_.size());
    created_.push_back({std::move(made), Owner::None, nullptr});
    // Registered before its fields, so the fields may refer back to it.
    entries_.push_back({nullptr, 0, ob});

    // A nested object sets its own schema, so the parent's is put back for the fields that follow
    // the child.
    uint16_t saved_schema = current_schema_;
    current_schema_ = class_info.stored_schema;
    ++depth_;
    ob->Read(*this);
    --depth_;
    current_schema_ = saved_schema;
    return ob;
}

std::vector<Serializable*> ArchiveReader::ReadObjectList() { return ReadObjectList<Serializable>(); }

ArchiveReader::Created& ArchiveReader::CreatedEntry(const Serializable* ob, const char* what) {
    auto it = created_index_.find(ob);
    if (it == created_index_.end())
        throw ArchiveError(ArchiveErrorCause::Generic, std::string(what) + " was not read from this archive");
    return created_[it->second];
}

// Everything is checked before any state changes, so a throw leaves the ownership as it was.
void ArchiveReader::Adopt(const Serializable& parent, Serializable* child) {
    if (child == nullptr) throw ArchiveError(ArchiveErrorCause::Generic, "a child is missing");
    Created& c = CreatedEntry(child, "a child");
    if (c.owner != Owner::None)
        throw ArchiveError(ArchiveErrorCause::Generic, "an object of class " + std::string(child->archive_class().name) +
                                                           " is owned twice");
    // Climbs from the parent to its root. If A owns B, B adopting A meets A on the second step and
    // throws; otherwise the two would form a ring that no root deletes. Starting at the parent
    // itself also rejects self-adoption.
    for (const Serializable* up = &parent; up != nullptr;) {
        if (up == child) throw ArchiveError(ArchiveErrorCause::Generic, "an object would own its own ancestor");
        const Created& e = CreatedEntry(up, "a parent");
        // An external owner has no entry here, so the climb ends at its child.
        up = e.owner == Owner::Object ? e.parent : nullptr;
    }
    c.owner = Owner::Object;
    c.parent = &parent;
    (void)c.object.release();  // the parent deletes it from now on
}

void ArchiveReader::AdoptExternal(Serializable* child) {
    if (child == nullptr) throw ArchiveError(ArchiveErrorCause::Generic, "a child is missing");
    Created& c = CreatedEntry(child, "a child");
    if (c.owner != Owner::None)
        throw ArchiveError(ArchiveErrorCause::Generic, "an object of class " + std::string(child->archive_class().name) +
                                                           " is owned twice");
    c.owner = Owner::External;
    (void)c.object.release();
}

bool ArchiveReader::IsOwned(const Serializable* ob) const {
    auto it = created_index_.find(ob);
    return it != created_index_.end() && created_[it->second].owner != Owner::None;
}

std::vector<std::unique_ptr<Serializable>> ArchiveReader::Commit() {
    std::vector<std::unique_ptr<Serializable>> orphans;
    for (auto& c : created_)
        if (c.object) orphans.push_back(std::move(c.object));
    // With the index gone, Adopt and IsOwned no longer know these objects, so all adoption has to
    // be finished before this.
    created_.clear();
    created_index_.clear();
    committed_ = true;
    return orphans;
}

}  // namespace tl::archive
