// Skins as a document carries them: images, animated control images and fonts,
// grouped under a skin name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"

namespace tl::doc {

// One image. Pixels are 32-bit values, rows top to bottom: colour 0x00BBGGRR
// shifted left by 8 (premultiplied by opacity) and transparency in the low
// byte (0 opaque, 255 clear). An image without a transparency buffer keeps its
// colours with the low byte ignored.
class CSkinBitmap : public archive::Serializable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    int32_t height = 0;
    int32_t width = 0;
    std::string name;
    int32_t buffer_flag = 0;        // 1: the pixels are the transparency buffer
    bool has_transparency() const { return buffer_flag == 1; }
    std::vector<uint32_t> pixels;   // empty, or width * height values
};

// An image that also describes the control drawn with it.
class CAnimBitmap final : public CSkinBitmap {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    int32_t segment_count = 0;
    int32_t mode_letter = 0;
    int32_t range_high = 0;
    int32_t range_low = 0;
    Rect handle_rect;
    PointPair frame_size;  // width, height
    int32_t last_frame = 0;
    int32_t control_type = 0;
};

class SkinFontInfo final : public archive::Serializable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    std::string category;  // "module_title", "control_label", ...
    std::string face;
    int32_t size = 0;      // character height in pixels
    uint32_t colour = 0;   // 0x00BBGGRR
};

// A named skin. In a document it is stored in place, not as an object
// reference, but it owns its images and fonts like any archive parent.
class SkinInfo final : public archive::Serializable {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadFields(ar, false); }
    void Write(archive::ArchiveWriter& ar) const override;

    std::string name;
    int32_t index = 0;  // position when skin folders were scanned; 0 when embedded
    std::vector<std::unique_ptr<CSkinBitmap>> bitmaps;
    std::vector<std::unique_ptr<SkinFontInfo>> fonts;

    // A document's skin section stores skins in place rather than as object
    // references: the skin is ours, its images and fonts the reader's.
    void ReadInPlace(archive::ArchiveReader& ar) { ReadFields(ar, true); }

private:
    void ReadFields(archive::ArchiveReader& ar, bool in_place);
};

}  // namespace tl::doc
