// Mappers between a bitmap control's 0..1 value and what it is bound to: a
// parameter's normalised value, or an enumeration (stepping through its
// entries, or one radio control per entry). The control owns its mapper and
// the mapper tells its control when the bound value changed.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "editor/binding/param_watcher.h"

namespace tl::editor {

class CMyBmpCtrl;

class control_mapper {
public:
    virtual ~control_mapper() = default;
};

class control_mapper_bmc : public control_mapper {
public:
    // Called by the control that owns the mapper.
    void set_control(CMyBmpCtrl* control) { control_ = control; }
    virtual void set_normalised(float value) {}
    virtual float get_normalised() const { return 0.f; }
    virtual void on_command(int32_t id) {}
    virtual std::string get_tooltip_text() const { return {}; }

protected:
    CMyBmpCtrl* control_ = nullptr;
};

// The parameter's normalised value, both ways.
class control_mapper_bmc_param final : public control_mapper_bmc, private ParamWatcher {
public:
    explicit control_mapper_bmc_param(doc::generic_parameter* parameter) { set_parameter(parameter); }
    void set_normalised(float value) override;
    float get_normalised() const override;
    // The parameter's hint.
    std::string get_tooltip_text() const override;

private:
    void on_value_changed() override;
};

// An enumerated or integer parameter. With a match text the control is one
// of a radio group: it shows 1 while the parameter's value text is the match
// text, and a press sets that text. Without one, mode 3 spans the list's
// range continuously; the other modes step through the entries on each
// press, mode 1 forward, the others backward, wrapping at the ends.
class control_mapper_bmc_enum final : public control_mapper_bmc, private ParamWatcher {
public:
    control_mapper_bmc_enum(doc::generic_parameter* parameter, int32_t mode, std::string match_text = {});
    void set_normalised(float value) override;
    float get_normalised() const override;

private:
    void on_value_changed() override;

    int32_t mode_;
    std::string match_text_;
};

}  // namespace tl::editor
