/*
 * Reads and writes the panel-arranging objects as positional fields. The calls carry no field
 * names, so a Write method must put out the same items, in the same order and under the same
 * version tests, as the Read method of its class takes in. Lists have no count; a null object
 * reference ends them. Objects in the lists are stored as references and kept as plain pointers.
 */
#include "document/model/panel_objects.h"

#include "document/model/stored_form.h"

namespace tl::doc {

const archive::ArchiveClass CPanelBox2::kClass = ArchiveClassOf<CPanelBox2>("CPanelBox2");
const archive::ArchiveClass CTabBox::kClass = ArchiveClassOf<CTabBox>("CTabBox");
const archive::ArchiveClass CPortal::kClass = ArchiveClassOf<CPortal>("CPortal");
const archive::ArchiveClass control_ob::kClass = ArchiveClassOf<control_ob>("control_ob");
const archive::ArchiveClass control_group_ob::kClass = ArchiveClassOf<control_group_ob>("control_group_ob");

void CPanelBox2::Read(archive::ArchiveReader& ar) {
    // Version 41 is the first with the base fields; a version 40 document starts directly with the
    // caption.
    if (ar.version() > 40) ReadDocObFields(ar);
    caption = ar.ReadString();
    panel_rect = ar.ReadRect();
}

void CPanelBox2::Write(archive::ArchiveWriter& ar) const {
    if (ar.version() > 40) WriteDocObFields(ar);
    WriteText(ar, caption);
    ar.WriteRect(panel_rect);
}

void CTabBox::Read(archive::ArchiveReader& ar) {
    if (ar.version() > 40) ReadDocObFields(ar);
    caption = ar.ReadString();
    panel_rect = ar.ReadRect();
    // Pages until a null reference; an entry that is no document object
    // stores no page number and is skipped.
    while (archive::Serializable* ob = ar.ReadObject()) {
        if (auto* doc_ob = dynamic_cast<CDocOb*>(ob)) pages.push_back({doc_ob, ar.ReadInt()});
    }
}

void CTabBox::Write(archive::ArchiveWriter& ar) const {
    if (ar.version() > 40) WriteDocObFields(ar);
    WriteText(ar, caption);
    ar.WriteRect(panel_rect);
    for (const Page& p : pages) {
        ar.WriteObject(p.object);
        ar.WriteInt(p.page);
    }
    // Read takes entries until this null reference; without it, the data after the tab box would
    // be read as further pages.
    ar.WriteObject(nullptr);
}

void CPortal::Read(archive::ArchiveReader& ar) {
    ReadDocObFields(ar);
    caption = ar.ReadString();
    panel_rect = ar.ReadRect();
    // Version 67 and older hold no mode, so they get 3, the member's own initial value.
    mode = ar.version() >= 68 ? ar.ReadInt() : 3;
}

void CPortal::Write(archive::ArchiveWriter& ar) const {
    WriteDocObFields(ar);
    WriteText(ar, caption);
    ar.WriteRect(panel_rect);
    if (ar.version() >= 68) ar.WriteInt(mode);
}

void control_ob::ReadControlObFields(archive::ArchiveReader& ar) {
    ReadDocObFields(ar);
    panel_rect = ar.ReadRect();
    setting = ar.ReadInt();
    while (archive::Serializable* ob = ar.ReadObject()) {
        Binding b{ob, {}};
        for (int32_t& value : b.values) value = ar.ReadInt();
        bindings.push_back(b);
    }
}

void control_ob::WriteControlObFields(archive::ArchiveWriter& ar) const {
    WriteDocObFields(ar);
    ar.WriteRect(panel_rect);
    ar.WriteInt(setting);
    for (const Binding& b : bindings) {
        ar.WriteObject(b.object);
        for (int32_t value : b.values) ar.WriteInt(value);
    }
    ar.WriteObject(nullptr);
}

void control_group_ob::Read(archive::ArchiveReader& ar) {
    // Two lists follow each other: the first null reference ends the bindings, the second the
    // members.
    ReadControlObFields(ar);
    while (archive::Serializable* ob = ar.ReadObject()) members.push_back(ob);
}

void control_group_ob::Write(archive::ArchiveWriter& ar) const {
    WriteControlObFields(ar);
    for (const archive::Serializable* ob : members) ar.WriteObject(ob);
    ar.WriteObject(nullptr);
}

}  // namespace tl::doc
