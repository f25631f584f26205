// Features and controls: the second way a panel control is bound. A module
// offers features (a value it holds, an event it takes); a control object's
// visual offers numbered properties, each a control, and the document lists
// which property is tied to which feature, directly or through a mapper
// that turns a value into an event ("Float to Event").
//
// A feature keeps the list of controls attached to it; whichever of the two
// goes first detaches the other, so neither is left pointing at a dead one.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tl::editor {

class generic_control;

class generic_feature {
public:
    generic_feature() = default;
    generic_feature(const generic_feature&) = delete;
    generic_feature& operator=(const generic_feature&) = delete;
    // Detaches every attached control.
    virtual ~generic_feature();
    // Adds the control to the list (once).
    void accept_control(generic_control* control);
    void detach_control(generic_control* control);
    size_t control_count() const { return controls_.size(); }

protected:
    std::vector<generic_control*> controls_;
};

class generic_variable : public generic_feature {};

// A value from 0 to 1.
class variable_float_normalised : public generic_variable {
public:
    // Stores the value and tells every attached control.
    void set(float value);
    virtual float get() const = 0;

protected:
    virtual void store(float value) = 0;
    // Tells every attached control that the value changed.
    void tell_controls();
};

// Keeps the value in itself.
class variable_float_normalised2 final : public variable_float_normalised {
public:
    float get() const override { return value_; }

private:
    void store(float value) override { value_ = value; }
    float value_ = 0.f;
};

// Reads and writes through its owner (a slider module's parameter).
class variable_float_normalised_addin final : public variable_float_normalised {
public:
    variable_float_normalised_addin(std::function<float()> get, std::function<void(float)> set)
        : get_(std::move(get)), set_(std::move(set)) {}
    float get() const override { return get_ ? get_() : 0.f; }

private:
    void store(float value) override {
        if (set_) set_(value);
    }
    std::function<float()> get_;
    std::function<void(float)> set_;
};

class generic_event : public generic_feature {
public:
    virtual void fire() = 0;
};

// An event a module takes: firing calls the module's operation.
class feature_event_cug final : public generic_event {
public:
    explicit feature_event_cug(std::function<void()> operation) : operation_(std::move(operation)) {}
    void fire() override {
        if (operation_) operation_();
    }

private:
    std::function<void()> operation_;
};

class generic_control {
public:
    generic_control() = default;
    generic_control(const generic_control&) = delete;
    generic_control& operator=(const generic_control&) = delete;
    // Detaches from the feature.
    virtual ~generic_control();
    virtual bool can_attach(generic_feature* feature) const = 0;
    // Attaches to the feature when it fits (leaving any other); false when not.
    bool attach(generic_feature* feature);
    void detach();
    virtual void on_changed() {}
    generic_feature* feature() const { return feature_; }

private:
    friend class generic_feature;
    generic_feature* feature_ = nullptr;
};

// Ties a control's value to a variable.
class control_float_normalised : public generic_control {
public:
    bool can_attach(generic_feature* feature) const override;
    void set(float value);
    // 0 while unattached.
    float get() const;
};

// The property of a visual: a change calls back into the visual.
class control_addin final : public control_float_normalised {
public:
    explicit control_addin(std::function<void()> changed) : changed_(std::move(changed)) {}
    void on_changed() override {
        if (changed_) changed_();
    }

private:
    std::function<void()> changed_;
};

class event_trigger_control : public generic_control {
public:
    bool can_attach(generic_feature* feature) const override;
    void trigger();
};

// "Float to Event": a variable towards the control and a trigger towards
// the event; fires when the value falls from above 0.5 to 0.5 or below (the
// release of a momentary button), never on the rise.
class control_mapper_event_trig final : public variable_float_normalised {
public:
    float get() const override { return value_; }
    event_trigger_control& trigger() { return trigger_; }

private:
    void store(float value) override;
    float value_ = 0.f;
    bool high_ = false;
    event_trigger_control trigger_;
};

// The numbered properties of a control object's visual.
class has_control_properties {
public:
    struct Property {
        std::string name;
        generic_control* control;
    };
    virtual ~has_control_properties() = default;
    // Nothing for an index the visual does not have.
    virtual std::optional<Property> get_property(int32_t index) = 0;
};

// Mapper types of a stored connection.
inline constexpr int32_t kMapperDirect = 0;
inline constexpr int32_t kMapperFloatToEvent = 1;

// Ties a property to a feature as a stored connection asks: directly, or
// through a new "Float to Event" mapper (returned; the caller keeps it as
// long as the visual). Anything that does not fit attaches nothing.
std::unique_ptr<control_mapper_event_trig> ConnectProperty(generic_control* property, generic_feature* feature,
                                                           int32_t mapper_type);

}  // namespace tl::editor
