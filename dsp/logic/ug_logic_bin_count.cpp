/*
 * Counts rising clock edges in eight bits and passes the count on as output bits; a rising reset
 * clears it.
 */
#include "dsp/logic/ug_logic_bin_count.h"

#include <string>

namespace tl {

void ug_logic_Bin_Count::ListInterface(InterfaceList& list) {
    list.Add(kClock, AudioPlug(nullptr, DR_IN, "Clock", "", "", IO_AUTO_AUDIO_IN));
    list.Add(kReset, AudioPlug(nullptr, DR_IN, "Reset", "", "", IO_AUTO_AUDIO_IN));
    for (int32_t i = 0; i < 8; ++i)
        list.Add(kFirstOutput + i, AudioPlug(nullptr, DR_OUT, "B" + std::to_string(i), ""));
}

void ug_logic_Bin_Count::Open() {
    count_ = 0;
    ug_logic_complex::Open();
}

void ug_logic_Bin_Count::Step(SampleTime time, uint32_t rising) {
    if (rising & (1u << kReset)) count_ = 0;
    // A high reset blocks counting as well as clearing. The mask wraps the count, so 255 is
    // followed by 0.
    if ((rising & (1u << kClock)) && !InputHigh(kReset)) count_ = (count_ + 1) & 0xFFu;
    SetOutputBits(time, count_);
}

}  // namespace tl
