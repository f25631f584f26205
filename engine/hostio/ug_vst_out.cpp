#include "engine/hostio/ug_vst_out.h"

#include <cstring>

#include "engine/hostio/host_audio_port.h"

namespace tl {

ug_vst_out::ug_vst_out() {
    // The end of every signal path: voices never reach past it.
    SetFlag(UG_STOPS_POLY_ANALYSIS, true);
}

void ug_vst_out::ListInterface(InterfaceList& list) {
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", "0", "", 0));
    // One plug per host output channel, plus the spare the document keeps.
    list.Add(kAudio, 
        BarePlug(DR_IN, DT_FSAMPLE, "Audio", "0", "", IO_NOT_POLY_SENSITIVE | IO_BARE | IO_AUTO_DUPLICATE));
}

void ug_vst_out::Open() {
    if (port_) port_->AttachOutput(this);
    ug_base::Open();
    audio_plugs_.clear();
    for (size_t i = 1; i < plugs.size(); ++i) audio_plugs_.push_back(plugs[i].get());
    channels_.assign(audio_plugs_.size(), nullptr);
    // Nothing is written until the plug-in says how (SetHostPointers).
    SetRoutine(&ug_vst_out::CopyToHost);
}

void ug_vst_out::Close() {
    if (port_) port_->DetachOutput(this);
    ug_base::Close();
}

void ug_vst_out::SetHostPointers(float* const* outputs, int32_t count, bool replacing) {
    for (size_t i = 0; i < channels_.size(); ++i)
        channels_[i] = outputs && int32_t(i) < count ? outputs[i] : nullptr;
    // Chosen per host call: a host may mix both entries on one instance.
    if (replacing)
        SetRoutine(&ug_vst_out::CopyToHost);
    else
        SetRoutine(&ug_vst_out::AddToHost);
}

void ug_vst_out::CopyToHost(int32_t buffer_offset, int32_t sample_count) {
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (!channels_[i]) continue;
        // Read at every slice: the source block of a plug is fixed once
        // opened, but an unconnected plug reads the engine's silent block.
        const float* src = SampleBuffer(audio_plugs_[i]) + buffer_offset;
        std::memcpy(channels_[i], src, size_t(sample_count) * sizeof(float));
        channels_[i] += sample_count;
    }
}

void ug_vst_out::AddToHost(int32_t buffer_offset, int32_t sample_count) {
    for (size_t i = 0; i < channels_.size(); ++i) {
        float* dst = channels_[i];
        if (!dst) continue;
        const float* src = SampleBuffer(audio_plugs_[i]) + buffer_offset;
        for (int32_t s = 0; s < sample_count; ++s) dst[s] += src[s];
        channels_[i] += sample_count;
    }
}

}  // namespace tl
