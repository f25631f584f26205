// Base of every engine module (unit generator). A module describes its plugs
// in ListInterface, gets plugs and sample blocks during construction, joins
// the run list when opened, and then advances in Process by running its
// current sample routine between its timed events. Per-sample work is chosen
// by replacing the routine pointer when input statuses change, never by tests
// inside the sample loop.
//
// Threads: "construction" members run before the engine starts (or on the
// thread that builds it); "audio" members run only on the audio thread once
// the engine is started; PostUiNotify is the one member for other threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/event_processor.h"
#include "engine/stored_values.h"
#include "engine/uplug.h"
#include "engine/usamp_block.h"
#include "registry/interface_object.h"

namespace tl {

class ug_base;
class ug_container;

using ProcessRoutine = void (ug_base::*)(int32_t buffer_offset, int32_t sample_count);

// Construction: voice 0's modules paired with their clones in the voice being
// made, so clones can be wired to each other.
class CUGLookupList {
public:
    void Add(const ug_base* model, ug_base* clone) { pairs_.emplace_back(model, clone); }
    // The clone of model, or nullptr if model was not cloned.
    ug_base* CloneOf(const ug_base* model) const {
        for (const auto& [m, c] : pairs_)
            if (m == model) return c;
        return nullptr;
    }
    const std::vector<std::pair<const ug_base*, ug_base*>>& pairs() const { return pairs_; }

private:
    std::vector<std::pair<const ug_base*, ug_base*>> pairs_;
};

// Bits of EventProcessor::flags on modules.
enum : uint32_t {
    UG_PARAMETER_HOLDER = 0x1,
    UG_DISPLAY_SINK = 0x2,
    UG_POLYPHONIC = 0x4,
    UG_POLY_UPSTREAM = 0x8,
    UG_POLY_DOWNSTREAM = 0x10,
    UG_STAYS_AWAKE = 0x20,
    UG_STOPS_POLY_ANALYSIS = 0x40,
    UG_SUSPENDED = 0x80,
    UG_OPEN = 0x100,
    UG_NEVER_SUSPEND = 0x200,
    UG_CLONE = 0x800,
    UG_TRACED = 0x1000,
    UG_SORT_EARLY = 0x2000,
};

// Notification codes understood by the base.
enum : int32_t {
    NOTIFY_VALUES_CHANGED = 1,  // outputs marked changed send ST_ONE_OFF
};

class ug_base : public EventProcessor {
public:
    ug_base();
    ~ug_base() override;

    // --- Construction ---------------------------------------------------

    // A new, default-constructed module of the same class.
    virtual std::unique_ptr<ug_base> CreateInstance() const = 0;
    // Class name, used in messages of modules the engine created itself.
    virtual std::string_view ClassName() const = 0;
    // Appends the module's plug descriptions (member addresses are this
    // object's).
    virtual void ListInterface(InterfaceList& list) {}
    // One plug per description without 0x40 or 0x8.
    void CreatePlugs();
    // Appends a plug (document-driven construction adds bare plugs this way).
    UPlug* AddPlug(std::unique_ptr<UPlug> plug);
    // One block per audio output, one slot per audio input. Needs master.
    virtual void SetupSampleBlocks();
    // A clone for another voice: same class, plugs and blocks, order and
    // owner; the new module follows this one in the clone chain.
    virtual std::unique_ptr<ug_base> Clone();
    // Wires this clone the way model (the voice-0 module it was cloned from)
    // is wired: to the clones of polyphonic neighbours, to the shared ones
    // themselves. Links between two polyphonic modules are made from the
    // source's side. Plugs match by index.
    virtual void CloneConnections(const ug_base& model, const CUGLookupList& clones);
    // Connects an output to an input (either may be redirected). A second
    // source on an ordinary audio or MIDI input inserts an adder from the
    // registry into the container.
    void Connect(UPlug* source, UPlug* destination);
    // Sets a plug's value from its text form (document values).
    void SetPlugValueFromText(UPlug* plug, const std::string& text);
    // Values the patch keeps for this module beyond its plugs (a control's
    // program values, an editor's texts), before Open.
    virtual void TakeStoredValues(const StoredValues& values) {}
    // True if an input carries plug bits 0x4 and 0x2.
    virtual bool HasPolyphonicInput() const;

    UPlug* GetPlug(int32_t index) const;
    UPlug* GetPlugByName(std::string_view name);
    // Position of one of this module's plugs, -1 if it is not one.
    int32_t IndexOf(const UPlug* plug) const;
    int32_t PlugCount() const { return int32_t(plugs.size()); }

    // --- Opening and closing (construction / engine stop) ----------------

