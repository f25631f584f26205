// "Voltage To List": turns a voltage into an entry of the list that
// "List Out" feeds. With n + 1 entries, 0 V picks the first and 10 V the
// last (the nearest entry to v * n). The pick has hysteresis: it moves only
// when the voltage leaves the picked entry's zone by a third of a step, so
// a noisy voltage on a boundary does not chatter. Each change is sent as
// ST_ONE_OFF at its sample; a static input is converted once.
//
// The list is read when the engine opens: from the first wired input that
// has one (a list or a range). Without a list, or with one entry, the output
// is that entry (0 without one) and the input is not read.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class ug_voltage_to_enum final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_voltage_to_enum>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_voltage_to_enum"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Audio thread (and tests): the entries of the list read at Open.
    int32_t EntryCount() const { return entry_count_; }
    int16_t Entry(int32_t index) const {
        return int16_t(values_.empty() ? range_min_ + index : values_[size_t(index)]);
    }

private:
    enum Plug : int32_t { kSignalIn, kListOut };
    void ReadList();
    // Converts v at `time`; sends the change if the entry moves.
    void Convert(float v, SampleTime time);
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    int16_t value_ = 0;
    std::vector<int32_t> values_;  // list entries; empty for a range
    int32_t range_min_ = 0;
    int32_t entry_count_ = 0;
    int32_t index_ = -1;  // entry picked, -1 before the first conversion
    float lo_ = 0.0f;     // the voltage window that keeps index_
    float hi_ = 0.0f;
};

}  // namespace tl
