/*
 * Keeps a whole-number choice and sends it as a one-off status event, with no ramp. Stored values
 * and controller values both set choice_ and then call Output, which publishes the choice for
 * other threads before it signals the plug. Controller values are mapped through lo_ and hi_,
 * which stay 0 until Open reads them from the driven input's list.
 */
#include "engine/controls/ug_combobox.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"
#include "registry/enum_list.h"

namespace tl {

ug_combobox::ug_combobox() { SetFlag(UG_NEVER_SUSPEND, true); }

void ug_combobox::ListInterface(InterfaceList& list) {
    ug_control::ListInterface(list);
    list.Add(kChoice, ValuePlug(&choice_, DR_OUT, DT_ENUM, "Choice", "", "", 0,
                                "Connect this to any input needing a list of values"));
    list.Add(kAppearance, ValuePlug(&appearance_, DR_PARAMETER, DT_ENUM, "Appearance", "0",
                                    "Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary "
                                    "Switch, Rotary (No Text), Up/Down Select",
                                    0, "Sets the appearance of the control"));
    list.Add(kShowTitle, ValuePlug(&show_title_, DR_PARAMETER, DT_BOOL, "Show Title On Panel", "1", "", 0,
                                   "Leaves control's title blank on Control Panel"));
}

void ug_combobox::TakeStoredValues(const StoredValues& values) {
    ug_control::TakeStoredValues(values);
    double stored;
    // The clamp comes first because converting a double outside the int16_t range is undefined.
    // The cast drops a fraction, so 2.7 becomes 2.
    if (StoredValue(-1, stored)) choice_ = int16_t(std::clamp(stored, -32768.0, 32767.0));
    // The normalised value has to wait for Open, as it depends on lo_ and hi_.
    shown_choice_.store(choice_);
}

void ug_combobox::Open() {
    // The list of the (first) input the choice drives; its clones and the
    // other inputs on the same wire share the description.
    for (Link* link : GetPlug(kChoice)->links) {
        if (link->source != GetPlug(kChoice)) continue;
        UPlug* input = link->destination;
        InterfaceList list;
        input->owner->ListInterface(list);
        const int32_t index = input->owner->IndexOf(input);
        // The plug's index doubles as its position in the list. An input without an entry there is
        // skipped and the next link tried; if none fits, both limits stay 0.
        if (index < 0 || size_t(index) >= list.size()) continue;
        const EnumRange range = GetEnumRange(list[size_t(index)].range_or_list);
        lo_ = range.min;
        hi_ = range.max;
        break;
    }
    ug_control::Open();
    Publish();
}

void ug_combobox::Publish() {
    shown_choice_.store(choice_);
    // With limits 0 and 4, choice 1 gives 0.25. Equal limits give 0 instead of a division by zero.
    PublishAutomationValue(hi_ == lo_ ? 0.0f : float((double(choice_) - lo_) / (double(hi_) - lo_)));
}

void ug_combobox::Output() {
    Publish();
    // Before the module is open the choice is still published, but no event is sent.
    if (!(flags & UG_OPEN)) return;
    // Wake first: an idle module's clock is brought to now.
    Wake();
    SendStatus(GetPlug(kChoice), clock, ST_ONE_OFF);
}

void ug_combobox::LoadFromPatch(int32_t program, bool) {
    double stored;
    if (!StoredValue(program, stored)) return;
    choice_ = int16_t(std::clamp(stored, -32768.0, 32767.0));
    Output();
}

bool ug_combobox::OnControllerValue(float normalised) {
    // Adding 0.5 and taking the floor rounds to the nearest entry: with limits 0 and 4, 0.6 gives
    // floor(2.9) = 2.
    const double v = std::floor((double(hi_) - lo_) * double(normalised) + lo_ + 0.5);
    // Must precede the clamp, which would let a NaN through to the integer cast.
    if (!std::isfinite(v)) return false;
    const auto choice = int16_t(std::clamp(v, -32768.0, 32767.0));
    if (choice == choice_) return false;
    choice_ = choice;
    Output();
    MarkDocumentChanged();
    return true;
}

std::string ug_combobox::ValueText() const { return std::to_string(Choice()); }

}  // namespace tl
