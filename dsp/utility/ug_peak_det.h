// "Peak Follower": a level that follows the magnitude of the input, rising
// with the "Attack" time constant and falling with the "Decay" one (1 ms per
// Volt, at least 10 us). The output streams from the start and the module
// never sleeps: the level is always moving towards the input.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl {

class ug_peak_det final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_peak_det>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_peak_det"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;
    bool CanSleep() const override { return false; }

    // The per-sample coefficient for a rate input value (sample units).
    static float Coefficient(float rate, float sample_rate);

private:
    enum Plug : int32_t { kSignalIn, kAttack, kDecay, kSignalOut };
    static float Follow(float level, float in, float attack, float decay) {
        const float a = in < 0.0f ? -in : in;
        level = a + (level - a) * (a > level ? attack : decay);
        // Adding and taking away a tiny value rounds a decaying level to a
        // grid far above the denormals (it settles near 1e-23, or at 0).
        level += 1e-18f;
        level -= 1e-18f;
        return level;
    }
    void StaticRatesRoutine(int32_t buffer_offset, int32_t sample_count);
    void StreamingRatesRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* attack_ = nullptr;
    float* decay_ = nullptr;
    float* out_ = nullptr;
    float level_ = 0.0f;
    float attack_coefficient_ = 0.0f;
    float decay_coefficient_ = 0.0f;
};

}  // namespace tl
