/*
 * Turns a chosen audio format into a file on disk, and keeps a progress line on stderr for long
 * renders. ParseAudioFormat and AudioFormatFor are two ways to arrive at an AudioFormat;
 * WriteAudio switches on it and hands WAVE to host::WriteWav and FLAC to WriteFlac, which is
 * compiled in only with TL_HAVE_SNDFILE. Both writers report failure as false plus a text in the
 * caller's error string. RenderProgress shares nothing with them: Update stores the counts and
 * limits redraws, and Finish draws the stored counts once more.
 */
#include "tools/tonelathe/audio_out.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#if defined(TL_HAVE_SNDFILE)
#include <sndfile.h>
#endif

namespace tl::cli {

// The match is exact and case-sensitive, so "FLAC" is refused; on false the caller's format keeps
// its old value.
bool ParseAudioFormat(const std::string& text, AudioFormat* format) {
    if (text == "16") *format = AudioFormat::kWav16;
    else if (text == "24") *format = AudioFormat::kWav24;
    else if (text == "float") *format = AudioFormat::kWavFloat;
    else if (text == "flac") *format = AudioFormat::kFlac;
    else return false;
    return true;
}

AudioFormat AudioFormatFor(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast first.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".flac" ? AudioFormat::kFlac : AudioFormat::kWavFloat;
}

bool FlacAvailable() {
#if defined(TL_HAVE_SNDFILE)
    return true;
#else
    return false;
#endif
}

namespace {

#if defined(TL_HAVE_SNDFILE)
// 24-bit FLAC, quantised exactly as a 24-bit WAVE is.
bool WriteFlac(const std::filesystem::path& path, const host::AudioBuffer& audio, std::string* error) {
    SF_INFO info{};
    info.samplerate = int(audio.sample_rate);
    info.channels = int(audio.channels.size());
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        *error = "cannot write " + path.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    // libsndfile takes ints left-aligned in 32 bits.
    constexpr size_t kFramesPerWrite = 4096;
    // One block's worth of samples, reused for each write: 8192 ints for stereo.
    std::vector<int> interleaved(kFramesPerWrite * audio.channels.size());
    bool ok = true;
    // The last block may be short: 10000 frames go out as 4096, 4096 and 1808. A failed write ends
    // the loop.
    for (size_t start = 0; ok && start < audio.frames(); start += kFramesPerWrite) {
        const size_t n = std::min(kFramesPerWrite, audio.frames() - start);
        // The shift goes through uint32_t so that a negative sample is not shifted as a signed
        // value; 0x7FFFFF becomes 0x7FFFFF00.
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < audio.channels.size(); ++c)
                interleaved[i * audio.channels.size() + c] =
                    int(uint32_t(host::ToPcm(audio.channels[c][start + i], 24)) << 8);
        ok = sf_writef_int(file, interleaved.data(), sf_count_t(n)) == sf_count_t(n);
    }
    // The error text is asked for while the handle is still open, so this must come before
    // sf_close.
    if (!ok) *error = "cannot write " + path.string() + ": " + sf_strerror(file);
    // Closing can fail too, but an earlier write error keeps its more exact message.
    if (sf_close(file) != 0 && ok) {
        *error = "cannot write " + path.string();
        ok = false;
    }
    return ok;
}
#endif

}  // namespace

bool WriteAudio(const std::filesystem::path& path, const host::AudioBuffer& audio, AudioFormat format,
                std::string* error) {
    switch (format) {
        case AudioFormat::kWav16: return host::WriteWav(path, audio, host::SampleFormat::kPcm16, error);
        case AudioFormat::kWav24: return host::WriteWav(path, audio, host::SampleFormat::kPcm24, error);
        case AudioFormat::kWavFloat: return host::WriteWav(path, audio, host::SampleFormat::kFloat32, error);
        case AudioFormat::kFlac:
#if defined(TL_HAVE_SNDFILE)
            if (audio.channels.empty()) {
                *error = "no channels to write";
                return false;
            }
            return WriteFlac(path, audio, error);
#else
            *error = "this tonelathe was built without FLAC (libsndfile); write WAVE with --format 16, 24 or float";
            return false;
#endif
    }
    return false;
}

RenderProgress::RenderProgress(bool enabled, double sample_rate)
    : enabled_(enabled), sample_rate_(sample_rate), start_(std::chrono::steady_clock::now()) {}

void RenderProgress::Update(int64_t done, int64_t total) {
    if (!enabled_) return;
    done_ = done;
    total_ = total;
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once. A skipped call has already stored its counts, so Finish can
    // still show them.
    if (drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    Draw(done, total);
}

void RenderProgress::Finish() {
    if (!enabled_ || !drawn_) return;
    Draw(done_, total_);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void RenderProgress::Draw(int64_t done, int64_t total) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Seconds of audio per second of wall time: 441000 frames at 44100 Hz done in 2 s gives 5.0x.
    const double speed = elapsed > 0 ? double(done) / sample_rate_ / elapsed : 0.0;
    // A total of zero counts as complete, which also avoids dividing by it.
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    // Padded so a shorter redraw covers the longer one before it.
    std::fprintf(stderr, "\rrendering: %lld of %lld frames (%d%%), %.1fx real time    ", (long long)done,
                 (long long)total, percent, speed);
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace tl::cli
