// Base of the clocked logic modules ("Step Counter", "Decade Counter",
// "Binary Counter", "Shift Register"). Their inputs come first in the plug
// list and are read through Schmitt triggers; every audio output after them
// is a LogicRampOutput (4-sample edges). While any input streams, the inputs
// are scanned per sample and at each state change the outputs are written up
// to that sample and the module's step runs there; with static inputs the
// step runs at the status change. Once no input streams and every output has
// settled, the module sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/logic/logic_levels.h"
#include "dsp/logic/logic_ramp_output.h"
#include "engine/ug_base.h"

namespace tl {

class ug_logic_complex : public ug_base {
public:
    static constexpr int32_t kMaxInputs = 3;

    // Construction.
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

protected:
    // Construction: the first input_count plugs are the inputs.
    explicit ug_logic_complex(int32_t input_count) : input_count_(input_count) {}
    // Audio thread: inputs changed state at `time`; bit i of rising is set
    // when input i has just turned high.
    virtual void Step(SampleTime time, uint32_t rising) = 0;
    // Open: the level each output starts at (all low by default).
    virtual float InitialLevel(int32_t output) const { return dsp::kLogicLow; }

    bool InputHigh(int32_t input) const { return inputs_[size_t(input)].trigger.high(); }
    int32_t OutputCount() const { return int32_t(outputs_.size()); }
    void SetOutput(int32_t output, SampleTime time, float level) { outputs_[size_t(output)].Set(time, level); }
    // Sets every output from the bits of value (bit i: output i).
    void SetOutputBits(SampleTime time, uint32_t value);

private:
    struct Input {
        const float* buffer = nullptr;
        dsp::SchmittTrigger trigger;
        bool streaming = false;
    };
    // Writes every output over [offset, offset + count); true if any is
    // still active.
    bool RunOutputs(int32_t offset, int32_t count, SampleTime time);
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);
    void OutputRoutine(int32_t buffer_offset, int32_t sample_count);

    int32_t input_count_;
    std::array<Input, kMaxInputs> inputs_{};
    std::vector<dsp::LogicRampOutput> outputs_;  // sized at Open
};

}  // namespace tl
