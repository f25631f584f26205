/*
 * Reads and writes the stored fields of the plug classes, each class adding its own to those of
 * its base. Which fields exist, and in what order, depends on the archive's version, so a change
 * to a reader needs the same change in its writer. Connections and partner plugs travel as object
 * references, and nothing here sets a plug's owner.
 */
#include "document/model/plug.h"

#include "document/model/connection.h"
#include "document/model/stored_form.h"

namespace tl::doc {

const archive::ArchiveClass CPlug2::kClass = ArchiveClassOf<CPlug2>("CPlug2", 2, true);
const archive::ArchiveClass CPlugNameable::kClass = ArchiveClassOf<CPlugNameable>("CPlugNameable");
const archive::ArchiveClass CPlugIO2::kClass = ArchiveClassOf<CPlugIO2>("CPlugIO2");
const archive::ArchiveClass CPlugControled::kClass = ArchiveClassOf<CPlugControled>("CPlugControled");

// Appends to connections_ without clearing it, so it expects a fresh plug: a second read would add
// the connections again.
void CPlug2::ReadPlugFields(archive::ArchiveReader& ar) {
    description_index_ = ar.ReadShort();
    value_ = ar.ReadString();
    if (ar.version() > 35) {
        uint32_t n = ar.ReadCount(2);
        for (uint32_t i = 0; i < n; ++i) {
            archive::Serializable* ob = ar.ReadObject();
            // In versions 36 to 44 a CLine is passed over without being listed. From 45 on it is
            // refused, as a null reference is in either case because both casts fail on it.
            if (auto* line = dynamic_cast<CLine2*>(ob)) {
                connections_.push_back(line);
            } else if (dynamic_cast<CLine*>(ob) == nullptr || ar.version() >= 45) {
                // Old connection objects are listed again when their container converts them.
                throw archive::ArchiveError(archive::ArchiveErrorCause::BadClass,
                                            "a plug's connection list holds " +
                                                std::string(ob ? ob->archive_class().name : "a null reference"));
            }
        }
    }
}

void CPlug2::WritePlugFields(archive::ArchiveWriter& ar) const {
    ar.WriteShort(description_index_);
    WriteText(ar, value_);
    if (ar.version() > 35) {
        ar.WriteCount(connections_.size());
        for (const CLine2* line : connections_) ar.WriteObject(line);
    }
}

void CPlugNameable::Read(archive::ArchiveReader& ar) {
    ReadPlugFields(ar);
    name_ = ar.ReadString();
}

void CPlugNameable::Write(archive::ArchiveWriter& ar) const {
    WritePlugFields(ar);
    WriteText(ar, name_);
}

void CPlugIO2::Read(archive::ArchiveReader& ar) {
    // Up to version 28 the name follows the direction word; later it precedes it, among the
    // CPlugNameable fields.
    bool old = ar.version() <= 28;
    if (old)
        ReadPlugFields(ar);
    else
        CPlugNameable::Read(ar);
    direction_word_ = ar.ReadWord();
    if (old) name_ = ar.ReadString();
    link_ = ar.ReadObject<CPlugIO2>();
}

void CPlugIO2::Write(archive::ArchiveWriter& ar) const {
    bool old = ar.version() <= 28;
    if (old)
        WritePlugFields(ar);
    else
        CPlugNameable::Write(ar);
    ar.WriteWord(direction_word_);
    if (old) WriteText(ar, name_);
    ar.WriteObject(link_);
}

void CPlugControled::Read(archive::ArchiveReader& ar) {
    CPlugNameable::Read(ar);
    direction_ = ar.ReadInt();
    datatype_ = ar.ReadInt();
}

void CPlugControled::Write(archive::ArchiveWriter& ar) const {
    CPlugNameable::Write(ar);
    ar.WriteInt(direction_);
    ar.WriteInt(datatype_);
}

}  // namespace tl::doc
