// A minimal 32-bit Windows library image holding one resource, the way a
// plug-in library carries its patch document: for tests and fuzz seeds of
// the readers that take a library as a document.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tl::test {

// One resource section holding `data` under the named type and numeric
// identifier (language 1033).
inline std::vector<uint8_t> LibraryImage(const std::string& type, uint16_t id, const std::vector<uint8_t>& data) {
    auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    const size_t section_at = 0x200;
    const uint32_t section_rva = 0x1000;
    const size_t string_at = 88, data_at = 96 + type.size() * 2;
    std::vector<uint8_t> b(section_at + data_at + data.size(), 0);
    b[0] = 'M', b[1] = 'Z';
    put32(b, 0x3C, 0x40);
    b[0x40] = 'P', b[0x41] = 'E';
    const size_t coff = 0x44, optional = coff + 20;
    put16(b, coff, 0x14C);
    put16(b, coff + 2, 1);     // one section
    put16(b, coff + 16, 224);  // optional header size
    put16(b, optional, 0x10B);
    put32(b, optional + 92, 16);
    put32(b, optional + 96 + 2 * 8, section_rva);
    put32(b, optional + 96 + 2 * 8 + 4, uint32_t(b.size() - section_at));
    const size_t header = optional + 224;
    std::memcpy(&b[header], ".rsrc", 5);
    put32(b, header + 8, uint32_t(b.size() - section_at));
    put32(b, header + 12, section_rva);
    put32(b, header + 16, uint32_t(b.size() - section_at));
    put32(b, header + 20, uint32_t(section_at));
    const size_t r = section_at;
    put16(b, r + 12, 1);  // root: one named entry
    put32(b, r + 16, 0x80000000u | uint32_t(string_at));
    put32(b, r + 20, 0x80000000u | 24);
    put16(b, r + 24 + 14, 1);  // types: one identifier
    put32(b, r + 40, id);
    put32(b, r + 44, 0x80000000u | 48);
    put16(b, r + 48 + 14, 1);  // languages
    put32(b, r + 64, 1033);
    put32(b, r + 68, 72);
    put32(b, r + 72, section_rva + uint32_t(data_at));
    put32(b, r + 76, uint32_t(data.size()));
    put16(b, r + string_at, uint16_t(type.size()));
    for (size_t i = 0; i < type.size(); ++i) put16(b, r + string_at + 2 + 2 * i, uint8_t(type[i]));
    std::copy(data.begin(), data.end(), b.begin() + std::ptrdiff_t(r + data_at));
    return b;
}

}  // namespace tl::test
