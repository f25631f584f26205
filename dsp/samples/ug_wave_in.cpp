/*
 * Plays a wave file held in memory whenever the gate rises, resampled to follow the pitch voltage.
 * GateScanRoutine splits each span at the gate's edges, calls StartPlayback at a rising one and
 * runs sound_ in between; ChooseSound points sound_ at silence or at a Play variant. Play steps a
 * 24-bit fractional phase through buffer_, and Refill converts the next part of the file when the
 * read pointer nears the buffer's end. Gate and pitch changes act only on the file that Open has
 * read.
 */
#include "dsp/samples/ug_wave_in.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/archive/archive_reader.h"
#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"
#include "registry/module_registry.h"

namespace tl {

namespace {

constexpr double kMaxIncrement = 2147483648.0;  // 128 frames per output sample

// Float samples play as they are, over-range too; what no file of sound
// holds (not a number, infinities, magnitudes beyond 60 dB over full scale)
// is damage, limited so that the interpolation's sums stay finite.
constexpr float kFloatSampleLimit = 1000.0f;
float Playable(float v) { return std::isfinite(v) ? std::clamp(v, -kFloatSampleLimit, kFloatSampleLimit) : 0.0f; }

}  // namespace

void ug_wave_in::ListInterface(InterfaceList& list) {
    list.Add(kGate, AudioPlug(&gate_, DR_IN, "Gate", "1", "", IO_AUTO_AUDIO_IN, "Triggers wave file playback"));
    list.Add(kPitchShift, AudioPlug(&pitch_, DR_IN, "Pitch Shift", "5", "100, 0, 10, 0", IO_AUTO_AUDIO_IN,
                                    "1 Volt per Octave, 5V = Original Pitch"));
    list.Add(kLeftOut, AudioPlug(&left_, DR_OUT, "Left Out", ""));
    list.Add(kRightOut, AudioPlug(&right_, DR_OUT, "Right Out", ""));
    list.Add(kFileName, ValuePlug(&file_name_, DR_IN, DT_TEXT, "File Name", "Wavefile", "wav", IO_EDITOR_HINT,
                                  "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory."));
    list.Add(kMode, ValuePlug(&mode_, DR_IN, DT_ENUM, "Mode", "1", "File,Soundcard In", 0,
                              "Selects either live audio or Wave file playback"));
}

void ug_wave_in::Open() {
    ug_base::Open();
    kernel_ = dsp::SincInterpolationKernel().data.data();
    last_opened_.clear();
    file_open_ = mode_ == kFileMode && OpenFile();
    playing_ = false;
    // A gate already high at the first scan therefore counts as a rising edge and starts the file.
    gate_state_ = false;
    sound_ = static_cast<ProcessRoutine>(&ug_wave_in::SilentRoutine);
    static_countdown = BlockSize();
    if (file_open_)
        SetRoutine(&ug_wave_in::GateScanRoutine);
    else
        SetRoutine(&ug_wave_in::SilenceThenIdle);
}

bool ug_wave_in::OpenFile() {
    wave_ = dsp::WaveData{};
    if (file_name_.empty()) return false;
    std::unique_ptr<archive::ByteSource> source = master->registry().OpenForReading(file_name_, "wav");
    const dsp::WaveError error = source ? dsp::ReadWave(*source, wave_) : dsp::WaveError::kCantOpen;
    if (error != dsp::WaveError::kNone) {
        wave_ = dsp::WaveData{};
        Message(dsp::WaveErrorMessage(error, file_name_));
        return false;
    }
    last_opened_ = file_name_;
    return true;
}

void ug_wave_in::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* plug = link->destination;
    if (plug == GetPlug(kGate)) {
        // Kept at ST_ONE_OFF or above, so a gate that has just settled is scanned once more for an
        // edge; that scan then lowers it to ST_STOP.
        gate_status_ = std::max<int32_t>(status, ST_ONE_OFF);
        if (file_open_) SetRoutine(&ug_wave_in::GateScanRoutine);
    } else if (plug == GetPlug(kPitchShift)) {
        pitch_status_ = status;
        // While nothing plays, keeping the status is enough: StartPlayback reads the pitch itself.
        if (playing_) {
            SetIncrement(CurrentSample(plug));
            ChooseSound();
        }
    } else if (plug == GetPlug(kFileName) || plug == GetPlug(kMode)) {
        // The file is read when the engine is built, never here.
        const bool changed = plug == GetPlug(kMode) || (mode_ == kFileMode && file_name_ != last_opened_);
        if (changed && !(flags & UG_CLONE) && time > kSettleSamples) Message("For change to take effect, Restart sound");
    }
}

