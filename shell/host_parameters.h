// The host's view of the patch's controls: a fixed list of parameters with
// values from 0 to 1, built once from the patch container's controls.
//
// Values reach the audio thread without a lock. A host write only stores the
// value and marks it dirty; the engine takes dirty values at the start of its
// next block on the audio thread. Without an engine the write goes straight
// into the document. Changes made inside the plug-in (a MIDI controller, the
// editor, a program switch) arrive as the control's notifications and go out
// as automation, except those the host itself caused (its writes, program
// selections and state chunks).
//
// Host threads (the user-interface thread and any other thread a host calls
// from, never the audio thread) touch the document and the engine's life only
// under the document lock. Automation found under it goes to the host after
// the outermost lock is released, so the plug-in never calls the host while
// holding it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "document/model/control.h"
#include "document/model/generic_parameter.h"

namespace tl {
class SoundEngine;
class TlAudioMaster;
class ug_control;
}  // namespace tl

namespace tl::shell {

class TlVst;
class HostParameterTable;

// One host parameter.
class param_info final : public doc::Notifiable {
public:
    param_info(int32_t index, doc::CControl* parameter, HostParameterTable& table);
    ~param_info() override;

    // UI thread.
    void OnNotify(doc::generic_parameter* source, int32_t code, int32_t argument) override;

    const int32_t index;
    doc::CControl* parameter;          // cleared when the control goes
    std::atomic<float> value{0.f};     // last normalised value seen or set
    std::atomic<bool> dirty{false};    // set by the host, taken by the engine
    bool busy = false;                 // the host's write is being applied directly
    ug_control* engine = nullptr;      // set while an engine runs (audio kept out while it changes)

private:
    HostParameterTable& table_;
};

class HostParameterTable {
public:
    explicit HostParameterTable(TlVst& effect) : effect_(effect) {}
    ~HostParameterTable();

    // Construction: one parameter per control of the patch container, in the
    // host order (automatable first, then by name byte by byte).
    void Build(doc::CContainer& patch);
    int32_t size() const { return int32_t(parameters_.size()); }
    // The parameter at a host index, or null outside the list.
    param_info* at(int32_t index) const;
    // The controls in host order (also the state chunk's order).
    std::vector<doc::CControl*> Controls() const;

    // Any host thread (never the audio thread): a host write. With an engine
    // it only marks the value for the engine's next block; without one it
    // goes into the document at once.
    void Set(int32_t index, float value);
    // Any thread.
    float Get(int32_t index) const;

    // Host threads: held while the document is read or changed and while an
    // engine is built or torn down. Recursive, so a host that calls back on
    // the same thread cannot deadlock; releasing the outermost hold sends the
    // automation found meanwhile.
    class DocumentLock {
    public:
        explicit DocumentLock(HostParameterTable& table);
        ~DocumentLock();
        DocumentLock(const DocumentLock&) = delete;
        DocumentLock& operator=(const DocumentLock&) = delete;

    private:
        HostParameterTable& table_;
    };
    DocumentLock LockDocument() { return DocumentLock(*this); }
    // Under the lock: changes the document takes in the meantime came from
    // the host (a state chunk) and are not reported back as automation.
    void SetHostChangeInProgress(bool on) { host_change_ = on; }

    // With the lock held: binds each parameter to the engine object of its
    // control, or unbinds them all. Unbinding takes what the host wrote that
    // the engine has not yet taken into the document; call TakeEngineChanges
    // before, so nothing is lost with the engine.
    void AttachEngine(SoundEngine& engine);
    void DetachEngine();

    // Host/UI thread, with that lock held: every program's stored value into
    // the engine controls' copies (after a state chunk or a program copy
    // changed programs other than the current one).
    void CopyValuesToEngine();

    // Audio thread: hands every dirty value to its engine control, highest
    // index first.
    void ApplyDirty();

    // Host threads (takes the lock): brings the document up to date with what
    // the engine changed by itself (MIDI controllers, program changes inside
    // the patch).
    void TakeEngineChanges();

    TlVst& effect() const { return effect_; }
    SoundEngine* engine() const { return engine_; }
    // Under the lock: true while engine changes are written into the
    // document (they need no echo back into the engine).
    bool taking_engine_changes() const { return taking_engine_changes_; }
    // Host threads: a change the plug-in made, for the host once the
    // outermost lock is released (dropped while the host itself is changing
    // the document).
    void QueueAutomation(int32_t index, float value);

private:
    TlVst& effect_;
    // Host threads only; the audio thread never waits for it.
    std::recursive_mutex mutex_;
    int32_t lock_depth_ = 0;  // under mutex_
    std::vector<std::pair<int32_t, float>> pending_automation_;  // under mutex_
    SoundEngine* engine_ = nullptr;
    doc::CContainer* patch_ = nullptr;
    bool taking_engine_changes_ = false;
    bool host_change_ = false;
    std::vector<std::unique_ptr<param_info>> parameters_;
};

}  // namespace tl::shell
