// Lookup tables that stand in for per-sample exponentials, trigonometry and
// pitch conversion. A table is filled once on the construction thread, marked
// valid, and from then on only read (by any number of audio threads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tl::dsp {

class LookupTable {
public:
    virtual ~LookupTable() = default;

    int32_t size = 0;    // number of entries
    bool valid = false;  // true once every entry is written
};

// Float table. Tables indexed by a normalised input have 512 steps plus two
// guard entries (514 in all).
class ULookup : public LookupTable {
public:
    // Construction thread: discards the contents and makes room for n entries.
    void set_size(int32_t n);
    // Construction thread: stores v, flushing magnitudes below 1e-20 to zero so
    // that no filter coefficient or curve value is denormal.
    void set_value(int32_t i, double v);
    // Any thread.
    float get(int32_t i) const { return data[size_t(i)]; }
    // Any thread: linear interpolation over the table's steps for x in 0 … 1.
    // Negative and NaN inputs read the first entry, inputs above 1 the last
    // step's end, so no input can index outside the table.
    float lookup_interpolated(float x) const {
        const int32_t steps = size - 2;
        const float p = x * float(steps);
        if (!(p > 0.0f)) return data[0];
        if (p >= float(steps)) return data[size_t(steps)];
        const int32_t i = int32_t(p);
        const float frac = p - float(i);
        return data[size_t(i)] + frac * (data[size_t(i) + 1] - data[size_t(i)]);
    }

    std::vector<float> data;
};

class ULookup_Integer : public LookupTable {
public:
    // Construction thread.
    void set_size(int32_t n);
    void set_value(int32_t i, uint32_t v) { data[size_t(i)] = v; }
    // Any thread.
    uint32_t get(int32_t i) const { return data[size_t(i)]; }

    std::vector<uint32_t> data;
};

// One band of a band-limited oscillator: the increments between which its
// harmonics stay below the Nyquist frequency.
class Uwavetable : public ULookup {
public:
    uint32_t min_increment_hysteresis = 0;
    uint32_t max_increment = 0;
    uint32_t min_increment = 0;
    int32_t spare = -1;
};

}  // namespace tl::dsp
