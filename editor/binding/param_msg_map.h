// A proxy parameter: one aspect of another parameter (the target) presented
// as a parameter of its own, so that a default widget can show it. The
// aspect built is the target's display text, read-only: the read-out beside
// the knob of a hosted plug-in's parameter. (The other aspects of the
// design, the target's name, MIDI controller and NRPN, serve property lists
// that the plug-in never opens.)
//
// A windowless visual, so that the group showing it owns it; it draws
// nothing, takes no room and no input.
//
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "editor/binding/param_watcher.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class ParamMsgMap final : public CVisualOb, public doc::generic_parameter, private ParamWatcher {
public:
    explicit ParamMsgMap(doc::generic_parameter& target) { set_parameter(&target); }

    Rect get_client_rect() const override { return {0, 0, 0, 0}; }
    Point get_min_size() override { return {0, 0}; }
    bool hit_test(Point) override { return false; }

    // Text, not typeable; empty once the target is gone.
    doc::CDocOb* owner() const override;
    int32_t datatype() const override { return 1; }
    std::string name() const override;
    std::string ValueText() const override;
    void SetFromText(const std::string&) override {}
    bool Typeable() const override { return false; }

private:
    // A change of the target's value is a change of its display text.
    void on_value_changed() override { NotifyWatchers(doc::kNotifyValueChanged, 0); }
};

}  // namespace tl::editor
