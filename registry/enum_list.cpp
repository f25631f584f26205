/*
 * Parses the short text that describes an enumeration, either a range or a list of labels, afresh
 * on each call. IsEnumRange picks the form; GetEnumRange and GetEnumText build on ParseEnumList
 * for lists and handle ranges themselves.
 */
#include "registry/enum_list.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tl {

namespace {

std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    // With a non-blank found from the front, the search from the end finds one too, so e is never
    // less than b.
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Decimal integer at the start of s (leading blanks allowed); 0 if none.
int32_t LeadingInt(std::string_view s) {
    // strtol needs a terminated string, which a view into a longer list is not.
    std::string text(s);
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

bool IsEnumRange(std::string_view list) { return list.substr(0, 5) == "range"; }

std::vector<EnumItem> ParseEnumList(std::string_view list) {
    std::vector<EnumItem> items;
    if (IsEnumRange(list)) return items;
    int32_t next = 0;
    size_t pos = 0;
    while (true) {
        size_t comma = list.find(',', pos);
        std::string_view item = list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        // An '=' in the first position belongs to the label.
        size_t eq = item.find('=', 1);
        EnumItem e;
        if (eq != std::string_view::npos) {
            e.label = std::string(Trim(item.substr(0, eq)));
            e.value = LeadingInt(item.substr(eq + 1));
        } else {
            e.label = std::string(Trim(item));
            e.value = next;
        }
        // Numbering goes on from the last value, explicit or not: "A, B=5, C" gives 0, 5 and 6.
        next = e.value + 1;
        items.push_back(std::move(e));
        // Tested after the push, so "A," ends with an empty label and a list text never yields
        // zero items, which front() in GetEnumRange relies on.
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return items;
}

EnumRange GetEnumRange(std::string_view list) {
    if (IsEnumRange(list)) {
        std::string_view rest = list.substr(5);
        size_t comma = rest.find(',');
        int32_t lo = LeadingInt(rest.substr(0, comma));
        int32_t hi = comma == std::string_view::npos ? 0 : LeadingInt(rest.substr(comma + 1));
        return {lo, hi};
    }
    std::vector<EnumItem> items = ParseEnumList(list);
    EnumRange r{items.front().value, items.front().value};
    for (const EnumItem& e : items) {
        r.min = std::min(r.min, e.value);
        r.max = std::max(r.max, e.value);
    }
    return r;
}

std::string GetEnumText(std::string_view list, int32_t value) {
    if (IsEnumRange(list)) return std::to_string(value);
    for (const EnumItem& e : ParseEnumList(list))
        if (e.value == value) return e.label;
    return {};
}

}  // namespace tl
