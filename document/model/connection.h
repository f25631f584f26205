// Connections between plugs, and the graphic objects of very old documents
// that are converted while their container is read.
#pragma once

#include "document/model/doc_object.h"
#include "document/model/plug.h"

namespace tl::doc {

class CLine2 final : public CDocOb {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    bool is_connection() const override { return true; }

    CLine2() { type_id_ = type_ids::kLine; }
    CLine2(CPlug2* from, CPlug2* to) : CLine2() { from_ = from, to_ = to; }

    CPlug2* from() const { return from_; }  // the output end
    CPlug2* to() const { return to_; }      // the input end
    CPlug2* other_end(const CPlug2* plug) const { return plug == from_ ? to_ : from_; }

private:
    CPlug2* from_ = nullptr;  // not owned
    CPlug2* to_ = nullptr;
};

// Panel element of the oldest documents. Its container converts it on
// reading; the writer only meets one that something else still refers to.
class CGraphicObject : public archive::Serializable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadGraphicFields(ar); }
    void Write(archive::ArchiveWriter& ar) const override { WriteGraphicFields(ar); }

    int32_t number = -1;
    archive::Serializable* container = nullptr;  // not owned
    Rect rect;

protected:
    void ReadGraphicFields(archive::ArchiveReader& ar);
    void WriteGraphicFields(archive::ArchiveWriter& ar) const;
};

// Old panel group; becomes a CPanelBox2.
class CPanelBox final : public CGraphicObject {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    std::string caption;
};

// Old connection; becomes a CLine2.
class CLine final : public CGraphicObject {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    CPlug2* from = nullptr;  // not owned
    CPlug2* to = nullptr;
};

}  // namespace tl::doc
