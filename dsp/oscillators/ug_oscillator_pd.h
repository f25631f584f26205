// "Phase Dist Osc": a phase-distortion oscillator. Each cycle reads a cosine
// through a bent phase: a piecewise-linear breakpoint curve whose corners
// move with "Modulation Depth" (Saw, Square, Pulse, Dbl Sine, Saw-Pulse).
// The three Reso waves instead read the cosine at a multiple of the phase
// that grows with the depth, under a window that falls across the cycle.
// With "Wave2" set, cycles alternate Wave1, Wave2, Wave1, ... A gentle
// high-pass removes the DC the shapes leave. The output always streams.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "dsp/tables/lookup_table.h"
#include "dsp/tables/pitch.h"
#include "engine/ug_base.h"

namespace tl {

class ug_oscillator_pd : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_oscillator_pd>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_oscillator_pd"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    enum Plug { kPitch, kModulationDepth, kAudioOut, kWave1, kWave2, kFreqScale };

    // Wave codes of "Wave1" and "Wave2"; "Wave2" also takes kNone.
    enum Wave : int16_t { kNone = -1, kSaw, kSquare, kPulse, kDoubleSine, kSawPulse, kReso1, kReso2, kReso3 };
    static constexpr float kMaxDepth = 0.97f;

    // Any thread: the cutoff coefficient of the DC-removing high-pass.
    static double DcCoefficient(float sample_rate);

private:
    // A corner of the bent phase: at x0 + dx × depth the phase is y (in
    // cycles). Reso waves keep the window level in y and have no dx.
    struct Breakpoint {
        float x0;
        float y;
        float dx;
    };
    static constexpr int32_t kMaxBreakpoints = 12;  // two waves of at most six

    void BuildBreakpoints();
    void SelectRoutine();
    template <bool kStreamingPitch>
    void Generate(int32_t buffer_offset, int32_t sample_count);

    float* pitch_ = nullptr;
    float* depth_ = nullptr;
    float* out_ = nullptr;
    int16_t wave1_ = kSaw;
    int16_t wave2_ = kSaw;
    int16_t freq_scale_ = 0;

    const dsp::ULookup_Integer* pitch_table_ = nullptr;  // "osc pitch lookup"
    const dsp::ULookup* cosine_ = nullptr;               // 0.5 × cos, 512 steps
    float sample_rate_ = 44100.0f;
    uint32_t phase_ = 0;
    uint32_t increment_ = 0;  // for a pitch that does not stream
    std::array<Breakpoint, kMaxBreakpoints> breakpoints_{};
    int32_t wave_begin_[2] = {0, 0};  // first breakpoint of each wave
    int32_t wave_end_[2] = {0, 0};    // one past its last
    bool wave_reso_[2] = {false, false};
    int32_t wave_count_ = 1;
    int32_t wave_ = 0;        // the wave playing this cycle
    int32_t breakpoint_ = 0;  // start of the segment found last
    // The high-pass state. A float would stall about 1.5e-5 short of a
    // constant wave, where each step falls below its precision.
    double dc_ = 0.0;
    double dc_coefficient_ = 0.0;
};

}  // namespace tl
