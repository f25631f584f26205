#include "dsp/filters/ug_filter_settling.h"

#include "engine/tl_audio_master.h"

namespace tl {

void ug_filter_settling::StartSettling() {
    settle_idle_ = false;
    SettleCheck();
}

void ug_filter_settling::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    InputChanged(link->destination, status);
    // Every change (not only the signal's) restarts processing: a cutoff or
    // resonance change can move the resting output, and a filter that
    // processes must have a settle check pending or it never sleeps again.
    for (UPlug* out : outputs_) SendStatus(out, time, ST_RUN);
    if (settle_idle_) {
        settle_idle_ = false;
        ScheduleSettleCheck(time);
    }
    SelectRoutine();
}

void ug_filter_settling::ScheduleSettleCheck(SampleTime time) {
    ScheduleRoutine(time + SampleTime(master->sample_rate()), static_cast<EventRoutine>(&ug_filter_settling::SettleCheck));
}

void ug_filter_settling::SettleCheck() {
    ResetNonFinite();
    if (settle_idle_) return;
    const UPlug* signal = GetPlug(kSignalInput);
    if (signal->status != ST_RUN && Converged(CurrentSample(signal))) {
        settle_idle_ = true;
        static_countdown = BlockSize();
        SetRoutine(&ug_filter_settling::SettledRoutine);
        for (UPlug* out : outputs_) SendStatus(out, clock, ST_STOP);
        return;
    }
    ScheduleSettleCheck(clock);
}

void ug_filter_settling::SettledRoutine(int32_t offset, int32_t count) {
    WriteSettled(offset, count);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_filter_settling::IdleRoutine);
}

}  // namespace tl
