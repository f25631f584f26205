// Helpers of the MIDI suite: Standard MIDI Files made byte by byte (for
// damaged ones), files written and read back by Debian's python3-mido (a
// library nobody here wrote), a private temporary folder, and the messages
// a MIDI sink kept, filtered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/tl_audio_master.h"
#include "registry/file_types.h"
#include "tests/support/engine_rig.h"

namespace tl::test {

// --- Files by hand ----------------------------------------------------------------

inline void PutQuantity(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n-- > 0) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

inline void PutBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> SmfHeader(uint16_t format, uint16_t tracks, uint16_t division) {
    std::vector<uint8_t> h = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    PutBe(h, format, 2);
    PutBe(h, tracks, 2);
    PutBe(h, division, 2);
    return h;
}

// A chunk of the given type around body; length_override replaces the
// length field (for chunks that claim more than they hold).
inline void AppendChunk(std::vector<uint8_t>& file, const std::vector<uint8_t>& body, const char* type = "MTrk",
                        int64_t length_override = -1) {
    file.insert(file.end(), type, type + 4);
    PutBe(file, length_override >= 0 ? uint32_t(length_override) : uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
}

inline const std::vector<uint8_t> kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A one-track file (format 0) of the given event bytes plus end of track.
inline std::vector<uint8_t> OneTrackFile(std::vector<uint8_t> events, uint16_t division = 480,
                                         bool end_of_track = true) {
    std::vector<uint8_t> file = SmfHeader(0, 1, division);
    if (end_of_track) events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    AppendChunk(file, events);
    return file;
}

// --- python3-mido ------------------------------------------------------------------

// Debian's interpreter: the one whose packages install-deps installs.
inline std::string Python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Runs a Python program (given as text) with arguments; its standard output,
// or nullopt when it could not run or failed.
inline std::optional<std::string> RunPython(const std::filesystem::path& folder, const std::string& program,
                                            const std::vector<std::string>& args = {}) {
#if defined(_WIN32)
    (void)folder, (void)program, (void)args;
    return std::nullopt;
#else
    const std::filesystem::path script = folder / "script.py";
    { std::ofstream(script) << program; }
    auto quoted = [](const std::string& text) {
        std::string q = "'";
        for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    std::string command = Python() + " " + quoted(script.string());
    for (const std::string& a : args) command += " " + quoted(a);
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (pclose(pipe) != 0) {
        ADD_FAILURE() << "python failed:\n" << out;
        return std::nullopt;
    }
    return out;
#endif
}

inline bool MidoAvailable() {
#if defined(_WIN32)
    return false;
#else
    return std::system((Python() + " -c 'import mido' 2>/dev/null").c_str()) == 0;
#endif
}

// Writes a file with mido: tracks is a Python literal, a list of tracks,
// each a list of (absolute tick, message type, {fields}); "set_tempo",
// "end_of_track" and "sysex"-free meta types become meta messages.
inline std::optional<std::filesystem::path> WriteWithMido(const std::filesystem::path& folder, const std::string& name,
                                                          int ticks_per_beat, const std::string& tracks) {
    static const char* kProgram = R"(
import ast, sys, mido
path, tpb, tracks = sys.argv[1], int(sys.argv[2]), ast.literal_eval(sys.argv[3])
f = mido.MidiFile(type=0 if len(tracks) == 1 else 1, ticks_per_beat=tpb)
for events in tracks:
    track = mido.MidiTrack()
    f.tracks.append(track)
    last = 0
    for tick, kind, fields in events:
        meta = kind in ('set_tempo', 'end_of_track', 'track_name', 'text')
        msg = mido.MetaMessage(kind, **fields) if meta else mido.Message(kind, **fields)
        msg.time = tick - last
        last = tick
        track.append(msg)
f.save(path)
)";
    const std::filesystem::path path = folder / name;
    if (!RunPython(folder, kProgram, {path.string(), std::to_string(ticks_per_beat), tracks})) return std::nullopt;
    return path;
}

#define TL_REQUIRE_MIDO()                                                                   \
    do {                                                                                    \
        if (!::tl::test::MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed"; \
    } while (0)

// --- A temporary folder per test ------------------------------------------------------

class TempFolder {
public:
    TempFolder() {
        std::random_device entropy;
        path_ = std::filesystem::temp_directory_path() /
                ("tl-midi-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                 std::to_string(entropy() % 1000000));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path p = path_ / name;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }

private:
    std::filesystem::path path_;
};

// --- What reached a sink --------------------------------------------------------------

// (time, message) of the messages whose status is in [lo, hi].
inline std::vector<std::pair<SampleTime, uint32_t>> MessagesIn(const MidiSink& sink, uint32_t lo, uint32_t hi) {
    std::vector<std::pair<SampleTime, uint32_t>> out;
    for (const auto& m : sink.messages)
        if ((m.data & 0xFF) >= lo && (m.data & 0xFF) <= hi) out.push_back({m.time, m.data});
    return out;
}

inline std::vector<SampleTime> TimesOf(const MidiSink& sink, uint32_t status) {
    std::vector<SampleTime> out;
    for (const auto& m : sink.messages)
        if ((m.data & 0xFF) == status) out.push_back(m.time);
    return out;
}

// Every text the engine reported, taken.
inline std::vector<std::string> TakeMessages(TlAudioMaster& master) {
    std::vector<std::string> out;
    std::string text;
    while (master.TakeMessage(text)) out.push_back(text);
    return out;
}

// Files the registry finds among a document's embedded files.
class FakeEmbeddedFiles : public EmbeddedFiles {
public:
    const std::vector<uint8_t>* FindByFileName(std::string_view name) const override {
        for (const auto& [n, bytes] : files)
            if (n == name) return &bytes;
        return nullptr;
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

}  // namespace tl::test
