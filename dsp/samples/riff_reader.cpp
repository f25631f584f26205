/*
 * Checks the RIFF header, then walks the chunks recursively, asking the sink where each chunk's
 * data should go and reading it straight there. The source is only read forwards, so unwanted data
 * is read and discarded. A source that ends early still gives kOk, with whatever was delivered up
 * to then.
 */
#include "dsp/samples/riff_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "document/archive/archive_reader.h"

namespace tl::dsp {

namespace {

class Walker {
public:
    Walker(archive::ByteSource& source, const RiffChunkSink& sink) : source_(source), sink_(sink) {}

    // Reads exactly n bytes into dst (or discards them when dst is null);
    // false when the source ends first.
    bool Take(uint8_t* dst, uint64_t n) {
        // Read may deliver less than asked, so the loop goes on until n bytes have come or a read
        // returns nothing.
        while (n > 0) {
            const size_t want = size_t(std::min<uint64_t>(n, dst ? n : scratch_.size()));
            const size_t got = source_.Read(dst ? dst : scratch_.data(), want);
            if (got == 0) return false;
            n -= got;
            if (dst) dst += got;
        }
        return true;
    }

    // The chunks of a list whose body holds `left` bytes.
    RiffResult WalkList(uint32_t list_type, uint64_t left, int depth) {
        // The form itself is depth 1, so 29 nested LISTs are entered and the 30th is refused.
        if (depth > kMaxRiffDepth) return RiffResult::kTooDeep;
        while (left >= 8) {
            uint8_t header[8];
            if (!Take(header, 8)) return RiffResult::kOk;  // cut short: keep what was read
            left -= 8;
            const uint32_t id = Le32(header);
            const uint64_t size = std::min<uint64_t>(Le32(header + 4), left);
            // A LIST too short to hold its type goes to the sink as an ordinary chunk.
            if (id == FourCC("LIST") && size >= 4) {
                uint8_t type[4];
                if (!Take(type, 4)) return RiffResult::kOk;
                const RiffResult inner = WalkList(Le32(type), size - 4, depth + 1);
                if (inner != RiffResult::kOk) return inner;
            } else {
                uint8_t* dst = sink_(RiffChunk{list_type, id, uint32_t(size)});
                // The sink's buffer may be only partly filled when the source ends here.
                if (!Take(dst, size)) return RiffResult::kOk;
            }
            left -= size;
            if ((size & 1) && left > 0) {
                if (!Take(nullptr, 1)) return RiffResult::kOk;
                --left;
            }
        }
        return RiffResult::kOk;
    }

private:
    archive::ByteSource& source_;
    const RiffChunkSink& sink_;
    std::array<uint8_t, 65536> scratch_{};
};

}  // namespace

RiffResult WalkRiff(archive::ByteSource& source, uint32_t form_type, const RiffChunkSink& sink) {
    uint8_t header[12];
    if (source.Remaining() < 12 || source.Read(header, 12) != 12 || Le32(header) != FourCC("RIFF"))
        return RiffResult::kNotRiff;
    if (Le32(header + 8) != form_type) return RiffResult::kWrongForm;
    const uint64_t declared = Le32(header + 4);
    // The declared size counts the 4-byte form type already read: 36 leaves 32 bytes of chunks.
    // Sizes under 4 would underflow and count as 0.
    const uint64_t body = std::min<uint64_t>(declared >= 4 ? declared - 4 : 0, source.Remaining());
    // On the heap because the scratch buffer alone takes 64 KB.
    auto walker = std::make_unique<Walker>(source, sink);
    return walker->WalkList(form_type, body, 1);
}

}  // namespace tl::dsp
