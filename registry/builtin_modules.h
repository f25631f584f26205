// The built-in module types, in the order that gives each its identifier.
#pragma once

#include <cstdint>
#include <span>

namespace tl {

struct BuiltInModuleRow {
    const char* name;
    int32_t flags;
    const char* engine_class;  // "" for panel-only types
    int32_t name_resource;
    int32_t group_resource;
};

// Every row up to (not including) the "***" end marker.
std::span<const BuiltInModuleRow> BuiltInModuleRows();

}  // namespace tl
