/*
 * Renders one sequencer pattern into a bar of timed MIDI messages, either as a single melodic line
 * or as drum hits. Both fill functions clear the bar, walk the steps in time order and append
 * through Add, which stores each event as a distance from the one before. Events must therefore be
 * added in ascending time, and the length is set apart from them.
 */
#include "dsp/sequencers/midi_bar.h"

#include <algorithm>

namespace tl {

namespace {

constexpr uint32_t Message(uint32_t status, int32_t d1, int32_t d2) {
    // Status sits in the lowest byte: note-on 0x90 with note 60 and velocity 100 gives 0x643C90.
    return status | uint32_t(std::clamp(d1, 0, 127)) << 8 | uint32_t(std::clamp(d2, 0, 127)) << 16;
}

constexpr int32_t kModulationWheel = 1;

bool ValidPattern(const SequencerPatterns& patterns, int32_t pattern) {
    return pattern >= 0 && pattern < SequencerPatterns::kPatterns;
}

int32_t StepCount(const SequencerPatterns& patterns, int32_t pattern) {
    // The clamp keeps step indexes inside the pattern's array. The pattern itself must have passed
    // ValidPattern first.
    return std::clamp(patterns.step_counts[size_t(pattern)], 0, SequencerPatterns::kSteps);
}

}  // namespace

// Our own General MIDI drum choice, the most used sounds first.
const std::array<uint8_t, 32> kDrumRowNotes = {
    0,  36, 38, 42, 46, 44, 39, 41, 45, 48, 50, 49, 51, 56, 54, 37,
    35, 40, 43, 47, 52, 53, 55, 57, 59, 60, 61, 62, 63, 64, 69, 70,
};

void MidiBar::Clear() {
    count_ = 0;
    last_tick_ = 0;
    length = 0;
    pattern = kNoPattern;
}

bool MidiBar::Add(int32_t tick, uint32_t data) {
    if (count_ >= kCapacity) return false;
    // A tick earlier than the last event is raised to it, so a distance is never negative: after
    // 12, an event for 10 is stored with distance 0.
    tick = std::max(tick, last_tick_);
    events_[size_t(count_++)] = {tick - last_tick_, data};
    last_tick_ = tick;
    return true;
}

void FillStepBar(const SequencerPatterns& patterns, int32_t pattern, MidiBar& bar) {
    bar.Clear();
    bar.pattern = pattern;
    if (!ValidPattern(patterns, pattern)) {
        bar.length = MidiBar::kStepTicks;
        return;
    }
    const int32_t steps = StepCount(patterns, pattern);
    int32_t held = -1;  // the tied note still sounding
    int32_t last_controller = -1;
    for (int32_t k = 0; k < steps; ++k) {
        const SequencerPatterns::Step& step = patterns.steps[size_t(pattern)][size_t(k)];
        const int32_t start = k * MidiBar::kStepTicks;
        const int32_t controller = std::clamp(step.controller, 0, 127);
        // The controller is sent on the first step and then only when it changes.
        if (k == 0 || controller != last_controller) bar.Add(start, Message(0xB0, kModulationWheel, controller));
        last_controller = controller;
        if (step.note < 0) {
            if (held >= 0) bar.Add(start, Message(0x80, held, 64));
            held = -1;
            continue;
        }
        const int32_t note = std::min(step.note, 127);
        // A held note of the same pitch just sounds on. For another pitch the new note starts
        // before the old one is released at the same tick, so the two overlap.
        if (note != held) {
            bar.Add(start, Message(0x90, note, step.velocity));
            if (held >= 0) bar.Add(start, Message(0x80, held, 64));
        }
        if (step.tie) {
            held = note;
        } else {
            // An untied note ends 5 ticks into its step. Two steps of note 60, the first tied,
            // give one note-on and one note-off at kStepTicks + 5.
            bar.Add(start + 5, Message(0x80, note, 64));
            held = -1;
        }
    }
    bar.length = MidiBar::kStepTicks * steps;
    // A tie on the last step has no next step to end it, so the note-off is added here and the bar
    // becomes one tick longer than its steps.
    if (held >= 0) {
        bar.Add((steps - 1) * MidiBar::kStepTicks + 7, Message(0x80, held, 64));
        bar.length += 1;
    }
}

void FillDrumBar(const SequencerPatterns& patterns, int32_t pattern, MidiBar& bar) {
    bar.Clear();
    bar.pattern = pattern;
    const int32_t steps = ValidPattern(patterns, pattern) ? StepCount(patterns, pattern) : 0;
    if (steps == 0) {
        bar.length = MidiBar::kStepTicks;
        return;
    }
    for (int32_t k = 0; k < steps; ++k) {
        const uint32_t mask = patterns.masks[size_t(pattern)][size_t(k)];
        const int32_t start = k * MidiBar::kStepTicks;
        // Bit 0 is an accent, not a drum: mask 5 plays row 2, note 38, at velocity 110 instead of
        // 90.
        const int32_t velocity = (mask & 1u) ? 110 : 90;
        for (int32_t row = 1; row < 32; ++row)
            if (mask & (1u << row)) bar.Add(start, Message(0x90, kDrumRowNotes[size_t(row)], velocity));
        // Note-offs need their own pass: mixed into the first, an off at start + 1 would make Add
        // push the remaining hits of the step one tick late.
        for (int32_t row = 1; row < 32; ++row)
            if (mask & (1u << row)) bar.Add(start + 1, Message(0x80, kDrumRowNotes[size_t(row)], 64));
    }
    bar.length = MidiBar::kStepTicks * steps;
}

}  // namespace tl
