// The one place that knows which C++ type stands behind a plain plug value
// (the void* of UPlug::value) for each datatype: int16_t for DT_ENUM,
// std::string for DT_TEXT, double, bool, float. Streams (audio, MIDI) are not
// plain values and are left alone by every operation here.
//
// Threads: whoever owns the plug (construction, or the audio thread for
// status events).
#pragma once

#include <cstdint>
#include <string>

namespace tl {

class PlugValue {
public:
    PlugValue(void* value, int32_t datatype) : value_(value), datatype_(datatype) {}

    // A plain value is present.
    bool IsPlain() const;
    // From the value's text form ("1", "0.25", "some text").
    void SetFromText(const std::string& text);
    // From another plug's value of the same datatype.
    void CopyFrom(const PlugValue& source);
    // The value packed into a status event's integer argument: enums, bools
    // and float bits; texts and doubles travel by CopyFrom instead (0).
    int32_t ToEventArgument() const;
    // The reverse of ToEventArgument; false for datatypes it does not carry.
    bool SetFromEventArgument(int32_t argument);

private:
    void* value_;
    int32_t datatype_;
};

// Text conversions of plug values, independent of the process locale (a text
// that does not parse gives 0).
int16_t ParseEnumText(const std::string& text);
double ParseNumberText(const std::string& text);

}  // namespace tl
