/*
 * Presents the container's current program number and the name of that program as text parameters;
 * edits go back through the container's own program methods, so its checks and notifications
 * apply.
 */
#include "document/model/container_parameters.h"

#include "document/model/container.h"
#include "document/model/value_text.h"

namespace tl::doc {

CDocOb* parameter_cug_xtra::owner() const { return &container_; }

std::string parameter_cug_xtra::ValueText() const {
    if (kind_ == kProgram) return std::to_string(container_.current_program());
    return container_.program_name(container_.current_program());
}

void parameter_cug_xtra::SetFromText(const std::string& text) {
    if (kind_ == kProgram)
        container_.SetCurrentProgram(ParseDecimalInt(text));
    else
        container_.RenameCurrentProgram(text);
}

std::string parameter_cug_xtra::EnumList() const {
    if (kind_ == kProgram) return {};
    // Only the first entry carries a number, as in "Lead=0,Bass,Pad", with the rest following in
    // program order.
    std::string list = container_.program_name(0) + "=0";
    for (int k = 1; k < kProgramCount; ++k) list += "," + container_.program_name(k);
    return list;
}

int32_t parameter_cug_xtra::ListMaximum() const { return kProgramCount - 1; }

}  // namespace tl::doc
