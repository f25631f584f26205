/*
 * Runs a circular delay line with feedback over the first size_ samples of the buffer. Run reads
 * at write_index_ plus an offset, then overwrites the write slot with the input plus the fed-back
 * output, so offset 0 gives the full delay and size_ - 1 a single sample. Open and
 * OnPlugStateChange hold the values of control inputs that do not stream in members, and
 * SelectRoutine picks the Run variant that reads just the streaming ones. The output carries the
 * delayed signal without the dry input.
 */
#include "dsp/delays/ug_delay.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

namespace {

// Modulation counts 10 V as 1.0, so the center 0.5 stands for +5 V, where the read offset is 0 and
// the delay full.
constexpr ug_delay::ModulationRange kDelayRange{
    0.5f, "5", "5,-5,5,-5", "Varies the delay time dynamically ( -5V to +5V )", "0.25"};

}  // namespace

ug_delay::ug_delay() : ug_delay(kDelayRange) {}

// range_ is a reference, not a copy, so the range passed in must outlive the module, as a
// namespace-level constant does.
ug_delay::ug_delay(const ModulationRange& range) : range_(range) {}

void ug_delay::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal In", "", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kModulation, AudioPlug(&modulation_, DR_IN, "Modulation", range_.modulation_default,
                                    range_.modulation_range, IO_AUTO_AUDIO_IN, range_.modulation_help));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", ""));
    list.Add(kDelayTime, ValuePlug(&delay_time_, DR_PARAMETER, DT_FLOAT, "Delay Time (secs)", range_.delay_time_default,
                                   "", 0, "Max delay time in Seconds. Limited to maximum 10s."));
    list.Add(kInterpolate, ValuePlug(&interpolate_, DR_PARAMETER, DT_BOOL, "Interpolate Output", "0", "", 0,
                                     "Provides smoother modulation of delay time, but increases CPU load"));
    list.Add(kFeedback, AudioPlug(&feedback_in_, DR_IN, "Feedback", "0", "10,0,10,0", IO_AUTO_AUDIO_IN));
}

int32_t ug_delay::BufferLength(float seconds, float sample_rate) {
    // The negated test also sends a NaN rate to length 1.
    if (!(sample_rate > 0.0f)) return 1;
    // In single precision, as the time and the rate are kept (0.01 s at
    // 44100 Hz is 441 samples, not 440.99…), and clamped before converting:
    // NaN and huge times never reach the integer.
    const float longest = std::max(std::trunc(sample_rate) * kMaxSeconds, 1.0f);
    const float samples = std::trunc(sample_rate * (seconds > 0.0f ? std::min(seconds, kMaxSeconds) : 0.0f));
    return int32_t(std::clamp(samples, 1.0f, longest));
}

void ug_delay::Open() {
    // Must be sized for the longest delay before ResetBuffer runs, which clears size_ samples and
    // relies on the buffer holding that many.
    buffer_.assign(size_t(BufferLength(kMaxSeconds, master->sample_rate())), 0.0f);
    ug_base::Open();
    ResetBuffer();
    feedback_ = CurrentSample(GetPlug(kFeedback));
    SetReadPosition(CurrentSample(GetPlug(kModulation)));
    SelectRoutine();
    SendStatus(GetPlug(kSignalOut), clock, ST_RUN);
}

void ug_delay::ResetBuffer() {
    size_ = BufferLength(delay_time_, master->sample_rate());
    std::fill(buffer_.begin(), buffer_.begin() + size_, 0.0f);
    write_index_ = 0;
}

// The read position (center - m) × size, clamped to the buffer as a float
// before it becomes an index. At the short end it stops one whole sample
// back, with no fraction: reading further would interpolate towards the
// oldest sample instead of the newest.
void ug_delay::SetReadPosition(float modulation) {
    // With size_ = 441, center 0.5 and modulation 0, a is 220.5: offset 220, fraction 0.5 and a
    // delay of 441 - 220.5 = 220.5 samples. A NaN fails the a > 0 test below and becomes 0 before
    // the integer conversion.
    float a = (range_.center - modulation) * float(size_);
    const float last = float(size_ - 1);
    if (!(a > 0.0f)) a = 0.0f;
    if (a > last) a = last;
    read_offset_ = int32_t(a);
    fraction_ = a - float(read_offset_);
}

