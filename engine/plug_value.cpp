/*
 * Reads and writes a plug value through an untyped pointer, with one switch per operation picking
 * the C++ type from the datatype. A null pointer or a datatype outside the switch leaves memory
 * untouched and yields false or 0 where there is a result. Text goes through the two parsers at
 * the end, which share NumberStart so that enums, bools and numbers accept the same leading
 * characters.
 */
#include "engine/plug_value.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "registry/plug_types.h"

namespace tl {

bool PlugValue::IsPlain() const {
    if (!value_) return false;
    switch (datatype_) {
    case DT_ENUM:
    case DT_TEXT:
    case DT_DOUBLE:
    case DT_BOOL:
    case DT_FLOAT: return true;
    default: return false;
    }
}

void PlugValue::SetFromText(const std::string& text) {
    if (!value_) return;
    switch (datatype_) {
    case DT_ENUM: *static_cast<int16_t*>(value_) = ParseEnumText(text); break;
    case DT_TEXT: *static_cast<std::string*>(value_) = text; break;
    case DT_DOUBLE: *static_cast<double*>(value_) = ParseNumberText(text); break;
    // A bool goes through the integer parser: "2" is true, while "true" does not parse, gives 0
    // and so becomes false.
    case DT_BOOL: *static_cast<bool*>(value_) = ParseEnumText(text) != 0; break;
    case DT_FLOAT: *static_cast<float*>(value_) = float(ParseNumberText(text)); break;
    default: break;
    }
}

void PlugValue::CopyFrom(const PlugValue& source) {
    // Differing datatypes are refused because the switch below reads the source as this value's
    // own type.
    if (!value_ || !source.value_ || source.datatype_ != datatype_) return;
    switch (datatype_) {
    case DT_ENUM: std::memcpy(value_, source.value_, sizeof(int16_t)); break;
    case DT_TEXT: static_cast<std::string*>(value_)->assign(*static_cast<const std::string*>(source.value_)); break;
    case DT_DOUBLE: std::memcpy(value_, source.value_, sizeof(double)); break;
    case DT_BOOL: std::memcpy(value_, source.value_, sizeof(bool)); break;
    case DT_FLOAT: std::memcpy(value_, source.value_, sizeof(float)); break;
    default: break;
    }
}

int32_t PlugValue::ToEventArgument() const {
    if (!value_) return 0;
    switch (datatype_) {
    case DT_ENUM: return *static_cast<const int16_t*>(value_);
    case DT_BOOL: return *static_cast<const bool*>(value_) ? 1 : 0;
    case DT_FLOAT: {
        int32_t bits;
        // Copies the bit pattern, not the number: 1.0f travels as 0x3F800000.
        std::memcpy(&bits, value_, sizeof bits);
        return bits;
    }
    default: return 0;
    }
}

bool PlugValue::SetFromEventArgument(int32_t argument) {
    if (!value_) return false;
    switch (datatype_) {
    case DT_ENUM: *static_cast<int16_t*>(value_) = int16_t(argument); return true;
    case DT_BOOL: *static_cast<bool*>(value_) = argument != 0; return true;
    case DT_FLOAT: std::memcpy(value_, &argument, sizeof(float)); return true;
    default: return false;
    }
}

namespace {

// Skips what the C library's readers skip before a number: white space and a
// plus sign.
const char* NumberStart(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    // std::from_chars takes a minus but no plus. The plus in "+-5" stays, so that text fails to
    // parse instead of reading as -5.
    if (*p == '+' && p[1] != '-') ++p;
    return p;
}

}  // namespace

int16_t ParseEnumText(const std::string& text) {
    const char* begin = NumberStart(text);
    long value = 0;
    std::from_chars(begin, text.c_str() + text.size(), value);
    // A text beyond the range of long leaves 0; one that fits long but not int16_t wraps, so
    // "70000" gives 4464.
    return int16_t(value);
}

double ParseNumberText(const std::string& text) {
    const char* begin = NumberStart(text);
    double value = 0.0;
    const auto r = std::from_chars(begin, text.c_str() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small: infinity or zero with its sign, as the C
        // library gives.
        const bool negative = *begin == '-';
        // from_chars reports both extremes with the same error and leaves value alone, so the
        // exponent's sign tells them apart: "1e999" gives infinity, "-1e-999" gives -0.0.
        const char* e = std::strpbrk(begin, "eE");
        const bool tiny = e && e[1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -magnitude : magnitude;
    }
    return value;
}

}  // namespace tl
