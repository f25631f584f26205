// The effect object a host gets for each instance: the only path between the
// host and the engine. It moves audio and MIDI in and out for every block,
// answers the host's questions from the patch document, and builds the
// engine at resume and destroys it at suspend.
//
// Threads: processReplacing, process and processEvents on the host's audio
// thread; everything else on its user-interface thread. Suspend and resume
// keep the audio thread out with a two-flag hand-shake, never a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/visual/engine_link.h"
#include "engine/transport.h"
#include "engine/hostio/host_audio_port.h"
#include "shell/host_parameters.h"
#include "shell/tonelathe_app.h"
#include "vst/audio_effect.h"

namespace tl::editor {
class PanelSession;
}

namespace tl::shell {

class TlVst final : public vstkit::AudioEffectX, public HostAudioPort, public editor::EngineLink {
public:
    // The MIDI a block can hand the host: the engine's MIDI rings never hold
    // more unread events than this.
    static constexpr int32_t kOutgoingCapacity = 400;
    // Incoming MIDI kept between processEvents and the next block; what does
    // not fit is dropped and counted.
    static constexpr int32_t kIncomingCapacity = 1024;

    // Loads the document the library at library_path carries. *failed is set
    // (after a message) when there is none or it cannot be played; the effect
    // must then be destroyed without being handed to the host.
    TlVst(vst2::HostCallback host, const std::filesystem::path& library_path, bool* failed);
    ~TlVst() override;

    // Audio thread.
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void process(float** inputs, float** outputs, int32_t frames) override;
    // Copies the list's MIDI events (the host may free the list when the
    // call returns) and appends them to what earlier calls in this block
    // delivered.
    int32_t processEvents(vst2::VstEvents* events) override;
    // Any thread: incoming MIDI events dropped because the block's buffer
    // was full.
    int64_t dropped_midi_events() const { return dropped_midi_events_.load(); }

    // UI thread.
    void setSampleRate(float rate) override;
    void suspend() override;
    void resume() override;
    bool getOutputProperties(int32_t index, vst2::VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return 1; }
    int32_t canDo(char* text) override;
    // kTonelatheStopQuery: whether the running engine asked to stop.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    int32_t fxIdle() override;

    // Host parameters: setParameter from any host thread, the rest on the UI
    // thread.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    bool canParameterBeAutomated(int32_t index) override;

    // Programs and state (UI thread).
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;
    int32_t getChunk(void** data, bool is_preset) override;
    int32_t setChunk(void* data, int32_t size, bool is_preset) override;

    // Audio thread (called by the engine at the start of a block).
    void ApplyDirtyParameters() { parameters_.ApplyDirty(); }
    const HostParameterTable& parameters() const { return parameters_; }

    // Construction (engine start and stop): the engine's host modules.
    void AttachInput(ug_vst_in* module) override { engine_in_ = module; }
    void AttachOutput(ug_vst_out* module) override { engine_out_ = module; }
    void DetachInput(ug_vst_in* module) override;
    void DetachOutput(ug_vst_out* module) override;

    // Audio thread: the host's transport for the engine.
    const Transport* HostTransport(int32_t flags);

    CTonelatheAppVST& application() { return app_; }
    // UI thread: the document's lock, which the editor takes around its
    // panel as host threads take it around parameters.
    HostParameterTable::DocumentLock LockDocument() { return parameters_.LockDocument(); }
    // UI thread: what the engine queued for the panel and the messages it
    // posted (the editor's idle, or the effect's while no editor is open).
    void IdleWork();
    bool resumed() const { return resumed_.load(); }

    // UI thread, under the document lock: the panel's link to the engine.
    bool NotifyEngine(const doc::CDocOb& module, int32_t code, int32_t value) override;
    bool EngineRunning() const override;
    ug_base* EngineModule(const doc::CDocOb& module) override;

protected:
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

private:
    // UI thread: the panel drawn headless for kTonelathePanelCall, and input
    // to it (kTonelathePanelInputCall). The panel stays open between calls.
    int32_t DrawPanel(vst2::TonelathePanelSnapshot* snapshot);
    int32_t PanelInput(const vst2::TonelathePanelInput* input);
    editor::PanelSession* HeadlessPanel();
    void Enter(float** inputs, float** outputs, int32_t frames, bool replacing);
    void RunBlock(float** inputs, float** outputs, int32_t frames);
    void ClearOutputs(float** outputs, int32_t frames);
    void SendOutgoingMidi(int32_t frames);
    void WaitForBlockEnd();
    int32_t CountPatchPlugs(int32_t direction, int32_t datatype) const;
    doc::CPlug2* PatchAudioOutput(int32_t index) const;

    ug_vst_in* engine_in_ = nullptr;
    ug_vst_out* engine_out_ = nullptr;
    CTonelatheAppVST app_;
    HostParameterTable parameters_{*this};
    std::unique_ptr<editor::PanelSession> panel_;  // UI thread, under the document lock
    doc::CContainer* patch_ = nullptr;
    std::vector<uint8_t> chunk_;  // what the last getChunk handed out
    Transport transport_;         // audio thread: the host's last answer, converted
    // Audio thread: MIDI delivered for the next block, allocated once.
    struct IncomingMidi {
        int32_t delta_frames;
        uint32_t packed;  // status in bits 0-7
    };
    std::vector<IncomingMidi> incoming_;
    int32_t incoming_count_ = 0;
    std::atomic<int64_t> dropped_midi_events_{0};
    std::atomic<bool> resumed_{false};
    std::atomic<bool> in_process_{false};
    bool replacing_ = true;

    // Outgoing MIDI: records and the host's list are made once, so a block
    // never allocates for the host.
    std::vector<vst2::VstMidiEvent> outgoing_records_;
    std::vector<void*> outgoing_list_;  // VstEvents layout: count, reserved, pointers
};

}  // namespace tl::shell
