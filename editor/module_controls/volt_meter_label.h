// The read-out of a volt meter module: white figures on black, showing the
// module's stored value in Volts with three decimals below 1, two below 100
// and one otherwise, as the engine's meter formats them.
//
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "document/model/control.h"
#include "editor/view/text_label.h"

namespace tl::editor {

// The read-out for a value in Volts.
std::string VoltMeterReadout(double volts);

class VoltMeterLabel final : public CMyTextLabel {
public:
    // Watches the meter module, which stores its reading (Volts).
    explicit VoltMeterLabel(doc::Ctl_VoltMeter& meter);
    void on_value_changed() override;
    // Wide enough for "-100.0" in its font, so the frame keeps its size as
    // the reading changes.
    Point get_min_size() override;

private:
    doc::Ctl_VoltMeter& meter_;
};

}  // namespace tl::editor
