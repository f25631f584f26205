/*
 * Sizes lookup tables to zeroed entries, treating a negative count as empty, and stores single
 * values.
 */
#include "dsp/tables/lookup_table.h"

#include <cmath>

namespace tl::dsp {

void ULookup::set_size(int32_t n) {
    data.assign(size_t(n > 0 ? n : 0), 0.0f);
    size = n > 0 ? n : 0;
}

void ULookup::set_value(int32_t i, double v) {
    // Flushing tiny magnitudes keeps denormal floats out of the table.
    data[size_t(i)] = std::fabs(v) < 1e-20 ? 0.0f : float(v);
}

void ULookup_Integer::set_size(int32_t n) {
    data.assign(size_t(n > 0 ? n : 0), 0u);
    size = n > 0 ? n : 0;
}

}  // namespace tl::dsp
