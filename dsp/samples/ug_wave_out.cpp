/*
 * Fixes the format of a recording once, then streams converted input blocks to a writer and closes
 * the file at the end. Open settles the channel count, sample size and frame limit, and picks the
 * Record variant that matches them. Record hands bytes to writer_ until the limit is reached,
 * while an event scheduled in Open asks the engine to stop. Close uses channels_ and bits_ again
 * for the header, so they must keep their values from Open until then.
 */
#include "dsp/samples/ug_wave_out.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/tl_audio_master.h"
#include "registry/module_registry.h"

namespace tl {

void ug_wave_out::ListInterface(InterfaceList& list) {
    list.Add(kLeft, AudioPlug(&left_, DR_IN, "Left (Mono)", "", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kRight, AudioPlug(&right_, DR_IN, "Right", "", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kFileName, ValuePlug(&file_name_, DR_IN, DT_TEXT, "File Name", "Wavefile", "wav", IO_EDITOR_HINT,
                                  "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory."));
    // The names stand in the order of the Mode values, so the default "1" is Speaker; a reordered
    // list would select the wrong branch in Open.
    list.Add(kMode, ValuePlug(&mode_, DR_IN, DT_ENUM, "Mode", "1", "File,Speaker,No Audio", 0,
                              "'File' mode directs output to a WAV file, 'Speaker' to the default DirectSound device"));
    list.Add(kSampleTime, ValuePlug(&sample_time_, DR_PARAMETER, DT_DOUBLE, "Sample Time", "4", "", 0,
                                    "Sets length of WAV file, in seconds"));
    list.Add(kPlayWavefile, ValuePlug(&play_when_done_, DR_PARAMETER, DT_BOOL, "Play Wavefile", "1", "", 0,
                                      "Plays sound once it is written to file (only applies to 'File' mode)"));
    list.Add(kReportStats, ValuePlug(&report_stats_, DR_PARAMETER, DT_BOOL, "Report Stats", "0", "", 0,
                                     "After writing to File, shows efficiency statistics"));
    list.Add(kFormat, ValuePlug(&format_, DR_PARAMETER, DT_ENUM, "Format", "0", "16 bit, 32 bit float", 0,
                                "Sets the file format when recording to disk"));
}

void ug_wave_out::Open() {
    ug_base::Open();
    // "Right" counts as wired when a module feeds it, not the value a
    // patch gives an unwired input.
    channels_ = 1;
    for (const Link* link : GetPlug(kRight)->links)
        if (!link->source->GetTargetPlug()) channels_ = 2;
    bits_ = format_ == kFloat ? 32 : 16;
    const double rate = double(master->sample_rate());
    // The stop request and the file's length: trunc(rate x time) frames.
    double frames = std::floor(rate * sample_time_);
    // Written as a negated test so that a NaN product ends up as zero too, not only a negative
    // one.
    if (!(frames > 0.0)) frames = 0.0;
    // The cap keeps the byte count of the data within 32 bits, the width of a WAVE size field:
    // stereo float takes 8 bytes a frame, so at most 536870911 frames.
    frame_limit_ = uint64_t(std::min(frames, double(0xFFFFFFFFu / uint32_t(channels_ * bits_ / 8))));
    frames_recorded_ = frames_written_ = 0;
    write_error_reported_ = false;
    timing_ = false;
    SetRoutine(&ug_wave_out::IdleRoutine);
    // Speaker and unknown modes leave here with the idle routine set, no stop scheduled and
    // timing_ false, so Close reports no statistics.
    if (mode_ == kSpeakerMode || mode_ < kFileMode || mode_ > kNoAudioMode) return;
    if (mode_ == kFileMode) {
        path_ = master->registry().CompletePath(file_name_, "wav");
        // A second of sound may wait in the ring for the disk.
        const size_t ring = size_t(rate) * size_t(channels_ * bits_ / 8);
        if (!writer_.Create(path_, ring)) {
            Message("File open error : " + path_);
            master->RequestStop();
            return;
        }
        if (channels_ == 1)
            bits_ == 32 ? SetRoutine(&ug_wave_out::Record<1, true>) : SetRoutine(&ug_wave_out::Record<1, false>);
        else
            bits_ == 32 ? SetRoutine(&ug_wave_out::Record<2, true>) : SetRoutine(&ug_wave_out::Record<2, false>);
    } else {
        frames_written_ = frame_limit_;
    }
    timing_ = true;
    started_ = std::chrono::steady_clock::now();
    // The stop falls on the last frame, not after it: 4 s at 44100 Hz is 176400 frames, so the
    // event is due at clock + 176399. With no frames it is due at once.
    ScheduleRoutine(clock + SampleTime(frame_limit_) - (frame_limit_ > 0 ? 1 : 0),
                    static_cast<EventRoutine>(&ug_wave_out::StopRequest));
}

void ug_wave_out::StopRequest() { master->RequestStop(); }

uint64_t ug_wave_out::dropped_frames() const { return writer_.dropped_bytes() / uint64_t(channels_ * bits_ / 8); }

template <int kChannels, bool kFloatFormat>
void ug_wave_out::Record(int32_t offset, int32_t count) {
    // The worker only sets a flag when the disk fails; the message and the stop request come from
    // here, once per run.
    if (writer_.write_failed() && !write_error_reported_) {
        write_error_reported_ = true;
        Message("Error writing file");
        master->RequestStop();
    }
    const float* in[2] = {left_ + offset, right_ + offset};
    // The last block is cut to what remains: with 40 frames left of the limit and a count of 96,
    // 40 are taken. frames_recorded_ can't pass frame_limit_, so the unsigned difference doesn't
    // wrap.
    int32_t left = int32_t(std::min<uint64_t>(uint64_t(count), frame_limit_ - frames_recorded_));
    int32_t k = 0;
    while (left > 0) {
        const int32_t n = std::min(left, kChunkFrames);
        uint8_t* out = chunk_.data();
        for (int32_t i = 0; i < n; ++i, ++k) {
            for (int32_t c = 0; c < kChannels; ++c) {
                const float x = in[c][k];
                if constexpr (kFloatFormat) {
                    std::memcpy(out, &x, 4);
                    out += 4;
                } else {
                    // Clamping before scaling keeps the result inside int16_t: 1.0 becomes 0.999
                    // and then 32735, while 0.5 gives 16384. The bytes go out low byte first, as
                    // WAVE requires.
                    const float clamped = std::clamp(x, -0.999f, 0.999f);
                    const int16_t v = int16_t(std::floor(clamped * 32768.0f + 0.5f));
                    out[0] = uint8_t(v);
                    out[1] = uint8_t(uint16_t(v) >> 8);
                    out += 2;
                }
            }
        }
        writer_.Push(chunk_.data(), size_t(out - chunk_.data()));
        left -= n;
        // Frames count here even when Push had no room for them, so drops make the file shorter
        // but don't move its end in time.
        frames_recorded_ += uint64_t(n);
    }
    // The file holds "Sample Time"; afterwards the module only waits for the stop.
    if (frames_recorded_ >= frame_limit_) SetRoutine(&ug_wave_out::IdleRoutine);
}

// Only a message is given, because path_ and the routine are chosen in Open.
void ug_wave_out::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* plug = link->destination;
    if ((plug == GetPlug(kFileName) || plug == GetPlug(kMode)) && time > kSettleSamples)
        Message("For change to take effect, Restart sound");
}

void ug_wave_out::Close() {
    if (writer_.is_open()) {
        // Finish has to come before PlaySoundFile: until then the worker may still hold samples
        // and the header is 44 zero bytes.
        const bool ok = writer_.Finish(uint16_t(channels_), uint16_t(bits_), uint32_t(master->sample_rate()));
        if (!ok)
            Message("Error writing file header");
        else if (play_when_done_ && master->host())
            master->host()->PlaySoundFile(path_);
    }
    if (timing_ && report_stats_) {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        // Efficiency compares sound time with elapsed time: 4 s of sound rendered in 0.5 s shows
        // as 800%.
        const double s = double(master->SampleClock()) / double(master->sample_rate());
        char text[160];
        std::snprintf(text, sizeof text, "%.1f seconds of sound rendered in %.2f s.  Efficiency = %.2f%%\n", s, t,
                      t > 0.0 ? s / t * 100.0 : 0.0);
        Message(text);
    }
    timing_ = false;
    ug_base::Close();
}

}  // namespace tl
