/*
 * Maps a voltage to an entry of the list declared by the plug it is wired to. Open reads that list
 * through ReadList, and from then on Convert turns samples into entries, called once per event and
 * for each sample while the input streams. A voltage window stored with the current pick lets
 * Convert return early for most samples and provides the hysteresis.
 */
#include "dsp/utility/ug_voltage_to_enum.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"
#include "registry/enum_list.h"

namespace tl {

void ug_voltage_to_enum::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_NOT_POLY_SENSITIVE, "Input signal"));
    list.Add(kListOut, ValuePlug(&value_, DR_OUT, DT_ENUM, "List Out", "0"));
}

void ug_voltage_to_enum::ReadList() {
    values_.clear();
    range_min_ = 0;
    entry_count_ = 0;
    UPlug* out = GetPlug(kListOut);
    for (const Link* link : out->links) {
        // Links that do not start at this output are passed over.
        if (link->source != out) continue;
        ug_base* reader = link->destination->owner;
        const int32_t index = reader->IndexOf(link->destination);
        InterfaceList list;
        // The list text is taken from a fresh description of the receiving module, found by the
        // plug's index there.
        reader->ListInterface(list);
        if (index < 0 || size_t(index) >= list.size()) continue;
        const std::string& text = list[size_t(index)].range_or_list;
        if (text.empty()) continue;
        if (IsEnumRange(text)) {
            const EnumRange range = GetEnumRange(text);
            if (range.max < range.min) continue;
            range_min_ = range.min;
            // Counted in 64 bits because a wide range could overflow 32; a range of 3 to 7 gives 5
            // entries.
            entry_count_ = int32_t(std::min<int64_t>(int64_t(range.max) - range.min + 1, INT32_MAX));
        } else {
            for (const EnumItem& item : ParseEnumList(text)) values_.push_back(item.value);
            entry_count_ = int32_t(values_.size());
        }
        return;
    }
}

void ug_voltage_to_enum::Open() {
    ug_base::Open();
    ReadList();
    index_ = -1;
    lo_ = 1.0f;  // an empty window: the first value always converts
    hi_ = -1.0f;
    // A single entry never changes, so it is sent here once; OnPlugStateChange ignores lists this
    // short.
    if (entry_count_ == 1) {
        value_ = Entry(0);
        SendStatus(GetPlug(kListOut), clock, ST_ONE_OFF);
    }
    SetRoutine(&ug_voltage_to_enum::IdleRoutine);
}

void ug_voltage_to_enum::Convert(float v, SampleTime time) {
    if (v >= lo_ && v <= hi_) return;
    // At least 1, as the caller returns for fewer than two entries; the divisions below depend on
    // it.
    const int32_t n = entry_count_ - 1;
    const double scaled = std::floor(double(v) * n + 0.5);
    // Also NaN, which picks the first entry.
    const int32_t index = scaled >= double(n) ? n : (scaled > 0.0 ? int32_t(scaled) : 0);
    if (index == index_) return;
    index_ = index;
    // The window reaches a third of a step past the entry's rounding zone.
    constexpr double kReach = 0.5 + 1.0 / 3.0;
    // With five entries n is 4, and 3 V gives floor(0.3 * 4 + 0.5) = 1. Its window runs from about
    // 0.042 to 0.458, so the pick moves up only above 4.58 V, although plain rounding would change
    // at 3.75 V. The end entries are left open on their outer side.
    lo_ = index == 0 ? -1e8f : float((index - kReach) / n);
    hi_ = index >= n ? 1e8f : float((index + kReach) / n);
    const int16_t value = Entry(index);
    // Two entries may share a value, and the first pick may equal the starting value; the window
    // has moved but there is nothing to send.
    if (value == value_) return;
    value_ = value;
    SendStatus(GetPlug(kListOut), time, ST_ONE_OFF);
}

void ug_voltage_to_enum::OnPlugStateChange(SampleTime time, Link*, int32_t status) {
    if (entry_count_ < 2) return;
    Convert(in_[time - BlockStart()], time);
    if (status == ST_RUN)
        SetRoutine(&ug_voltage_to_enum::StreamRoutine);
    else
        SetRoutine(&ug_voltage_to_enum::IdleRoutine);
}

void ug_voltage_to_enum::StreamRoutine(int32_t offset, int32_t count) {
    // Each sample gets its own time, so a change is sent at the sample that caused it.
    for (int32_t k = 0; k < count; ++k) Convert(in_[offset + k], clock + SampleTime(k));
}

}  // namespace tl
