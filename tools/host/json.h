// JSON for the tool's files and answers (nlohmann-json, header only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tl::host {

// What the tool writes: fields stay in the order they are set, and floats
// print as the shortest text that reads back as the same float.
using JsonOut = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                     std::uint64_t, float>;

// One line without a line end. Texts that are not UTF-8 (a plug-in's names
// may be in any code page) get U+FFFD for the bad bytes instead of failing.
inline std::string JsonLine(const JsonOut& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace tl::host
