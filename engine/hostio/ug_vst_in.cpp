/*
 * Feeds host audio into the engine. Open collects the buffer of each audio plug and announces them
 * as streaming, SetHostPointers pairs them with host channels for one block, and CopyFromHost
 * consumes those channels slice by slice.
 */
#include "engine/hostio/ug_vst_in.h"

#include <cstring>

#include "engine/hostio/host_audio_port.h"

namespace tl {

void ug_vst_in::ListInterface(InterfaceList& list) {
    list.Add(kMidiOut, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", "0", "", 0));
    // One plug per host input channel, plus the spare the document keeps.
    list.Add(kAudio, BarePlug(DR_OUT, DT_FSAMPLE, "Audio", "0", "", IO_AUTO_DUPLICATE));
}

void ug_vst_in::Open() {
    if (port_) port_->AttachInput(this);
    ug_base::Open();
    plug_buffers_.clear();
    // Starts at 1 because plug 0 is the MIDI output; entry k here belongs to plug k + 1.
    for (size_t i = 1; i < plugs.size(); ++i) plug_buffers_.push_back(SampleBuffer(plugs[i].get()));
    channels_.assign(plug_buffers_.size(), nullptr);
    SetRoutine(&ug_vst_in::CopyFromHost);
    // The host's audio changes every sample.
    for (size_t i = 1; i < plugs.size(); ++i) SendStatus(plugs[i].get(), clock, ST_RUN);
}

void ug_vst_in::Close() {
    if (port_) port_->DetachInput(this);
    ug_base::Close();
}

void ug_vst_in::SetHostPointers(float* const* inputs, int32_t count) {
    for (size_t i = 0; i < channels_.size(); ++i)
        channels_[i] = inputs && int32_t(i) < count ? inputs[i] : nullptr;
}

void ug_vst_in::WakeMidiReceivers() { WakeReceivers(plugs.front().get()); }

void ug_vst_in::CopyFromHost(int32_t buffer_offset, int32_t sample_count) {
    const size_t bytes = size_t(sample_count) * sizeof(float);
    for (size_t i = 0; i < channels_.size(); ++i) {
        float* dst = plug_buffers_[i] + buffer_offset;
        if (channels_[i]) {
            std::memcpy(dst, channels_[i], bytes);
            // The plug side uses buffer_offset, the host side its own moving pointer: after slices
            // of 64 and 32 samples it stands at 96. Each host block therefore needs fresh
            // pointers.
            channels_[i] += sample_count;
        } else {
            std::memset(dst, 0, bytes);
        }
    }
}

}  // namespace tl
