/*
 * Walks the headers of a PE image to its resource directory, then goes down three levels, by type
 * name, numeric identifier and language, and copies out the data found. Addresses in the image are
 * positions in loaded memory, so they are turned into file offsets through the section table
 * first. The read helpers clear a flag on failure and don't set it again, which lets several reads
 * share one check. A failed step ends the search with nullopt.
 */
#include "document/model/library_resource.h"

#include <algorithm>
#include <cctype>

namespace tl::doc {

namespace {

// Every read is bounds-checked: the image is untrusted.
class Image {
public:
    explicit Image(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Subtracting instead of adding offset and n avoids wrap-around. In 100 bytes, 4 bytes at 96
    // fit, while at 97 only 3 remain.
    bool Has(uint64_t offset, uint64_t n) const { return offset <= bytes_.size() && n <= bytes_.size() - offset; }
    // A failed read returns 0, which can also be a real value, so callers must look at ok before
    // they rely on the result.
    uint16_t U16(uint64_t at, bool& ok) const {
        if (!Has(at, 2)) return ok = false, 0;
        return uint16_t(bytes_[at] | bytes_[at + 1] << 8);
    }
    uint32_t U32(uint64_t at, bool& ok) const {
        if (!Has(at, 4)) return ok = false, 0;
        return uint32_t(bytes_[at]) | uint32_t(bytes_[at + 1]) << 8 | uint32_t(bytes_[at + 2]) << 16 |
               uint32_t(bytes_[at + 3]) << 24;
    }
    std::span<const uint8_t> bytes() const { return bytes_; }

private:
    std::span<const uint8_t> bytes_;
};

struct Section {
    uint32_t virtual_address, virtual_size, raw_offset, raw_size;
};

// In an entry's target this bit marks a subdirectory rather than a data entry; in its name field
// it marks the offset of a string rather than a number. The other 31 bits are the offset.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr int kMaxDirectoryEntries = 4096;

}  // namespace

std::optional<std::vector<uint8_t>> FindLibraryResource(std::span<const uint8_t> bytes, std::string_view type,
                                                        uint16_t id) {
    Image image(bytes);
    bool ok = true;
    if (image.U16(0, ok) != 0x5A4D || !ok) return std::nullopt;  // "MZ"
    uint32_t pe = image.U32(0x3C, ok);
    // The 32-bit value at 0x3C is the file offset of the PE signature.
    if (!ok || image.U32(pe, ok) != 0x00004550 || !ok) return std::nullopt;  // "PE\0\0"
    // Offsets are 64-bit from here on, so sums with 32-bit values from the image don't wrap.
    uint64_t coff = uint64_t(pe) + 4;
    uint16_t section_count = image.U16(coff + 2, ok);
    uint16_t optional_size = image.U16(coff + 16, ok);
    uint64_t optional = coff + 20;
    uint16_t magic = image.U16(optional, ok);
    if (!ok) return std::nullopt;
    uint64_t directories;
    uint32_t directory_count;
    // The two magics are PE32 and PE32+; the directory table starts 16 bytes later in the second,
    // whose header has wider fields.
    if (magic == 0x10B) {
        directory_count = image.U32(optional + 92, ok);
        directories = optional + 96;
    } else if (magic == 0x20B) {
        directory_count = image.U32(optional + 108, ok);
        directories = optional + 112;
    } else {
        return std::nullopt;
    }
    // The resource directory has index 2, so the table needs at least three of its 8-byte entries.
    if (!ok || directory_count < 3) return std::nullopt;
    uint32_t resource_rva = image.U32(directories + 2 * 8, ok);
    if (!ok || resource_rva == 0) return std::nullopt;

    std::vector<Section> sections;
    // Sections start after the optional header's stated size, which need not equal the size its
    // magic suggests.
    uint64_t table = optional + optional_size;
    for (uint16_t i = 0; i < section_count; ++i) {
        uint64_t s = table + uint64_t(i) * 40;
        // The image stores the virtual size (at 8) before the address (at 12), and the raw size
        // before the raw offset, the reverse of the struct's order.
        Section sec{image.U32(s + 12, ok), image.U32(s + 8, ok), image.U32(s + 20, ok), image.U32(s + 16, ok)};
        if (!ok) return std::nullopt;
        sections.push_back(sec);
    }
    // File offset of n bytes at an address, if they lie inside one section's stored bytes.
    auto to_offset = [&](uint32_t rva, uint64_t n) -> std::optional<uint64_t> {
        for (const Section& s : sections) {
            // With address 0x1000, raw offset 0x400 and raw size 0x200, 0x1010 maps to 0x410.
            // Sixteen bytes at 0x11F8 would end at 0x208 and are refused. An address past the raw
            // size but within the virtual size belongs to the section yet has no bytes in the
            // file.
            uint64_t size = std::max(s.virtual_size, s.raw_size);
            if (rva >= s.virtual_address && uint64_t(rva) - s.virtual_address < size) {
                uint64_t inside = uint64_t(rva) - s.virtual_address;
                if (inside + n > s.raw_size) return std::nullopt;
                uint64_t at = uint64_t(s.raw_offset) + inside;
                if (!image.Has(at, n)) return std::nullopt;
                return at;
            }
        }
        return std::nullopt;
    };
    auto root = to_offset(resource_rva, 16);
    if (!root) return std::nullopt;
    uint64_t base = *root;  // directory offsets are relative to the resource section's start

    auto name_matches = [&](uint32_t name_offset) {
        uint64_t at = base + (name_offset & ~kSubdirectoryBit);
        bool good = true;
        // The string is a 16-bit length followed by UTF-16 units without a terminator; only ASCII
        // can match.
        uint16_t length = image.U16(at, good);
        if (!good || length != type.size()) return false;
        for (uint16_t i = 0; i < length; ++i) {
            uint16_t c = image.U16(at + 2 + 2u * i, good);
            if (!good || c > 0x7F) return false;
            if (std::toupper(int(c)) != std::toupper(static_cast<unsigned char>(type[i]))) return false;
        }
        return true;
    };
    // Entry of a directory at `dir` whose name matches; returns its target.
    auto find = [&](uint64_t dir, auto&& matches) -> std::optional<uint32_t> {
        bool good = true;
        uint32_t named = image.U16(dir + 12, good);
        uint32_t ids = image.U16(dir + 14, good);
        // The cap bounds the scan whatever counts the image claims.
        if (!good || named + ids > kMaxDirectoryEntries) return std::nullopt;
        for (uint32_t i = 0; i < named + ids; ++i) {
            uint64_t entry = dir + 16 + uint64_t(i) * 8;
            uint32_t name = image.U32(entry, good);
            uint32_t target = image.U32(entry + 4, good);
            if (!good) return std::nullopt;
            if (matches(name)) return target;
        }
        return std::nullopt;
    };
    auto subdirectory = [&](std::optional<uint32_t> target) -> std::optional<uint64_t> {
        if (!target || !(*target & kSubdirectoryBit)) return std::nullopt;
        uint64_t at = base + (*target & ~kSubdirectoryBit);
        if (!image.Has(at, 16)) return std::nullopt;
        return at;
    };

    // Types given by number are skipped, since only named ones have the bit set.
    auto by_type = subdirectory(find(base, [&](uint32_t name) { return (name & kSubdirectoryBit) && name_matches(name); }));
    if (!by_type) return std::nullopt;
    // The whole 32-bit field is compared, so a named entry, with its high bit set, can't equal a
    // 16-bit identifier.
    auto by_id = subdirectory(find(*by_type, [&](uint32_t name) { return name == id; }));
    if (!by_id) return std::nullopt;
    auto leaf = find(*by_id, [](uint32_t) { return true; });  // the first language
    if (!leaf || (*leaf & kSubdirectoryBit)) return std::nullopt;
    uint64_t data_entry = base + *leaf;
    // Unlike the directory offsets, this is an address in the loaded image, not relative to base,
    // so it goes through the section table again.
    uint32_t data_rva = image.U32(data_entry, ok);
    uint32_t data_size = image.U32(data_entry + 4, ok);
    if (!ok) return std::nullopt;
    auto data = to_offset(data_rva, data_size);
    if (!data) return std::nullopt;
    auto all = image.bytes();
    return std::vector<uint8_t>(all.begin() + std::ptrdiff_t(*data), all.begin() + std::ptrdiff_t(*data + data_size));
}

}  // namespace tl::doc
