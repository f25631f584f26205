// One module type of the registry: its name, flags, factories and plug
// descriptions. Built-in types are identified by "BI" followed by their index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "registry/interface_object.h"

namespace tl {

namespace archive {
class Serializable;
}
class ug_base;
class Module_Info;

// Engine factory: a new engine module of the type's class, plugs not yet made.
using ModuleFactory = std::unique_ptr<ug_base> (*)();
// Engine factory of types that carry state of their own (external module
// libraries): a new engine module of this type, or nullptr when none can be
// made.
using TypedModuleFactory = std::unique_ptr<ug_base> (*)(const Module_Info& type);

// Document factory: a new document module of the type with this index. The
// result is the document's module object (a CUG or subclass) as the archive
// base; the document code owns the concrete type.
using DocumentObjectFactory = std::unique_ptr<archive::Serializable> (*)(int32_t type_index);

// Bits of Module_Info::flags as the built-ins use them.
enum : int32_t {
    MI_CONTAINER = 0x1,
    MI_CONTAINER_OR_IO = 0x2,
    MI_IO_MODULE = 0x4,
    MI_NOT_INSERTABLE = 0x8,       // internal or obsolete
    MI_NOTE_SOURCE = 0x20,
    MI_PANEL_ELEMENT = 0x80,
    MI_HAS_ENGINE_MODULE = 0x100,
    MI_MIDI_AUTOMATOR = 0x400,
};

class Module_Info {
public:
    Module_Info() = default;
    virtual ~Module_Info() = default;
    Module_Info(const Module_Info&) = delete;
    Module_Info& operator=(const Module_Info&) = delete;

    // "BI<id>" for built-ins.
    virtual std::string GetId() const;
    // The name string resource if there is one, else name.
    std::string GetName() const;
    // The group string resource if there is one, else group_text.
    std::string GetGroup() const;

    // Panel-only types: the document knows them, the engine never builds them.
    bool IsPanelOnly() const { return engine_class.empty(); }
    // An engine type whose module class is registered.
    bool HasEngineClass() const { return create_module != nullptr || create_typed_module != nullptr; }

    ModuleFactory create_module = nullptr;
    TypedModuleFactory create_typed_module = nullptr;
    DocumentObjectFactory create_document_object = nullptr;
    int32_t id = -1;
    int32_t flags = 0;
    int32_t name_resource = 0;
    int32_t group_resource = 0;
    InterfaceList descriptions;  // filled when the registry is built
    std::string group_text;
    std::string name;
    std::string extra_text;
    // Engine class that the type's factory creates ("ug_adder"), empty for
    // panel-only types. Registration is by this name.
    std::string engine_class;
};

// Display texts of the built-in string resources; "" for unknown ones.
std::string StringResource(int32_t resource_id);

}  // namespace tl