void ug_wave_in::SetIncrement(float pitch) {
    // Octaves from 5 V, as 2^24-scaled steps per output sample for a file at
    // 1 Hz, then times the file's rate.
    double steps = std::exp2((double(pitch) - 0.5) * double(120.0f * 0.083333336f)) / double(master->sample_rate()) * 16777216.0;
    if (!(steps > 0.0)) steps = 0.0;
    steps = std::min(std::trunc(steps), kMaxIncrement);
    // At 6 V (0.6 in the buffer), a 48000 Hz file at 48000 Hz output gets 699 steps, and 699 times
    // 48000 is 33552000, just under two frames of 2^24. The cap leaves room in 32 bits for adding
    // the phase.
    increment_ = uint32_t(std::min(steps * double(wave_.sample_rate), kMaxIncrement));
}

void ug_wave_in::ChooseSound() {
    const bool streaming = pitch_status_ == ST_RUN;
    if (!playing_)
        sound_ = static_cast<ProcessRoutine>(&ug_wave_in::SilentRoutine);
    else if (wave_.channels == 1)
        sound_ = streaming ? static_cast<ProcessRoutine>(&ug_wave_in::Play<1, true>)
                           : static_cast<ProcessRoutine>(&ug_wave_in::Play<1, false>);
    else
        sound_ = streaming ? static_cast<ProcessRoutine>(&ug_wave_in::Play<2, true>)
                           : static_cast<ProcessRoutine>(&ug_wave_in::Play<2, false>);
}

void ug_wave_in::StartPlayback(int32_t buffer_offset) {
    const int32_t ch = wave_.channels;
    phase_ = 0;
    bytes_read_ = 0;
    // Refill carries the buffer's last eight frames over as history, 16 floats in stereo; zeroing
    // them lets the interpolation see silence before the first frame.
    std::fill(buffer_.end() - 16, buffer_.end(), 0.0f);
    playing_ = true;
    Refill(true);
    // Set after Refill, which moves the pointer back. The first frame lies behind eight frames of
    // history, and the limit leaves room for the four frames the kernel reads ahead.
    read_pointer_ = 8 * ch;
    refill_limit_ = kBufferSize - 4 * ch;
    SendStatus(GetPlug(kLeftOut), clock, ST_RUN);
    SendStatus(GetPlug(kRightOut), clock, ST_RUN);
    SetIncrement(pitch_[buffer_offset]);
    ChooseSound();
}

// Returns true when the sound is over. That is noticed one refill after the last data was read, so
// the final samples are played out first.
bool ug_wave_in::Refill(bool gate_high) {
    const uint32_t size = uint32_t(wave_.data.size());
    if (bytes_read_ >= size) {
        playing_ = false;
        ChooseSound();
        return true;
    }
    const int32_t history = 8 * wave_.channels;
    std::copy(buffer_.end() - history, buffer_.end(), buffer_.begin());
    const int32_t want = kBufferSize - history;
    float* dst = buffer_.data() + history;
    const uint32_t width = wave_.bits / 8;
    const uint8_t* data = wave_.data.data();
    int32_t filled = 0;
    while (filled < want && bytes_read_ < size) {
        // The gate counts only at a refill: while it is high, reading wraps from loop_end to
        // loop_start; once low, reading runs on to the end of the file.
        const bool looping = wave_.has_loop && gate_high && bytes_read_ < wave_.loop_end;
        const uint32_t stop = looping ? wave_.loop_end : size;
        const int32_t n = int32_t(std::min<uint32_t>((stop - bytes_read_) / width, uint32_t(want - filled)));
        const uint8_t* p = data + bytes_read_;
        float* out = dst + filled;
        switch (wave_.bits) {
        case 8:
            for (int32_t i = 0; i < n; ++i) out[i] = float(int32_t(p[i]) - 127) * 0.00390625f;
            break;
        case 16:
            // The bytes are little-endian: 00 40 is 0x4000, or 16384, which becomes 0.5.
            for (int32_t i = 0; i < n; ++i) out[i] = float(int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8))) * (1.0f / 32768.0f);
            break;
        default:
            for (int32_t i = 0; i < n; ++i) {
                float v;
                std::memcpy(&v, p + 4 * i, 4);
                out[i] = Playable(v);
            }
            break;
        }
        filled += n;
        bytes_read_ += uint32_t(n) * width;
        if (looping && bytes_read_ >= wave_.loop_end) bytes_read_ = wave_.loop_start;
        // Less than one whole sample is left before stop; without this the loop would never end.
        if (n == 0) break;
    }
    std::fill(dst + filled, buffer_.end(), 0.0f);
    // The contents moved down by want, so the pointer follows to stay on the same frame.
    read_pointer_ -= want;
    return false;
}

