/*
 * Answers each query from the watched parameter at the moment of the call, and with null or an
 * empty string once it is gone.
 */
#include "editor/binding/param_msg_map.h"

namespace tl::editor {

doc::CDocOb* ParamMsgMap::owner() const { return parameter() != nullptr ? parameter()->owner() : nullptr; }

std::string ParamMsgMap::name() const { return parameter() != nullptr ? parameter()->name() : std::string(); }

std::string ParamMsgMap::ValueText() const {
    return parameter() != nullptr ? parameter()->DisplayText() : std::string();
}

}  // namespace tl::editor
