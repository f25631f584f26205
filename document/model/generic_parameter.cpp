/*
 * Gives parameters their default display text and 0..1 form, worked out from datatype, value text
 * and enumeration list, and passes notifications to watchers. Writing a normalised value ends in
 * SetFromText, so the subclass's text setter stays the one way in.
 */
#include "document/model/generic_parameter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "document/model/value_text.h"
#include "registry/enum_list.h"

namespace tl::doc {

// The derived part is already destroyed here, so a watcher may use the source only as an identity;
// ValueText and the other pure virtuals can't be called on it.
generic_parameter::~generic_parameter() { NotifyWatchers(kNotifyDestroyed, 0); }

void generic_parameter::AddWatcher(Notifiable* watcher) {
    if (watcher != nullptr && std::find(watchers_.begin(), watchers_.end(), watcher) == watchers_.end())
        watchers_.push_back(watcher);
}

void generic_parameter::RemoveWatcher(Notifiable* watcher) {
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), watcher), watchers_.end());
}

void generic_parameter::NotifyWatchers(int32_t code, int32_t argument) {
    // A watcher may remove itself or others while told, so walk a copy and
    // skip whoever left the live list meanwhile.
    const std::vector<Notifiable*> snapshot = watchers_;
    for (Notifiable* watcher : snapshot)
        if (std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end())
            watcher->OnNotify(this, code, argument);
}

std::string generic_parameter::DisplayText() const {
    switch (datatype()) {
        case 4:
            return ValueText() == "1" ? "true" : "false";
        case 0:
            return GetEnumText(EnumList(), ParseDecimalInt(ValueText()));
        default:
            return ValueText();
    }
}

int32_t generic_parameter::ListMinimum() const { return GetEnumRange(EnumList()).min; }

int32_t generic_parameter::ListMaximum() const { return GetEnumRange(EnumList()).max; }

float generic_parameter::GetNormalised() const {
    switch (datatype()) {
        case 0: {
            int32_t lo = ListMinimum(), hi = ListMaximum();
            // A list with a single value would divide by zero below.
            if (lo == hi) return 0.0f;
            // With a list from 2 to 6, the value 3 gives (3 - 2) / (6 - 2) = 0.25.
            return float((double(ParseDecimalInt(ValueText())) - lo) / (double(hi) - lo));
        }
        case 3:
            // Doubles map 0..10 onto 0..1 without clamping: 7.5 gives 0.75.
            return float(ParseDecimalDouble(ValueText()) * 0.1);
        case 4:
            return ValueText() == "1" ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

void generic_parameter::SetNormalised(float x) {
    switch (datatype()) {
        case 0: {
            int32_t lo = ListMinimum(), hi = ListMaximum();
            // Rounds to the nearest value: with a list from 2 to 6, x = 0.3 gives floor(4 * 0.3 +
            // 2 + 0.5) = 4.
            double v = std::floor((double(hi) - lo) * x + lo + 0.5);
            // NaN would pass through the clamp, which only keeps the result within int32 and not
            // within the list.
            if (!std::isfinite(v)) break;
            SetFromText(std::to_string(int64_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)))));
            break;
        }
        case 4:
            SetFromText(x > 0.5f ? "1" : "0");
            break;
        default:
            // Doubles have no default mapping back; classes that have one override this.
            break;
    }
}

}  // namespace tl::doc
