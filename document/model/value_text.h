// Decimal texts of parameter values, written and read the same way whatever
// the process locale says, so state chunks and program files travel between
// machines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tl::doc {

// A stored double as a control shows it: taken as a 32-bit float, three
// decimals below 1, two below 100, one otherwise.
std::string ControlDoubleText(double value);

// The leading decimal integer of the text (after blanks and an optional
// sign); 0 when there is none, the nearest limit when it does not fit.
int32_t ParseDecimalInt(std::string_view text);
// The leading decimal number of the text, as above; 0 when there is none.
double ParseDecimalDouble(std::string_view text);

}  // namespace tl::doc
