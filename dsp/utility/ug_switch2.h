// "Switch (Many->1)": copies the "Spare Input" (one plug per wire) picked by
// "Choice" (clamped to them) to "Output", whose status follows the picked
// input's (at least a one-off change when the choice moves). A static pick
// is copied for one block, then the module sleeps; with no inputs the output
// stays at 0 V.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class ug_switch2 final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_switch2>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_switch2"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug : int32_t { kChoice, kOutput, kFirstInput };
    void CopyRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticCopyRoutine(int32_t buffer_offset, int32_t sample_count);

    int16_t choice_ = 0;
    float* out_ = nullptr;
    std::vector<UPlug*> inputs_;  // sized at Open
    int32_t selected_ = -1;
    const float* source_ = nullptr;
};

}  // namespace tl
