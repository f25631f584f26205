// "VST Input": the engine end of the host's audio inputs and MIDI. The plug-in
// hands it the host's input channel pointers at the start of every host block
// and writes the host's MIDI events into its "MIDI Out" ring; the module
// copies each channel into its "Audio" plug, slice by slice.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class HostAudioPort;

class ug_vst_in : public ug_base {
public:
    enum Plug : int32_t { kMidiOut, kAudio };
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_vst_in>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_vst_in"; }
    void ListInterface(InterfaceList& list) override;

    // Construction: the plug-in it reports to when opened (may be null).
    void SetPort(HostAudioPort* port) { port_ = port; }
    // Construction / engine stop.
    void Open() override;
    void Close() override;

    // Audio thread, before each host block: one pointer per audio plug (host
    // channel k feeds plug k + 1). Channels the host did not give (a null
    // array or null entries) read as silence.
    void SetHostPointers(float* const* inputs, int32_t count);
    // Audio thread: the ring the host's MIDI goes into, and waking its readers.
    UMidiBuffer* MidiRing() const { return midi_out_; }
    void WakeMidiReceivers();
    // Number of host channels this module takes.
    int32_t ChannelCount() const { return int32_t(channels_.size()); }

private:
    void CopyFromHost(int32_t buffer_offset, int32_t sample_count);

    UMidiBuffer* midi_out_ = nullptr;
    HostAudioPort* port_ = nullptr;
    std::vector<const float*> channels_;  // advanced as slices are copied
    std::vector<float*> plug_buffers_;
};

}  // namespace tl
