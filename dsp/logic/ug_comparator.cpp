/*
 * Compares two inputs sample by sample and writes one of two configured levels. Each status change
 * picks a routine by which inputs stream, so that a static input is read once per call instead of
 * per sample. When neither streams, the result is written for one block and the module goes idle
 * until the next change.
 */
#include "dsp/logic/ug_comparator.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_comparator::ListInterface(InterfaceList& list) {
    list.Add(kInputA, AudioPlug(&a_, DR_IN, "Input A", "8", "", IO_AUTO_AUDIO_IN,
                                "The 2 inputs are compared.  The output goes either high or low depending"));
    list.Add(kInputB, AudioPlug(&b_, DR_IN, "Input B", "8", "", IO_AUTO_AUDIO_IN));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", "0"));
    list.Add(kHigh, ValuePlug(&high_volts_, DR_PARAMETER, DT_DOUBLE, "Hi Out Val", "5"));
    list.Add(kLow, ValuePlug(&low_volts_, DR_PARAMETER, DT_DOUBLE, "Lo Out Val", "-5"));
}

void ug_comparator::Open() {
    ug_base::Open();
    // Volts are scaled by a tenth to sample units, so the default 5 becomes 0.5 and -5 becomes
    // -0.5.
    high_ = float(high_volts_ * 0.1);
    low_ = float(low_volts_ * 0.1);
    static_countdown = BlockSize();
    SetRoutine(&ug_comparator::StaticRoutine);
}

void ug_comparator::OnPlugStateChange(SampleTime time, Link*, int32_t) {
    // The levels are recomputed on every change, so a new output value takes effect through the
    // same path as an input change.
    high_ = float(high_volts_ * 0.1);
    low_ = float(low_volts_ * 0.1);
    const UPlug* a = GetPlug(kInputA);
    const UPlug* b = GetPlug(kInputB);
    if (a->status == ST_RUN && b->status == ST_RUN) {
        SetRoutine(&ug_comparator::BothStreaming);
    } else if (a->status == ST_RUN) {
        SetRoutine(&ug_comparator::AStreaming);
    } else if (b->status == ST_RUN) {
        SetRoutine(&ug_comparator::BStreaming);
    } else {
        // The countdown must be reset before each static run; otherwise a spent one would stop the
        // routine after a single call and leave old samples in the buffer.
        static_countdown = BlockSize();
        SetRoutine(&ug_comparator::StaticRoutine);
        SendStatus(GetPlug(kOutput), time, ST_ONE_OFF);
        return;
    }
    SendStatus(GetPlug(kOutput), time, ST_RUN);
}

void ug_comparator::BothStreaming(int32_t offset, int32_t count) {
    for (int32_t k = offset; k < offset + count; ++k) out_[k] = Compare(a_[k], b_[k]);
}

void ug_comparator::AStreaming(int32_t offset, int32_t count) {
    const float b = b_[offset];
    for (int32_t k = offset; k < offset + count; ++k) out_[k] = Compare(a_[k], b);
}

void ug_comparator::BStreaming(int32_t offset, int32_t count) {
    const float a = a_[offset];
    for (int32_t k = offset; k < offset + count; ++k) out_[k] = Compare(a, b_[k]);
}

void ug_comparator::StaticRoutine(int32_t offset, int32_t count) {
    std::fill(out_ + offset, out_ + offset + count, Compare(a_[offset], b_[offset]));
    static_countdown -= count;
    // With a block of 96 and calls of 40 and 56 samples, the countdown goes to 56 and then 0, and
    // the module idles.
    if (static_countdown <= 0) SetRoutine(&ug_comparator::IdleRoutine);
}

}  // namespace tl
