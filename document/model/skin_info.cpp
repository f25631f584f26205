/*
 * Stores images, animated images, fonts and whole skins in an archive and reads them back. Each
 * Write emits its fields in the order the matching read takes them, so the two must change
 * together. A skin is read through ReadFields, which takes the name, then the images, then the
 * fonts, and ends up owning each child.
 */
#include "document/model/skin_info.h"

#include <cstring>

#include "document/model/stored_form.h"

namespace tl::doc {

using archive::ArchiveError;
using archive::ArchiveErrorCause;

const archive::ArchiveClass CSkinBitmap::kClass = ArchiveClassOf<CSkinBitmap>("CSkinBitmap");
const archive::ArchiveClass CAnimBitmap::kClass = ArchiveClassOf<CAnimBitmap>("CAnimBitmap");
const archive::ArchiveClass SkinFontInfo::kClass = ArchiveClassOf<SkinFontInfo>("SkinFontInfo");
const archive::ArchiveClass SkinInfo::kClass = ArchiveClassOf<SkinInfo>("SkinInfo");

void CSkinBitmap::Read(archive::ArchiveReader& ar) {
    height = ar.ReadInt();
    width = ar.ReadInt();
    name = ar.ReadString();
    // A zero count skips the size check and reads no pixels, so an image may have a size but an
    // empty buffer. The product below is formed in 64 bits: in 32 bits 65536 x 65537 would wrap to
    // 65536 and match that count. A negative count is refused, because two positive sizes never
    // give a negative product.
    int32_t count = ar.ReadInt();
    int32_t flag = ar.ReadInt();
    if (count != 0) {
        // A pixel count that disagrees with the size would let drawing code
        // index past the buffer.
        if (height <= 0 || width <= 0 || int64_t(height) * width != count)
            throw ArchiveError(ArchiveErrorCause::Generic,
                               "image '" + name + "' stores " + std::to_string(count) + " pixels for " +
                                   std::to_string(width) + " x " + std::to_string(height));
        std::vector<uint8_t> raw = ar.ReadRaw(uint64_t(count) * 4);
        pixels.resize(size_t(count));
        // Bytes are joined lowest first whatever the host's byte order: 10 20 30 40 in hex becomes
        // 0x40302010.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(raw[4 * i]) | uint32_t(raw[4 * i + 1]) << 8 | uint32_t(raw[4 * i + 2]) << 16 |
                        uint32_t(raw[4 * i + 3]) << 24;
    }
    buffer_flag = flag;
}

void CSkinBitmap::Write(archive::ArchiveWriter& ar) const {
    ar.WriteInt(height);
    ar.WriteInt(width);
    WriteText(ar, name);
    // The count comes from the buffer, not from height x width, so an image without pixels writes
    // 0, which Read accepts for any size.
    ar.WriteInt(int32_t(pixels.size()));
    ar.WriteInt(buffer_flag);
    std::vector<uint8_t> raw(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int b = 0; b < 4; ++b) raw[4 * i + b] = uint8_t(pixels[i] >> (8 * b));
    ar.WriteRaw(raw);
}

void CAnimBitmap::Read(archive::ArchiveReader& ar) {
    // The plain image's fields come first in the stored form, so the base class must read before
    // the fields below.
    CSkinBitmap::Read(ar);
    segment_count = ar.ReadInt();
    mode_letter = ar.ReadInt();
    range_high = ar.ReadInt();
    range_low = ar.ReadInt();
    handle_rect = ar.ReadRect();
    frame_size = ar.ReadPointPair();
    last_frame = ar.ReadInt();
    control_type = ar.ReadInt();
}

void CAnimBitmap::Write(archive::ArchiveWriter& ar) const {
    CSkinBitmap::Write(ar);
    ar.WriteInt(segment_count);
    ar.WriteInt(mode_letter);
    ar.WriteInt(range_high);
    ar.WriteInt(range_low);
    ar.WriteRect(handle_rect);
    ar.WritePointPair(frame_size);
    ar.WriteInt(last_frame);
    ar.WriteInt(control_type);
}

void SkinFontInfo::Read(archive::ArchiveReader& ar) {
    category = ar.ReadString();
    face = ar.ReadString();
    size = ar.ReadInt();
    colour = ar.ReadUInt();
}

void SkinFontInfo::Write(archive::ArchiveWriter& ar) const {
    WriteText(ar, category);
    WriteText(ar, face);
    ar.WriteInt(size);
    ar.WriteUInt(colour);
}

void SkinInfo::ReadFields(archive::ArchiveReader& ar, bool in_place) {
    // A skin read as an archive object is named as the parent of its children. One read in place
    // is no archive object itself, so its children are adopted without a parent.
    auto adopt = [&](archive::Serializable* child) {
        if (in_place)
            ar.AdoptExternal(child);
        else
            ar.Adopt(*this, child);
    };
    name = ar.ReadString();
    // The list yields raw pointers. Each is reported to the reader first and then wrapped in a
    // unique_ptr, which makes the skin its owner.
    for (CSkinBitmap* b : ar.ReadObjectList<CSkinBitmap>()) {
        adopt(b);
        bitmaps.emplace_back(b);
    }
    for (SkinFontInfo* f : ar.ReadObjectList<SkinFontInfo>()) {
        adopt(f);
        fonts.emplace_back(f);
    }
}

void SkinInfo::Write(archive::ArchiveWriter& ar) const {
    WriteText(ar, name);
    ar.WriteCount(bitmaps.size());
    for (const auto& b : bitmaps) ar.WriteObject(b.get());
    ar.WriteCount(fonts.size());
    for (const auto& f : fonts) ar.WriteObject(f.get());
}

}  // namespace tl::doc
