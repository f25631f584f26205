// Base of every panel control's engine module. A control turns the value it
// stores for the current program into a signal and keeps it in step with the
// editor (notifications), the host (automated parameters), MIDI controllers
// (its container's controller lists) and program changes. Subclasses decide
// what the value is and how it reaches their outputs.
//
// The program values are the module's own copy of the patch memory, made at
// construction; host and UI threads keep it current (StoreProgramValue) and
// the audio thread reads only this copy, never the document.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_container;

class ug_control : public ug_base {
public:
    // Notification codes from the UI thread; the value is the program whose
    // stored value to take.
    enum : int32_t {
        kNotifyValueEdited = 1,  // the stored value changed: glide to it
        kNotifyValueLoaded = 2,  // a program switch or a host write: jump to it
    };
    // Programs a control can store.
    static constexpr int32_t kMaxPrograms = 128;

    // Plug indices shared by every control; subclasses append theirs.
    enum ControlPlug : int32_t {
        kChannelPlug = 0,
        kMidiInPlug = 1,
        kMidiOutPlug = 2,
        kControllerIdPlug = 3,
        kIgnoreProgramChangePlug = 4,
        kNrpnPlug = 5,
        kControlPlugCount = 6,
    };

    // Construction: the six plugs of every control.
    void ListInterface(InterfaceList& list) override;
    // Construction: the program values and the current program.
    void TakeStoredValues(const StoredValues& values) override;
    // Construction: opens, then joins the patch owner's controller lists.
    void Open() override;

    // Audio thread.
    void HandleEvent(ug_event* e) override;
    void OnUiNotify(int32_t code, int32_t value) override;
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;
    void Resume() override;

    // Audio thread (and construction): "MIDI Controller ID", -1 for none.
    virtual int32_t ControllerId() const { return controller_id; }
    // Audio thread (and construction): "MIDI NRPN".
    virtual int32_t Nrpn() const { return nrpn; }
    // Audio thread (construction before Open): takes the stored value for
    // program (-1: the current one) and outputs it, ramped when smooth.
    virtual void LoadFromPatch(int32_t program, bool smooth) {}
    // Host or UI thread, under the host threads' engine lock: a program's
    // stored value changed (programs outside the stored ones are ignored).
    // The audio thread takes it at the next load of that program.
    void StoreProgramValue(int32_t program, double value);
    // Programs with a stored number (0 for controls whose values are texts).
    int32_t StoredProgramCount() const { return program_count_; }
    // Audio thread: a new normalised value (host parameter or MIDI
    // controller); true if the value changed.
    virtual bool OnControllerValue(float normalised) { return false; }
    // UI/control thread: the value as the user reads it.
    virtual std::string ValueText() const { return {}; }
    // Any thread: the value normalised to 0-1, as the audio thread last set
    // it.
    virtual float AutomationValue() const { return automation_value_.load(); }

    // Audio thread (and construction from Open on): the container whose
    // controller lists and programs this control follows (its patch owner),
    // or nullptr.
    ug_container* PatchOwnerContainer() const { return owner_container_; }

    // Plug values: set at construction, updated by status events on the
    // audio thread.
    int16_t channel = 0;
    midi_input midi_in;
    UMidiBuffer* midi_out = nullptr;
    int16_t controller_id = -1;
    int16_t nrpn = 0;
    bool ignore_program_change = false;

protected:
    // Audio thread (construction before Open): the stored value for program
    // (-1: the current one) as a number; false when the control stores no
    // numbers (built without a patch, or its values are texts).
    bool StoredValue(int32_t program, double& value) const;
    // Audio thread: publishes the normalised value for other threads; call
    // before the change is reported.
    void PublishAutomationValue(float normalised) { automation_value_.store(normalised); }
    // Audio thread: the UI thread is to refresh the document control.
    void MarkDocumentChanged();

private:
    friend class ug_container;

    // The program values: written by host/UI threads, read by the audio
    // thread; allocated once at construction.
    std::unique_ptr<std::atomic<double>[]> program_values_;
    int32_t program_count_ = 0;
    bool per_program_ = true;
    int32_t current_program_ = 0;  // audio thread
    ug_container* owner_container_ = nullptr;
    std::atomic<float> automation_value_{0.0f};
    // Controller list membership in the patch owner's container.
    ug_control* list_prev_ = nullptr;
    ug_control* list_next_ = nullptr;
    int16_t listed_in_ = -1;
};

}  // namespace tl
