// What document objects take from the module registry: a module's type entry
// and a plug's description within it.
#include "document/model/connection.h"
#include "document/model/module.h"
#include "document/model/plug.h"
#include "registry/module_registry.h"

namespace tl::doc {

const Module_Info* CDocOb::module_type() const {
    const ModuleRegistry* registry = CurrentRegistry();
    return registry ? registry->FindById(type_id_) : nullptr;
}

const InterfaceObject* CPlug2::description() const {
    const Module_Info* type = owner_ ? owner_->module_type() : nullptr;
    if (type == nullptr || description_index_ < 0 || size_t(description_index_) >= type->descriptions.size())
        return nullptr;
    return &type->descriptions[size_t(description_index_)];
}

int32_t CPlug2::description_flags() const {
    const InterfaceObject* d = description();
    return d ? d->flags : 0;
}

std::string CPlug2::name() const {
    const InterfaceObject* d = description();
    return d ? d->name : std::string();
}

int32_t CPlug2::direction() const {
    const InterfaceObject* d = description();
    return d ? d->direction : DR_UNKNOWN;
}

int32_t CPlug2::datatype() const {
    const InterfaceObject* d = description();
    return d ? d->datatype : DT_UNKNOWN;
}

bool CPlug2::is_spare() const {
    if (!(description_flags() & IO_AUTO_DUPLICATE) || !connections_.empty()) return false;
    auto* io = dynamic_cast<const CPlugIO2*>(this);
    return io == nullptr || io->link() == nullptr || io->link()->connections().empty();
}

int32_t CPlugIO2::datatype() const {
    // Follow the wire across each border until a plug that knows its own
    // type; a document may chain borders, but never endlessly.
    const CPlugIO2* plug = this;
    for (int hops = 0; hops < 64; ++hops) {
        const CPlug2* wired = nullptr;
        if (plug->link_ && !plug->link_->connections().empty())
            wired = plug->link_->connections().front()->other_end(plug->link_);
        else if (!plug->connections().empty())
            wired = plug->connections().front()->other_end(plug);
        if (wired == nullptr) return CPlug2::datatype();
        auto* next = dynamic_cast<const CPlugIO2*>(wired);
        if (next == nullptr) return wired->datatype();
        if (next == plug) break;
        plug = next;
    }
    return CPlug2::datatype();
}

}  // namespace tl::doc
