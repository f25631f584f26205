// "VoiceMonitor": watches the signals that leave one voice (the engine wires
// them to its multi-input) and, once none of them has streamed for a block
// and the voice's note was released more than 30 samples ago, asks the
// voice's note source to suspend the voice. It sleeps with its voice.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/input_array.h"
#include "engine/ug_base.h"

namespace tl {

class Voice;

class ug_voice_monitor : public ug_base {
public:
    enum Plug : int32_t { kOutput, kInputs };
    // A voice is never suspended sooner than this after its release.
    static constexpr SampleTime kReleaseGuard = 30;

    ug_voice_monitor() = default;
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_voice_monitor>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_voice_monitor"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void Process(int32_t count) override;
    void Resume() override;
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;
    // Audio thread: whether some watched signal streams.
    bool running() const { return running_; }

private:
    void Check();
    void Watch(int32_t, int32_t) {}

    float* out_ = nullptr;  // summing-module layout: the watched wires are plug 1
    InputArray_Float inputs_;
    Voice* voice_ = nullptr;
    bool running_ = true;
    bool suspend_requested_ = false;
    int32_t countdown_ = 0;
};

}  // namespace tl
