/*
 * Decodes a bitmap held in memory into rows of opaque colours. The header gives the size, depth
 * and compression; from these come the channel masks or the palette, then the length of a row, and
 * last the pixels. A check that fails goes through the fail lambda, which sets the reason and
 * returns false. The order matters: later reads and subtractions rely on the bounds tested before
 * them.
 */
#include "editor/skin/bmp_reader.h"

#include <bit>

namespace tl::editor {

namespace {

// The bytes are joined lowest first, so a field can be read at an odd address and on a host of
// either byte order.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
int32_t S32(const uint8_t* p) { return int32_t(U32(p)); }

// One channel of a bit-field pixel, scaled to 0..255.
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // The mask 0x03E0 gives shift 5 and max 31. A zero mask leaves max at 0, which Of tests before
    // it divides.
    explicit Field(uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    // Adding max / 2 rounds to the nearest level: 16 of 31 gives (4080 + 15) / 31 = 132. The
    // product is 64-bit because a wide mask times 255 would overflow 32 bits.
    uint32_t Of(uint32_t v) const {
        if (max == 0) return 0;
        return uint32_t((uint64_t((v & mask) >> shift) * 255 + max / 2) / max);
    }
};

}  // namespace

bool ReadBmp(const uint8_t* data, size_t size, RgbImage* image, std::string* error) {
    auto fail = [&](const std::string& why) {
        *error = why;
        return false;
    };
    // 26 bytes are the 14 of the file header and the 12 of the shortest bitmap header, so the
    // reads up to the core fields stay inside the data.
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return fail("not a bitmap file");
    const uint32_t pixel_offset = U32(data + 10);
    const uint32_t header_size = U32(data + 14);
    const bool core = header_size == 12;
    if (!core && (header_size < 40 || header_size > 124)) return fail("unknown bitmap header");
    // The test above keeps size - 14 from wrapping. Passing this one makes the fields up to h + 35
    // readable for headers of 40 bytes or more.
    if (size - 14 < header_size) return fail("bitmap header is truncated");
    const uint8_t* h = data + 14;

    // 64 bits let the lowest int32 height be negated below without overflow.
    int64_t width, height;
    uint32_t planes, bits, compression = 0, colours_used = 0;
    if (core) {
        width = U16(h + 4);
        height = U16(h + 6);
        planes = U16(h + 8);
        bits = U16(h + 10);
    } else {
        width = S32(h + 4);
        height = S32(h + 8);
        planes = U16(h + 12);
        bits = U16(h + 14);
        compression = U32(h + 16);
        colours_used = U32(h + 32);
    }
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (planes != 1) return fail("bitmap has " + std::to_string(planes) + " planes");
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return fail("bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail("bitmap has " + std::to_string(bits) + " bits per pixel");

    // Bit fields: given after a 40-byte header (BI_BITFIELDS) or inside a
    // longer one; plain 16-bit pixels are 5-5-5.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression == 3 || compression == 6) {
        if (bits != 16 && bits != 32) return fail("bit-field masks need 16 or 32 bits per pixel");
        // Byte 54 serves both layouts: a longer header holds its masks where a 40-byte one ends.
        const size_t at = 14 + 40;
        if (size < at + 12) return fail("bitmap masks are truncated");
        for (int i = 0; i < 3; ++i) masks[i] = U32(data + at + 4 * size_t(i));
    } else if (compression != 0) {
        return fail("compressed bitmaps are not read (compression " + std::to_string(compression) + ")");
    }
    const Field red(masks[0]), green(masks[1]), blue(masks[2]);

    std::vector<Colour> palette;
    if (bits <= 8) {
        const uint32_t max_entries = 1u << bits;
        const uint32_t entries = colours_used == 0 ? max_entries : colours_used;
        if (entries > max_entries) return fail("bitmap palette has " + std::to_string(entries) + " entries");
        const size_t entry_size = core ? 3 : 4;
        const size_t at = 14 + size_t(header_size);
        // The first test must come first, or pixel_offset - at could wrap. The palette has to end
        // before the pixels begin.
        if (at > pixel_offset || (pixel_offset - at) / entry_size < entries || size < at + entries * entry_size)
            return fail("bitmap palette is truncated");
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = data + at + i * entry_size;
            palette.push_back(Rgb(e[2], e[1], e[0]));
        }
    }

    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 3 words
    // or 12 bytes.
    const uint64_t row_bytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (pixel_offset < 14 + header_size || pixel_offset > size || (size - pixel_offset) / row_bytes < uint64_t(height))
        return fail("bitmap pixel data is truncated");

    // The picture is built apart and moved out at the end, so a failed read leaves the caller's
    // image as it was.
    RgbImage out;
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.pixels.resize(size_t(width) * size_t(height));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = data + pixel_offset + size_t(row_bytes) * size_t(top_down ? y : height - 1 - y);
        Colour* to = &out.pixels[size_t(y) * size_t(width)];
        for (int64_t x = 0; x < width; ++x) {
            Colour c = 0;
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    const uint64_t bit = uint64_t(x) * bits;
                    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit
                    // 12, so it is byte 1 shifted by 8 - 4 - 4 = 0, the low half.
                    const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    // An index past a short palette shows black.
                    c = index < palette.size() ? palette[index] : 0;
                    break;
                }
                case 16: {
                    const uint32_t v = U16(row + 2 * x);
                    c = Rgb(red.Of(v), green.Of(v), blue.Of(v));
                    break;
                }
                case 24:
                    c = Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                    break;
                case 32: {
                    const uint32_t v = U32(row + 4 * x);
                    c = Rgb(red.Of(v), green.Of(v), blue.Of(v));
                    break;
                }
            }
            to[x] = c;
        }
    }
    *image = std::move(out);
    return true;
}

}  // namespace tl::editor
