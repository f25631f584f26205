#include "shell/host_parameters.h"

#include <cmath>

#include "document/model/container.h"
#include "document/model/module.h"
#include "document/model/parameter_order.h"
#include "engine/controls/ug_control.h"
#include "engine/controls/ug_patch_sel.h"
#include "engine/construction/sound_engine.h"
#include "editor/displays/display_data.h"
#include "editor/module_controls/meter_refresh.h"
#include "engine/tl_audio_master.h"
#include "shell/tl_vst.h"

namespace tl::shell {

namespace {

// A value that went out to the engine and came back through the control's
// range is the same value: only a real change is reported to the host.
bool SameValue(float a, float b) { return std::fabs(a - b) <= 1e-6f; }

// A control's stored number for a program; false for text values.
bool StoredNumber(const doc::CControl& c, int32_t program, double& value) {
    if (program < 0 || program >= c.program_count()) return false;
    switch (c.value_type()) {
    case doc::CControl::kInteger: value = double(c.int_value(program)); return true;
    case doc::CControl::kDouble:
    case doc::CControl::kFloatOrInteger: value = c.double_value(program); return true;
    default: return false;
    }
}

// Hands a program's stored value (number or text) to the engine's copy.
void HandOver(const doc::CControl& c, ug_control& engine, int32_t program) {
    double stored;
    if (StoredNumber(c, program, stored))
        engine.StoreProgramValue(program, stored);
    else if (c.value_type() == doc::CControl::kText && program >= 0 && program < c.program_count())
        engine.StoreProgramText(program, c.text_value(program));
}

}  // namespace

// --- param_info ------------------------------------------------------------

param_info::param_info(int32_t index, doc::CControl* parameter, HostParameterTable& table)
    : index(index), parameter(parameter), table_(table) {
    parameter->AddWatcher(this);
    value.store(parameter->GetNormalised());
}

param_info::~param_info() {
    if (parameter) parameter->RemoveWatcher(this);
}

void param_info::OnNotify(doc::generic_parameter* source, int32_t code, int32_t argument) {
    if (source != parameter) return;
    if (code == doc::kNotifyDestroyed) {
        parameter = nullptr;
        engine = nullptr;
        return;
    }
    if (code != doc::kNotifyValueChanged) return;

    // The document changed: the engine's copy takes the new value, and the
    // audio thread loads it on its own thread.
    if (engine && table_.engine() && !table_.taking_engine_changes()) {
        const int32_t program = parameter->CurrentIndex();
        HandOver(*parameter, *engine, program);
        table_.engine()->master().PostUiNotify(
            engine, argument == 1 ? ug_control::kNotifyValueLoaded : ug_control::kNotifyValueEdited, program);
    }

    const float now = parameter->GetNormalised();
    if (SameValue(now, value.load())) return;
    value.store(now);
    if (argument == 1 || busy || !parameter->automatable()) return;
    table_.QueueAutomation(index, now);
}

// --- HostParameterTable::DocumentLock --------------------------------------------

HostParameterTable::DocumentLock::DocumentLock(HostParameterTable& table) : table_(table) {
    table_.mutex_.lock();
    ++table_.lock_depth_;
}

HostParameterTable::DocumentLock::~DocumentLock() {
    std::vector<std::pair<int32_t, float>> automation;
    if (--table_.lock_depth_ == 0) automation.swap(table_.pending_automation_);
    table_.mutex_.unlock();
    for (const auto& [index, value] : automation) table_.effect_.setParameterAutomated(index, value);
}

void HostParameterTable::QueueAutomation(int32_t index, float value) {
    DocumentLock lock(*this);  // sent when the outermost hold ends
    if (!host_change_) pending_automation_.emplace_back(index, value);
}

// --- HostParameterTable ------------------------------------------------------

HostParameterTable::~HostParameterTable() {
    // Highest index first, each leaving its control's watchers.
    while (!parameters_.empty()) parameters_.pop_back();
}

void HostParameterTable::Build(doc::CContainer& patch) {
    patch_ = &patch;
    parameters_.clear();
    const std::vector<doc::CControl*> order = doc::HostParameterOrder(patch);
    parameters_.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        parameters_.push_back(std::make_unique<param_info>(int32_t(i), order[i], *this));
}

param_info* HostParameterTable::at(int32_t index) const {
    if (index < 0 || index >= size()) return nullptr;
    return parameters_[size_t(index)].get();
}

std::vector<doc::CControl*> HostParameterTable::Controls() const {
    std::vector<doc::CControl*> controls;
    for (const auto& p : parameters_)
        if (p->parameter) controls.push_back(p->parameter);
    return controls;
}

void HostParameterTable::Set(int32_t index, float value) {
    param_info* p = at(index);
    // The echo of our own automation (the kit passes it back through
    // setParameter) stops here, before the lock.
    if (!p || p->value.load() == value) return;
    DocumentLock lock(*this);
    if (p->value.load() == value) return;
    p->value.store(value);
    if (engine_) {
        p->dirty.store(true, std::memory_order_release);
        engine_->master().MarkParamsDirty();
        return;
    }
    if (!p->parameter) return;
    p->busy = true;
    p->parameter->SetNormalised(value);
    p->busy = false;
}

float HostParameterTable::Get(int32_t index) const {
    const param_info* p = at(index);
    return p ? p->value.load() : 0.f;
}

void HostParameterTable::AttachEngine(SoundEngine& engine) {
    engine_ = &engine;
    for (auto& p : parameters_) {
        p->engine = p->parameter ? dynamic_cast<ug_control*>(engine.builder().EngineModuleOf(p->parameter)) : nullptr;
        // A value the host set while no engine ran is already in the document.
        p->dirty.store(false);
    }
}

void HostParameterTable::CopyValuesToEngine() {
    if (!engine_) return;
    for (auto& p : parameters_) {
        if (!p->engine || !p->parameter) continue;
        for (int32_t program = 0; program < p->parameter->program_count(); ++program)
            HandOver(*p->parameter, *p->engine, program);
    }
}

void HostParameterTable::DetachEngine() {
    if (!engine_) return;
    engine_ = nullptr;
    for (auto& p : parameters_) {
        p->engine = nullptr;
        if (!p->dirty.exchange(false) || !p->parameter) continue;
        p->busy = true;
        p->parameter->SetNormalised(p->value.load());
        p->busy = false;
    }
}

void HostParameterTable::ApplyDirty() {
    for (size_t i = parameters_.size(); i-- > 0;) {
        param_info& p = *parameters_[i];
        if (!p.dirty.exchange(false, std::memory_order_acq_rel)) continue;
        if (p.engine) p.engine->OnControllerValue(p.value.load());
    }
}

void HostParameterTable::TakeEngineChanges() {
    DocumentLock lock(*this);
    if (!engine_ || !patch_) return;
    doc::CContainer& patch = *patch_;
    taking_engine_changes_ = true;
    TlAudioMaster& master = engine_->master();
    while (ug_base* module = master.TakeDocumentRefresh()) {
        if (auto* select = dynamic_cast<ug_patch_sel*>(module)) {
            // A program change that arrived as MIDI: the patch follows it.
            const auto* placed = static_cast<const doc::CUG*>(select->document_object);
            if (placed && placed->parent() == &patch) patch.SetCurrentProgram(select->CurrentProgram());
            continue;
        }
        // Meters and displays: what the engine module handed over for the panel.
        if (auto* placed = static_cast<const doc::CUG*>(module->document_object)) {
            auto& shown = const_cast<doc::CUG&>(*placed);
            if (editor::TakeMeterData(shown, *module) || editor::TakeDisplayData(shown, *module)) continue;
        }
        auto* control = dynamic_cast<ug_control*>(module);
        if (!control) continue;
        // A host write the engine has not taken yet is newer than what the
        // engine reports: it wins, and is not reported back to the host.
        for (auto& p : parameters_)
            if (p->engine == control && p->parameter && !p->dirty.load(std::memory_order_acquire))
                p->parameter->SetNormalised(control->AutomationValue());
    }
    taking_engine_changes_ = false;
}

}  // namespace tl::shell
