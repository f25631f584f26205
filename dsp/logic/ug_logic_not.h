// "NOT Gate": 5 V out while the input reads low, 0 V while it reads high
// (through the Schmitt trigger). Each flip is sent as ST_ONE_OFF at its
// sample, so readers never need to stream the output; a streaming input is
// read per sample, a static one gives one block of output and the module
// sleeps.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/logic/logic_levels.h"
#include "engine/ug_base.h"

namespace tl {

class ug_logic_not final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_logic_not>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_logic_not"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug : int32_t { kSignalIn, kSignalOut };
    float Level() const { return trigger_.high() ? dsp::kLogicLow : dsp::kLogicHigh; }
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* out_ = nullptr;
    dsp::SchmittTrigger trigger_;
};

}  // namespace tl
