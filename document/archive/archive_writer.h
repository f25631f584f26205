// Writes the archive encoding; the mirror of ArchiveReader. Objects are written
// once with their class and referred back to by index afterwards, so graphs
// with shared and self references survive a round trip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/archive/archive_types.h"
#include "document/archive/serializable.h"

namespace tl::archive {

class ArchiveWriter {
public:
    void WriteByte(uint8_t v);
    void WriteWord(uint16_t v);
    void WriteShort(int16_t v) { WriteWord(uint16_t(v)); }
    void WriteInt(int32_t v) { WriteUInt(uint32_t(v)); }
    void WriteUInt(uint32_t v);
    void WriteUInt64(uint64_t v);
    void WriteDouble(double v);
    void WriteRect(const Rect& r);
    void WritePointPair(const PointPair& p);
    void WriteRaw(std::span<const uint8_t> block);

    void WriteCount(uint64_t n);  // n must fit in 32 bits
    void WriteString(std::string_view text);      // single-byte form
    void WriteWideString(std::string_view text);  // UTF-8 in, UTF-16 stored
    void WriteStringArray(std::span<const std::string> texts, bool wide);

    void WriteObject(const Serializable* ob);
    void WriteObjectList(std::span<const Serializable* const> list);

    uint32_t version() const { return version_; }
    void set_version(uint32_t v) { version_ = v; }

    size_t size() const { return bytes_.size(); }
    // Hands over the bytes written; the writer starts afresh.
    std::vector<uint8_t> Close();
    // Writes the bytes to a file; false when it cannot be written.
    bool CloseToFile(const std::filesystem::path& path);

private:
    void WriteLength(uint64_t length);
    uint32_t NextIndex();

    std::vector<uint8_t> bytes_;
    std::unordered_map<const Serializable*, uint32_t> objects_;
    std::unordered_map<const ArchiveClass*, uint32_t> classes_;
    uint32_t next_index_ = 1;
    uint32_t version_ = 0;
};

}  // namespace tl::archive
