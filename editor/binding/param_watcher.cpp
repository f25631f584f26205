/*
 * Keeps one helper registered with at most one parameter and turns its notification codes into
 * virtual calls.
 */
#include "editor/binding/param_watcher.h"

namespace tl::editor {

ParamWatcher::~ParamWatcher() {
    if (parameter_ != nullptr) parameter_->RemoveWatcher(&helper_);
}

void ParamWatcher::set_parameter(doc::generic_parameter* parameter) {
    // Setting the same parameter again only refreshes, so the helper is not registered twice.
    if (parameter_ == parameter) {
        if (parameter_ != nullptr) on_value_changed();
        return;
    }
    if (parameter_ != nullptr) parameter_->RemoveWatcher(&helper_);
    parameter_ = parameter;
    if (parameter_ == nullptr) return;
    parameter_->AddWatcher(&helper_);
    // Comes after parameter_ is set, so an override that reads parameter() sees the new one.
    on_value_changed();
}

void ParamWatcher::ParamWatcherHelper::OnNotify(doc::generic_parameter* source, int32_t code, int32_t) {
    switch (code) {
        // Clearing the pointer keeps the destructor and set_parameter from calling RemoveWatcher
        // on a parameter that no longer exists.
        case doc::kNotifyDestroyed:
            // The parameter is going: keep the last value shown, watch nothing.
            if (source == owner_.parameter_) owner_.parameter_ = nullptr;
            break;
        case doc::kNotifyValueChanged:
            owner_.on_value_changed();
            break;
        case doc::kNotifyListChanged:
            owner_.on_list_changed();
            break;
        case doc::kNotifyPatternChanged:
            owner_.on_pattern_changed();
            break;
        default:
            break;
    }
}

}  // namespace tl::editor
