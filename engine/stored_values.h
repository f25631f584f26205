// What a patch keeps for a module beyond its plug values: a control's value
// for each program, an editor's text for each program, and the program its
// container has selected. The engine builder copies it in before Open, so no
// engine module ever reads the document (whose values host threads write
// while the audio thread runs).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tl {

// The patterns, song and tempo of a step or drum sequencer panel. Step
// counts are at most kSteps and the current pattern is -1 or a pattern
// number; song entries and step fields are as stored (any value).
struct SequencerPatterns {
    static constexpr int32_t kPatterns = 32;
    static constexpr int32_t kSteps = 32;
    static constexpr int32_t kSongLength = 100;
    struct Step {
        int32_t note = -1;  // negative: a rest
        int32_t velocity = 0;
        int32_t controller = 0;  // sent as the modulation wheel
        bool tie = false;        // held into the next step
    };
    bool drums = false;  // masks, not steps
    float tempo = 120.0f;
    bool song_mode = false;
    int32_t current_pattern = -1;
    std::array<int32_t, kSongLength> song{};
    std::array<int32_t, kPatterns> step_counts{};
    std::array<std::array<Step, kSteps>, kPatterns> steps{};
    // Drum steps: bit 0 accent, bits 1-31 one drum row each.
    std::array<std::array<uint32_t, kSteps>, kPatterns> masks{};
};

struct StoredValues {
    int32_t current_program = 0;
    // The module type's name ("WaveShaper2"), for engine classes that serve
    // several types whose stored values differ in meaning; controls only.
    std::string type_name;
    // false: the module keeps one value whatever the program.
    bool per_program = true;
    std::vector<double> numbers;     // per program, for numeric values
    std::vector<std::string> texts;  // per program, for text values
    // A sequencer panel's patterns; null for every other module.
    std::shared_ptr<const SequencerPatterns> patterns;
    // What the document module shares with its engine module beyond values
    // (a hosted plug-in's loaded library); opaque to the engine, null for
    // every other module.
    std::shared_ptr<void> attachment;
};

}  // namespace tl
