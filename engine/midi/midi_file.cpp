/*
 * Parses MIDI files in two passes over the same bytes. ReadLayout checks the header, collects the
 * track chunks and then runs a TrackReader through each one to measure it and cut it at the first
 * damage. Later readers built from those spans meet only events that have already been parsed
 * once. TempoOf and WriteQuantity are stateless helpers for tempo events and for writing delta
 * times.
 */
#include "engine/midi/midi_file.h"

#include <algorithm>
#include <cstring>

namespace tl::smf {

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

std::string ReadLayout(std::span<const uint8_t> file, FileLayout& layout) {
    layout = FileLayout{};
    // 14 bytes are the 8-byte chunk head plus the 6 header bytes read below. A longer header is
    // accepted and its extra bytes are skipped by the chunk walk.
    if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0) return "This is NOT a Standard MIDI File";
    const uint64_t header_length = Be32(&file[4]);
    if (header_length < 6) return "its header chunk is too short";
    layout.format = Be16(&file[8]);
    layout.declared_tracks = Be16(&file[10]);
    const uint16_t division = Be16(&file[12]);
    if (division & 0x8000) {
        // SMPTE: minus the frames per second in the high byte (29 stands for
        // 29.97 drop-frame), ticks per frame in the low one.
        const int32_t fps = -int32_t(int8_t(division >> 8));
        const int32_t ticks_per_frame = division & 0xFF;
        if (fps <= 0 || ticks_per_frame == 0) return "its time division is 0";
        layout.smpte = true;
        // Ticks a quarter holds at 120 bpm: half the ticks of a second.
        layout.quarter_num = uint32_t(fps == 29 ? 2997 : fps * 100) * uint32_t(ticks_per_frame);
        // The numerator counts frames in hundredths, and a quarter lasts half a second, hence 100
        // * 2. With 25 frames of 40 ticks, 100000 / 200 gives 500 ticks a quarter, and 100000 /
        // 100 gives 1000 a second.
        layout.quarter_den = 200;
        layout.ticks_per_second = layout.quarter_num / 100.0;
    } else {
        if (division == 0) return "its time division is 0";
        layout.quarter_num = division;
    }
    layout.ticks_per_quarter = double(layout.quarter_num) / layout.quarter_den;

    // The chunk walk: 64-bit positions, so no 32-bit length can wrap them.
    uint64_t position = 8 + header_length;
    // Stops at the declared number of tracks, so later chunks are neither read nor counted.
    while (layout.tracks.size() < layout.declared_tracks && position + 8 <= file.size()) {
        const uint8_t* chunk = &file[size_t(position)];
        const uint64_t body = position + 8;
        uint64_t end = body + Be32(chunk + 4);
        const bool truncated = end > file.size();
        // A track cut off by the end of the file is still kept, up to the last byte present.
        if (truncated) {
            end = file.size();
            if (layout.damage.empty()) layout.damage = "a chunk runs past the end of the file";
        }
        if (std::memcmp(chunk, "MTrk", 4) == 0)
            layout.tracks.push_back({uint32_t(body), uint32_t(end), 0});
        else
            ++layout.unknown_chunks;
        if (truncated) break;
        position = end;
    }
    if (layout.tracks.size() < layout.declared_tracks && layout.damage.empty())
        layout.damage = "its header announces " + std::to_string(layout.declared_tracks) + " tracks, it holds " +
                        std::to_string(layout.tracks.size());

    // Each track ends at its first damaged event, so playing it never meets
    // one.
    for (size_t t = 0; t < layout.tracks.size(); ++t) {
        TrackSpan& span = layout.tracks[t];
        TrackReader reader(span);
        Event event;
        uint64_t ticks = 0;
        // Trails the reader by one event: when Next fails, it still holds the offset where the
        // damaged event's delta begins.
        uint32_t event_start = reader.position();
        while (reader.Next(file, event)) {
            ticks += event.delta;
            event_start = reader.position();
        }
        span.length_ticks = ticks;
        if (reader.damaged()) {
            if (layout.damage.empty())
                layout.damage = "track " + std::to_string(t + 1) + " is damaged at byte " + std::to_string(event_start);
            // A new reader on this span reaches its end exactly between two events and stops
            // without reporting damage.
            span.end = event_start;
        }
    }
    return {};
}

