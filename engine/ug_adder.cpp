/*
 * Splits the connected wires into streaming ones, whose buffers are listed, and resting ones,
 * whose values are folded into a constant. A status change updates one wire's entry, recomputes
 * both from zero and picks the routine: StreamRoutine while a wire streams, otherwise
 * StaticRoutine, which fills one block and hands over to IdleRoutine.
 */
#include "engine/ug_adder.h"

#include "engine/sample_loops.h"

namespace tl {

ug_adder::ug_adder() = default;

void ug_adder::ListInterface(InterfaceList& list) {
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Out", "0"));
    list.Add(kInputs, ValuePlug(&inputs_, DR_IN, DT_FSAMPLE, "In", "0", "", IO_MULTI_INPUT | IO_NOT_POLY_SENSITIVE));
}

void ug_adder::Open() {
    ug_base::Open();
    // Rebuild writes here without a bounds check, so the wires must be connected before Open.
    streaming_.assign(inputs_.entries().size(), nullptr);
    streaming_count_ = 0;
    constant_ = 0.0f;
    static_countdown = BlockSize();
    SetRoutine(&ug_adder::StaticRoutine);
}

void ug_adder::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    InputArray_Float::Entry* wire = inputs_.Find(link);
    if (!wire) return;
    // A wire from a plug without samples (a bare boundary plug) counts as 0 V.
    if (!wire->block) status = ST_STOP;
    wire->status = status;
    // Takes the sample at which the wire came to rest: clock 1040 in a block starting at 1024
    // reads index 16.
    if (status != ST_RUN) wire->static_value = wire->block ? wire->block->buffer()[clock - BlockStart()] : 0.0f;
    Rebuild(time);
}

void ug_adder::Rebuild(SampleTime time) {
    streaming_count_ = 0;
    constant_ = 0.0f;
    auto& wires = inputs_.entries();
    for (auto it = wires.rbegin(); it != wires.rend(); ++it) {
        if (it->status == ST_RUN)
            streaming_[streaming_count_++] = it->block->buffer();
        else
            constant_ += it->static_value;
    }
    if (streaming_count_ > 0) {
        SetRoutine(&ug_adder::StreamRoutine);
        SendStatus(GetPlug(kOutput), time, ST_RUN);
    } else {
        // A change can fall mid-block, so a whole block's worth is written: with 96 samples and a
        // change at offset 32, 64 are written now and the rest in the next block.
        static_countdown = BlockSize();
        SetRoutine(&ug_adder::StaticRoutine);
        SendStatus(GetPlug(kOutput), time, ST_ONE_OFF);
    }
}

void ug_adder::StreamRoutine(int32_t offset, int32_t count) {
    float* out = out_ + offset;
    const float* first = streaming_[0] + offset;
    const float constant = constant_;
    MapSamples(first, out, count, [constant](float x) { return constant + x; });
    for (size_t k = 1; k < streaming_count_; ++k) AddSamples(streaming_[k] + offset, out, count);
}

void ug_adder::StaticRoutine(int32_t offset, int32_t count) {
    float* out = out_ + offset;
    for (int32_t i = 0; i < count; ++i) out[i] = constant_;
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_adder::IdleRoutine);
}

}  // namespace tl
