// "1 KHz Tone": a 1 kHz sine at 5 V amplitude, for checking levels and
// pitch. Streams from the start.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl {

class ug_test_tone final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_test_tone>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_test_tone"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    bool CanSleep() const override { return false; }

private:
    void ToneRoutine(int32_t buffer_offset, int32_t sample_count);

    float* out_ = nullptr;
    float phase_ = 0.0f;
    float increment_ = 0.0f;
};

}  // namespace tl
