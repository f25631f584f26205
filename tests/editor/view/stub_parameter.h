// A parameter held in the test itself, for widgets that bind to one, and a
// search of a widget tree for the part of a given kind.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "document/model/generic_parameter.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor::testing {

class StubParameter : public doc::generic_parameter {
public:
    StubParameter(int32_t type, std::string list, std::string value)
        : type_(type), list_(std::move(list)), value_(std::move(value)) {}
    doc::CDocOb* owner() const override { return nullptr; }
    int32_t datatype() const override { return type_; }
    std::string name() const override { return "P"; }
    std::string ValueText() const override { return value_; }
    void SetFromText(const std::string& text) override {
        value_ = text;
        NotifyWatchers(doc::kNotifyValueChanged, 0);
    }
    // With a prefix set, the display text differs from the value text, so a
    // test sees which of the two a widget shows.
    std::string DisplayText() const override {
        return display_prefix.empty() ? generic_parameter::DisplayText() : display_prefix + value_;
    }
    std::string EnumList() const override { return list_; }
    bool Typeable() const override { return typeable; }
    bool IsFileName() const override { return !extension.empty(); }
    std::string FileExtension() const override { return extension; }

    std::string display_prefix;
    bool typeable = true;
    std::string extension;

private:
    int32_t type_;
    std::string list_;
    std::string value_;
};

// The first visual of kind T in the tree under visual (itself included).
template <typename T>
T* Held(CVisualOb* visual) {
    if (auto* t = dynamic_cast<T*>(visual)) return t;
    auto it = visual->create_child_iterator();
    for (it->first(); !it->done(); it->next())
        if (T* t = Held<T>(it->current())) return t;
    return nullptr;
}

}  // namespace tl::editor::testing
