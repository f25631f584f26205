/*
 * Turns the stored or controller value into an audio signal that jumps or ramps to each new level.
 * value_ holds a tenth of the number that users see and that lo_ and hi_ are given in, hence the
 * factors of 0.1 and 10. Later value changes go through Output, which publishes, wakes the module
 * and restarts OutputRoutine; that routine puts the module to sleep when the signal is steady.
 */
#include "engine/controls/ug_slider.h"

#include <charconv>

#include "engine/tl_audio_master.h"

namespace tl {

ug_slider::ug_slider() { SetFlag(UG_NEVER_SUSPEND, true); }

void ug_slider::ListInterface(InterfaceList& list) {
    ug_control::ListInterface(list);
    list.Add(kSignalOut, AudioPlug(nullptr, DR_OUT, "Signal Out", ""));
    list.Add(kLoValue, ValuePlug(&lo_, DR_PARAMETER, DT_FLOAT, "Lo Value", "0", "", 0, "Minimum output value"));
    list.Add(kHiValue, ValuePlug(&hi_, DR_PARAMETER, DT_FLOAT, "Hi Value", "10", "", 0, "Maximum output value"));
    list.Add(kAppearance, ValuePlug(&appearance_, DR_PARAMETER, DT_ENUM, "Appearance", "1",
                             "None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button (toggle),Plain "
                             "Button, Small Knob, Small Button, Small Button (Toggle)",
                             0, "Sets the appearance of the control"));
    list.Add(kShowReadout, ValuePlug(&show_readout_, DR_PARAMETER, DT_BOOL, "Show Readout", "1", "", 0,
                             "Adds text readout of value"));
    list.Add(kShowTitle, ValuePlug(&show_title_, DR_PARAMETER, DT_BOOL, "Show Title On Panel", "1", "", 0,
                             "Leaves control's title blank on Control Panel"));
}

void ug_slider::Open() {
    ug_control::Open();
    // Without this the output would sit at 0 until the control is first
    // touched or the program changes.
    double stored;
    if (StoredValue(-1, stored)) value_ = float(stored) * 0.1f;
    output_.Attach(this, GetPlug(kSignalOut));
    output_.SetValue(clock, value_, 0);
    SetRoutine(&ug_slider::OutputRoutine);
    Publish();
}

int32_t ug_slider::RampLength() const {
    // The appearance list counts from None=-1, so 4 to 6 are Button, Button (toggle) and Plain
    // Button.
    if (appearance_ >= 4 && appearance_ <= 6) return kButtonRamp;
    // A 32nd of a second at any sample rate, such as 1378 samples at 44100 Hz.
    return int32_t(master->sample_rate() / 32.0f);
}

void ug_slider::Output(int32_t length) {
    Publish();
    if (!(flags & UG_OPEN)) return;
    // Wake first: an idle module's clock is brought to now.
    Wake();
    output_.SetValue(clock, value_, length);
    // Set again on each change, because the module may have gone to sleep after the last ramp.
    SetRoutine(&ug_slider::OutputRoutine);
}

void ug_slider::Publish() {
    shown_value_.store(value_);
    // With limits 0 and 5, a value_ of 0.25 gives 2.5 / 5 = 0.5. Equal limits give 0 instead of a
    // division by zero.
    PublishAutomationValue(hi_ == lo_ ? 0.0f : (value_ * 10.0f - lo_) / (hi_ - lo_));
}

void ug_slider::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    ug_control::OnPlugStateChange(time, link, status);
    // Moving a limit leaves the output level alone but shifts its place between the limits, so the
    // normalised value is published again.
    if (link->destination == GetPlug(kLoValue) || link->destination == GetPlug(kHiValue)) Publish();
}

void ug_slider::LoadFromPatch(int32_t program, bool smooth) {
    double stored;
    if (!StoredValue(program, stored)) return;
    value_ = float(stored) * 0.1f;
    Output(smooth ? RampLength() : 0);
}

bool ug_slider::OnControllerValue(float normalised) {
    // The inverse of Publish: with limits 0 and 5, 0.5 gives 2.5 * 0.1 = 0.25.
    const float v = (lo_ + (hi_ - lo_) * normalised) * 0.1f;
    // A repeated value neither restarts the ramp nor asks for a document refresh.
    if (v == value_) return false;
    value_ = v;
    Output(RampLength());
    MarkDocumentChanged();
    return true;
}

std::string ug_slider::ValueText() const {
    char text[64];
    const double volts = double(Value() * 10.0f);
    const auto r = std::to_chars(text, text + sizeof text, volts, std::chars_format::fixed, 3);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(text, r.ptr);
}

void ug_slider::OutputRoutine(int32_t offset, int32_t count) {
    bool all_static = true;
    output_.Run(offset, count, all_static);
    if (all_static) SleepUntilEvent();
}

}  // namespace tl
