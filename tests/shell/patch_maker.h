// Patch documents made in memory for the suites: a top container holding the
// patch container, modules placed and wired with the editor's own operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/model/connect.h"
#include "document/model/document.h"
#include "document/model/document_factories.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace tl::test {

// Holds the process-wide registry for as long as it lives.
class RegistryUse {
public:
    RegistryUse() { AcquireRegistry("", "test", &CreateModuleRegistry); }
    ~RegistryUse() { ReleaseRegistry(); }
    // A copy would release the registry a second time for a single acquire.
    RegistryUse(const RegistryUse&) = delete;
    RegistryUse& operator=(const RegistryUse&) = delete;
};

// The registry must be in use before one of these is made, because the constructor already calls
// Make. A PatchMaker can be returned by value: the document stays where it is on the heap, so
// `patch` and `io` still point into it after the move.
class PatchMaker {
public:
    PatchMaker() : document_(std::make_unique<doc::CTonelatheDocBase>()) {
        auto top = Make("Container");
        auto* top_container = dynamic_cast<doc::CContainer*>(top.get());
        // The document takes ownership through a pointer of the container type, so this one has to
        // let go first or the container would be deleted twice.
        top.release();
        document_->set_top_container(std::unique_ptr<doc::CContainer>(top_container));
        patch = static_cast<doc::CContainer*>(Add(*top_container, "Container"));
        patch->set_title("Test Patch");
        io = Add(*patch, "IO Mod");
        document_->header.unique_id = "TlTs";
        document_->header.vendor_text = "Tonelathe tests";
        document_->header.product_text = "Test product";
    }

    doc::CTonelatheDocBase& document() { return *document_; }
    doc::CContainer* top() const { return document_->top_container(); }

    // Throws both when no registry is in use and when it has no such type, so callers never get
    // null.
    static std::unique_ptr<doc::CUG> Make(const char* type_name) {
        const ModuleRegistry* registry = CurrentRegistry();
        const Module_Info* type = registry ? registry->Entry(registry->FindIdByName(type_name)) : nullptr;
        if (!type) throw std::runtime_error(std::string("no module type ") + type_name);
        return doc::CreateModuleOfType(*type);
    }
    // Ownership of the new module passes to AddModule; the pointer returned is for use only and
    // must not be deleted.
    static doc::CUG* Add(doc::CContainer& where, const char* type_name) {
        doc::CUG* m = doc::AddModule(where, Make(type_name));
        if (!m) throw std::runtime_error(std::string("cannot place ") + type_name);
        return m;
    }
    doc::CUG* Add(const char* type_name) { return Add(*patch, type_name); }

    static doc::CPlug2& Plug(doc::CUG& m, const char* name) {
        doc::CPlug2* p = m.FindPlug(name);
        if (!p) throw std::runtime_error(m.title() + " has no plug " + name);
        return *p;
    }
    // The unconnected spare of a module (IO modules, adders of the host).
    static doc::CPlug2& Spare(doc::CUG& m) {
        // Searches from the last plug backwards, afresh for every wire, so FromHost and ToHost can
        // be called repeatedly, as a patch with several channels does.
        for (auto it = m.plugs().rbegin(); it != m.plugs().rend(); ++it)
            if ((*it)->is_spare()) return **it;
        throw std::runtime_error(m.title() + " has no spare plug");
    }
    // Takes the source first and the destination second. A feedback loop gets through here: the
    // plug-in reports it only when it is resumed.
    static void Wire(doc::CPlug2& from, doc::CPlug2& to) {
        if (!doc::Connect(from, to)) throw std::runtime_error("refused connection");
    }
    // A patch input: the IO module's spare feeding `to`.
    void FromHost(doc::CPlug2& to) { Wire(Spare(*io), to); }
    // A patch output: `from` feeding the IO module's spare.
    void ToHost(doc::CPlug2& from) { Wire(from, Spare(*io)); }

    std::vector<uint8_t> Bytes() const { return document_->WriteDocument(); }
    void Save(const std::filesystem::path& path) const {
        std::vector<uint8_t> bytes = Bytes();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A failed open also leaves the stream in a failed state, so this one check covers opening
        // and writing.
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }

    // Both point at modules inside the document and are valid only as long as it lives.
    doc::CContainer* patch = nullptr;
    doc::CUG* io = nullptr;

private:
    std::unique_ptr<doc::CTonelatheDocBase> document_;
};

}  // namespace tl::test
