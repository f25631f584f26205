// Watching a parameter from the panel: a ParamWatcher registers with the
// parameter and hears of every change of its value, whatever made it (a
// user's drag, a program switch, the host, the engine), and of its end.
//
// Threads: the user-interface thread.
#pragma once

#include "document/model/generic_parameter.h"

namespace tl::editor {

class ParamWatcher {
public:
    ParamWatcher() : helper_(*this) {}
    ParamWatcher(const ParamWatcher&) = delete;
    ParamWatcher& operator=(const ParamWatcher&) = delete;
    // Leaves the parameter's watchers.
    virtual ~ParamWatcher();

    virtual void on_value_changed() {}
    virtual void on_list_changed() {}
    virtual void on_pattern_changed() {}
    // Watches the parameter (null: none) and calls on_value_changed once, so
    // that the control shows the current value at once.
    virtual void set_parameter(doc::generic_parameter* parameter);
    doc::generic_parameter* parameter() const { return parameter_; }

private:
    // Turns the parameter's codes into the watcher's calls; a parameter that
    // goes is dropped and the control keeps its last value.
    class ParamWatcherHelper final : public doc::Notifiable {
    public:
        explicit ParamWatcherHelper(ParamWatcher& owner) : owner_(owner) {}
        void OnNotify(doc::generic_parameter* source, int32_t code, int32_t argument) override;

    private:
        ParamWatcher& owner_;
    };

    doc::generic_parameter* parameter_ = nullptr;
    ParamWatcherHelper helper_;
};

}  // namespace tl::editor
