// Connection points of a module. A plug's name, direction and datatype come
// from its description in the module type unless the plug stores its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"
#include "registry/plug_types.h"

namespace tl {
struct InterfaceObject;
}

namespace tl::doc {

class CUG;
class CLine2;

class CPlug2 : public archive::Serializable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadPlugFields(ar); }
    void Write(archive::ArchiveWriter& ar) const override { WritePlugFields(ar); }

    int16_t description_index() const { return description_index_; }
    void set_description_index(int16_t index) { description_index_ = index; }
    CUG* owner() const { return owner_; }
    void set_owner(CUG* module) { owner_ = module; }
    const std::string& value() const { return value_; }
    void set_value(std::string text) { value_ = std::move(text); }
    const std::vector<CLine2*>& connections() const { return connections_; }
    std::vector<CLine2*>& mutable_connections() { return connections_; }

    // The description of this plug in its module's type; null when the type or
    // the index is unknown.
    const InterfaceObject* description() const;
    int32_t description_flags() const;
    virtual std::string name() const;
    virtual int32_t direction() const;
    virtual int32_t datatype() const;
    // Auto-duplicating, unconnected, and its partner (if any) unconnected too.
    bool is_spare() const;

protected:
    void ReadPlugFields(archive::ArchiveReader& ar);
    void WritePlugFields(archive::ArchiveWriter& ar) const;

    int16_t description_index_ = 0;
    CUG* owner_ = nullptr;
    std::string value_;
    std::vector<CLine2*> connections_;  // not owned: connections belong to containers
};

class CPlugNameable : public CPlug2 {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    std::string name() const override { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

protected:
    std::string name_;
};

// A plug on a container's border, linked to its partner on the other side.
class CPlugIO2 final : public CPlugNameable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    enum Word : uint16_t { kIn = 0, kOut = 1, kUndecided = 2 };
    uint16_t direction_word() const { return direction_word_; }
    void set_direction_word(uint16_t word) { direction_word_ = word; }
    CPlugIO2* link() const { return link_; }
    void set_link(CPlugIO2* partner) { link_ = partner; }

    int32_t direction() const override { return direction_word_; }
    // A border plug carries whatever crosses it: the datatype of the plug wired
    // to its partner on the other side; a spare keeps its description's.
    int32_t datatype() const override;

private:
    uint16_t direction_word_ = kUndecided;
    CPlugIO2* link_ = nullptr;
};

// A plug that stores its own direction and datatype.
class CPlugControled final : public CPlugNameable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    int32_t direction() const override { return direction_; }
    int32_t datatype() const override { return datatype_; }
    void set_direction(int32_t d) { direction_ = d; }
    void set_datatype(int32_t t) { datatype_ = t; }

private:
    int32_t direction_ = DR_IN;
    int32_t datatype_ = DT_FSAMPLE;
};

}  // namespace tl::doc