void ug_wave_in::SilentRoutine(int32_t offset, int32_t count) {
    // A whole block of zeros has been written by now, so the buffers are already silent.
    if (static_countdown <= 0) return;
    std::fill(left_ + offset, left_ + offset + count, 0.0f);
    std::fill(right_ + offset, right_ + offset + count, 0.0f);
    static_countdown -= count;
}

void ug_wave_in::SilenceThenIdle(int32_t offset, int32_t count) {
    SilentRoutine(offset, count);
    if (static_countdown <= 0) SetRoutine(&ug_wave_in::IdleRoutine);
}

template <int kChannels, bool kStreamingPitch>
void ug_wave_in::Play(int32_t offset, int32_t count) {
    float* left = left_ + offset;
    float* right = right_ + offset;
    const float* gate = gate_ + offset;
    for (int32_t k = 0; k < count; ++k) {
        if constexpr (kStreamingPitch) SetIncrement(pitch_[offset + k]);
        phase_ += increment_;
        // The upper eight bits are whole frames: 0x01800000 moves on one frame and leaves a phase
        // of one half.
        if (phase_ > 0xFFFFFFu) {
            read_pointer_ += int32_t(phase_ >> 24) * kChannels;
            phase_ &= 0xFFFFFFu;
        }
        while (read_pointer_ >= refill_limit_) {
            if (Refill(gate[k] > 0.0f)) {
                SendStatus(GetPlug(kLeftOut), clock + SampleTime(k), ST_STOP);
                SendStatus(GetPlug(kRightOut), clock + SampleTime(k), ST_STOP);
                std::fill(left + k, left + count, 0.0f);
                std::fill(right + k, right + count, 0.0f);
                // Refill has already switched sound_ to SilentRoutine, which needs a new countdown
                // to clear a whole block.
                static_countdown = BlockSize();
                return;
            }
        }
        // The kernel rows for the phase, blended; full scale gives 0.5.
        const uint32_t row = phase_ >> 19;
        const float f = float(phase_ & 0x7FFFFu) * (1.0f / 524288.0f);
        const float* a = kernel_ + 8 * row;
        const float* s = buffer_.data() + read_pointer_ - 3 * kChannels;
        float l = 0.0f, r = 0.0f;
        for (int32_t m = 0; m < 8; ++m) {
            const float w = a[m] + (a[m + 8] - a[m]) * f;
            l += s[m * kChannels] * w;
            if constexpr (kChannels == 2) r += s[m * kChannels + 1] * w;
        }
        left[k] = l * 0.5f;
        right[k] = (kChannels == 2 ? r : l) * 0.5f;
    }
}

void ug_wave_in::GateScanRoutine(int32_t offset, int32_t count) {
    if (gate_status_ == ST_STOP) {
        (this->*sound_)(offset, count);
        return;
    }
    const float* gate = gate_ + offset;
    const SampleTime start = clock;
    int32_t k = 0;
    // With 8 samples and a rise at 3, sound_ runs for 0 to 2, StartPlayback acts at 3, and the new
    // sound runs from 3 to 7. A falling edge only flips gate_state_; Play sees the low gate at its
    // next refill.
    while (k < count) {
        int32_t j = k;
        while (j < count && (gate[j] > 0.0f) == gate_state_) ++j;
        if (j > k) {
            clock = start + SampleTime(k);
            (this->*sound_)(offset + k, j - k);
        }
        if (j < count) {
            gate_state_ = !gate_state_;
            if (gate_state_) {
                clock = start + SampleTime(j);
                StartPlayback(offset + j);
            }
        }
        k = j;
    }
    clock = start;
    if (gate_status_ == ST_ONE_OFF) gate_status_ = ST_STOP;
    // Nothing plays and no edge can come until the gate reports again.
    if (!playing_ && gate_status_ == ST_STOP && static_countdown <= 0) SetRoutine(&ug_wave_in::IdleRoutine);
}

}  // namespace tl
