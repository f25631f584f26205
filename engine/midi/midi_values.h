// MIDI's wide values as the modules hand them on: pitch bend (-8192..8191)
// to -1..1 and channel pressure (0..127) to 0..1.
#pragma once

namespace tl {

constexpr float kBendScale = 1.0f / 8192.0f;
constexpr float kPressureScale = 0.007874016f;  // 1/127

}  // namespace tl
