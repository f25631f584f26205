/*
 * Loads, stores and edits a container, which owns its child modules and connections and keeps a
 * fixed set of program names with one current program. In children_ the modules come first, newest
 * at the front, and the connections follow, oldest first; ReadChildren and AddChild both build
 * this order and Write undoes it. Which fields a document has depends on the archive version, so
 * Read and Write must test the same limits. Program changes are passed on to the child controls
 * and announced to watchers of the two program parameters.
 */
#include "document/model/container.h"

#include <algorithm>

#include "document/model/connection.h"
#include "document/model/control.h"
#include "document/model/panel_objects.h"
#include "document/model/stored_form.h"
#include "document/model/skin_manager.h"

namespace tl::doc {

const archive::ArchiveClass CContainer::kClass = ArchiveClassOf<CContainer>("CContainer", 95, true);

CContainer::CContainer() {
    type_id_ = type_ids::kContainer;
    // Names count from 1, so index 0 is "Patch 1". Documents before version 50 store no names and
    // keep these.
    for (int i = 0; i < kProgramCount; ++i) program_names_[size_t(i)] = "Patch " + std::to_string(i + 1);
}

void CContainer::Read(archive::ArchiveReader& ar) {
    uint32_t v = ar.version();
    ReadModuleFields(ar);
    ReadChildren(ar);
    panel_window_rect = ar.ReadRect();
    structure_window_rect = ar.ReadRect();
    if (v > 27) {
        panel_scroll = ar.ReadPointPair();
        structure_scroll = ar.ReadPointPair();
    }
    if (v > 8) shown_in_views = ar.ReadInt();
    if (v >= 48) skin_name_ = ar.ReadString();
    if (v >= 50) {
        // The model has exactly 128 programs: a short array keeps the default
        // names for the rest, a long one is cut.
        std::vector<std::string> names = ar.ReadStringArray();
        for (size_t i = 0; i < names.size() && i < program_names_.size(); ++i) program_names_[i] = std::move(names[i]);
        // Clamped because the number is later used unchecked as an index into the names.
        current_program_ = std::clamp(ar.ReadInt(), 0, kProgramCount - 1);
    }
    // Runs for every version, so that skin_ is looked up even when the document stores no name.
    set_skin_name(skin_name_);
}

void CContainer::ReadChildren(archive::ArchiveReader& ar) {
    uint32_t v = ar.version();
    uint32_t n = v >= 10 ? ReadIntCount(ar, 2, "container children") : ar.ReadCount(2);
    // Adding each child at the front leaves modules in reverse file order
    // with connections after them in file order; identifiers are checked
    // against the children present at each step.
    std::vector<std::unique_ptr<CDocOb>> front;  // file order
    std::vector<std::unique_ptr<CDocOb>> connections;
    for (uint32_t i = 0; i < n; ++i) {
        archive::Serializable* ob = ar.ReadObject();
        if (ob == nullptr) ThrowMalformed("container '" + title_ + "' lists a null child");
        std::unique_ptr<CDocOb> child;
        if (auto* doc_ob = dynamic_cast<CDocOb*>(ob)) {
            ar.Adopt(*this, doc_ob);
            child.reset(doc_ob);
        } else {
            child = ConvertOldObject(ar, ob);
            // An old object with no modern counterpart is dropped, so the container may end up
            // with fewer children than the count says.
            if (!child) continue;
        }
        child->set_parent(this);
        if (child->is_connection()) {
            connections.push_back(std::move(child));
            continue;
        }
        if (auto* control = dynamic_cast<CControl*>(child.get())) {
            std::vector<const CDocOb*> present;
            // Newest first, as AddChild would see them: with A and B read, C is checked against B,
            // then A.
            for (auto it = front.rbegin(); it != front.rend(); ++it) present.push_back(it->get());
            control->MakeIdentifierUnique(present);
        }
        front.push_back(std::move(child));
    }
    children_.clear();
    for (auto it = front.rbegin(); it != front.rend(); ++it) children_.push_back(std::move(*it));
    for (auto& c : connections) children_.push_back(std::move(c));
    // Plugs of old documents list their connections partly or not at all.
    if (v < 45) {
        for (auto& c : children_) {
            if (!c->is_connection()) continue;
            // The cast relies on each child that calls itself a connection being a CLine2.
            auto* line = static_cast<CLine2*>(c.get());
            for (CPlug2* plug : {line->from(), line->to()}) {
                auto& list = plug->mutable_connections();
                // The search keeps a line that the plug already lists from being added twice.
                if (std::find(list.begin(), list.end(), line) == list.end()) list.push_back(line);
            }
        }
    }
}

std::unique_ptr<CDocOb> CContainer::ConvertOldObject(archive::ArchiveReader& ar, archive::Serializable* ob) {
    auto* old = dynamic_cast<CGraphicObject*>(ob);
    if (old == nullptr)
        throw archive::ArchiveError(archive::ArchiveErrorCause::BadClass,
                                    "container '" + title_ + "' holds a " + std::string(ob->archive_class().name));
    ar.Adopt(*this, old);
    // The old object is kept, not freed, because other objects of the document may still point to
    // it.
    replaced_.emplace_back(old);
    if (auto* line = dynamic_cast<CLine*>(old)) return std::make_unique<CLine2>(line->from, line->to);
    if (auto* box = dynamic_cast<CPanelBox*>(old)) {
        auto group = std::make_unique<CPanelBox2>();
        group->caption = box->caption;
        group->panel_rect = box->rect;
        return group;
    }
    return nullptr;  // a bare graphic object carries nothing the patch uses
}

void CContainer::Write(archive::ArchiveWriter& ar) const {
    uint32_t v = ar.version();
    WriteModuleFields(ar);
    if (v >= 10)
        ar.WriteInt(int32_t(children_.size()));
    else
        ar.WriteCount(children_.size());
    // The mirror of reading: modules go back in file order, then connections.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (!(*it)->is_connection()) ar.WriteObject(it->get());
    for (const auto& c : children_)
        if (c->is_connection()) ar.WriteObject(c.get());
    ar.WriteRect(panel_window_rect);
    ar.WriteRect(structure_window_rect);
    if (v > 27) {
        ar.WritePointPair(panel_scroll);
        ar.WritePointPair(structure_scroll);
    }
    if (v > 8) ar.WriteInt(shown_in_views);
    if (v >= 48) WriteText(ar, skin_name_);
    if (v >= 50) {
        ar.WriteStringArray(program_names_, true);
        ar.WriteInt(current_program_);
    }
}

void CContainer::AfterLoad() {
    // Going backwards visits the connections first, last one leading, and then the modules in file
    // order.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->AfterLoad();
}

CDocOb* CContainer::AddChild(std::unique_ptr<CDocOb> child) {
    CDocOb* ob = child.get();
    CContainer* previous = ob->parent();
    // RemoveChild leaves the parent pointer set, so a control taken out and put back here counts
    // as already at home and keeps its identifier. One from elsewhere is checked before it joins
    // the list, so it is not compared with itself.
    if (auto* control = dynamic_cast<CControl*>(ob); control && previous != this) {
        std::vector<const CDocOb*> present;
        for (const auto& c : children_) present.push_back(c.get());
        control->MakeIdentifierUnique(present);
    }
    ob->set_parent(this);
    if (ob->is_connection())
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin(), std::move(child));
    return ob;
}

