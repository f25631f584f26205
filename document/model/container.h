// A module that holds a sub-patch: modules, controls, panel objects and the
// connections between them, with its own programs and panel settings.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/model/container_parameters.h"
#include "document/model/module.h"

namespace tl::doc {

class CLine2;
class CTonelatheDocBase;
class SkinInfo;

inline constexpr int kProgramCount = 128;

class CContainer final : public CUG_with_patches {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;
    void AfterLoad() override;

    CContainer();

    // Modules, controls and panel objects first, connections last.
    const std::vector<std::unique_ptr<CDocOb>>& children() const { return children_; }
    // Takes the object: a connection goes to the end, anything else to the
    // front. Sets its parent; a control arriving from elsewhere gets an
    // identifier that is unique here.
    CDocOb* AddChild(std::unique_ptr<CDocOb> child);
    // Appends as it stands, for rebuilding a tree whose order is known.
    CDocOb* AppendChild(std::unique_ptr<CDocOb> child) {
        child->set_parent(this);
        children_.push_back(std::move(child));
        return children_.back().get();
    }
    // Hands the child back to the caller; null if it is not a child here.
    std::unique_ptr<CDocOb> RemoveChild(const CDocOb* child);

    // The first "IO Mod" module among the children, if any.
    CUG* io_module() const;
    bool holds_patch_select() const;

    CTonelatheDocBase* document() const { return document_; }
    void set_document(CTonelatheDocBase* doc) { document_ = doc; }

    int32_t current_program() const { return current_program_; }
    // Stores the program without telling anyone, for building and reading.
    void set_current_program(int32_t program);
    const std::string& program_name(int program) const { return program_names_[size_t(program)]; }
    void set_program_name(int program, std::string name) { program_names_[size_t(program)] = std::move(name); }

    // Program memory as users and the host drive it. Programs outside
    // 0..127 are refused and nothing changes.
    //
    // Watch program_parameter() to follow the programs: it tells its
    // watchers kNotifyValueChanged when the current program changes, and
    // kNotifyProgramChanged once every control has taken the new program,
    // after a rename and after a copy. program_name_parameter() tells
    // kNotifyValueChanged when the current program's name changes.
    void SetCurrentProgram(int32_t program);
    void RenameCurrentProgram(std::string name);
    // Programs first..last become copies of the current one: names
    // "(Copy 1) <name>", "(Copy 2) <name>", ... and every control's value.
    void CopyCurrentProgram(int32_t first, int32_t last);
    generic_parameter& program_parameter() { return program_parameter_; }
    generic_parameter& program_name_parameter() { return program_name_parameter_; }

    const std::string& skin_name() const { return skin_name_; }
    void set_skin_name(std::string name);
    const SkinInfo* skin() const { return skin_; }

    Rect panel_window_rect{30, 30, 530, 330};
    Rect structure_window_rect{0, 0, 500, 400};
    PointPair panel_scroll;
    PointPair structure_scroll;
    int32_t shown_in_views = 0;

private:
    void ReadChildren(archive::ArchiveReader& ar);
    std::unique_ptr<CDocOb> ConvertOldObject(archive::ArchiveReader& ar, archive::Serializable* ob);
    void CheckConnectionListed(archive::ArchiveReader& ar, CLine2& line);

    std::vector<std::unique_ptr<CDocOb>> children_;
    // Objects of old documents that conversion replaced; later references
    // in the file may still name them, so they live as long as we do.
    std::vector<std::unique_ptr<archive::Serializable>> replaced_;
    CTonelatheDocBase* document_ = nullptr;
    int32_t current_program_ = 0;
    std::array<std::string, kProgramCount> program_names_;
    std::string skin_name_ = "default";
    const SkinInfo* skin_ = nullptr;
    parameter_cug_xtra program_parameter_{*this, parameter_cug_xtra::kProgram};
    parameter_cug_xtra program_name_parameter_{*this, parameter_cug_xtra::kProgramName};
};

}  // namespace tl::doc
