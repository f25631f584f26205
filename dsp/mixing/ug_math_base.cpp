/*
 * Chooses a kernel from the status of the two inputs and passes the resulting status on to the
 * output. The kernels and apply_ are set by UseOperation in the derived constructor, so they must
 * exist before processing starts.
 */
#include "dsp/mixing/ug_math_base.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_math_base::ListPlugs(InterfaceList& list, int32_t input1_flags, int32_t input2_flags, const char* help) {
    list.Add(kInput1, AudioPlug(&in1_, DR_IN, "Input 1", "8", "", input1_flags, help));
    list.Add(kInput2, AudioPlug(&in2_, DR_IN, "Input 2", "8", "", input2_flags));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", "0"));
}

void ug_math_base::Open() {
    ug_base::Open();
    static_countdown = BlockSize();
    SetRoutine(&ug_math_base::ConstantRoutine);
}

void ug_math_base::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* p1 = GetPlug(kInput1);
    const UPlug* p2 = GetPlug(kInput2);
    int32_t out_status = std::max(p1->status, p2->status);
    if (zero_shortcut_) {
        // A static 0 settles the product whatever the other input does: with "Input 1" streaming
        // and "Input 2" at 0, the output is announced as ST_ONE_OFF and ConstantRoutine writes it.
        if (p1->status != ST_RUN && CurrentSample(p1) == 0.0f) out_status = ST_ONE_OFF;
        if (p2->status != ST_RUN && CurrentSample(p2) == 0.0f) out_status = ST_ONE_OFF;
    }
    if (out_status == ST_RUN) {
        // At least one input streams here, so if the first does not, the second does.
        if (p1->status != ST_RUN)
            process_routine = first_constant_;
        else if (p2->status == ST_RUN)
            process_routine = both_streaming_;
        else
            process_routine = second_constant_;
    } else {
        static_countdown = BlockSize();
        SetRoutine(&ug_math_base::ConstantRoutine);
    }
    SendStatus(GetPlug(kOutput), time, out_status);
}

void ug_math_base::ConstantRoutine(int32_t offset, int32_t count) {
    // One result serves the whole range, as it does not change within it.
    std::fill(out_ + offset, out_ + offset + count, apply_(in1_[offset], in2_[offset]));
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_math_base::IdleRoutine);
}

}  // namespace tl
