// Base of every object of a patch's tree: modules, connections, controls and
// panel objects. Each names its module type by the registry identifier.
#pragma once

#include <cstdint>
#include <string>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"
#include "document/model/notifier.h"

namespace tl {
class Module_Info;
}

namespace tl::doc {

class CContainer;

class CDocOb : public archive::Serializable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadDocObFields(ar); }
    void Write(archive::ArchiveWriter& ar) const override { WriteDocObFields(ar); }

    // The type identifier as stored ("BI42"); documents that stored a registry
    // index keep it as "BI" and the index.
    const std::string& type_id() const { return type_id_; }
    void set_type_id(std::string id) { type_id_ = std::move(id); }
    // The registry entry of the type; null when the registry does not know it.
    const Module_Info* module_type() const;

    CContainer* parent() const { return parent_; }
    void set_parent(CContainer* container) { parent_ = container; }

    virtual bool is_connection() const { return false; }
    // Watchers of the object (its visuals on a panel).
    Notifier& notifier() const { return notifier_; }
    // Runs once the whole document is read.
    virtual void AfterLoad() {}

protected:
    void ReadDocObFields(archive::ArchiveReader& ar);
    void WriteDocObFields(archive::ArchiveWriter& ar) const;
    // The int form used by documents that stored the registry index.
    void SetTypeFromIndex(int32_t index) { type_id_ = "BI" + std::to_string(index); }
    int32_t TypeIndex() const;

    std::string type_id_;
    CContainer* parent_ = nullptr;

private:
    mutable Notifier notifier_{*this};
};

// Type identifiers of the built-in types the document itself refers to.
namespace type_ids {
inline constexpr const char* kContainer = "BI3";
inline constexpr const char* kIoMod = "BI4";
inline constexpr const char* kPatchSelect = "BI15";
inline constexpr const char* kPanelGroup = "BI35";
inline constexpr const char* kLine = "BI42";
}  // namespace type_ids

}  // namespace tl::doc
