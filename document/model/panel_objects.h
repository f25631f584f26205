// Objects that only arrange the panel: groups, tab boxes, sub-panel portals,
// free controls and control groups.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "document/model/doc_object.h"

namespace tl::doc {

// "Panel Group": a captioned frame on the panel.
class CPanelBox2 final : public CDocOb {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    CPanelBox2() { type_id_ = type_ids::kPanelGroup; }

    std::string caption;
    Rect panel_rect;
};

class CTabBox final : public CDocOb {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    // The same type id as CPanelBox2, so the type id alone cannot tell the two classes apart; the
    // class can.
    CTabBox() { type_id_ = type_ids::kPanelGroup; }

    struct Page {
        CDocOb* object;  // not owned
        int32_t page;
    };
    std::string caption;
    Rect panel_rect;
    // Kept in stored order. Read appends, so it expects an object whose list is still empty.
    std::vector<Page> pages;
};

// Unlike the two boxes above, it stores the base fields at any version; only the mode depends on
// one.
class CPortal final : public CDocOb {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    std::string caption;
    Rect panel_rect;
    // Also what Read sets for documents below version 68, which store no mode.
    int32_t mode = 3;
};

class control_ob : public CDocOb {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadControlObFields(ar); }
    void Write(archive::ArchiveWriter& ar) const override { WriteControlObFields(ar); }

    // One stored entry: an object reference followed by its three integers.
    struct Binding {
        archive::Serializable* object;  // not owned
        std::array<int32_t, 3> values;
    };
    Rect panel_rect;
    int32_t setting = 0;
    std::vector<Binding> bindings;

protected:
    // Shared by this class and control_group_ob, which calls them first and then handles its own
    // member list. They read or write the closing null reference of the bindings too, so a derived
    // class can go on right after them.
    void ReadControlObFields(archive::ArchiveReader& ar);
    void WriteControlObFields(archive::ArchiveWriter& ar) const;
};

class control_group_ob final : public control_ob {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    std::vector<archive::Serializable*> members;  // not owned
};

}  // namespace tl::doc
