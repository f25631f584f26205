#include "dsp/tables/lookup_table.h"

#include <cmath>

namespace tl::dsp {

void ULookup::set_size(int32_t n) {
    data.assign(size_t(n > 0 ? n : 0), 0.0f);
    size = n > 0 ? n : 0;
}

void ULookup::set_value(int32_t i, double v) {
    data[size_t(i)] = std::fabs(v) < 1e-20 ? 0.0f : float(v);
}

float ULookup::lookup_interpolated(float x) const {
    const int32_t steps = size - 2;
    float p = x * float(steps);
    if (!(p > 0.0f)) return data[0];
    if (p >= float(steps)) return data[size_t(steps)];
    const int32_t i = int32_t(p);
    const float frac = p - float(i);
    return data[size_t(i)] + frac * (data[size_t(i) + 1] - data[size_t(i)]);
}

void ULookup_Integer::set_size(int32_t n) {
    data.assign(size_t(n > 0 ? n : 0), 0u);
    size = n > 0 ? n : 0;
}

}  // namespace tl::dsp
