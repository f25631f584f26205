// A module placed in a patch: its type, its plugs and its place in the views.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/model/doc_object.h"
#include "document/model/plug.h"

namespace tl::doc {

class CUG : public CDocOb {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadModuleFields(ar); }
    void Write(archive::ArchiveWriter& ar) const override { WriteModuleFields(ar); }

    const std::vector<std::unique_ptr<CPlug2>>& plugs() const { return plugs_; }
    // Appends a plug the module owns from now on.
    CPlug2* AddPlug(std::unique_ptr<CPlug2> plug);
    CPlug2* InsertPlug(size_t position, std::unique_ptr<CPlug2> plug);
    // Unlinks the plug from its partner (whose module removes the partner
    // too when it is a spare) and deletes it.
    void RemovePlug(CPlug2* plug);

    const std::string& title() const { return title_; }
    void set_title(std::string title) { title_ = std::move(title); }
    bool muted() const { return muted_ != 0; }
    void set_muted(bool muted) { muted_ = muted ? 1 : 0; }
    uint16_t muted_word() const { return muted_; }
    void set_muted_word(uint16_t word) { muted_ = word; }
    const Rect& structure_rect() const { return structure_rect_; }
    void set_structure_rect(const Rect& r) { structure_rect_ = r; }

    // The first plug whose name equals the text byte by byte.
    CPlug2* FindPlug(std::string_view name) const;
    // The n-th plug (from 0) with exactly that direction and datatype.
    CPlug2* FindPlug(int32_t direction, int32_t datatype, int n) const;

    // Told after a connection was added to one of its plugs by a user.
    virtual void OnConnectionAdded(CPlug2& plug, CLine2& line) {}

protected:
    void ReadModuleFields(archive::ArchiveReader& ar);
    void WriteModuleFields(archive::ArchiveWriter& ar) const;

    std::vector<std::unique_ptr<CPlug2>> plugs_;
    std::string title_;
    uint16_t muted_ = 0;  // the stored word
    Rect structure_rect_{0, 0, 20, 20};
};

// A module with per-program memory; stores nothing of its own.
class CUG_with_patches : public CUG {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
};

}  // namespace tl::doc
