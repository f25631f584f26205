/*
 * Renders a phase-distorted cosine, one block at a time. Open fetches the lookup tables, builds
 * the corner list and picks a routine; OnPlugStateChange refreshes the fixed-pitch increment, the
 * corners and the routine when an input changes. Generate bends the running phase through the
 * current wave's corners, reads the cosine there and subtracts a slowly tracked DC level. Phase,
 * playing wave, segment and DC level persist between blocks, so block borders leave no seam.
 */
#include "dsp/oscillators/ug_oscillator_pd.h"

#include <cmath>

#include "dsp/oscillators/wavetable_set.h"
#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"

namespace tl {

namespace {

struct WaveShape {
    int32_t count;
    bool reso;
    // Worked example: Square at depth 0.97 has its corners at 0, 0.2425, 0.2575, 0.7425, 0.7575
    // and 1, so the phase rests at 0, jumps to a half cycle, rests, then jumps to 1.
    float points[6][3];  // {x0, y, dx}; for reso waves {x0, window, 0}
};

// Indexed by wave code. Every wave starts at position 0 and ends at 1 at any
// depth up to 0.97, and its positions never decrease, so each phase in a
// cycle falls in a segment of non-zero width.
constexpr WaveShape kWaves[] = {
    {3, false, {{0, 0, 0}, {0.5f, 0.5f, -0.5f}, {1, 1, 0}}},                                              // Saw
    {6, false, {{0, 0, 0}, {0, 0, 0.25f}, {0.5f, 0.5f, -0.25f}, {0.5f, 0.5f, 0.25f}, {1, 1, -0.25f}, {1, 1, 0}}},  // Square
    {4, false, {{0, 0, 0}, {0, 0, 0.5f}, {1, 1, -0.5f}, {1, 1, 0}}},                                      // Pulse
    {3, false, {{0, 0, 0}, {0.5f, 1, -0.5f}, {1, 2, 0}}},                                                 // Dbl Sine
    {4, false, {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, -0.5f}, {1, 1, 0}}},                                   // Saw-Pulse
    {2, true, {{0, 1, 0}, {1, 0, 0}}},                                                                    // Reso1
    {3, true, {{0, 0, 0}, {0.5f, 1, 0}, {1, 0, 0}}},                                                      // Reso2
    {3, true, {{0, 1, 0}, {0.5f, 1, 0}, {1, 0, 0}}},                                                      // Reso3
};
// Wave codes index the table directly, so its order must match the Wave enum and the plug's list
// text.
constexpr int16_t kWaveCount = int16_t(sizeof kWaves / sizeof kWaves[0]);

// 0.5 × cos(2πp) over 512 steps and two guard entries, built once.
const dsp::ULookup& CosineTable() {
    static const std::unique_ptr<const dsp::WavetableSet> set = [] {
        auto s = std::make_unique<dsp::WavetableSet>();
        dsp::BuildWavetableSet(*s, dsp::WaveSeries::kCosine, false, 512);
        return s;
    }();
    // The cosine series has a single harmonic, so the set holds just one table.
    return *set->tables.front();
}

}  // namespace

