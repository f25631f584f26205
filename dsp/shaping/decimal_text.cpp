#include "dsp/shaping/decimal_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace tl::dsp {

double ReadDecimal(const char* text, const char* end, const char** next) {
    const char* p = text;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Only plain decimals: from_chars would also take "inf" and "nan", which
    // the conversion this stands in for reads as well, but no text here means
    // them, and a NaN in a curve or a variable only spreads.
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) {
        *next = text;
        return 0.0;
    }
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) {
        *next = text;
        return 0.0;
    }
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small: infinity or zero, as the C library gives.
        const char* e = p;
        while (e < r.ptr && *e != 'e' && *e != 'E') ++e;
        const bool tiny = e + 1 < r.ptr && e[1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    *next = r.ptr;
    return negative ? -value : value;
}

}  // namespace tl::dsp
