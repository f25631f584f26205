/*
 * Reads and writes one parameter of a hosted plug-in through the app's wrapper, so each getter
 * asks the plug-in anew. Text entry ends in SetNormalised, which also tells the watchers.
 */
#include "plugins/vst_host/parameter_vst.h"

#include <cstdio>
#include <cstdlib>

#include "document/model/module_classes.h"
#include "plugins/vst_host/vst_host_app.h"

namespace tl::vst_host {

doc::CDocOb* parameter_vst::owner() const { return &app_.module(); }

bool parameter_vst::automatable() const { return app_.wrapper().CanBeAutomated(index_); }

std::string parameter_vst::name() const { return app_.wrapper().GetParamName(index_); }

std::string parameter_vst::ValueText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%f", double(GetNormalised()));
    return text;
}

// Text that doesn't start with a number parses as 0, and anything after the number is ignored:
// "0.25 x" gives 0.25.
void parameter_vst::SetFromText(const std::string& text) { SetNormalised(float(std::strtod(text.c_str(), nullptr))); }

std::string parameter_vst::DisplayText() const { return app_.wrapper().GetParamDisplay(index_); }

std::string parameter_vst::UnitLabel() const { return app_.wrapper().GetParamLabel(index_); }

float parameter_vst::GetNormalised() const { return app_.wrapper().GetParameter(index_); }

void parameter_vst::SetNormalised(float x) {
    app_.wrapper().SetParameter(index_, x);
    NotifyWatchers(doc::kNotifyValueChanged, 0);
}

void parameter_vst::SetController(int32_t controller, int32_t number) {
    controller_.store(controller, std::memory_order_release);
    number_.store(number, std::memory_order_release);
    app_.OnBindingsChanged();
}

void parameter_vst::MarkChanged() {
    // The mark is set before the request. Idle clears the request first and then collects marks,
    // so a mark set during its scan is found then or at the next idle.
    changed_.store(true, std::memory_order_release);
    app_.RequestRefresh();
}

}  // namespace tl::vst_host
