// "VCA": multiplies the signal by a gain from "Volume" through one of three
// response curves. Static inputs give a constant output and the module idles.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/mixing/gain_curves.h"
#include "engine/ug_base.h"

namespace tl {

class ug_vca : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_vca>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_vca"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug { kSignal, kVolume, kOutput, kResponseCurve };

    dsp::VcaCurve Curve() const;
    void StaticGainRoutine(int32_t buffer_offset, int32_t sample_count);
    void LinearRoutine(int32_t buffer_offset, int32_t sample_count);
    void CurveRoutine(int32_t buffer_offset, int32_t sample_count);
    void ConstantRoutine(int32_t buffer_offset, int32_t sample_count);

    float* signal_ = nullptr;
    float* volume_ = nullptr;
    float* out_ = nullptr;
    int16_t curve_ = 1;

    const dsp::ULookup* exp_table_ = nullptr;  // "UVCA Trunc Exp Curve"
    const dsp::ULookup* db_table_ = nullptr;   // "db Curve"
    const dsp::ULookup* curve_table_ = nullptr;
    float gain_ = 0.0f;
    float constant_ = 0.0f;
};

}  // namespace tl
