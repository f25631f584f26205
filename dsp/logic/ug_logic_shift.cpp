/*
 * Holds the bits in register_ and copies them to the ten outputs after each Step. Open clears it
 * to match the outputs' low start.
 */
#include "dsp/logic/ug_logic_shift.h"

#include <string>

namespace tl {

void ug_logic_shift::ListInterface(InterfaceList& list) {
    list.Add(kClock, AudioPlug(nullptr, DR_IN, "Clock", "", "", IO_AUTO_AUDIO_IN));
    list.Add(kInput, AudioPlug(nullptr, DR_IN, "Input", "", "", IO_AUTO_AUDIO_IN));
    list.Add(kReset, AudioPlug(nullptr, DR_IN, "Reset", "", "", IO_AUTO_AUDIO_IN));
    for (int32_t i = 0; i < 10; ++i)
        list.Add(kFirstOutput + i, AudioPlug(nullptr, DR_OUT, "B" + std::to_string(i), ""));
}

void ug_logic_shift::Open() {
    register_ = 0;
    ug_logic_complex::Open();
}

void ug_logic_shift::Step(SampleTime time, uint32_t rising) {
    if (rising & (1u << kReset)) register_ = 0;
    // Running after the reset, a simultaneous clock shifts Input into an empty register. The mask
    // drops bit 10: 0x3FF with Input low becomes 0x3FE.
    if (rising & (1u << kClock)) register_ = ((register_ << 1) | (InputHigh(kInput) ? 1u : 0u)) & 0x3FFu;
    SetOutputBits(time, register_);
}

}  // namespace tl
