/*
 * Formats stored doubles for display and reads decimal numbers back through the charconv
 * functions, which ignore the locale. Both parsers first strip what those functions refuse, then
 * convert the number at the start and ignore any text after it. Neither reports failure: text
 * without a number gives 0, and an overflow gives a limit or an infinity.
 */
#include "document/model/value_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tl::doc {
namespace {

// Blanks and a '+' that the character conversions would refuse.
std::string_view NumberStart(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    return text.substr(i);
}

}  // namespace

std::string ControlDoubleText(double value) {
    float c = float(value);
    // Chosen from the signed value: 0.5 gives "0.500" and 12 gives "12.00", but a finite negative
    // number gets three decimals whatever its size.
    int decimals = c < 1.0f ? 3 : c < 100.0f ? 2 : 1;
    if (!std::isfinite(c)) decimals = 0;
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, double(c), std::chars_format::fixed, decimals);
    if (ec != std::errc()) return {};
    return std::string(buf, end);
}

int32_t ParseDecimalInt(std::string_view text) {
    text = NumberStart(text);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only a number beyond int64_t lands here, with value untouched, so the sign alone picks the
    // limit; 3000000000 still fits and is clamped below.
    if (ec == std::errc::result_out_of_range)
        return !text.empty() && text[0] == '-' ? std::numeric_limits<int32_t>::min()
                                               : std::numeric_limits<int32_t>::max();
    if (ec != std::errc()) return 0;
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

double ParseDecimalDouble(std::string_view text) {
    text = NumberStart(text);
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too small is zero, too large the infinity of its sign.
        std::string_view number(text.data(), size_t(end - text.data()));
        size_t e = number.find_first_of("eE");
        bool negative = !number.empty() && number[0] == '-';
        // One error code covers both directions, so the text decides: 1e-400 has a minus after the
        // e and becomes zero, 1e400 becomes infinity. Without an exponent, a nonzero digit before
        // the point means too large.
        bool tiny = e != std::string_view::npos
                        ? e + 1 < number.size() && number[e + 1] == '-'
                        : number.substr(0, number.find('.')).find_first_of("123456789") == std::string_view::npos;
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc()) return 0.0;
    return value;
}

}  // namespace tl::doc