bool TrackReader::Fail() {
    damaged_ = true;
    return false;
}

bool TrackReader::ReadByte(std::span<const uint8_t> file, uint8_t& value) {
    if (position_ >= end_ || position_ >= file.size()) return false;
    value = file[position_++];
    return true;
}

// Seven bits a byte, highest group first, with the top bit set on all but the last: 0x81 0x48
// gives 1 * 128 + 72 = 200.
bool TrackReader::ReadQuantity(std::span<const uint8_t> file, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!ReadByte(file, b)) return false;
        value = value << 7 | (b & 0x7Fu);
        if (!(b & 0x80)) return true;
    }
    return false;  // a fifth byte is not allowed
}

bool TrackReader::Next(std::span<const uint8_t> file, Event& event) {
    // The end of the track is a normal stop only here, before a delta; running out of bytes
    // further on counts as damage. The event may then be partly filled, so use it only after true.
    if (damaged_ || position_ >= end_) return false;
    uint8_t first;
    if (!ReadQuantity(file, event.delta) || !ReadByte(file, first)) return Fail();
    event.data1 = event.data2 = 0;
    event.payload = event.payload_length = 0;
    if (first == 0xFF || first == 0xF0 || first == 0xF7) {
        event.kind = first == 0xFF ? Event::kMeta : Event::kSysEx;
        event.status = first;
        if (first == 0xFF && !ReadByte(file, event.data1)) return Fail();
        uint32_t length;
        // Compares with the bytes left instead of adding to position_, which a huge length could
        // wrap. position_ never exceeds end_ here, so the subtraction cannot wrap either.
        if (!ReadQuantity(file, length) || length > end_ - position_) return Fail();
        event.payload = position_;
        event.payload_length = length;
        position_ += length;
        running_status_ = 0;
        return true;
    }
    event.kind = Event::kChannel;
    int32_t needed;
    if (first & 0x80) {
        if (first >= 0xF0) return Fail();  // system common and real-time bytes have no place in a file
        running_status_ = first;
        needed = DataBytesOf(first);
    } else {
        if (!running_status_) return Fail();
        // Under running status the byte just read is already the first data byte. After a 0x90
        // message, 0x3C 0x40 needs one more read, while after 0xC0 a single byte completes the
        // event.
        event.data1 = first;
        needed = DataBytesOf(running_status_) - 1;
    }
    event.status = running_status_;
    uint8_t* slots[2] = {&event.data1, &event.data2};
    int32_t slot = (first & 0x80) ? 0 : 1;
    for (int32_t k = 0; k < needed; ++k, ++slot) {
        uint8_t b;
        // A set top bit marks a status byte, so the message was cut short.
        if (!ReadByte(file, b) || (b & 0x80)) return Fail();
        *slots[slot] = b;
    }
    return true;
}

uint32_t TempoOf(std::span<const uint8_t> file, const Event& event) {
    if (event.kind != Event::kMeta || event.data1 != 0x51 || event.payload_length < 3) return 0;
    if (uint64_t(event.payload) + 3 > file.size()) return 0;
    const uint8_t* p = &file[event.payload];
    // Big-endian: 0x07 0xA1 0x20 gives 500000 microseconds, or 120 bpm.
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The caller provides room for up to 4 bytes; larger values are clamped, not refused.
int32_t WriteQuantity(uint32_t value, uint8_t* out) {
    value = std::min<uint32_t>(value, 0x0FFFFFFF);
    uint8_t groups[4];
    int32_t n = 0;
    // Collects the groups lowest first and runs at least once, so 0 still yields one byte.
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value && n < 4);
    // Writes them back highest first: 200 becomes 0x81 0x48.
    for (int32_t i = 0; i < n; ++i) out[i] = uint8_t(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
    return n;
}

}  // namespace tl::smf
