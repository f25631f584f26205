// "Float Adder": sums every audio wire connected to its one multi-input. The
// engine inserts it where a second source meets an ordinary audio input and
// where polyphonic voices meet shared modules. Static wires are summed once,
// into a constant; only streaming wires are added per sample.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/input_array.h"
#include "engine/ug_base.h"

namespace tl {

class ug_adder : public ug_base {
public:
    // The MIDI adder shares this layout, so the engine inserts either alike.
    enum Plug : int32_t { kOutput, kInputs };
    ug_adder();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_adder>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_adder"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    void Rebuild(SampleTime time);
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* out_ = nullptr;
    InputArray_Float inputs_;
    std::vector<const float*> streaming_;  // sized at Open; never grows while running
    size_t streaming_count_ = 0;
    float constant_ = 0.0f;
};

}  // namespace tl
