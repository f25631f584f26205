// "Fixed Values": outputs that hold the voltages the patch gives them (one
// "Spare Value" per wire). The engine fills their blocks when it sets the
// values and tells the readers, so the module itself never runs.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl {

class ug_fixed_values final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_fixed_values>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_fixed_values"; }
    void ListInterface(InterfaceList& list) override {
        list.Add(0, AudioPlug(nullptr, DR_OUT, "Spare Value", "0", "",
                              IO_BARE | IO_AUTO_DUPLICATE | IO_COPIES_NAMES | IO_VALUE_FROM_DOCUMENT, "Pre-Set Voltage"));
    }
    void Open() override {
        ug_base::Open();
        SetRoutine(&ug_fixed_values::IdleRoutine);
    }
};

}  // namespace tl
