/*
 * Writes a surface as an 8-bit RGB PNG without real compression and reads that same narrow form
 * back. Encoding lays out unfiltered rows, wraps them in stored deflate blocks and packs the
 * result into checksummed chunks. Decoding goes the other way: it walks the chunks to collect the
 * data, unpacks the blocks, then converts the rows. The output is assigned only after the last
 * check, so a failed read leaves it as it was.
 */
#include "editor/canvas/png_image.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tl::editor {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A stored block gives its length in 16 bits.
constexpr size_t kStoredBlockMax = 65535;

uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry and exit lets an earlier result be passed as crc to continue over more
    // data.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 255] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The length counts the data alone, while the checksum covers type and data; start therefore lies
// just after the length.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> EncodePng(const SurfaceView& surface) {
    const int32_t w = surface.pixels ? surface.width : 0, h = surface.pixels ? surface.height : 0;
    std::vector<uint8_t> raw;  // filter byte 0, then R, G, B per pixel, per row
    raw.reserve(size_t(h) * (size_t(w) * 3 + 1));
    for (int32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        const uint32_t* row = surface.pixels + size_t(y) * size_t(surface.stride);
        for (int32_t x = 0; x < w; ++x) {
            raw.push_back(uint8_t(row[x] >> 16));
            raw.push_back(uint8_t(row[x] >> 8));
            raw.push_back(uint8_t(row[x]));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};  // deflate, 32K window, no dictionary
    size_t pos = 0;
    // Runs at least once, so an empty image still gets a final block. 100000 bytes become blocks
    // of 65535 and 34465.
    do {
        const size_t n = std::min(kStoredBlockMax, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Taken over the raw rows, not the blocks, and stored high byte first, unlike the block
    // lengths.
    Put32(z, Adler32(raw));

    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    Put32(header, uint32_t(w));
    Put32(header, uint32_t(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

bool DecodePng(const std::vector<uint8_t>& bytes, PixelSurface* out, std::string* error) {
    auto fail = [&](const char* why) {
        *error = why;
        return false;
    };
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return fail("not a PNG file");
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> z;
    bool header = false, end = false;
    for (size_t p = 8; p < bytes.size() && !end;) {
        // Twelve bytes are the length, type and checksum. Subtracting them from what is left,
        // rather than adding them to n, keeps a huge length from overflowing the next test.
        if (bytes.size() - p < 12) return fail("truncated chunk");
        const uint32_t n = Get32(&bytes[p]);
        if (n > bytes.size() - p - 12) return fail("truncated chunk");
        const std::string type(reinterpret_cast<const char*>(&bytes[p + 4]), 4);
        const uint8_t* data = &bytes[p + 8];
        if (Crc32(&bytes[p + 4], n + 4) != Get32(data + n)) return fail("chunk checksum mismatch");
        if (type == "IHDR") {
            if (n != 13) return fail("bad header");
            w = Get32(data);
            h = Get32(data + 4);
            if (data[8] != 8 || data[9] != 2 || data[12] != 0) return fail("only 8-bit RGB without interlace is read");
            // Bounded before anything is sized from it: the int32_t casts below stay valid, and
            // the largest raw size, 49153 * 16384, fits in 32 bits.
            if (w > 16384 || h > 16384) return fail("image too large");
            header = true;
        } else if (type == "IDAT") {
            // One stream may be split over several chunks, so the pieces are joined before
            // unpacking.
            z.insert(z.end(), data, data + n);
        } else if (type == "IEND") {
            end = true;
        }
        // Chunks of other types have had their checksum tested and are skipped.
        p += size_t(n) + 12;
    }
    if (!header || !end) return fail("missing header or end");
    if (z.size() < 6 || (z[0] & 0x0F) != 8) return fail("not a deflate stream");
    std::vector<uint8_t> raw;
    size_t p = 2;
    for (bool last = false; !last;) {
        if (z.size() - p < 5) return fail("truncated deflate stream");
        if ((z[p] & 0x06) != 0) return fail("only stored deflate blocks are read");
        last = (z[p] & 1) != 0;
        const size_t n = size_t(z[p + 1]) | size_t(z[p + 2]) << 8;
        // The second length must be the complement of the first: 5 is stored as 0x0005 and 0xFFFA,
        // whose XOR is 0xFFFF.
        if ((n ^ (size_t(z[p + 3]) | size_t(z[p + 4]) << 8)) != 0xFFFF) return fail("bad stored block");
        p += 5;
        if (z.size() - p < n) return fail("truncated deflate stream");
        raw.insert(raw.end(), z.begin() + std::ptrdiff_t(p), z.begin() + std::ptrdiff_t(p + n));
        p += n;
    }
    const size_t row = size_t(w) * 3 + 1;
    // An exact match keeps the row pointers and the pixel reads below inside raw.
    if (raw.size() != row * h) return fail("pixel data does not match the size");
    PixelSurface image{int32_t(w), int32_t(h)};
    SurfaceView v = image.view();
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* r = &raw[y * row];
        if (r[0] != 0) return fail("only unfiltered rows are read");
        for (uint32_t x = 0; x < w; ++x)
            v.pixels[size_t(y) * size_t(v.stride) + x] =
                uint32_t(r[1 + 3 * x]) << 16 | uint32_t(r[2 + 3 * x]) << 8 | r[3 + 3 * x];
    }
    *out = std::move(image);
    return true;
}

}  // namespace tl::editor
