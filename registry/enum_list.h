// The range and enumeration-list mini-syntax of DT_ENUM plugs and of the
// controls bound to them: "range MIN,MAX" or "Label[=N], Label[=N], ...".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

struct EnumItem {
    std::string label;
    int32_t value;
};

// True when the text is a range ("range" in lower case, then two integers).
bool IsEnumRange(std::string_view list);

// Items of a list text (empty for a range). An empty text is one empty label
// with value 0.
std::vector<EnumItem> ParseEnumList(std::string_view list);

struct EnumRange {
    int32_t min;
    int32_t max;
};

// A range's bounds, or the lowest and highest item values of a list.
EnumRange GetEnumRange(std::string_view list);

// The label of the first item with this value ("" if none); for a range, the
// value in decimal.
std::string GetEnumText(std::string_view list, int32_t value);

}  // namespace tl
