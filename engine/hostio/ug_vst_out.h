// "VST Output": the engine end of the host's audio outputs and MIDI. The
// plug-in hands it the host's output channel pointers at the start of every
// host block, with whether the host wants its buffers overwritten or added
// to; the module writes each "Audio" plug into its channel, slice by slice.
// MIDI arriving at "MIDI In" is collected by the plug-in after the block.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class HostAudioPort;

class ug_vst_out : public ug_base {
public:
    enum Plug : int32_t { kMidiIn, kAudio };
    ug_vst_out();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_vst_out>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_vst_out"; }
    void ListInterface(InterfaceList& list) override;

    // Construction: the plug-in it reports to when opened (may be null).
    void SetPort(HostAudioPort* port) { port_ = port; }
    // Construction / engine stop.
    void Open() override;
    void Close() override;

    // Audio thread, before each host block: one pointer per audio plug (plug
    // k + 1 feeds host channel k), and whether this call overwrites (true) or
    // adds to (false) what the host buffers hold. Null channels are skipped.
    void SetHostPointers(float* const* outputs, int32_t count, bool replacing);
    // Audio thread: the MIDI that reached "MIDI In".
    midi_input& MidiReader() { return midi_in_; }
    int32_t ChannelCount() const { return int32_t(channels_.size()); }

private:
    void CopyToHost(int32_t buffer_offset, int32_t sample_count);
    void AddToHost(int32_t buffer_offset, int32_t sample_count);

    midi_input midi_in_;
    HostAudioPort* port_ = nullptr;
    std::vector<float*> channels_;  // advanced as slices are written
    std::vector<const UPlug*> audio_plugs_;
};

}  // namespace tl
