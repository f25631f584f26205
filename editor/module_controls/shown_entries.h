// The entries a list-entry module's panel controls show: the items of the
// parameter's enumeration list, or the values of its range, at most
// kMaxShownEntries of them so that a huge range (a range of 0 to 16255
// would make 16256 visuals) cannot flood the frame.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/model/generic_parameter.h"

namespace tl::editor {

inline constexpr int32_t kMaxShownEntries = 32;

struct ShownEntry {
    int32_t value;
    std::string label;
};

// The first kMaxShownEntries items of a list, or of the values of a range
// (labelled in decimal); a range whose bounds are reversed has no entries.
std::vector<ShownEntry> ShownEntries(const doc::generic_parameter& parameter);

}  // namespace tl::editor
