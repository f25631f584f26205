/*
 * Tracks the state of each watched wire and counts down one block of silence before asking the
 * note source to suspend the voice. State changes restart the count through Check, Process runs it
 * down, and Resume arms the monitor again after a suspension.
 */
#include "engine/polyphony/ug_voice_monitor.h"

#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {

void ug_voice_monitor::ListInterface(InterfaceList& list) {
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Out", "0"));
    list.Add(kInputs, ValuePlug(&inputs_, DR_IN, DT_FSAMPLE, "In", "0", "", IO_MULTI_INPUT | IO_NOT_POLY_SENSITIVE));
}

void ug_voice_monitor::Open() {
    ug_base::Open();
    voice_ = nullptr;
    if (container && voice_index >= 0 && size_t(voice_index) < container->voices.size())
        voice_ = container->voices[size_t(voice_index)].get();
    SetRoutine(&ug_voice_monitor::Watch);
    running_ = true;
    suspend_requested_ = false;
    countdown_ = BlockSize();
    ScheduleRoutine(clock + 4, static_cast<EventRoutine>(&ug_voice_monitor::Check));
}

void ug_voice_monitor::OnPlugStateChange(SampleTime, Link* link, int32_t status) {
    if (InputArray_Float::Entry* wire = inputs_.Find(link)) wire->status = status == ST_RUN ? ST_RUN : ST_STOP;
    Check();
}

// Any state change restarts the count, even a wire stopping while others are already silent.
void ug_voice_monitor::Check() {
    countdown_ = BlockSize();
    running_ = false;
    for (const auto& wire : inputs_.entries())
        if (wire.status == ST_RUN) running_ = true;
}

void ug_voice_monitor::Process(int32_t count) {
    ug_base::Process(count);
    if (running_ || !voice_ || suspend_requested_) return;
    countdown_ -= count;
    // Both limits are strict: a countdown of exactly 0 still waits, and a release at 1000 allows
    // suspension from clock 1031.
    if (countdown_ >= 0 || voice_->held || voice_->release_time + kReleaseGuard >= clock) return;
    ug_base* source = voice_->note_source;
    if (!source) return;
    ug_event* e = source->NewEvent(clock, UET_SUSPEND);
    // Without an event the request flag stays false, so the next Process tries again.
    if (!e) return;
    e->voice = voice_;
    source->AddEventWaking(e);
    suspend_requested_ = true;
}

void ug_voice_monitor::Resume() {
    ug_base::Resume();
    suspend_requested_ = false;
    countdown_ = BlockSize();
}

}  // namespace tl
