/*
 * Converts between WAVE bytes and the values the modules work with. ReadWave walks the RIFF
 * chunks, collects three of them in memory, and checks the format before it does any arithmetic
 * with it; the caller turns a failure into text with WaveErrorMessage. WaveHeader goes the other
 * way and builds a header from the format and a frame count, using the small Put helpers to append
 * fields in little-endian order.
 */
#include "dsp/samples/wave_file.h"

#include <new>

#include "dsp/samples/riff_reader.h"

namespace tl::dsp {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low half first: 0x00012345 is appended as 45 23 01 00, whatever the byte order of the machine.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The sampler chunk's fixed part; its first loop record follows.
constexpr size_t kSamplerHeader = 36;
constexpr size_t kLoopRecord = 24;

}  // namespace

WaveError ReadWave(archive::ByteSource& source, WaveData& wave) {
    wave = WaveData{};
    std::vector<uint8_t> format, sampler;
    bool have_data = false;
    const RiffChunkSink sink = [&](const RiffChunk& c) -> uint8_t* {
        // Chunks nested in an inner list are passed over, so a "data" id in there can't replace
        // the real one.
        if (c.list != FourCC("WAVE")) return nullptr;
        std::vector<uint8_t>* into = c.id == FourCC("fmt ")   ? &format
                                     : c.id == FourCC("data") ? &wave.data
                                     : c.id == FourCC("smpl") ? &sampler
                                                              : nullptr;
        if (!into) return nullptr;
        if (into == &wave.data) have_data = true;
        // A repeated chunk overwrites the earlier one, so the last counts. The size comes from the
        // file and may be huge; the failed allocation is caught below and reported as kCantOpen.
        into->assign(c.size, 0);
        return into->data();
    };
    RiffResult walked;
    try {
        walked = WalkRiff(source, FourCC("WAVE"), sink);
    } catch (const std::bad_alloc&) {
        return WaveError::kCantOpen;
    }
    if (walked != RiffResult::kOk) return WaveError::kCantOpen;
    // The 16 bytes cover the reads that follow, the last of which takes bytes 14 and 15.
    if (format.size() < 16 || !have_data) return WaveError::kNotWave;
    wave.format_tag = Le16(&format[0]);
    wave.channels = Le16(&format[2]);
    wave.sample_rate = Le32(&format[4]);
    wave.bits = Le16(&format[14]);
    if (wave.channels < 1) return WaveError::kNotWave;
    if (wave.channels > 2) return WaveError::kMultichannel;
    if (wave.format_tag == 1 && wave.bits != 8 && wave.bits != 16) return WaveError::kPcmDepth;
    if (wave.format_tag != 1 && wave.format_tag != 3) return WaveError::kNotPcmOrFloat;
    if (wave.format_tag == 3 && wave.bits != 32) return WaveError::kPcmDepth;
    const uint32_t frame = wave.BytesPerFrame();
    // The checks above leave a frame of 1 to 8 bytes, so the division is defined. With 16-bit
    // stereo, 1003 bytes are cut to 1000.
    wave.data.resize(wave.data.size() / frame * frame);
    if (sampler.size() >= kSamplerHeader + kLoopRecord && Le32(&sampler[28]) > 0) {
        // Loop points count frames; the end frame is the loop's last.
        const uint64_t start = uint64_t(Le32(&sampler[kSamplerHeader + 8])) * frame;
        // Adding one makes the end exclusive: with 4-byte frames, a loop from frame 100 to 199
        // covers bytes 400 to 800. The 64-bit sum keeps an end of 0xFFFFFFFF from wrapping to
        // zero.
        const uint64_t end = (uint64_t(Le32(&sampler[kSamplerHeader + 12])) + 1) * frame;
        if (start < end && end <= wave.data.size()) {
            wave.has_loop = true;
            wave.loop_start = uint32_t(start);
            wave.loop_end = uint32_t(end);
        }
    }
    return WaveError::kNone;
}

std::string WaveErrorMessage(WaveError error, const std::string& name) {
    switch (error) {
    case WaveError::kNone: return {};
    case WaveError::kCantOpen:
        return "Can't open: " + name +
               ". Check: filename is correct, check it's a WAVE file, check your directory settings (Audio/Preferences)";
    case WaveError::kNotWave: return "This is not a valid WAVE file format";
    case WaveError::kMultichannel: return "Multichannel WAVE file format is not supported";
    case WaveError::kPcmDepth:
        return "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo.";
    case WaveError::kNotPcmOrFloat: return "This WAVE file format is not supported.  Convert it to PCM or Float.";
    }
    return {};
}

std::vector<uint8_t> WaveHeader(uint16_t channels, uint16_t bits, uint32_t sample_rate, uint32_t frames) {
    const uint32_t data_bytes = uint32_t(uint64_t(channels) * (uint64_t(bits) * frames / 8));
    std::vector<uint8_t> h;
    h.reserve(44);
    PutTag(h, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes, hence 36:
    // 1000 frames of 16-bit stereo give 4000 data bytes and 4036 here.
    Put32(h, data_bytes + 36);
    PutTag(h, "WAVE");
    PutTag(h, "fmt ");
    Put32(h, 16);
    // Tags 3 and 1 are the two that ReadWave accepts.
    Put16(h, bits == 32 ? 3 : 1);
    Put16(h, channels);
    Put32(h, sample_rate);
    Put32(h, uint32_t(channels) * bits * sample_rate / 8);
    Put16(h, uint32_t(channels) * (bits / 8));
    Put16(h, bits);
    PutTag(h, "data");
    Put32(h, data_bytes);
    return h;
}

}  // namespace tl::dsp
