// "Sample and Hold": takes "Audio" when "Hold" rises above 0 V, having been
// at or below 0 V since the last take (so a "Hold" that starts high takes
// nothing until it has been low once), and holds it. The output streams while
// "Hold" does; a static "Hold" cannot take anything new until its next
// change, so the module writes one block and sleeps.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl {

class ug_sample_hold final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_sample_hold>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_sample_hold"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug : int32_t { kAudio, kHold, kOutput };
    void Sample(int32_t offset) {
        if (!armed_) {
            armed_ = hold_[offset] <= 0.0f;
        } else if (hold_[offset] > 0.0f) {
            held_ = audio_[offset];
            armed_ = false;
        }
    }
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* audio_ = nullptr;
    float* hold_ = nullptr;
    float* out_ = nullptr;
    bool armed_ = false;
    float held_ = 0.0f;
};

}  // namespace tl