    // Joins the run list, takes buffer snapshots, stores buffer addresses in
    // the descriptions' targets and receives the initial input statuses.
    // Modules call the base first, then install their routine.
    virtual void Open();
    virtual void Close();

    // --- Audio thread ---------------------------------------------------

    // Advances `count` samples, events interleaved at their exact times.
    virtual void Process(int32_t count);
    void HandleEvent(ug_event* e) override;
    void OnUiNotify(int32_t code, int32_t value) override;
    // Back into the run list if idle.
    virtual void Wake();
    // Out of the run list until Resume (voices only).
    virtual void Suspend();
    virtual void Resume();
    // An upstream output changed status: queue a UET_STAT_CHANGE.
    virtual void OnInputStatus(SampleTime time, Link* link, int32_t status);
    // Reaction to an input's status change; modules choose their routine here.
    virtual void OnPlugStateChange(SampleTime time, Link* link, int32_t status) {}
    virtual void ProgramChange(int32_t channel, int32_t program) {}
    virtual bool CanSleep() const { return !HasEvents(); }

    // Tells every receiver of an output that its behaviour changed.
    void SendStatus(UPlug* plug, SampleTime time, int32_t status);
    // Turns pending MIDI of a reader into UET_MIDI events (channel -1: all).
    void TransferMidi(midi_input& reader, int32_t channel, int32_t tag);
    // After writing MIDI to an output, wakes every module reading it.
    void WakeReceivers(UPlug* midi_output);
    void ScheduleRoutine(SampleTime time, EventRoutine routine);
    void PostProgramChange(SampleTime time, int32_t program);
    // Reports "<module name> : <text>" to the user, without allocating.
    void Message(std::string_view text);
    // Leaves the run list when nothing is queued.
    void SleepUntilEvent();
    // Sample routine of a module whose outputs no longer change.
    void IdleRoutine(int32_t buffer_offset, int32_t sample_count);
    // Queues an event and wakes the module (nullptr is ignored: the pool
    // counted the refusal).
    void AddEventWaking(ug_event* e);
    // A cleared event from the engine's pool, or nullptr when it is exhausted.
    ug_event* NewEvent(SampleTime time, int32_t kind, int32_t param1 = 0, int32_t param2 = 0);

    template <class T>
    void SetRoutine(void (T::*routine)(int32_t, int32_t)) {
        process_routine = static_cast<ProcessRoutine>(routine);
    }
    void SetFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

    USampBlock* SampleBlock(const UPlug* plug) const;
    float* SampleBuffer(const UPlug* plug) const;
    // The plug's sample at the module's clock.
    float CurrentSample(const UPlug* plug) const;
    int32_t BlockSize() const;
    SampleTime BlockStart() const;

    // --- Any thread -----------------------------------------------------

    // UI/control thread: forwards a notification to the audio thread.
    void PostUiNotify(int32_t code, int32_t value);

    // --- Fields ---------------------------------------------------------

    int32_t voice_index = -1;
    std::vector<std::unique_ptr<UPlug>> plugs;
    ug_container* container = nullptr;
    ug_base* patch_owner = nullptr;
    ProcessRoutine process_routine;
    std::vector<std::unique_ptr<USampBlock>> out_blocks;
    std::vector<USampBlock*> in_slots;
    int32_t sort_order = -1;
    ug_base* prev = nullptr;  // run list
    ug_base* next = nullptr;
    ug_base* next_clone = nullptr;
    ProcessRoutine saved_routine = nullptr;
    int32_t static_countdown = 0;
    bool idle = false;
    int32_t in_audio_count = 0;
    int32_t out_audio_count = 0;
    std::vector<float*> out_buffers;
    std::vector<float*> in_buffers;
    // The document module this was built from, if any: an opaque key for the
    // builder and the shell, never read by modules.
    const void* document_object = nullptr;
    std::string name;                       // the document module's name, if any

private:
    friend class TlAudioMaster;
    void DoNothing(int32_t buffer_offset, int32_t sample_count) {}

    // Notifications that found the ring full wait here, one value per code,
    // so a later value replaces an earlier one instead of being lost.
    static constexpr int32_t kMailboxCodes = 32;
    std::atomic<uint32_t> mailbox_pending_{0};
    std::atomic<int32_t> mailbox_values_[kMailboxCodes] = {};
    std::atomic<bool> mailbox_listed_{false};
    ug_base* mailbox_next_ = nullptr;
    // Set while the module waits in the master's document refresh ring, so
    // it is queued at most once between two refreshes.
    std::atomic<bool> refresh_queued_{false};
};

}  // namespace tl