void ug_delay::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* plug = link->destination;
    // The read position is a share of size_, so a new length means computing it again. Echoes
    // still in the buffer are lost; the choice of routine does not depend on the length.
    if (plug == GetPlug(kDelayTime)) {
        ResetBuffer();
        SetReadPosition(CurrentSample(GetPlug(kModulation)));
        return;
    }
    if (plug == GetPlug(kFeedback)) feedback_ = CurrentSample(plug);
    if (plug == GetPlug(kModulation)) SetReadPosition(CurrentSample(plug));
    SelectRoutine();
}

void ug_delay::SelectRoutine() {
    const bool modulated = GetPlug(kModulation)->status == ST_RUN;
    const bool fed_back = GetPlug(kFeedback)->status == ST_RUN;
    if (interpolate_)
        SelectRoutineFor<true>(modulated, fed_back);
    else
        SelectRoutineFor<false>(modulated, fed_back);
}

template <bool kInterpolated>
void ug_delay::SelectRoutineFor(bool modulated, bool fed_back) {
    if (modulated)
        fed_back ? SetRoutine(&ug_delay::Run<kInterpolated, true, true>)
                 : SetRoutine(&ug_delay::Run<kInterpolated, true, false>);
    else
        fed_back ? SetRoutine(&ug_delay::Run<kInterpolated, false, true>)
                 : SetRoutine(&ug_delay::Run<kInterpolated, false, false>);
}

template <bool kInterpolated, bool kModulated, bool kFedBack>
void ug_delay::Run(int32_t offset, int32_t count) {
    const float* in = in_ + offset;
    const float* modulation = modulation_ + offset;
    const float* feedback = feedback_in_ + offset;
    float* out = out_ + offset;
    float* buffer = buffer_.data();
    const int32_t size = size_;
    const float length = float(size), last = float(size - 1), center = range_.center;
    const float static_feedback = feedback_;
    int32_t w = write_index_;
    int32_t read_offset = read_offset_;
    float fraction = fraction_;
    for (int32_t k = 0; k < count; ++k) {
        if constexpr (kModulated) {
            float a = (center - modulation[k]) * length;
            if (!(a > 0.0f)) a = 0.0f;
            if (a > last) a = last;
            read_offset = int32_t(a);
            fraction = a - float(read_offset);
        }
        // Both terms are below size, so one subtraction is enough to wrap.
        int32_t i = w + read_offset;
        if (i >= size) i -= size;
        float y;
        if constexpr (kInterpolated) {
            // j holds the next newer sample, so the fraction shortens the delay. It is the slot
            // about to be overwritten only at offset size - 1, where the fraction is 0.
            const int32_t j = i + 1 == size ? 0 : i + 1;
            y = (1.0f - fraction) * buffer[i] + fraction * buffer[j];
        } else {
            y = buffer[i];
        }
        out[k] = y;
        float v = y * (kFedBack ? feedback[k] : static_feedback) + in[k];
        // Pushes denormals to zero: recirculating echoes decay into them.
        v += 1e-18f;
        // Adding 1e-40 to 1e-18 rounds it away, so the subtraction leaves 0. Compiler options that
        // allow floating-point reordering could fold the pair and lose this effect.
        v -= 1e-18f;
        // The write must follow the read: at offset 0 both use the same slot, and the opposite
        // order would return the new sample with no delay.
        buffer[w] = v;
        if (++w == size) w = 0;
    }
    write_index_ = w;
    if constexpr (kModulated) {
        read_offset_ = read_offset;
        fraction_ = fraction;
    }
}

}  // namespace tl
