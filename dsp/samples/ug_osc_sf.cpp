/*
 * Plays one note at a time from a SoundFont preset and writes the same signal to both outputs.
 * sound_ holds the routine for the present state (silent, fixed pitch or streaming pitch), and
 * InstallRoutine installs either that or the gate scanner. A gate going high leads to NoteOn,
 * which picks a zone and starts reader_; the end of the sample leads to StopSound.
 */
#include "dsp/samples/ug_osc_sf.h"

#include <algorithm>
#include <cmath>

#include "dsp/samples/sample_files.h"
#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"

namespace tl {

void ug_osc_sf::ListInterface(InterfaceList& list) {
    list.Add(kFileName, ValuePlug(&file_name_, DR_PARAMETER, DT_TEXT, "File Name", "", "sf2",
                                  IO_EDITOR_HINT | IO_IGNORE_PROGRAM_CHANGE,
                                  "A Soundfont-2 (*.sf2) file. (Use a 'Audio In' module for wave files, *.wav)"));
    list.Add(kBank, ValuePlug(&bank_plug_, DR_IN, DT_ENUM, "Bank", "0", "1,2,3", 0,
                             "Provides external choice of bank. NOTE: Changing bank via external control only works "
                             "while audio engine is running"));
    list.Add(kPatch, ValuePlug(&patch_plug_, DR_IN, DT_ENUM, "Patch", "0", "1,2,3", 0,
                              "Provides external choice of patch. NOTE: Changing patch via external control only works "
                              "while audio engine is running"));
    list.Add(kGate, AudioPlug(&gate_, DR_IN, "Gate", "0", "", IO_AUTO_AUDIO_IN, "Triggers the sample when greater then 0 V "));
    list.Add(kPitch, AudioPlug(&pitch_, DR_IN, "Pitch", "5", "100, 0, 10, 0", IO_AUTO_AUDIO_IN, "1 Volt per Octave, 5V = Middle A"));
    list.Add(kVelocity, AudioPlug(&velocity_, DR_IN, "Velocity", "8", "100, 0, 10, 0", IO_AUTO_AUDIO_IN,
                                  "Chooses between velocity-split samples in soundfont file (if any)"));
    list.Add(kLeftOut, AudioPlug(&left_, DR_OUT, "Left (mono)", ""));
    list.Add(kRightOut, AudioPlug(&right_, DR_OUT, "Right", ""));
}

void ug_osc_sf::Open() {
    ug_base::Open();
    kernel_ = dsp::SincInterpolationKernel().data.data();
    bank_.reset();
    if (!file_name_.empty()) {
        dsp::SoundFontLoad load = dsp::LoadSoundFont(master->registry(), file_name_);
        if (load.file) {
            bank_ = std::make_shared<dsp::SoundFontBank>(std::vector{load.file});
            // Bank before patch: the new slot has no preset yet, so this only stores the number
            // and the zones are built once, by SelectPreset.
            bank_->SelectBank(kSlot, bank_plug_);
            bank_->SelectPreset(kSlot, patch_plug_);
            bank_->SelectBank(dsp::SoundFontBank::kDrumSlot, dsp::SoundFontBank::kDrumBank);
        }
    }
    sounding_ = false;
    reader_.Stop();
    sound_ = static_cast<ProcessRoutine>(&ug_osc_sf::SilentRoutine);
    static_countdown = BlockSize();
    InstallRoutine();
}

uint32_t ug_osc_sf::IncrementAt(float pitch) const {
    // A pitch step of 0.1 is one octave: 0.1 above the reference doubles the reading speed. A
    // 22050 Hz sample in a 44100 Hz engine halves it.
    const double ratio = std::exp2((double(pitch) - double(reference_pitch_)) * 10.0) * reader_.sample_rate() /
                         double(master->sample_rate());
    return dsp::SampleReader::IncrementFor(ratio);
}

void ug_osc_sf::InstallRoutine() {
    // While the gate streams, the scanner stays installed and calls sound_ itself. Each change of
    // sound_ must be followed by this method, or a steady gate would keep running the old routine.
    if (gate_streaming_)
        SetRoutine(&ug_osc_sf::GateScanRoutine);
    else
        process_routine = sound_;
}

void ug_osc_sf::NoteOn(float pitch, float velocity) {
    // The half in 69.5 makes floor round to the nearest key: pitch 0.5 is key 69, and 0.6 is key
    // 81.
    const int32_t key = std::clamp<int32_t>(int32_t(std::floor(double(pitch - 0.5f) * 120.0 + 69.5)), 0, 127);
    // Truncates: 0.8 gives 101.6 and so velocity 101.
    const int32_t vel = std::clamp<int32_t>(int32_t(velocity * 127.0f), 0, 127);
    const auto started = bank_ ? reader_.Start(*bank_, kSlot, key, vel) : dsp::SampleReader::StartResult::kNoZone;
    if (started != dsp::SampleReader::StartResult::kStarted) {
        if (started == dsp::SampleReader::StartResult::kRomSample) {
            rom_sample_ = true;
            master->QueueDocumentRefresh(this);
        }
        // A note that cannot start also ends the one still sounding.
        StopSound();
        return;
    }
    // The flag is tested so that ordinary notes do not each queue a refresh.
    if (rom_sample_) {
        rom_sample_ = false;
        master->QueueDocumentRefresh(this);
    }
    sounding_ = true;
    // The pitch at which the sample plays at its recorded speed: root key 69 without tuning gives
    // 0.5, root key 81 gives 0.6. A tuning of 1 lowers it by 1/120, which raises the sound by a
    // semitone. IncrementAt reads this value, so it must be set before the next line.
    reference_pitch_ = float(0.5 + (double(reader_.root_key()) - 69.0 - reader_.tuning()) / 120.0);
    reader_.SetIncrement(IncrementAt(CurrentSample(GetPlug(kPitch))));
    SendStatus(GetPlug(kLeftOut), clock, ST_RUN);
    SendStatus(GetPlug(kRightOut), clock, ST_RUN);
    sound_ = GetPlug(kPitch)->status == ST_RUN ? static_cast<ProcessRoutine>(&ug_osc_sf::StreamingPitchRoutine)
                                               : static_cast<ProcessRoutine>(&ug_osc_sf::FixedPitchRoutine);
    InstallRoutine();
}

void ug_osc_sf::StopSound() {
    // Only a running sound sends the stop status; a repeated call just asks for zeros again.
    if (sounding_) {
        SendStatus(GetPlug(kLeftOut), clock, ST_STOP);
        SendStatus(GetPlug(kRightOut), clock, ST_STOP);
    }
    sounding_ = false;
    reader_.Stop();
    static_countdown = BlockSize();
    sound_ = static_cast<ProcessRoutine>(&ug_osc_sf::SilentRoutine);
    InstallRoutine();
}

void ug_osc_sf::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* plug = link->destination;
    if (plug == GetPlug(kGate)) {
        gate_streaming_ = status == ST_RUN;
        // For a streaming gate the edges are left to GateScanRoutine, which compares against the
        // gate_high_ kept here.
        if (!gate_streaming_) {
            gate_high_ = CurrentSample(plug) > 0.0f;
            if (gate_high_) NoteOn(CurrentSample(GetPlug(kPitch)), CurrentSample(GetPlug(kVelocity)));
        }
        InstallRoutine();
    } else if (plug == GetPlug(kPitch)) {
        // Without a sound nothing is lost, as NoteOn reads the pitch itself. A pitch change bends
        // the running note and does not choose another zone.
        if (sounding_) {
            reader_.SetIncrement(IncrementAt(CurrentSample(plug)));
            sound_ = status == ST_RUN ? static_cast<ProcessRoutine>(&ug_osc_sf::StreamingPitchRoutine)
                                      : static_cast<ProcessRoutine>(&ug_osc_sf::FixedPitchRoutine);
            InstallRoutine();
        }
    } else if (plug == GetPlug(kBank) || plug == GetPlug(kPatch)) {
        if (!bank_) return;
        if (plug == GetPlug(kBank))
            bank_->SelectBank(kSlot, bank_plug_);
        else
            bank_->SelectPreset(kSlot, patch_plug_);
        rom_sample_ = false;
        master->QueueDocumentRefresh(this);
        // The running note belongs to the old choice, so it is started again from the new zones,
        // or stopped if they hold none for it.
        if (sounding_) NoteOn(CurrentSample(GetPlug(kPitch)), CurrentSample(GetPlug(kVelocity)));
    }
}

