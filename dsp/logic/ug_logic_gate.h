// Base of "AND Gate", "OR Gate", "XOR Gate", "NAND Gate" and "NOR Gate": any
// number of inputs (one plug per wire), each read through a Schmitt trigger,
// and one output at 5 V or 0 V. The output changes on the exact sample where
// an input's state change flips it, with ST_ONE_OFF at that sample, so
// readers never need to stream it. While any input streams the inputs are
// read per sample; otherwise the module writes one block and sleeps.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/logic/logic_levels.h"
#include "engine/ug_base.h"

namespace tl {

class ug_logic_gate : public ug_base {
public:
    // Construction.
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

protected:
    enum Plug : int32_t { kOutput, kInputs };
    // The gate's function of n inputs of which `high` are high.
    virtual bool Evaluate(int32_t high, int32_t n) const = 0;

private:
    struct Input {
        const float* buffer;
        dsp::SchmittTrigger trigger;
        int32_t status;
    };
    // Reads input i at sample offset; true when the output changed.
    bool Read(Input& in, int32_t offset);
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* out_ = nullptr;
    std::vector<Input> inputs_;  // sized at Open
    int32_t high_count_ = 0;
    float level_ = dsp::kLogicLow;
};

// Output high when every input is high (so with no inputs at all).
class ug_logic_AND final : public ug_logic_gate {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_AND>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_AND"; }

protected:
    bool Evaluate(int32_t high, int32_t n) const override { return high == n; }
};

// Output high when at least one input is high.
class ug_logic_OR final : public ug_logic_gate {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_OR>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_OR"; }

protected:
    bool Evaluate(int32_t high, int32_t) const override { return high > 0; }
};

// Output high when exactly one input is high.
class ug_logic_XOR final : public ug_logic_gate {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_XOR>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_XOR"; }

protected:
    bool Evaluate(int32_t high, int32_t) const override { return high == 1; }
};

// Output high when at least one input is low.
class ug_logic_NAND final : public ug_logic_gate {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_NAND>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_NAND"; }

protected:
    bool Evaluate(int32_t high, int32_t n) const override { return high < n; }
};

// Output high when no input is high (so with no inputs at all).
class ug_logic_NOR final : public ug_logic_gate {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_NOR>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_NOR"; }

protected:
    bool Evaluate(int32_t high, int32_t) const override { return high == 0; }
};

}  // namespace tl
