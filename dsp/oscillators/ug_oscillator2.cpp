/*
 * Connects the engine's plugs to an OscillatorCore, which does all the signal work. Open prepares
 * the core, gives it the plug buffers and starts a stream that is announced once as running. After
 * that, each input status change copies the settings into the core, updates the part that plug
 * affects and has the core choose its routine again.
 */
#include "dsp/oscillators/ug_oscillator2.h"

#include "engine/tl_audio_master.h"

namespace tl {

void ug_oscillator2::ListInterface(InterfaceList& list) {
    list.Add(kPitch, AudioPlug(&pitch_, DR_IN, "Pitch", "5", "100, 0, 10, 0", IO_AUTO_AUDIO_IN,
                             "1 Volt per Octave, 5V = Middle A"));
    list.Add(kPulseWidth, AudioPlug(&pulse_width_, DR_IN, "Pulse Width", "5", "", IO_AUTO_AUDIO_IN,
                             "Width of rectangular pulse. -10 to 10 Volts = 0 to 100%"));
    list.Add(kWaveform, ValuePlug(&waveform_, DR_IN, DT_ENUM, "Waveform", "1",
                             "Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise", IO_AUTO_AUDIO_IN,
                             "Selects different wave shapes"));
    list.Add(kAudioOut, AudioPlug(&out_, DR_OUT, "Audio Out", "0"));
    list.Add(kSync, AudioPlug(&sync_, DR_IN, "Sync", "0", "100, 0, 5, -5", IO_AUTO_AUDIO_IN,
                             "Syncs this Oscillator to an external signal, usually another oscillator to produce a "
                             "gnarly sound."));
    list.Add(kPhaseMod, AudioPlug(&phase_mod_, DR_IN, "Phase Mod", "0", "100, 0, 10, 0", IO_AUTO_AUDIO_IN,
                             "Varies the phase (-5 to +5 Volts), used for yamaha style frequency modulation.  Don't "
                             "work on Pulse waveform."));
    list.Add(kFreqScale, ValuePlug(&freq_scale_, DR_PARAMETER, DT_ENUM, "Freq Scale", "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                             "Switches between 1 Volt per Octave or 1 Volt per kHz response."));
    list.Add(kPmDepth, AudioPlug(&pm_depth_, DR_IN, "PM Depth", "5", "100, 0, 20, 0", IO_AUTO_AUDIO_IN,
                             "Varies the phase modulation depth (0 to 20 Volts)"));
    list.Add(kSmoothPeaks, ValuePlug(&smooth_peaks_, DR_PARAMETER, DT_BOOL, "Smooth Peaks (Gibbs Effect)", "1", "", 0,
                             "Improves the Wave Appearance by rolling off upper harmonics, reduces wave 'brightness' "
                             "though."));
}

void ug_oscillator2::ApplySettings() {
    // A stored value outside the list plays the default waveform.
    const bool known = waveform_ >= 0 && waveform_ <= int16_t(dsp::Waveform::kPinkNoise);
    core_.waveform = known ? dsp::Waveform(waveform_) : dsp::Waveform::kSaw;
    // Any stored value other than 1 means volts per octave.
    core_.scale = freq_scale_ == 1 ? dsp::FreqScale::kVoltPerKhz : dsp::FreqScale::kVoltPerOctave;
    core_.smooth_peaks = smooth_peaks_;
}

void ug_oscillator2::Open() {
    core_.Setup(master->sample_rate());
    ug_base::Open();
    // Bind receives the pointer values as they are now, so the plug buffers must already be
    // assigned.
    core_.Bind({pitch_, pulse_width_, sync_, phase_mod_, pm_depth_, out_});
    ApplySettings();
    // Needs the tables from Setup and the waveform, scale and peak setting from ApplySettings, so
    // it has to follow both. It also sets the increment for the starting pitch.
    core_.ChooseTableSet(CurrentSample(GetPlug(kPitch)));
    core_.SetStaticPulseWidth(CurrentSample(GetPlug(kPulseWidth)));
    core_.SelectRoutine();
    SetRoutine(&ug_oscillator2::Generate);
    SendStatus(GetPlug(kAudioOut), clock, ST_RUN);
    ScheduleRoutine(clock, static_cast<EventRoutine>(&ug_oscillator2::ResetModulationHistory));
}

void ug_oscillator2::ResetModulationHistory() {
    core_.ResetModulationHistory(CurrentSample(GetPlug(kPhaseMod)), CurrentSample(GetPlug(kSync)));
}

void ug_oscillator2::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* plug = link->destination;
    const bool streaming = status == ST_RUN;
    // Runs before the branches because SetStaticPitch converts with the core's scale and
    // ChooseTableSet looks at its waveform and peak setting.
    ApplySettings();
    if (plug == GetPlug(kPitch) || plug == GetPlug(kFreqScale)) {
        // A Freq Scale change arrives with that plug's own status, which says nothing about the
        // pitch, so only the Pitch plug may alter this flag. A resting pitch is converted again in
        // both cases, since its increment depends on the scale.
        if (plug == GetPlug(kPitch)) core_.pitch_streaming = streaming;
        if (!core_.pitch_streaming) core_.SetStaticPitch(CurrentSample(GetPlug(kPitch)));
    } else if (plug == GetPlug(kWaveform) || plug == GetPlug(kSmoothPeaks)) {
        core_.ChooseTableSet(CurrentSample(GetPlug(kPitch)));
    } else if (plug == GetPlug(kPulseWidth)) {
        core_.pulse_width_streaming = streaming;
        // A streaming width is read from the buffer for each sample, so the stored offset matters
        // only at rest.
        if (!streaming) core_.SetStaticPulseWidth(CurrentSample(plug));
    } else if (plug == GetPlug(kPhaseMod)) {
        core_.phase_mod_streaming = streaming;
    } else if (plug == GetPlug(kSync)) {
        core_.sync_stopped = !streaming;
        // A single step counts as stopped, yet may still be a rising edge, for example from 0 to a
        // positive value. This flag makes the core scan the input once.
        core_.sync_value_changed = status == ST_ONE_OFF;
    }
    // PM Depth has no branch of its own: the kernel reads its buffer for each sample while phase
    // modulation streams.
    core_.SelectRoutine();
}

}  // namespace tl
