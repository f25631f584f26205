// "Clipper": limits "Signal In" to "Hi Limit" above and "Lo Limit" below
// (the high limit is tested first, so with the limits crossed everything
// above the high limit gives the high limit). The output streams while any
// input does; static inputs give one block and the module sleeps.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl {

class ug_clipper final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_clipper>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_clipper"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    static float Clip(float in, float hi, float lo) { return in > hi ? hi : (in < lo ? lo : in); }

private:
    enum Plug : int32_t { kSignalIn, kHiLimit, kLoLimit, kSignalOut };
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* hi_ = nullptr;
    float* lo_ = nullptr;
    float* out_ = nullptr;
};

}  // namespace tl
