/*
 * Reads and writes the fields common to modules and manages the plugs a module owns. Each plug is
 * held by one module and points back to it, so adding, inserting and loading set the owner too.
 * The archive version decides which fields are present, and reading and writing must agree on
 * their order.
 */
#include "document/model/module.h"

#include <algorithm>

#include "document/model/connection.h"
#include "document/model/stored_form.h"

namespace tl::doc {

const archive::ArchiveClass CUG::kClass = ArchiveClassOf<CUG>("CUG");
const archive::ArchiveClass CUG_with_patches::kClass = ArchiveClassOf<CUG_with_patches>("CUG_with_patches");

void CUG::ReadModuleFields(archive::ArchiveReader& ar) {
    uint32_t v = ar.version();
    if (v > 36) ReadDocObFields(ar);
    for (CPlug2* plug : ar.ReadObjectList<CPlug2>()) {
        ar.Adopt(*this, plug);
        plugs_.emplace_back(plug);
        plug->set_owner(this);
    }
    title_ = ar.ReadString();
    if (v <= 7) SetTypeFromIndex(ar.ReadInt());
    muted_ = ar.ReadWord();
    // Documents up to version 36 have no rectangle here, so the member keeps the value it had, {0,
    // 0, 20, 20} in a new module.
    if (v > 36) structure_rect_ = ar.ReadRect();
}

void CUG::WriteModuleFields(archive::ArchiveWriter& ar) const {
    uint32_t v = ar.version();
    if (v > 36) WriteDocObFields(ar);
    ar.WriteCount(plugs_.size());
    for (const auto& plug : plugs_) ar.WriteObject(plug.get());
    WriteText(ar, title_);
    if (v <= 7) ar.WriteInt(TypeIndex());
    ar.WriteWord(muted_);
    if (v > 36) ar.WriteRect(structure_rect_);
}

CPlug2* CUG::AddPlug(std::unique_ptr<CPlug2> plug) {
    plug->set_owner(this);
    plugs_.push_back(std::move(plug));
    return plugs_.back().get();
}

CPlug2* CUG::InsertPlug(size_t position, std::unique_ptr<CPlug2> plug) {
    plug->set_owner(this);
    // A position past the end appends: 9 in a list of three becomes 3.
    position = std::min(position, plugs_.size());
    return plugs_.insert(plugs_.begin() + std::ptrdiff_t(position), std::move(plug))->get();
}

void CUG::RemovePlug(CPlug2* plug) {
    auto it = std::find_if(plugs_.begin(), plugs_.end(), [&](const auto& p) { return p.get() == plug; });
    if (it == plugs_.end()) return;
    if (auto* io = dynamic_cast<CPlugIO2*>(plug); io && io->link()) {
        CPlugIO2* partner = io->link();
        // Both sides are unlinked before the partner is removed, so the nested RemovePlug finds no
        // link and doesn't come back to this plug.
        io->set_link(nullptr);
        partner->set_link(nullptr);
        if (partner->connections().empty() && partner->owner() != nullptr) partner->owner()->RemovePlug(partner);
    }
    // The partner's removal may have moved our own entry.
    it = std::find_if(plugs_.begin(), plugs_.end(), [&](const auto& p) { return p.get() == plug; });
    plugs_.erase(it);
}

CPlug2* CUG::FindPlug(std::string_view name) const {
    for (const auto& plug : plugs_)
        if (plug->name() == name) return plug.get();
    return nullptr;
}

CPlug2* CUG::FindPlug(int32_t direction, int32_t datatype, int n) const {
    // n counts down only on a plug that matches both values, so n = 1 returns the second match.
    for (const auto& plug : plugs_)
        if (plug->direction() == direction && plug->datatype() == datatype && n-- == 0) return plug.get();
    return nullptr;
}

}  // namespace tl::doc
