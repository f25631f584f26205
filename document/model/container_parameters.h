// The parameters a container offers about its own programs, so that views
// and the host can watch and set them like any other value.
#pragma once

#include <string>

#include "document/model/generic_parameter.h"

namespace tl::doc {

class CContainer;

class parameter_cug_xtra final : public generic_parameter {
public:
    enum Kind { kProgram = 1, kProgramName = 2 };
    parameter_cug_xtra(CContainer& container, Kind kind) : container_(container), kind_(kind) {}

    CDocOb* owner() const override;
    // Both are texts: the program's number, or its name.
    int32_t datatype() const override { return 1; }
    std::string name() const override { return kind_ == kProgram ? "Program" : "Program Name"; }
    std::string ValueText() const override;
    // Switches to the program, or renames the current one.
    void SetFromText(const std::string& text) override;
    // For the name: the 128 names joined by ",", the first marked "=0".
    std::string EnumList() const override;
    int32_t ListMinimum() const override { return 0; }
    int32_t ListMaximum() const override;

private:
    CContainer& container_;
    Kind kind_;
};

}  // namespace tl::doc
