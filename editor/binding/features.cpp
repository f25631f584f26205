/*
 * Links controls to features and carries values and events between them. A link is stored on both
 * sides, in the control's feature_ and in the feature's controls_, and attach, detach and the two
 * destructors keep these in step. Setting a float control stores the value in its variable, which
 * then calls on_changed on its attached controls, the sender included. ConnectProperty makes such
 * links directly or through a mapper that turns a falling value into an event.
 */
#include "editor/binding/features.h"

#include <algorithm>

namespace tl::editor {

generic_feature::~generic_feature() {
    // Each control forgets this feature; its detach would edit the list.
    for (generic_control* c : controls_) c->feature_ = nullptr;
}

void generic_feature::accept_control(generic_control* control) {
    if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) controls_.push_back(control);
}

void generic_feature::detach_control(generic_control* control) { std::erase(controls_, control); }

void variable_float_normalised::set(float value) {
    store(value);
    tell_controls();
}

void variable_float_normalised::tell_controls() {
    // A control may detach while told.
    const std::vector<generic_control*> told = controls_;
    // A copied pointer is only compared until it is found in the live list, so a control destroyed
    // by an earlier callback is skipped without being touched.
    for (generic_control* c : told)
        if (std::find(controls_.begin(), controls_.end(), c) != controls_.end()) c->on_changed();
}

generic_control::~generic_control() { detach(); }

bool generic_control::attach(generic_feature* feature) {
    // Checked before detaching, so a refused feature leaves the present link as it was.
    if (feature == nullptr || !can_attach(feature)) return false;
    detach();
    feature_ = feature;
    feature->accept_control(this);
    return true;
}

void generic_control::detach() {
    if (feature_ != nullptr) feature_->detach_control(this);
    feature_ = nullptr;
}

bool control_float_normalised::can_attach(generic_feature* feature) const {
    return dynamic_cast<variable_float_normalised*>(feature) != nullptr;
}

void control_float_normalised::set(float value) {
    // The static cast relies on attach admitting only features that can_attach accepted.
    if (auto* v = static_cast<variable_float_normalised*>(feature())) v->set(value);
}

float control_float_normalised::get() const {
    const auto* v = static_cast<const variable_float_normalised*>(feature());
    return v ? v->get() : 0.f;
}

bool event_trigger_control::can_attach(generic_feature* feature) const {
    return dynamic_cast<generic_event*>(feature) != nullptr;
}

void event_trigger_control::trigger() {
    if (auto* e = static_cast<generic_event*>(feature())) e->fire();
}

void control_mapper_event_trig::store(float value) {
    value_ = value;
    const bool high = value > 0.5f;
    const bool fell = high_ && !high;
    // Updated before firing, so a store made from within the event compares with the new state.
    // The values 0.2, 0.8, 0.4 fire once, at 0.4.
    high_ = high;
    if (fell) trigger_.trigger();
}

std::unique_ptr<control_mapper_event_trig> ConnectProperty(generic_control* property, generic_feature* feature,
                                                           int32_t mapper_type) {
    if (property == nullptr || feature == nullptr) return nullptr;
    if (mapper_type == kMapperDirect) {
        property->attach(feature);
        return nullptr;
    }
    if (mapper_type != kMapperFloatToEvent) return nullptr;
    auto mapper = std::make_unique<control_mapper_event_trig>();
    // Both ends are tested before either is attached, so a misfit leaves no half-made connection.
    if (!property->can_attach(mapper.get()) || !mapper->trigger().can_attach(feature)) return nullptr;
    property->attach(mapper.get());
    mapper->trigger().attach(feature);
    return mapper;
}

}  // namespace tl::editor
