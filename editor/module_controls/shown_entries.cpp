/*
 * Builds the value and label pairs from either form of the enumeration list, a range or single
 * items, and cuts both off at kMaxShownEntries.
 */
#include "editor/module_controls/shown_entries.h"

#include <algorithm>

#include "registry/enum_list.h"

namespace tl::editor {

std::vector<ShownEntry> ShownEntries(const doc::generic_parameter& parameter) {
    const std::string list = parameter.EnumList();
    std::vector<ShownEntry> entries;
    if (IsEnumRange(list)) {
        // A range of 0 to 100 gives 0 to 31, while one of 5 to 3 fails the first loop test and
        // gives none.
        const EnumRange range = GetEnumRange(list);
        // 64-bit: a range over the whole int32 span must not overflow.
        for (int64_t v = range.min; v <= int64_t(range.max) && entries.size() < size_t(kMaxShownEntries); ++v)
            entries.push_back({int32_t(v), std::to_string(v)});
        return entries;
    }
    for (const EnumItem& item : ParseEnumList(list)) {
        if (entries.size() == size_t(kMaxShownEntries)) break;
        entries.push_back({item.value, item.label});
    }
    return entries;
}

}  // namespace tl::editor
