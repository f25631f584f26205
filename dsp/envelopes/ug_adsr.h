// "ADSR": attack to full level, decay to the sustain level, hold while the
// gate is high, release to zero.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/envelopes/ug_envelope.h"

namespace tl {

class ug_adsr : public ug_envelope {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_adsr>(); }
    ug_adsr();
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_adsr"; }
    void ListInterface(InterfaceList& list) override;

    enum Plug { kGate, kAttack, kDecay, kSustain, kRelease, kOverallLevel, kSignalOut };

protected:
    void PrepareSegments() override;
};

}  // namespace tl
