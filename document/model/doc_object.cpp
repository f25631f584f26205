#include "document/model/doc_object.h"

#include <charconv>

#include "document/model/stored_form.h"

namespace tl::doc {

const archive::ArchiveClass CDocOb::kClass = ArchiveClassOf<CDocOb>("CDocOb");

void CDocOb::ReadDocObFields(archive::ArchiveReader& ar) {
    uint32_t v = ar.version();
    if (v > 7 && v < 79) SetTypeFromIndex(ar.ReadInt());
    if (v >= 79) type_id_ = ar.ReadString();
    // Very old files kept an object here that nothing uses any more; the
    // document keeps it alive with the other unowned objects.
    if (v < 59) (void)ar.ReadObject();
}

void CDocOb::WriteDocObFields(archive::ArchiveWriter& ar) const {
    uint32_t v = ar.version();
    if (v > 7 && v < 79) ar.WriteInt(TypeIndex());
    if (v >= 79) WriteText(ar, type_id_);
    if (v < 59) ar.WriteObject(nullptr);
}

int32_t CDocOb::TypeIndex() const {
    if (type_id_.size() < 3 || type_id_.compare(0, 2, "BI") != 0) return -1;
    int32_t index = -1;
    const char* first = type_id_.data() + 2;
    const char* last = type_id_.data() + type_id_.size();
    auto [end, ec] = std::from_chars(first, last, index);
    return ec == std::errc() && end == last ? index : -1;
}

}  // namespace tl::doc
