// Small bitmap files for the skin tests, written byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "editor/canvas/geometry.h"

namespace tl::test {

// Builds bitmap files in memory from a description and writes test files to disk. A test fills a
// BmpSpec, MakeBmp lays it out as header, masks, palette and padded pixel rows, and WriteFile
// stores the bytes, creating folders as needed. The colour count goes into the header as given and
// is not compared with the palette, so a spec can also describe an inconsistent file. The pixels
// must number at least width times the absolute height.
struct BmpSpec {
    int32_t width = 2;
    int32_t height = 2;  // negative: top-down rows
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t header_size = 40;
    std::vector<editor::Colour> palette;  // for 1, 4 and 8 bits
    uint32_t colours_used = 0;
    std::vector<uint32_t> masks;          // bit fields after the header
    // Pixels top to bottom: colours for 24 and 32 bits, raw values (indices,
    // 16-bit words) otherwise.
    std::vector<uint32_t> pixels;
};

// Little-endian: the low byte goes first, so Put(out, 0x1234, 2) appends 0x34, 0x12.
inline void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
    const int32_t h = s.height < 0 ? -s.height : s.height;
    std::vector<uint8_t> header;
    Put(header, s.header_size, 4);
    Put(header, uint32_t(s.width), 4);
    Put(header, uint32_t(s.height), 4);
    Put(header, 1, 2);
    Put(header, s.bits, 2);
    Put(header, s.compression, 4);
    Put(header, 0, 4);
    Put(header, 2835, 4);
    Put(header, 2835, 4);
    Put(header, s.colours_used, 4);
    Put(header, 0, 4);
    while (header.size() < s.header_size) header.push_back(0);
    for (uint32_t m : s.masks) Put(header, m, 4);
    // Palette entries are stored as blue, green, red, zero. They are all written, whatever
    // colours_used says.
    for (editor::Colour c : s.palette) Put(header, editor::BlueOf(c) | editor::GreenOf(c) << 8 | editor::RedOf(c) << 16, 4);

    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    const size_t row_bytes = ((size_t(s.width) * s.bits + 31) / 32) * 4;
    std::vector<uint8_t> rows(row_bytes * size_t(h), 0);
    for (int32_t r = 0; r < h; ++r) {
        const int32_t source_row = s.height < 0 ? r : h - 1 - r;  // file rows bottom-up unless top-down
        uint8_t* row = &rows[size_t(r) * row_bytes];
        for (int32_t x = 0; x < s.width; ++x) {
            const uint32_t v = s.pixels[size_t(source_row) * size_t(s.width) + size_t(x)];
            switch (s.bits) {
                // The leftmost pixel takes the highest bit, so 1, 0, 1 gives 0xA0; the OR relies
                // on the rows starting as zeros.
                case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = uint8_t(v); break;
                case 16: row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8); break;
                case 24:
                    row[3 * x] = uint8_t(editor::BlueOf(v));
                    row[3 * x + 1] = uint8_t(editor::GreenOf(v));
                    row[3 * x + 2] = uint8_t(editor::RedOf(v));
                    break;
                case 32:
                    row[4 * x] = uint8_t(editor::BlueOf(v));
                    row[4 * x + 1] = uint8_t(editor::GreenOf(v));
                    row[4 * x + 2] = uint8_t(editor::RedOf(v));
                    break;
            }
        }
    }
    std::vector<uint8_t> file = {'B', 'M'};
    // Pixels follow the 14-byte file header, the info header, masks and palette; with neither
    // masks nor palette that is 14 + 40 = 54.
    const uint32_t offset = uint32_t(14 + header.size());
    Put(file, uint32_t(offset + rows.size()), 4);
    Put(file, 0, 4);
    Put(file, offset, 4);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// A 24-bit bitmap of colours, rows top to bottom.
inline std::vector<uint8_t> ColourBmp(int32_t width, int32_t height, const std::vector<editor::Colour>& pixels) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.pixels = pixels;
    return MakeBmp(s);
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file can be read once the
    // call returns; binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace tl::test
