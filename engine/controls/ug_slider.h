// "Slider": a panel slider, knob or button. Its value (volts / 10) lies
// between "Lo Value" and "Hi Value"; "Signal Out" glides to each new value
// (a short ramp for the button appearances) and is constant otherwise.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "engine/controls/ug_control.h"
#include "engine/midi/smart_output.h"

namespace tl {

class ug_slider : public ug_control {
public:
    enum SliderPlug : int32_t {
        kSignalOut = kControlPlugCount,
        kLoValue,
        kHiValue,
        kAppearance,
        kShowReadout,
        kShowTitle,
    };
    // Ramp in samples for the button appearances; other appearances glide
    // for 1/32 s.
    static constexpr int32_t kButtonRamp = 4;

    ug_slider();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_slider>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_slider"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: starts at the document's value for the current program.
    void Open() override;

    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;
    void LoadFromPatch(int32_t program, bool smooth) override;
    bool OnControllerValue(float normalised) override;
    // UI/control thread: the value in volts, "%.3f".
    std::string ValueText() const override;
    // Any thread: the output value (volts / 10) the audio thread last set.
    float Value() const { return shown_value_.load(); }

private:
    int32_t RampLength() const;
    // Moves the output to value_ over length samples (0: at once).
    void Output(int32_t length);
    void Publish();
    void OutputRoutine(int32_t buffer_offset, int32_t sample_count);

    float value_ = 0.0f;
    float lo_ = 0.0f;
    float hi_ = 10.0f;
    int16_t appearance_ = 1;
    bool show_readout_ = true;
    bool show_title_ = true;
    smart_output output_{smart_output::kLinear, kButtonRamp};
    std::atomic<float> shown_value_{0.0f};
};

}  // namespace tl
