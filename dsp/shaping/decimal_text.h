// Decimal numbers in texts, read the way the C library's decimal conversion
// reads them but independent of the process locale: leading white space, an
// optional sign, digits with an optional point and exponent. What follows the
// number is left for the caller.
//
// Any thread; no allocation.
#pragma once

namespace tl::dsp {

// Reads the number at text (stopping before end) and returns it; *next is
// where reading stopped (text itself when no number was found, which reads
// as 0). Values beyond the double range read as infinity with their sign,
// values too small for it as zero.
double ReadDecimal(const char* text, const char* end, const char** next);

}  // namespace tl::dsp
