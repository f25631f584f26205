// libFuzzer target: any stored sequencer patterns (step counts, notes,
// velocities, controller values, drum masks, song entries as a document may
// hold them) must fill bars within their capacity, with MIDI data bytes
// below 128, ticks that never go back, and events inside the bar.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dsp/sequencers/midi_bar.h"

namespace {

// Reads the input as a stream of 32-bit words, zero past its end.
struct Words {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int32_t Next() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i, ++at) w |= uint32_t(at < size ? data[at] : 0) << (8 * i);
        return int32_t(w);
    }
};

void Check(const tl::MidiBar& bar) {
    if (bar.size() < 0 || bar.size() > tl::MidiBar::kCapacity || bar.length < 0) std::abort();
    int64_t tick = 0;
    for (int32_t i = 0; i < bar.size(); ++i) {
        const tl::MidiBar::Event& e = bar[i];
        if (e.delta < 0 || (e.data & 0xFF808000u) != 0 || (e.data & 0x80u) == 0) std::abort();
        tick += e.delta;
    }
    // Every event falls inside the bar, the last note-off at most on its end.
    if (bar.size() > 0 && tick > bar.length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Words in{data, size};
    static tl::SequencerPatterns patterns;
    static tl::MidiBar bar;
    patterns = {};
    const int32_t header = in.Next();
    patterns.drums = header & 1;
    const int32_t pattern = in.Next();
    // Step counts as the document stores them (at most 32), other fields raw.
    for (auto& count : patterns.step_counts) count = int32_t(uint32_t(in.Next()) % 33);
    const int32_t p = int32_t(uint32_t(pattern) % 32);
    for (int32_t k = 0; k < tl::SequencerPatterns::kSteps && in.at < size; ++k) {
        auto& step = patterns.steps[size_t(p)][size_t(k)];
        step.note = in.Next();
        step.velocity = in.Next();
        step.controller = in.Next();
        step.tie = in.Next() & 1;
        patterns.masks[size_t(p)][size_t(k)] = uint32_t(in.Next());
    }
    for (int32_t candidate : {pattern, p}) {
        tl::FillStepBar(patterns, candidate, bar);
        Check(bar);
        tl::FillDrumBar(patterns, candidate, bar);
        Check(bar);
    }
    return 0;
}
