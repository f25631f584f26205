// Editing operations on a patch: connecting plugs and inserting modules, with
// the rules and messages a user meets.
#pragma once

#include <memory>

#include "document/model/container.h"
#include "document/model/connection.h"

namespace tl::doc {

// Connects two plugs, or refuses with a message and changes nothing. The
// connection is owned by the container of a's module.
CLine2* Connect(CPlug2& a, CPlug2& b);

// Inserts a new module into the container; null (with a message) when the
// container cannot hold it.
CUG* AddModule(CContainer& container, std::unique_ptr<CUG> module);

// The texts users see.
namespace connect_messages {
inline constexpr const char* kSameDirection =
    "Can't connect same direction plugs (plugs on the left = Inputs, right = Outputs";
inline constexpr const char* kDifferentTypes =
    "Can't connect different plug types (eg you can't connect a voltage p_to a filename)";
inline constexpr const char* kOneInputOnly = "This type of plug only accepts only one input";
inline constexpr const char* kIncompatibleChoices = "The choices in this listbox are not compatible with that plug";
inline constexpr const char* kWrongListbox = "This is the wrong type of listbox";
inline constexpr const char* kAlreadyConnected = "These two plugs are already connected";
inline constexpr const char* kIoModuleOutside = "IO Modules can only be put inside a Container";
}  // namespace connect_messages

}  // namespace tl::doc
