/*
 * Passes one of several inputs to a single output. Open collects the inputs and leaves the module
 * idle; OnPlugStateChange then resolves the choice, keeps the picked buffer in source_ and
 * installs a copy routine to suit the input's status. The copy routines rely on that order, as
 * they read source_ without a test.
 */
#include "dsp/utility/ug_switch2.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_switch2::ListInterface(InterfaceList& list) {
    list.Add(kChoice, ValuePlug(&choice_, DR_IN, DT_ENUM, "Choice", "0", "1,2,3", 0,
                                "Chooses which output to route the input signal to.  Connect to a 'List Entry' module."));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", ""));
    list.Add(kFirstInput, AudioPlug(nullptr, DR_IN, "Spare Input", "", "",
                                    IO_NOT_POLY_SENSITIVE | IO_BARE | IO_AUTO_DUPLICATE | IO_COPIES_NAMES));
}

void ug_switch2::Open() {
    ug_base::Open();
    inputs_.clear();
    // The spare inputs follow the fixed plugs, so the scan starts there and keeps only audio
    // inputs; the choice counts within this vector, not in plug numbers.
    for (int32_t i = kFirstInput; i < PlugCount(); ++i) {
        UPlug* p = GetPlug(i);
        if (p->IsInput() && p->datatype == DT_FSAMPLE) inputs_.push_back(p);
    }
    // No limited choice can equal -1, so the first event always gets past the early return and
    // sets a source.
    selected_ = -1;
    source_ = nullptr;
    SetRoutine(&ug_switch2::IdleRoutine);
}

void ug_switch2::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    if (inputs_.empty()) return;
    const int32_t n = int32_t(inputs_.size());
    // With two inputs, a choice of 5 picks index 1; the empty case has to be ruled out first, as
    // the upper limit would be -1.
    const int32_t selected = std::clamp(int32_t(choice_), 0, n - 1);
    UPlug* picked = inputs_[size_t(selected)];
    if (selected == selected_ && link->destination != picked) return;  // another input, or the same choice
    selected_ = selected;
    source_ = SampleBuffer(picked);
    // Read from the plug, not from the status argument, since the event may belong to "Choice".
    const bool streaming = picked->status == ST_RUN;
    if (streaming) {
        SetRoutine(&ug_switch2::CopyRoutine);
    } else {
        // A new static pick has to replace a full block of the earlier input's samples before
        // idling.
        static_countdown = BlockSize();
        SetRoutine(&ug_switch2::StaticCopyRoutine);
    }
    SendStatus(GetPlug(kOutput), time, streaming ? ST_RUN : ST_ONE_OFF);
}

void ug_switch2::CopyRoutine(int32_t offset, int32_t count) {
    std::copy(source_ + offset, source_ + offset + count, out_ + offset);
}

void ug_switch2::StaticCopyRoutine(int32_t offset, int32_t count) {
    CopyRoutine(offset, count);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_switch2::IdleRoutine);
}

}  // namespace tl
