// "VST Plugin" in the engine: hands the patch's audio and MIDI to a hosted
// VST 2 plug-in every slice, turns the plug-in's MIDI output into engine
// MIDI, and drives the plug-in's parameters from MIDI controllers ("MIDI
// Automation"). Two sample routines: direct (one plug-in call per run of
// samples between events, on the module's own buffers) and staged (always
// 32 samples from 16-byte-aligned buffers, the output 32 samples late).
//
// Threads: construction members before the engine starts; Process, the
// routines, HandleEvent and the VstEngineSide members on the audio thread,
// where nothing allocates, locks or waits: every buffer, event list and
// controller list is made at Open.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"
#include "plugins/vst_host/vst_engine_side.h"

namespace tl::vst_host {

class VST_HostApp;
class VST_Wrapper;
class parameter_vst;

class ug_vst_plugin final : public ug_base, public VstEngineSide {
public:
    enum Plug : int32_t {
        kMidiIn, kChannel, kMidiOut, kSignalIn, kSignalOut, kReplacingFix, kAlignmentFix, kMidiAutomation
    };
    static constexpr int32_t kStage = 32;
    // Events handed to the plug-in per call, and MIDI waiting for its call.
    static constexpr int32_t kMaxEvents = 512;
    // The module's own automation event: param1 controller, param2 value.
    static constexpr int32_t kAutomationEvent = 15;
    // User-interface notification: a parameter's controller binding changed.
    static constexpr int32_t kNotifyBindings = 8;

    ug_vst_plugin();
    ~ug_vst_plugin() override;
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_vst_plugin>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_vst_plugin"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: takes the document module's loaded plug-in.
    void TakeStoredValues(const StoredValues& values) override;
    void Open() override;
    void Close() override;

    // Audio thread.
    void Process(int32_t count) override;
    void HandleEvent(ug_event* e) override;
    void OnUiNotify(int32_t code, int32_t value) override;
    bool CanSleep() const override { return false; }

    // VstEngineSide (audio thread; calls from any other thread are ignored).
    void OnPluginEvents(const vst2::VstEvents& events) override;
    const vst2::VstTimeInfo* TimeInfo(int32_t flags) override;
    float SampleRate() const override;
    void PostBindingsChanged() override { PostUiNotify(kNotifyBindings, 0); }

    // Construction (tests): whether the staged routine runs.
    bool staged() const { return alignment_fix_; }

private:
    void ChooseRoutine();
    void DirectRoutine(int32_t offset, int32_t count);
    void StagedRoutine(int32_t offset, int32_t count);
    // Turns the pending MIDI dated before start + length into the event list.
    int32_t BuildEvents(SampleTime start, int32_t length);
    // MIDI the plug-in sends is dated from midi_out_start.
    void CallPlugin(float** inputs, float** outputs, int32_t frames, SampleTime midi_out_start);
    void RebuildControllerLists();
    void Automate(int32_t controller, int32_t value);
    bool OnAudioThread() const;

    midi_input midi_in_;
    UMidiBuffer* midi_out_ = nullptr;
    int16_t channel_ = 0;  // -1: all; else 0-15
    bool replacing_fix_ = false;
    bool alignment_fix_ = false;
    bool midi_automation_ = false;

    std::shared_ptr<VST_HostApp> app_;
    VST_Wrapper* wrapper_ = nullptr;
    vst2::AEffect* effect_ = nullptr;
    bool replacing_ = true;

    // Pins: the module's buffers, what the plug-in is handed, staging.
    int32_t pin_inputs_ = 0, pin_outputs_ = 0;
    std::vector<float*> module_in_, module_out_;
    std::vector<float*> call_in_, call_out_;  // one entry past the pins, null
    std::vector<float> scratch_storage_;      // pins the module has no plug for
    std::vector<float> stage_storage_;
    std::vector<float*> stage_in_, stage_out_;
    int32_t stage_fill_ = 0;

    // MIDI taken from the input, in time order, waiting for its call.
    MidiEvent pending_[kMaxEvents];
    int32_t pending_count_ = 0;
    std::vector<vst2::VstMidiEvent> events_;
    std::vector<intptr_t> events_block_;  // a VstEvents record with kMaxEvents pointers

    // MIDI automation: one flat array of parameter slots per controller.
    std::vector<parameter_vst*> list_entries_;
    int32_t list_start_[129] = {};
    int32_t current_rpn_ = -1, current_nrpn_ = -1;

    vst2::VstTimeInfo time_info_{};
    SampleTime call_start_ = 0;
    bool midi_written_ = false;
    std::atomic<bool> in_call_{false};
    std::atomic<std::thread::id> call_thread_{};
};

}  // namespace tl::vst_host