// --- Sample routines -----------------------------------------------------------

void ug_osc_sf::SilentRoutine(int32_t offset, int32_t count) {
    // Under the gate scanner this routine is still called after the countdown has run out; the
    // zeros are already written by then.
    if (static_countdown <= 0) return;
    std::fill(left_ + offset, left_ + offset + count, 0.0f);
    std::fill(right_ + offset, right_ + offset + count, 0.0f);
    static_countdown -= count;
    // Going idle would remove the scanner, and with it the watch for the next gate edge.
    if (static_countdown <= 0 && !gate_streaming_) SetRoutine(&ug_osc_sf::IdleRoutine);
}

void ug_osc_sf::FixedPitchRoutine(int32_t offset, int32_t count) { Play<false>(offset, count); }
void ug_osc_sf::StreamingPitchRoutine(int32_t offset, int32_t count) { Play<true>(offset, count); }

template <bool kStreamingPitch>
void ug_osc_sf::Play(int32_t offset, int32_t count) {
    float* left = left_ + offset;
    float* right = right_ + offset;
    const float* pitch = pitch_ + offset;
    // One value serves the whole call, because GateScanRoutine splits the block where the gate
    // changes.
    const bool released = !gate_high_;
    float w[8];
    for (int32_t k = 0; k < count; ++k) {
        if constexpr (kStreamingPitch) reader_.SetIncrement(IncrementAt(pitch[k]));
        if (!reader_.Advance(released)) {
            const SampleTime start = clock;
            // StopSound stamps its status with clock, so clock is moved to the sample where the
            // sound ends and then put back.
            clock = start + SampleTime(k);
            StopSound();
            clock = start;
            std::fill(left + k, left + count, 0.0f);
            std::fill(right + k, right + count, 0.0f);
            // StopSound asked for BlockSize() zeros and count - k of them are written here. With
            // 96 for both BlockSize() and count, and k at 40, 56 are done and 40 remain.
            static_countdown -= count - k;
            return;
        }
        reader_.Weights(kernel_, w);
        const float v = reader_.ReadPrimary(w);
        left[k] = v;
        right[k] = v;
    }
}

void ug_osc_sf::GateScanRoutine(int32_t offset, int32_t count) {
    const float* gate = gate_ + offset;
    const SampleTime start = clock;
    int32_t k = 0;
    while (k < count) {
        // Finds the run with an unchanged gate. From a low gate, 0 0 1 1 1 0 gives runs of 2, 3
        // and 1 samples, with NoteOn before the second.
        int32_t j = k;
        while (j < count && (gate[j] > 0.0f) == gate_high_) ++j;
        if (j > k) {
            // The run may end the sound and stamp a status, so clock must be the run's start.
            // sound_ is read afresh for each run, as NoteOn and StopSound replace it.
            clock = start + SampleTime(k);
            (this->*sound_)(offset + k, j - k);
        }
        if (j < count) {
            // A falling edge only flips the flag; the next run then tells the reader that the note
            // is released.
            gate_high_ = !gate_high_;
            if (gate_high_) {
                clock = start + SampleTime(j);
                NoteOn(pitch_[offset + j], velocity_[offset + j]);
            }
        }
        k = j;
    }
    // The routine is left with the block's own start time in clock.
    clock = start;
}

}  // namespace tl
