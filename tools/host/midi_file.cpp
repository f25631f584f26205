/*
 * Turns a MIDI file into one time-ordered list of channel messages stamped in seconds. Tracks are
 * read one after another, collecting messages and tempo changes by absolute tick; the messages are
 * then sorted, and a single walk over both converts ticks to seconds.
 */
#include "tools/host/midi_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/midi/midi_file.h"

namespace tl::host {

namespace {

struct Raw {
    uint64_t tick;
    uint8_t data[3];
};

}  // namespace

bool ParseMidiFile(const std::vector<uint8_t>& b, std::vector<TimedMidi>* events, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The engine's reader, strictly: the player plays up to damage, a tool
    // refuses it.
    smf::FileLayout layout;
    const std::string refused = smf::ReadLayout(b, layout);
    if (!refused.empty()) return fail(refused);
    if (!layout.damage.empty()) return fail("damaged: " + layout.damage);

    std::vector<Raw> raw;
    // Shared by all tracks and sorted by tick; of two changes at one tick, the one read later
    // wins.
    std::map<uint64_t, uint32_t> tempo;  // tick -> microseconds per quarter
    for (const smf::TrackSpan& span : layout.tracks) {
        smf::TrackReader reader(span);
        smf::Event e;
        uint64_t tick = 0;
        while (reader.Next(b, e)) {
            // Added before the kind is looked at, so events that are left out still move time on.
            tick += e.delta;
            if (e.kind == smf::Event::kMeta) {
                if (const uint32_t us = smf::TempoOf(b, e)) tempo[tick] = us;
                if (e.data1 == 0x2F) break;  // end of track
                continue;
            }
            if (e.kind == smf::Event::kChannel) raw.push_back({tick, {e.status, e.data1, e.data2}});
        }
    }
    // Ties keep track order, then file order.
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& x, const Raw& y) { return x.tick < y.tick; });

    // Reached only once the layout is accepted, so a refused file leaves the caller's list
    // untouched.
    events->clear();
    events->reserve(raw.size());
    if (layout.smpte) {
        // SMPTE time: ticks are a fixed part of a second.
        for (const Raw& r : raw) events->push_back({double(r.tick) / layout.ticks_per_second, {r.data[0], r.data[1], r.data[2]}});
        return true;
    }
    // Seconds at each tick follow the tempo in force (120 bpm until the first change).
    const double division = layout.ticks_per_quarter;
    uint64_t seg_tick = 0;
    double seg_seconds = 0;
    uint32_t us_per_quarter = 500000;
    auto next = tempo.begin();
    for (const Raw& r : raw) {
        // Each change closes a stretch at the old tempo. With 480 ticks per quarter and a change
        // to 250000 at tick 480, the stretch adds 0.5 s, and a message at tick 960 lands at 0.75
        // s. This needs sorted messages, as the walk does not go back.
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
        // Puts the path in front of the reason the parser left.
        if (error) *error = path.string() + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace tl::host
