/*
 * Sends one input to one of several outputs and silences the output it leaves. Open collects the
 * outputs with their buffers, OnPlugStateChange moves the selection and announces the status
 * changes, and CopyRoutine does the copying and the pending zeroing. The module idles only when a
 * static input has filled a block and no output has zeros left to write.
 */
#include "dsp/utility/ug_switch.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

namespace {
constexpr const char* kChoiceHelp = "Chooses which output to route the input signal to.  Connect to a 'List Entry' module.";
}

void ug_switch::ListInterface(InterfaceList& list) {
    list.Add(kChoice, ValuePlug(&choice_, DR_IN, DT_ENUM, "Choice", "0", "1,2,3", 0, kChoiceHelp));
    list.Add(kInput, AudioPlug(&in_, DR_IN, "Input", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kFirstOutput, AudioPlug(nullptr, DR_OUT, "Spare Output", "", "", IO_BARE | IO_AUTO_DUPLICATE | IO_COPIES_NAMES));
}

// Limits the choice to the collected outputs: with three outputs, a choice of 7 gives 2 and a
// negative one gives 0. Without outputs the result is -1, which CopyRoutine tests before indexing.
int32_t ug_switch::Selected() const {
    const int32_t n = int32_t(outputs_.size());
    return n == 0 ? -1 : std::clamp(int32_t(choice_), 0, n - 1);
}

void ug_switch::Open() {
    ug_base::Open();
    // Opening again must not add the same plugs a second time.
    outputs_.clear();
    for (int32_t i = kFirstOutput; i < PlugCount(); ++i) {
        UPlug* p = GetPlug(i);
        if (p->direction == DR_OUT && p->datatype == DT_FSAMPLE) outputs_.push_back({p, SampleBuffer(p), 0});
    }
    // Must follow the loop, because the limit depends on how many outputs were found.
    selected_ = Selected();
    streaming_ = false;
    static_countdown = BlockSize();
    SetRoutine(&ug_switch::CopyRoutine);
}

void ug_switch::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    if (outputs_.empty()) return;
    const UPlug* input = GetPlug(kInput);
    // Updated before the status is worked out, so a change of the choice later on can still tell
    // the new output whether the input streams.
    if (link->destination == input) streaming_ = status == ST_RUN;
    const int32_t input_status = streaming_ ? ST_RUN : ST_ONE_OFF;
    const int32_t selected = Selected();
    if (selected != selected_) {
        Output& old = outputs_[size_t(selected_)];
        // The old buffer still holds the last signal, so a whole block has to be overwritten with
        // zeros.
        old.zero_left = BlockSize();
        SendStatus(old.plug, time, ST_ONE_OFF);
        selected_ = selected;
        // Cancels zeroing left from a recent switch away from this output; otherwise the fill in
        // CopyRoutine, which runs after the copy, would erase the new signal.
        outputs_[size_t(selected_)].zero_left = 0;
        SendStatus(outputs_[size_t(selected_)].plug, time, input_status);
    } else if (link->destination == input) {
        SendStatus(outputs_[size_t(selected_)].plug, time, input_status);
    }
    static_countdown = BlockSize();
    SetRoutine(&ug_switch::CopyRoutine);
}

void ug_switch::CopyRoutine(int32_t offset, int32_t count) {
    if (selected_ < 0) {
        SetRoutine(&ug_switch::IdleRoutine);
        return;
    }
    std::copy(in_ + offset, in_ + offset + count, outputs_[size_t(selected_)].buffer + offset);
    bool zeroing = false;
    for (Output& out : outputs_) {
        if (out.zero_left <= 0) continue;
        // The zeros may span several calls: with 96 left and a run of 40, 56 remain for later.
        const int32_t n = std::min(count, out.zero_left);
        std::fill(out.buffer + offset, out.buffer + offset + n, 0.0f);
        out.zero_left -= n;
        zeroing |= out.zero_left > 0;
    }
    // A streaming input keeps the routine running; the countdown is reloaded by the event that
    // makes it static.
    if (streaming_) return;
    static_countdown -= count;
    if (static_countdown <= 0 && !zeroing) SetRoutine(&ug_switch::IdleRoutine);
}

}  // namespace tl
