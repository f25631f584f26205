// "Pan": mono input to a left and right output, with a volume control and a
// choice of pan law.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/mixing/gain_curves.h"
#include "engine/ug_base.h"

namespace tl {

class ug_pan : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_pan>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_pan"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

protected:
    // Construction: the shared curves (the cross-fader uses them too).
    void FetchTables();
    dsp::FadeLaw Law() const;
    // The law's curve table, or null for equal intensity.
    const dsp::ULookup* LawTable() const;

    int16_t fade_law_ = 1;
    const dsp::ULookup* equal_power_ = nullptr;      // "Equal Power Curve"
    const dsp::ULookup* sin_equal_power_ = nullptr;  // "Sin Equal Power Curve"
    const dsp::ULookup* db_curve_ = nullptr;         // "db Curve"

private:
    enum Plug { kInput, kPan, kLeftOut, kRightOut, kVolume, kFadeLaw };

    void UpdateStaticGains();
    void ModulatedRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticGainRoutine(int32_t buffer_offset, int32_t sample_count);
    void ConstantRoutine(int32_t buffer_offset, int32_t sample_count);

    float* input_ = nullptr;
    float* pan_ = nullptr;
    float* left_ = nullptr;
    float* right_ = nullptr;
    float* volume_ = nullptr;
    float left_gain_ = 0.0f;
    float right_gain_ = 0.0f;
};

}  // namespace tl
