/*
 * Loads and stores connections, and the graphic objects of old documents. The archive version
 * decides which fields are present, and each Write must put them out in the order its Read takes
 * them. The line classes hold plain pointers to plugs that the archive resolves as object
 * references.
 */
#include "document/model/connection.h"

#include "document/model/stored_form.h"

namespace tl::doc {

const archive::ArchiveClass CLine2::kClass = ArchiveClassOf<CLine2>("CLine2");
const archive::ArchiveClass CGraphicObject::kClass = ArchiveClassOf<CGraphicObject>("CGraphicObject");
const archive::ArchiveClass CPanelBox::kClass = ArchiveClassOf<CPanelBox>("CPanelBox");
const archive::ArchiveClass CLine::kClass = ArchiveClassOf<CLine>("CLine");

namespace {

CPlug2* ReadConnectionEnd(archive::ArchiveReader& ar, const char* which) {
    CPlug2* plug = ar.ReadObject<CPlug2>();
    // The container follows both ends of a line without testing for null, so a missing plug has to
    // be stopped here.
    if (plug == nullptr) ThrowMalformed(std::string("a connection has no ") + which + " plug");
    return plug;
}

}  // namespace

void CLine2::Read(archive::ArchiveReader& ar) {
    // The constructor has already set an id. Clearing it lets the test below see whether the file
    // supplied one: up to version 36 it never does, and up to 50 an empty one is replaced.
    type_id_.clear();
    if (ar.version() > 36) ReadDocObFields(ar);
    if (ar.version() <= 50 && type_id_.empty()) type_id_ = type_ids::kLine;
    from_ = ReadConnectionEnd(ar, "output");
    to_ = ReadConnectionEnd(ar, "input");
}

void CLine2::Write(archive::ArchiveWriter& ar) const {
    if (ar.version() > 36) WriteDocObFields(ar);
    ar.WriteObject(from_);
    ar.WriteObject(to_);
}

void CGraphicObject::ReadGraphicFields(archive::ArchiveReader& ar) {
    // Older documents store no number, and reading one would shift every field after it.
    number = ar.version() >= 8 ? ar.ReadInt() : -1;
    container = ar.ReadObject();
    rect = ar.ReadRect();
}

void CGraphicObject::WriteGraphicFields(archive::ArchiveWriter& ar) const {
    if (ar.version() >= 8) ar.WriteInt(number);
    ar.WriteObject(container);
    ar.WriteRect(rect);
}

void CPanelBox::Read(archive::ArchiveReader& ar) {
    ReadGraphicFields(ar);
    caption = ar.ReadString();
}

void CPanelBox::Write(archive::ArchiveWriter& ar) const {
    WriteGraphicFields(ar);
    WriteText(ar, caption);
}

void CLine::Read(archive::ArchiveReader& ar) {
    ReadGraphicFields(ar);
    from = ReadConnectionEnd(ar, "output");
    to = ReadConnectionEnd(ar, "input");
}

void CLine::Write(archive::ArchiveWriter& ar) const {
    WriteGraphicFields(ar);
    ar.WriteObject(from);
    ar.WriteObject(to);
}

}  // namespace tl::doc
