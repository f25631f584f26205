// "Comparator": "Hi Out Val" (in Volts) while "Input A" is above "Input B",
// else "Lo Out Val" (so equal inputs give the low value). The output streams
// while either input does; static inputs give one block and the module
// sleeps.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl {

class ug_comparator final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_comparator>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_comparator"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug : int32_t { kInputA, kInputB, kOutput, kHigh, kLow };
    float Compare(float a, float b) const { return a > b ? high_ : low_; }
    void BothStreaming(int32_t buffer_offset, int32_t sample_count);
    void AStreaming(int32_t buffer_offset, int32_t sample_count);
    void BStreaming(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* a_ = nullptr;
    float* b_ = nullptr;
    float* out_ = nullptr;
    double high_volts_ = 5.0;
    double low_volts_ = -5.0;
    float high_ = 0.5f;
    float low_ = -0.5f;
};

}  // namespace tl
