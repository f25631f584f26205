// What a patch keeps for a module beyond its plug values: a control's value
// for each program, an editor's text for each program, and the program its
// container has selected. The engine builder copies it in before Open, so no
// engine module ever reads the document (whose values host threads write
// while the audio thread runs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tl {

struct StoredValues {
    int32_t current_program = 0;
    // false: the module keeps one value whatever the program.
    bool per_program = true;
    std::vector<double> numbers;     // per program, for numeric values
    std::vector<std::string> texts;  // per program, for text values
};

}  // namespace tl
