/*
 * Keeps a running count of high inputs and lets the derived gate's Evaluate turn it into an output
 * level. Read is the single path for input samples, used by both OnPlugStateChange and
 * StreamRoutine, so high_count_ stays in step with the triggers. StaticRoutine fills the buffer
 * with level_ until a block is written, then idles.
 */
#include "dsp/logic/ug_logic_gate.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_logic_gate::ListInterface(InterfaceList& list) {
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", ""));
    list.Add(kInputs, BarePlug(DR_IN, DT_FSAMPLE, "Input", "", "", IO_BARE | IO_AUTO_DUPLICATE | IO_AUTO_AUDIO_IN));
}

void ug_logic_gate::Open() {
    ug_base::Open();
    inputs_.clear();
    for (int32_t i = kInputs; i < PlugCount(); ++i)
        if (GetPlug(i)->IsInput()) inputs_.push_back({SampleBuffer(GetPlug(i)), {}, ST_STOP});
    high_count_ = 0;
    // The starting level is that of all inputs low, so a NAND with two inputs opens high.
    level_ = Evaluate(0, int32_t(inputs_.size())) ? dsp::kLogicHigh : dsp::kLogicLow;
    static_countdown = BlockSize();
    SetRoutine(&ug_logic_gate::StaticRoutine);
}

bool ug_logic_gate::Read(Input& in, int32_t offset) {
    if (!in.trigger.Update(in.buffer[offset])) return false;
    high_count_ += in.trigger.high() ? 1 : -1;
    const float level = Evaluate(high_count_, int32_t(inputs_.size())) ? dsp::kLogicHigh : dsp::kLogicLow;
    // An input can change without flipping the gate: an OR going from one high input to two keeps
    // its level and sends no status.
    if (level == level_) return false;
    level_ = level;
    return true;
}

void ug_logic_gate::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    // The cast turns a negative index into a huge one, so the single range check below also
    // rejects plugs before kInputs.
    const size_t index = size_t(IndexOf(link->destination) - kInputs);
    if (index >= inputs_.size()) return;
    Input& in = inputs_[index];
    // A one-off change is a new constant: recorded as not streaming.
    in.status = status == ST_RUN ? ST_RUN : ST_STOP;
    if (Read(in, int32_t(time - BlockStart()))) SendStatus(GetPlug(kOutput), time, ST_ONE_OFF);
    const bool streaming = std::any_of(inputs_.begin(), inputs_.end(), [](const Input& i) { return i.status == ST_RUN; });
    if (streaming) {
        SetRoutine(&ug_logic_gate::StreamRoutine);
    } else {
        // Restarting the countdown makes the routine write a whole block, so no sample of the old
        // level stays in the buffer.
        static_countdown = BlockSize();
        SetRoutine(&ug_logic_gate::StaticRoutine);
    }
}

void ug_logic_gate::StreamRoutine(int32_t offset, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        bool changed = false;
        // Read must run for every input, since it updates the trigger and high_count_; |= ensures
        // that, where || would skip inputs after the first change.
        for (Input& in : inputs_) changed |= Read(in, offset + k);
        out_[offset + k] = level_;
        if (changed) SendStatus(GetPlug(kOutput), clock + SampleTime(k), ST_ONE_OFF);
    }
}

void ug_logic_gate::StaticRoutine(int32_t offset, int32_t count) {
    std::fill(out_ + offset, out_ + offset + count, level_);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_logic_gate::IdleRoutine);
}

}  // namespace tl
