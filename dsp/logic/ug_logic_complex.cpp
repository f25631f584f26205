/*
 * Turns input edges into timed steps of a derived module and renders its outputs. Samples pass
 * through each input's trigger, a state change calls Step, and the levels Step sets are ramped
 * into the buffers by RunOutputs. OnPlugStateChange picks StreamRoutine or OutputRoutine, and the
 * latter hands over to IdleRoutine once no ramp is active.
 */
#include "dsp/logic/ug_logic_complex.h"

#include <algorithm>
#include <stdexcept>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_logic_complex::Open() {
    // Checked before anything indexes inputs_, which has room for kMaxInputs entries.
    if (input_count_ < 1 || input_count_ > kMaxInputs) throw std::logic_error("a clocked logic module has 1 to 3 inputs");
    ug_base::Open();
    for (int32_t i = 0; i < input_count_; ++i) inputs_[size_t(i)] = {SampleBuffer(GetPlug(i)), {}, false};
    outputs_.clear();
    for (int32_t i = input_count_; i < PlugCount(); ++i) {
        UPlug* p = GetPlug(i);
        if (p->direction != DR_OUT || p->datatype != DT_FSAMPLE) continue;
        dsp::LogicRampOutput& out = outputs_.emplace_back();
        // The new output is already in the vector, so size minus one is its index: the first gets
        // InitialLevel(0).
        out.Preset(InitialLevel(int32_t(outputs_.size()) - 1));
        out.Attach(this, p);
    }
    SetRoutine(&ug_logic_complex::OutputRoutine);
}

void ug_logic_complex::SetOutputBits(SampleTime time, uint32_t value) {
    for (int32_t i = 0; i < OutputCount(); ++i)
        SetOutput(i, time, (value >> i) & 1u ? dsp::kLogicHigh : dsp::kLogicLow);
}

void ug_logic_complex::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const int32_t index = IndexOf(link->destination);
    if (index < 0 || index >= input_count_) return;
    Input& in = inputs_[size_t(index)];
    in.streaming = status == ST_RUN;
    // A falling input also calls Step, with rising 0.
    if (in.trigger.Update(in.buffer[time - BlockStart()])) Step(time, in.trigger.high() ? 1u << index : 0u);
    // One input stopping must not end the scan while another still streams.
    const bool streaming = std::any_of(inputs_.begin(), inputs_.begin() + input_count_,
                                       [](const Input& i) { return i.streaming; });
    if (streaming)
        SetRoutine(&ug_logic_complex::StreamRoutine);
    else
        SetRoutine(&ug_logic_complex::OutputRoutine);
}

bool ug_logic_complex::RunOutputs(int32_t offset, int32_t count, SampleTime time) {
    bool active = false;
    if (count > 0)
        for (dsp::LogicRampOutput& out : outputs_) active |= out.Run(offset, count, time);
    // The |= does not short-circuit, so every output is written even after one reports active.
    return active;
}

void ug_logic_complex::StreamRoutine(int32_t offset, int32_t count) {
    int32_t written = 0;
    for (int32_t k = 0; k < count; ++k) {
        uint32_t changed = 0, rising = 0;
        for (int32_t i = 0; i < input_count_; ++i) {
            Input& in = inputs_[size_t(i)];
            // All triggers take sample k before Step runs, so InputHigh shows Step the states of
            // that same sample.
            if (!in.trigger.Update(in.buffer[offset + k])) continue;
            changed |= 1u << i;
            if (in.trigger.high()) rising |= 1u << i;
        }
        if (!changed) continue;
        // Earlier samples must be rendered before Step changes the levels. With the first change
        // at k = 5, samples 0 to 4 are written here and the rest, from 5 on, after Step.
        RunOutputs(offset + written, k - written, clock + SampleTime(written));
        written = k;
        Step(clock + SampleTime(k), rising);
    }
    RunOutputs(offset + written, count - written, clock + SampleTime(written));
}

void ug_logic_complex::OutputRoutine(int32_t offset, int32_t count) {
    if (!RunOutputs(offset, count, clock)) SetRoutine(&ug_logic_complex::IdleRoutine);
}

}  // namespace tl
