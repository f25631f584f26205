/*
 * Converts between planar float audio in memory and interleaved WAVE files. Writing assembles the
 * whole file in a byte vector, header first, and stores it in one go; reading loads the whole
 * file, walks its chunks, and decodes once the format and the data are both known. The byte
 * helpers spell out little-endian order, so the result does not depend on the machine.
 */
#include "tools/host/wav_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tl::host {

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

// At 16 bits, 0.5 becomes 16384, while 1.0 scales to 32768 and is clipped to 32767. NaN has to be
// caught before the clamp, which would let it through to an undefined integer conversion.
int32_t ToPcm(float sample, int bits) {
    const double scale = double(int64_t(1) << (bits - 1));
    const double v = std::nearbyint(double(sample) * scale);
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -scale, scale - 1));
}

bool WriteWav(const std::filesystem::path& path, const AudioBuffer& audio, SampleFormat format, std::string* error) {
    const uint16_t channels = uint16_t(audio.channels.size());
    const uint16_t bytes = format == SampleFormat::kPcm16 ? 2 : format == SampleFormat::kPcm24 ? 3 : 4;
    const uint64_t data_bytes = uint64_t(audio.frames()) * channels * bytes;
    // The RIFF size field has 32 bits and also counts the headers, so the limit leaves 256 bytes
    // of room above the samples.
    if (channels == 0 || data_bytes > 0xFFFFFF00u) {
        if (error) *error = channels == 0 ? "no channels to write" : "too long for a WAVE file";
        return false;
    }
    // PCM needs no fact chunk; float keeps the 18-byte format chunk and the
    // fact chunk it has always had.
    const bool is_float = format == SampleFormat::kFloat32;
    std::vector<uint8_t> b;
    b.reserve(size_t(data_bytes) + 64);
    PutTag(b, "RIFF");
    // Counts everything after this field: the WAVE tag (4), the format chunk with its header (26
    // or 24), for float the fact chunk (12), the data header (8) and the samples. Only PCM can
    // need the pad byte, as float data is a multiple of 4.
    Put32(b, uint32_t(is_float ? 4 + 26 + 12 + 8 + data_bytes : 4 + 24 + 8 + data_bytes + (data_bytes & 1)));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, is_float ? 18 : 16);
    Put16(b, is_float ? kFormatFloat : kFormatPcm);
    Put16(b, channels);
    Put32(b, audio.sample_rate);
    Put32(b, audio.sample_rate * channels * bytes);
    Put16(b, uint16_t(channels * bytes));
    Put16(b, uint16_t(bytes * 8));
    if (is_float) {
        Put16(b, 0);
        PutTag(b, "fact");
        Put32(b, 4);
        Put32(b, uint32_t(audio.frames()));
    }
    PutTag(b, "data");
    Put32(b, uint32_t(data_bytes));
    // Channels are interleaved frame by frame. The frame count comes from the first channel, so
    // the others must be at least as long.
    for (size_t i = 0; i < audio.frames(); ++i)
        for (const auto& ch : audio.channels) {
            if (is_float) {
                Put32(b, std::bit_cast<uint32_t>(ch[i]));
            } else {
                const uint32_t v = uint32_t(ToPcm(ch[i], bytes * 8));
                for (int k = 0; k < bytes; ++k) b.push_back(uint8_t(v >> (8 * k)));
            }
        }
    // Chunks start on even offsets. The pad byte is counted in the RIFF size but not in the data
    // size; one 24-bit mono frame is 3 bytes plus this one.
    if (data_bytes & 1) b.push_back(0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    // Closed before the test so that a failure while flushing the last bytes is seen too.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool WriteFloatWav(const std::filesystem::path& path, const AudioBuffer& audio, std::string* error) {
    return WriteWav(path, audio, SampleFormat::kFloat32, error);
}

bool ReadWav(const std::filesystem::path& path, AudioBuffer* audio, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path.string() + ": " + why;
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open");
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAVE file");
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t data_size = 0;
    // Chunks may come in either order, and unknown ones are stepped over. Decoding waits until the
    // walk has ended.
    for (size_t pos = 12; pos + 8 <= b.size();) {
        uint32_t size = Get32(&b[pos + 4]);
        size_t body = pos + 8;
        // A chunk that claims more than the file holds is cut to what is there, so a truncated
        // recording still yields its complete frames.
        size_t avail = std::min<size_t>(size, b.size() - body);
        if (std::memcmp(&b[pos], "fmt ", 4) == 0 && avail >= 16) {
            format = Get16(&b[body]);
            channels = Get16(&b[body + 2]);
            rate = Get32(&b[body + 4]);
            bits = Get16(&b[body + 14]);
            // The extensible header keeps the real format code in the first two bytes of its
            // sub-format field, at offset 24.
            if (format == kFormatExtensible && avail >= 26) format = Get16(&b[body + 24]);
        } else if (std::memcmp(&b[pos], "data", 4) == 0) {
            data = &b[body];
            data_size = avail;
        }
        pos = body + size + (size & 1);
    }
    if (channels == 0 || rate == 0 || data == nullptr) return fail("no format or data chunk");
    const bool is_float = format == kFormatFloat && (bits == 32 || bits == 64);
    const bool is_pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!is_float && !is_pcm) return fail("unsupported sample format");
    const size_t width = bits / 8;
    // Rounds down, which drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    const size_t frames = data_size / (width * channels);
    audio->sample_rate = rate;
    audio->channels.assign(channels, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            const uint8_t* p = data + (i * channels + c) * width;
            float v;
            if (is_float) {
                if (bits == 32) {
                    v = std::bit_cast<float>(Get32(p));
                } else {
                    uint64_t u = uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
                    v = float(std::bit_cast<double>(u));
                }
            } else if (bits == 8) {
                // 8-bit WAVE samples are unsigned with silence at 128, so 0 maps to -1; the wider
                // ones are signed.
                v = (float(p[0]) - 128.f) / 128.f;
            } else if (bits == 16) {
                v = float(int16_t(Get16(p))) / 32768.f;
            } else if (bits == 24) {
                // The three bytes go into the top of the word so that the shift back down copies
                // the sign: FF FF FF becomes -1.
                int32_t s = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
                v = float(s) / 8388608.f;
            } else {
                v = float(double(int32_t(Get32(p))) / 2147483648.0);
            }
            audio->channels[c][i] = v;
        }
    }
    return true;
}

}  // namespace tl::host
