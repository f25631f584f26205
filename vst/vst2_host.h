// The host side of the VST 2 interface: loads a plug-in library, creates the
// effect through its exported entry and answers the effect's host callbacks.
// Used by the command-line host and by tests; one thread drives an instance.
//
// With the environment variable TL_HOST_LAST_CALL naming a file, every call
// into a plug-in (entry, dispatcher, process, parameters, unloading) is
// written there just before it is made, over the one before: when a plug-in
// crashes or hangs the process, the file names the call it never returned
// from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"
#include "vst/vst2_abi.h"

namespace tl::vsthost {

struct OutgoingMidi {
    int32_t delta_frames;
    uint8_t data[3];
};

class HostedPlugin {
public:
    // Loads the library, calls its entry ("VSTPluginMain", else "main") and
    // opens the effect.
    // nullptr and a reason in *error when the library or the effect fails.
    static std::unique_ptr<HostedPlugin> Load(const std::filesystem::path& library, std::string* error);
    ~HostedPlugin();  // closes the effect, then unloads the library

    vst2::AEffect* effect() const { return effect_; }
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.f);
    // One block through processReplacing (or the accumulating process).
    void Process(float** inputs, float** outputs, int32_t frames, bool replacing);
    void SetParameter(int32_t index, float value);
    float GetParameter(int32_t index);
    // Text answer of a dispatcher call into a zeroed buffer of the given size.
    std::string DispatchText(int32_t opcode, int32_t index = 0, size_t capacity = 256);
    // A copy of the effect's state chunk (bank, or the current program when
    // preset); empty when it gives none.
    std::vector<uint8_t> GetChunk(bool preset);

    // What the host reports to the plug-in.
    double sample_rate = 44100.0;
    int32_t block_size = 512;
    vst2::VstTimeInfo time_info{};

    // What the plug-in told the host.
    std::vector<OutgoingMidi> midi_out;
    // Messages our plug-in asked the host to show (kTonelatheMessageCall).
    std::vector<std::string> messages;
    std::function<void(int32_t index, float value)> on_automate;

private:
    HostedPlugin() = default;
    static intptr_t TL_VST_CALL Callback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                         void* ptr, float opt);
    intptr_t Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    std::unique_ptr<platform::DynamicLibrary> library_;
    vst2::AEffect* effect_ = nullptr;
};

// Builds a VstEvents list of MIDI events that stays valid while it lives.
class MidiEventList {
public:
    void Add(int32_t delta_frames, uint8_t status, uint8_t data1, uint8_t data2);
    void Clear();
    bool empty() const { return events_.empty(); }
    vst2::VstEvents* get();  // valid until the next Add or Clear

private:
    std::vector<vst2::VstMidiEvent> events_;
    std::vector<uint8_t> block_;
};

}  // namespace tl::vsthost