// Passes ownership to the caller, or gives null when the object is not a direct child. Only the
// child list changes: the parent pointer and, for a connection, the lists of its plugs stay as
// they are.
std::unique_ptr<CDocOb> CContainer::RemoveChild(const CDocOb* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<CDocOb> taken = std::move(*it);
    children_.erase(it);
    return taken;
}

CUG* CContainer::io_module() const {
    // The first match wins, which is the one added last if there are several. A child with the
    // right id but another class is passed over.
    for (const auto& c : children_)
        if (c->type_id() == type_ids::kIoMod)
            if (auto* m = dynamic_cast<CUG*>(c.get())) return m;
    return nullptr;
}

bool CContainer::holds_patch_select() const {
    return std::any_of(children_.begin(), children_.end(),
                       [](const auto& c) { return c->type_id() == type_ids::kPatchSelect; });
}

void CContainer::set_current_program(int32_t program) {
    // Brings a number outside the range to the nearest end and tells no one, whereas
    // SetCurrentProgram ignores such a number and notifies watchers and controls.
    current_program_ = std::clamp(program, 0, kProgramCount - 1);
}

void CContainer::SetCurrentProgram(int32_t program) {
    if (program < 0 || program >= kProgramCount || program == current_program_) return;
    // Set before the first notification, so a watcher that asks for the current program gets the
    // new one.
    current_program_ = program;
    program_parameter_.NotifyWatchers(kNotifyValueChanged, 0);
    program_name_parameter_.NotifyWatchers(kNotifyValueChanged, 0);
    // Nested containers keep their own program.
    for (const auto& child : children_)
        if (auto* control = dynamic_cast<CControl*>(child.get())) control->LoadProgram(program);
    // Sent last, when the child controls have been told to load the program; the value
    // notifications above go out before that.
    program_parameter_.NotifyWatchers(kNotifyProgramChanged, 0);
}

void CContainer::RenameCurrentProgram(std::string name) {
    program_names_[size_t(current_program_)] = std::move(name);
    program_name_parameter_.NotifyWatchers(kNotifyValueChanged, 0);
    program_parameter_.NotifyWatchers(kNotifyProgramChanged, 0);
}

void CContainer::CopyCurrentProgram(int32_t first, int32_t last) {
    // A range that is partly outside is refused as a whole, not cut.
    if (first < 0 || last >= kProgramCount || first > last) return;
    // Taken once: the current program may be among the destinations.
    const std::string source = program_names_[size_t(current_program_)];
    // With "Lead" current and a range of 3 to 5, the names become "(Copy 1) Lead", "(Copy 2) Lead"
    // and "(Copy 3) Lead".
    int count = 1;
    for (int32_t d = first; d <= last; ++d, ++count)
        program_names_[size_t(d)] = "(Copy " + std::to_string(count) + ") " + source;
    for (const auto& child : children_)
        if (auto* control = dynamic_cast<CControl*>(child.get())) control->CopyProgram(-1, first, last);
    // The current name has changed only if the current program lies in the range.
    if (first <= current_program_ && current_program_ <= last)
        program_name_parameter_.NotifyWatchers(kNotifyValueChanged, 0);
    program_parameter_.NotifyWatchers(kNotifyProgramChanged, 0);
}

void CContainer::set_skin_name(std::string name) {
    skin_name_ = std::move(name);
    SkinManager* skins = SkinManager::Current();
    // Without a skin manager the name is still kept but skin_ is null, and it stays so until a
    // name is set again.
    skin_ = skins ? skins->find_skin(skin_name_) : nullptr;
}

}  // namespace tl::doc