void ug_oscillator_pd::ListInterface(InterfaceList& list) {
    list.Add(kPitch, AudioPlug(&pitch_, DR_IN, "Pitch", "5", "100, 0, 10, 0", IO_AUTO_AUDIO_IN,
                               "1 Volt per Octave, 5V = Middle A"));
    list.Add(kModulationDepth, AudioPlug(&depth_, DR_IN, "Modulation Depth", "5", "", IO_AUTO_AUDIO_IN,
                                         "Controls Waveshape distortion. 0 to 10 Volts = 0 to 100%"));
    list.Add(kAudioOut, AudioPlug(&out_, DR_OUT, "Audio Out", "0"));
    list.Add(kWave1, ValuePlug(&wave1_, DR_IN, DT_ENUM, "Wave1", "0",
                               "Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3", IO_AUTO_AUDIO_IN,
                               "Selects different wave shapes"));
    list.Add(kWave2, ValuePlug(&wave2_, DR_IN, DT_ENUM, "Wave2", "0",
                               "None=-1,Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3", IO_AUTO_AUDIO_IN,
                               "Selects different wave shapes"));
    list.Add(kFreqScale, ValuePlug(&freq_scale_, DR_PARAMETER, DT_ENUM, "Freq Scale", "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                                   "Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

// The coefficient of a one-pole tracker with its cutoff near 7 Hz; at 44100 Hz it is about
// 0.000997.
double ug_oscillator_pd::DcCoefficient(float sample_rate) {
    return 2.0 * std::sin(7.0 * double(3.1415927f) / double(sample_rate));
}

void ug_oscillator_pd::Open() {
    sample_rate_ = master->sample_rate();
    pitch_table_ = &dsp::OscPitchLookup(sample_rate_);
    cosine_ = &CosineTable();
    dc_coefficient_ = DcCoefficient(sample_rate_);
    ug_base::Open();
    increment_ = 0;
    BuildBreakpoints();
    SelectRoutine();
    SendStatus(GetPlug(kAudioOut), clock, ST_RUN);
}

// Wave1 falls back to Saw instead of kNone, so at least one wave is stored and Generate has a
// segment to read.
void ug_oscillator_pd::BuildBreakpoints() {
    // A stored value outside the lists plays Saw as Wave1 and nothing as Wave2.
    const int16_t waves[2] = {wave1_ >= 0 && wave1_ < kWaveCount ? wave1_ : int16_t(kSaw),
                              wave2_ >= 0 && wave2_ < kWaveCount ? wave2_ : int16_t(kNone)};
    int32_t n = 0;
    wave_count_ = 0;
    for (const int16_t code : waves) {
        if (code == kNone) continue;
        const WaveShape& shape = kWaves[code];
        wave_begin_[wave_count_] = n;
        wave_reso_[wave_count_] = shape.reso;
        for (int32_t i = 0; i < shape.count; ++i)
            breakpoints_[size_t(n++)] = {shape.points[i][0], shape.points[i][1], shape.points[i][2]};
        wave_end_[wave_count_] = n;
        ++wave_count_;
    }
    // The old indices may lie outside the new list, so both restart. phase_ is kept: Wave1 enters
    // mid-cycle and the search in Generate walks forward to the right segment.
    wave_ = 0;
    breakpoint_ = 0;
}

void ug_oscillator_pd::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* plug = link->destination;
    // A streaming pitch is converted sample by sample in Generate, so the stored increment matters
    // only once the pitch holds still.
    if ((plug == GetPlug(kPitch) || plug == GetPlug(kFreqScale)) && status != ST_RUN)
        increment_ = dsp::pitch_to_increment(CurrentSample(GetPlug(kPitch)), dsp::FreqScale(freq_scale_ == 1),
                                             *pitch_table_, sample_rate_);
    if (plug == GetPlug(kWave1) || plug == GetPlug(kWave2)) BuildBreakpoints();
    SelectRoutine();
}

void ug_oscillator_pd::SelectRoutine() {
    // The plug's own status is read, because the notification may concern another plug.
    if (GetPlug(kPitch)->status == ST_RUN)
        SetRoutine(&ug_oscillator_pd::Generate<true>);
    else
        SetRoutine(&ug_oscillator_pd::Generate<false>);
}

template <bool kStreamingPitch>
void ug_oscillator_pd::Generate(int32_t offset, int32_t count) {
    const float* pitch = pitch_ + offset;
    const float* depth_in = depth_ + offset;
    float* out = out_ + offset;
    const float* cosine = cosine_->data.data();
    const dsp::FreqScale scale = dsp::FreqScale(freq_scale_ == 1);
    const double h = dc_coefficient_;
    double dc = dc_;
    uint32_t phase = phase_;
    for (int32_t k = 0; k < count; ++k) {
        float depth = depth_in[k];
        // Written as a negated test so that NaN also becomes 0.
        if (!(depth > 0.0f)) depth = 0.0f;
        if (depth > kMaxDepth) depth = kMaxDepth;
        // Keeping 23 bits makes the conversion to float exact and t strictly below 1; rounding all
        // 32 bits could give 1, past the last segment.
        const float t = float(phase >> 9) * (1.0f / 8388608.0f);

        // The segment holding t: moves at most a few corners per sample.
        const bool reso = wave_reso_[wave_];
        const float shift = reso ? 0.0f : depth;
        const int32_t first = wave_begin_[wave_], last = wave_end_[wave_] - 1;
        const Breakpoint* bp = breakpoints_.data();
        // The search resumes from the previous segment and must run both ways, since depth can
        // move a corner past t. With Saw at t = 0.3, depth 0.5 puts the corner at 0.25 (second
        // segment), while depth 0.2 puts it at 0.4 (first segment).
        int32_t b = breakpoint_;
        while (b + 1 < last && bp[b + 1].x0 + bp[b + 1].dx * shift <= t) ++b;
        while (b > first && bp[b].x0 + bp[b].dx * shift > t) --b;
        breakpoint_ = b;
        // Here x0 <= t < x1 (every wave runs from 0 to 1), so x1 > x0.
        const float x0 = bp[b].x0 + bp[b].dx * shift, x1 = bp[b + 1].x0 + bp[b + 1].dx * shift;
        // Saw at depth 0.5 and t = 0.125: the segment runs from 0 to 0.25 and the phase from 0 to
        // 0.5, giving 0.25.
        const float value = bp[b].y + (t - x0) / (x1 - x0) * (bp[b + 1].y - bp[b].y);

        // Phases of a cycle and more (Dbl Sine, Reso) wrap: through 64 bits,
        // keeping the low 32.
        const float cycles = reso ? (10.0f * depth + 1.0f) * t : value;
        const uint32_t p = uint32_t(int64_t(double(cycles) * 4294967296.0));
        // The top 9 bits pick one of 512 entries, so i + 1 reaches at most the guard entry 512.
        const uint32_t i = p >> 23;
        const float f = float(p & 0x7FFFFFu) * (1.0f / 8388608.0f);
        const float c = cosine[i] + f * (cosine[i + 1] - cosine[i]);
        // As the window closes, a Reso wave settles at 0.5, the cosine's peak, even if the cosine
        // is cut mid-cycle. The other waves also start and end a cycle at 0.5, so changing waves
        // makes no step.
        const float w = reso ? 0.5f - 0.5f * value + value * c : c;

        out[k] = float(w - dc);
        dc -= h * (dc - w);

        const uint32_t increment =
            kStreamingPitch ? dsp::pitch_to_increment(pitch[k], scale, *pitch_table_, sample_rate_) : increment_;
        const uint32_t before = phase;
        phase += increment;
        // The unsigned sum wraps at the end of a cycle, which shows as a smaller phase.
        if (phase < before) {
            wave_ = wave_ + 1 < wave_count_ ? wave_ + 1 : 0;
            // The segment index must move into the new wave's range, or the search would start
            // among the other wave's corners.
            breakpoint_ = wave_begin_[wave_];
        }
    }
    phase_ = phase;
    dc_ = dc;
}

}  // namespace tl
