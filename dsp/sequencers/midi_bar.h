// One bar of a pattern sequencer as timed MIDI: events with their distance
// in ticks (24 per quarter note) from the previous event, the bar's length
// and the pattern it holds. Filling a bar from stored patterns never
// allocates, and every stored value is bounded on the way in.
#pragma once

#include <array>
#include <cstdint>

#include "engine/stored_values.h"

namespace tl {

class MidiBar {
public:
    struct Event {
        int32_t delta;  // ticks after the previous event of the bar
        uint32_t data;  // status in bits 0-7, data bytes in 8-15 and 16-23
    };
    // A full drum pattern: 32 steps of 31 notes on and off.
    static constexpr int32_t kCapacity = 2048;
    // The pattern number of a bar that holds none.
    static constexpr int32_t kNoPattern = -99;
    // Ticks per step (a sixteenth note).
    static constexpr int32_t kStepTicks = 6;

    void Clear();
    // Appends an event at `tick` from the bar's start; ticks never go back
    // (an earlier tick is taken as the latest one). False when full.
    bool Add(int32_t tick, uint32_t data);

    int32_t size() const { return count_; }
    const Event& operator[](int32_t i) const { return events_[size_t(i)]; }

    int32_t length = 0;  // ticks; 0 never ends
    int32_t pattern = kNoPattern;

private:
    std::array<Event, kCapacity> events_{};
    int32_t count_ = 0;
    int32_t last_tick_ = 0;
};

// The note of each drum row (rows 1-31; row 0 is the accent bit).
extern const std::array<uint8_t, 32> kDrumRowNotes;

// Fills bar with pattern of a step sequencer: each step a sixteenth note
// lasting 5 ticks, ties held into the next step, the modulation wheel sent
// when a step's controller value changes. A pattern outside 0-31 gives an
// empty bar of one step; a pattern of no steps an empty bar of length 0.
void FillStepBar(const SequencerPatterns& patterns, int32_t pattern, MidiBar& bar);
// Fills bar with pattern of a drum sequencer: each set row's note for one
// tick, velocity 110 on accented steps and 90 on others. An empty pattern,
// or one outside 0-31, gives an empty bar of one step.
void FillDrumBar(const SequencerPatterns& patterns, int32_t pattern, MidiBar& bar);

}  // namespace tl
