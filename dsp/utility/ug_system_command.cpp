/*
 * Watches a trigger voltage and posts a command text to a worker on each rising crossing. Static
 * changes are tested once in OnPlugStateChange, streaming ones sample by sample in ScanRoutine,
 * and both use Detect, which owns the high or low state. Open starts the worker and Close stops
 * it.
 */
#include "dsp/utility/ug_system_command.h"

#include "engine/tl_audio_master.h"
#include "registry/module_registry.h"

namespace tl {

namespace {
constexpr float kHigh = 0.33333334f;  // 3.33 V
constexpr float kLow = 0.16666667f;   // 1.67 V
}  // namespace

void ug_system_command::ListInterface(InterfaceList& list) {
    list.Add(kTriggerIn, AudioPlug(&trigger_in_, DR_IN, "Trigger in", "0", "", IO_AUTO_AUDIO_IN,
                                   "Whenever this input exceeds 3.33 Volts, the DOS command is executed."));
    list.Add(kCommand, ValuePlug(&command_, DR_IN, DT_TEXT, "Command", "", "", 0, "The DOS command to execute."));
}

void ug_system_command::Open() {
    ug_base::Open();
    // Texts that reach "Command" later are copied into this room.
    command_.reserve(CommandWorker::kReservedText);
    worker_.Start(master, master->registry().Folder());
    SetRoutine(&ug_system_command::IdleRoutine);
}

void ug_system_command::Close() {
    // The worker is ended first, before the base class closes the module.
    worker_.Stop();
    ug_base::Close();
}

// Two thresholds keep a noisy level from firing repeatedly: 0.2, 0.4, 0.25, 0.4 posts once, and
// only a sample below kLow, such as 0.1, allows another post.
bool ug_system_command::Detect(float x) {
    if (!high_ && x > kHigh) {
        high_ = true;
        // The state has already gone high, so a trigger with an empty command is used up; text
        // arriving later waits for the next rise.
        if (!command_.empty()) worker_.Post(command_);
        return true;
    }
    if (high_ && x < kLow) {
        high_ = false;
        return true;
    }
    return false;
}

void ug_system_command::OnPlugStateChange(SampleTime, Link* link, int32_t status) {
    // A new command text alone does not run anything.
    if (link->destination != GetPlug(kTriggerIn)) return;
    trigger_status_ = status;
    if (status == ST_RUN) {
        SetRoutine(&ug_system_command::ScanRoutine);
        return;
    }
    // Detect has already acted on the new constant; the scan that follows finds no further change
    // and only runs out the countdown.
    if (Detect(CurrentSample(GetPlug(kTriggerIn)))) {
        static_countdown = BlockSize();
        SetRoutine(&ug_system_command::ScanRoutine);
    }
}

void ug_system_command::ScanRoutine(int32_t offset, int32_t count) {
    const float* x = trigger_in_ + offset;
    for (int32_t k = 0; k < count; ++k) {
        // Between the thresholds nothing changes either way.
        if (high_ ? x[k] >= kLow : x[k] <= kHigh) continue;
        if (Detect(x[k])) static_countdown = BlockSize();
    }
    if (trigger_status_ >= ST_RUN) return;
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_system_command::IdleRoutine);
}

}  // namespace tl
