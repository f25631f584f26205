/*
 * Moves a single high level along the outputs, with count_ holding its index. Open zeroes count_
 * to match InitialLevel, which starts output 0 high, and Step then touches just the two outputs
 * that swap levels.
 */
#include "dsp/logic/ug_logic_counter.h"

#include <string>

namespace tl {

void ug_logic_counter::ListInputs(InterfaceList& list) {
    list.Add(kClock, AudioPlug(nullptr, DR_IN, "Clock", "", "", IO_AUTO_AUDIO_IN));
    list.Add(kReset, AudioPlug(nullptr, DR_IN, "Reset", "", "", IO_AUTO_AUDIO_IN));
}

void ug_logic_counter::ListInterface(InterfaceList& list) {
    ListInputs(list);
    list.Add(kFirstOutput, AudioPlug(nullptr, DR_OUT, "Out", "", "", IO_AUTO_DUPLICATE));
}

void ug_logic_decade::ListInterface(InterfaceList& list) {
    ListInputs(list);
    for (int32_t i = 0; i < 10; ++i)
        list.Add(kFirstOutput + i, AudioPlug(nullptr, DR_OUT, "B" + std::to_string(i), ""));
}

void ug_logic_counter::Open() {
    count_ = 0;
    ug_logic_complex::Open();
}

void ug_logic_counter::Step(SampleTime time, uint32_t rising) {
    const int32_t n = OutputCount();
    if (n == 0) return;
    int32_t count = count_;
    if (rising & (1u << kReset)) count = 0;
    // When both inputs rise in one sample, InputHigh(kReset) is already true, so the reset wins.
    // With n = 10, count 9 wraps to 0.
    if ((rising & (1u << kClock)) && !InputHigh(kReset)) count = count + 1 < n ? count + 1 : 0;
    // Falling edges end here, as the count is unchanged.
    if (count == count_) return;
    SetOutput(count_, time, dsp::kLogicLow);
    SetOutput(count, time, dsp::kLogicHigh);
    count_ = count;
}

}  // namespace tl
