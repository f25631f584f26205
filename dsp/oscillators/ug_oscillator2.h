// "Oscillator" / "New Osc": the main audio oscillator. Seven waveforms,
// 1 V/octave or 1 V/kHz pitch, pulse width, hard sync and phase modulation;
// the signal path is OscillatorCore. The output always streams.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/oscillators/oscillator_core.h"
#include "engine/ug_base.h"

namespace tl {

class ug_oscillator2 : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_oscillator2>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_oscillator2"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug { kPitch, kPulseWidth, kWaveform, kAudioOut, kSync, kPhaseMod, kFreqScale, kPmDepth, kSmoothPeaks };

    void Generate(int32_t buffer_offset, int32_t sample_count) { core_.Process(buffer_offset, sample_count); }
    void ResetModulationHistory();
    void ApplySettings();

    float* pitch_ = nullptr;
    float* pulse_width_ = nullptr;
    float* out_ = nullptr;
    float* sync_ = nullptr;
    float* phase_mod_ = nullptr;
    float* pm_depth_ = nullptr;
    int16_t waveform_ = 1;
    int16_t freq_scale_ = 0;
    bool smooth_peaks_ = true;
    dsp::OscillatorCore core_;
};

}  // namespace tl
