#include "tools/host/midi_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace tl::host {

namespace {

struct Raw {
    uint64_t tick;
    int track;
    size_t order;
    uint8_t data[3];
};

class Cursor {
public:
    Cursor(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
    bool more() const { return p_ < end_; }
    bool Byte(uint8_t& v) {
        if (p_ >= end_) return false;
        v = *p_++;
        return true;
    }
    bool VarLen(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Skip(uint32_t n) {
        if (uint64_t(end_ - p_) < n) return false;
        p_ += n;
        return true;
    }
    const uint8_t* here() const { return p_; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

int DataBytes(uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0: return 1;
        default: return 2;
    }
}

}  // namespace

bool ParseMidiFile(const std::vector<uint8_t>& b, std::vector<TimedMidi>* events, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd") return fail("not a MIDI file");
    uint32_t header_length = Be32(&b[4]);
    if (header_length < 6 || 8 + uint64_t(header_length) > b.size()) return fail("bad header");
    uint16_t tracks = Be16(&b[10]);
    uint16_t division = Be16(&b[12]);
    if (division & 0x8000) return fail("SMPTE time division is not supported");
    if (division == 0) return fail("zero ticks per quarter note");

    std::vector<Raw> raw;
    std::map<uint64_t, uint32_t> tempo;  // tick -> microseconds per quarter
    size_t pos = 8 + header_length;
    for (int t = 0; t < tracks && pos + 8 <= b.size(); ++t) {
        uint32_t length = Be32(&b[pos + 4]);
        bool is_track = std::string(b.begin() + long(pos), b.begin() + long(pos) + 4) == "MTrk";
        size_t body = pos + 8;
        if (uint64_t(body) + length > b.size()) return fail("track runs past the end of the file");
        pos = body + length;
        if (!is_track) {
            --t;
            continue;
        }
        Cursor c(&b[body], length);
        uint64_t tick = 0;
        uint8_t running = 0;
        while (c.more()) {
            uint32_t delta;
            uint8_t first;
            if (!c.VarLen(delta) || !c.Byte(first)) return fail("truncated track");
            tick += delta;
            if (first == 0xFF) {
                uint8_t type;
                uint32_t n;
                if (!c.Byte(type) || !c.VarLen(n)) return fail("truncated meta event");
                const uint8_t* p = c.here();
                if (!c.Skip(n)) return fail("truncated meta event");
                if (type == 0x51 && n == 3) tempo[tick] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                if (type == 0x2F) break;
                continue;
            }
            if (first == 0xF0 || first == 0xF7) {
                uint32_t n;
                if (!c.VarLen(n) || !c.Skip(n)) return fail("truncated system exclusive");
                running = 0;
                continue;
            }
            Raw r{tick, t, raw.size(), {0, 0, 0}};
            int i = 0;
            if (first & 0x80) {
                running = first;
            } else {
                if (!running) return fail("data byte without a status");
                r.data[1] = first;
                i = 1;
            }
            r.data[0] = running;
            for (int k = i; k < DataBytes(running); ++k)
                if (!c.Byte(r.data[1 + k])) return fail("truncated channel message");
            raw.push_back(r);
        }
    }
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.tick < b.tick; });

    // Seconds at each tick follow the tempo in force (120 bpm until the first change).
    events->clear();
    events->reserve(raw.size());
    uint64_t seg_tick = 0;
    double seg_seconds = 0;
    uint32_t us_per_quarter = 500000;
    auto next = tempo.begin();
    for (const Raw& r : raw) {
        while (next != tempo.end() && next->first <= r.tick) {
            seg_seconds += double(next->first - seg_tick) * us_per_quarter / (1e6 * division);
            seg_tick = next->first;
            us_per_quarter = next->second;
            ++next;
        }
        double s = seg_seconds + double(r.tick - seg_tick) * us_per_quarter / (1e6 * division);
        events->push_back({s, {r.data[0], r.data[1], r.data[2]}});
    }
    return true;
}

bool ReadMidiFile(const std::filesystem::path& path, std::vector<TimedMidi>* events, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path.string();
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ParseMidiFile(bytes, events, error)) {
        if (error) *error = path.string() + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace tl::host
