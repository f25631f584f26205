// "Button": an early panel button, kept only so that old patches load. It has
// the plugs of every panel control (with "MIDI Controller ID" 11) and its
// own, but it never joins its container's controllers: it reports itself
// obsolete once and its outputs stay at 0 V.
#pragma once

#include <memory>
#include <string_view>

#include "engine/controls/ug_control.h"

namespace tl {

class ug_obs_UPushButton final : public ug_control {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_obs_UPushButton>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_obs_UPushButton"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread: nothing to follow.
    void OnPlugStateChange(SampleTime, Link*, int32_t) override {}

private:
    enum Plug : int32_t { kSignalOut = kControlPlugCount, kInverseOut, kLoValue, kHiValue, kToggle };

    bool toggle_ = false;
};

}  // namespace tl
