/*
 * Offers a slider's parameter as a variable that controls can attach to. feature_of creates the
 * variable on the first request and keeps it in features_, so later requests for the same object
 * and index share one feature and its list of controls.
 */
#include "editor/binding/module_features.h"

#include "document/model/control.h"
#include "editor/binding/param_watcher.h"

namespace tl::editor {

namespace {

// A parameter's normalised value as a variable.
class ParameterVariable final : public variable_float_normalised, public ParamWatcher {
public:
    explicit ParameterVariable(doc::generic_parameter* parameter) { set_parameter(parameter); }
    float get() const override { return parameter() ? parameter()->GetNormalised() : 0.f; }
    void on_value_changed() override {
        // A change this variable stores is told by set itself.
        if (!storing_) tell_controls();
    }

private:
    void store(float value) override {
        // SetNormalised may report the change back before it returns; the flag then keeps the
        // controls from being told twice, as set tells them after store.
        storing_ = true;
        if (doc::generic_parameter* p = parameter()) p->SetNormalised(value);
        storing_ = false;
    }
    bool storing_ = false;
};

}  // namespace

generic_feature* ModuleFeatures::feature_of(doc::CDocOb& object, int32_t index) {
    const auto key = std::make_pair(static_cast<const doc::CDocOb*>(&object), index);
    if (auto it = features_.find(key); it != features_.end()) return it->second.get();
    std::unique_ptr<generic_feature> feature;
    // Only index 0 of a slider has a feature; other requests give null and are not cached.
    if (auto* slider = dynamic_cast<doc::Ctl_Slider*>(&object); slider != nullptr && index == 0)
        feature = std::make_unique<ParameterVariable>(slider);
    if (!feature) return nullptr;
    return features_.emplace(key, std::move(feature)).first->second.get();
}

}  // namespace tl::editor
