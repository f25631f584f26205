// "Switch (1->Many)" (and the old "Z-Filter obsolete"): routes "Input" to
// the output picked by "Choice" among its "Spare Output" plugs (one per
// wire; the choice is clamped to them). An output that loses the input drops
// to 0 V for a block and stops; the one that gains it takes the input's
// status. With a static input the copy runs one block, then the module
// sleeps; with no outputs it does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class ug_switch final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_switch>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_switch"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug : int32_t { kChoice, kInput, kFirstOutput };
    struct Output {
        UPlug* plug;
        float* buffer;
        int32_t zero_left;  // samples of 0 V still to write
    };
    int32_t Selected() const;
    void CopyRoutine(int32_t buffer_offset, int32_t sample_count);

    int16_t choice_ = 0;
    float* in_ = nullptr;
    std::vector<Output> outputs_;  // sized at Open
    int32_t selected_ = -1;
    bool streaming_ = false;
};

}  // namespace tl
