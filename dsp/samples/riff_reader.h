// Walks the chunks of a RIFF file (sound banks, WAVE files) from a byte
// source: a file on disk or an embedded file in memory. Every size comes from
// the file, so each is bounded before use: the form by the bytes the source
// has, each chunk by what is left of its parent (a chunk that claims more is
// cut to what is there), and odd sizes are followed by their pad byte when
// the parent holds it. LIST chunks are entered, up to a fixed depth.
//
// Construction / UI thread: it reads and allocates.
#pragma once

#include <cstdint>
#include <functional>

namespace tl::archive {
class ByteSource;
}

namespace tl::dsp {

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Little-endian fields of RIFF data, read from bytes already bounded.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct RiffChunk {
    uint32_t list;  // form type or LIST type of the chunk's parent
    uint32_t id;
    uint32_t size;  // bytes present, after bounding
};

enum class RiffResult {
    kOk,
    kNotRiff,    // no "RIFF" header, or a header cut short
    kWrongForm,  // a RIFF file of another form type
    kTooDeep,    // LIST chunks nested deeper than kMaxRiffDepth
};

inline constexpr int kMaxRiffDepth = 30;

// For each chunk that is not a LIST: a buffer of chunk.size bytes to read it
// into, or nullptr to skip it.
using RiffChunkSink = std::function<uint8_t*(const RiffChunk& chunk)>;

// Reads the whole form of the expected type, handing every chunk to sink in
// file order.
RiffResult WalkRiff(archive::ByteSource& source, uint32_t form_type, const RiffChunkSink& sink);

}  // namespace tl::dsp
