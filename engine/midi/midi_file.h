// Standard MIDI Files (formats 0 and 1): the layout of a file (header and
// track chunks) and a reader of one track's events. A MIDI file is outside
// input: every read is bounded by the bytes given and by its track chunk,
// chunk lengths are 32-bit and checked against the file, variable-length
// quantities take at most 4 bytes, and meta and system-exclusive lengths are
// checked against the track.
//
// Threads: ReadLayout allocates (construction, tools); TrackReader never
// allocates and may run on the audio thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tl::smf {

// One track chunk's event bytes: [begin, end) in the file.
struct TrackSpan {
    uint32_t begin = 0;
    uint32_t end = 0;
    uint64_t length_ticks = 0;  // sum of its deltas up to the last good event
};

struct FileLayout {
    uint16_t format = 0;
    uint16_t declared_tracks = 0;
    // Metrical time: ticks per quarter note. SMPTE time: ticks per second,
    // and ticks_per_quarter is what a quarter holds at 120 bpm (the MIDI
    // default tempo), so that tempo rules apply alike.
    bool smpte = false;
    double ticks_per_second = 0.0;
    double ticks_per_quarter = 0.0;
    // ticks_per_quarter as an exact fraction (SMPTE 29.97 and halves).
    uint32_t quarter_num = 0;
    uint32_t quarter_den = 1;
    std::vector<TrackSpan> tracks;
    // Chunks of other types, stepped over.
    int32_t unknown_chunks = 0;
    // The first damage found (empty when none): a track that ends early
    // plays up to its last good event.
    std::string damage;
};

// Fills layout from a whole file, walks every track once and ends each at
// its first damaged event. Returns an empty text, or why the file cannot be
// played at all (not a MIDI file, no usable header, a division of 0).
std::string ReadLayout(std::span<const uint8_t> file, FileLayout& layout);

struct Event {
    enum Kind : uint8_t { kChannel, kMeta, kSysEx };
    uint32_t delta = 0;
    Kind kind = kChannel;
    uint8_t status = 0;  // channel: the status byte (running status applied); meta 0xFF; F0 or F7
    uint8_t data1 = 0;   // channel: first data byte; meta: its type
    uint8_t data2 = 0;   // channel: second data byte (0 for 0xC0 and 0xD0 messages)
    uint32_t payload = 0;         // meta and system exclusive: offset of the data in the file
    uint32_t payload_length = 0;
};

// Reads the events of one track chunk, in order.
class TrackReader {
public:
    TrackReader() = default;
    explicit TrackReader(const TrackSpan& span) : position_(span.begin), end_(span.end) {}

    // The next event (delta and message), or false at the end of the track
    // or at the first damaged byte (then damaged() is true and the reader
    // stays there). Running status follows the file format: channel
    // messages set it, meta and system-exclusive events clear it.
    bool Next(std::span<const uint8_t> file, Event& event);
    bool damaged() const { return damaged_; }
    // Offset of the next unread byte.
    uint32_t position() const { return position_; }

private:
    bool ReadByte(std::span<const uint8_t> file, uint8_t& value);
    bool ReadQuantity(std::span<const uint8_t> file, uint32_t& value);
    bool Fail();

    uint32_t position_ = 0;
    uint32_t end_ = 0;
    uint8_t running_status_ = 0;
    bool damaged_ = false;
};

// The data bytes of a channel message with this status (1 or 2).
inline int32_t DataBytesOf(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Microseconds per quarter note of a tempo meta event (type 0x51) whose
// payload holds at least 3 bytes; 0 otherwise.
uint32_t TempoOf(std::span<const uint8_t> file, const Event& event);

// Appends a variable-length quantity (at most 0x0FFFFFFF) to out; returns
// the number of bytes written (1 to 4).
int32_t WriteQuantity(uint32_t value, uint8_t* out);

}  // namespace tl::smf
