// Pattern sequencer controls: 32 patterns of up to 32 steps and a song of
// 100 bars. They keep no per-program values.
#pragma once

#include <array>

#include "document/model/control.h"

namespace tl::doc {

inline constexpr int kPatternCount = 32;
inline constexpr int kMaxSteps = 32;
inline constexpr int kSongLength = 100;

class CPattSeq : public CControl {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override { ReadPatternFields(ar); }
    void Write(archive::ArchiveWriter& ar) const override { WritePatternFields(ar); }
    CPattSeq();

    float tempo = 120.0f;
    bool song_mode = false;
    std::array<int32_t, kSongLength> song{};  // pattern per bar, -1 for none
    std::array<int32_t, kPatternCount> step_counts{};
    int32_t current_pattern = -1;  // -1 or 0..31
    Rect old_rect;                 // stored by documents before version 18

protected:
    void ReadPatternFields(archive::ArchiveReader& ar);
    void WritePatternFields(archive::ArchiveWriter& ar) const;
    int32_t ReadStepCount(archive::ArchiveReader& ar);
};

class CDrumSeq final : public CPattSeq {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    // Bit 0 accent, bits 1..31 one drum row each.
    std::array<std::array<uint32_t, kMaxSteps>, kPatternCount> masks{};
};

struct SequencerStep {
    int32_t note = -1;  // -1 rest, else 0..127
    int32_t velocity = 0;
    int32_t modulation = 0;
    int32_t fourth = 0;  // stored, otherwise unused
    bool slide = false;
};

class CStepSeq2 final : public CPattSeq {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    std::array<std::array<SequencerStep, kMaxSteps>, kPatternCount> steps{};
};

// The step sequencer of old documents.
class CStepSeq final : public CUG {
public:
    static const archive::ArchiveClass kClass;
    const archive::ArchiveClass& archive_class() const override { return kClass; }
    void Read(archive::ArchiveReader& ar) override;
    void Write(archive::ArchiveWriter& ar) const override;

    Rect rect;
    int32_t setting = 0;
    std::vector<std::vector<SequencerStep>> patterns;  // at most 32 of at most 32 steps
    int32_t song_mode = 0;
    std::vector<int32_t> song;  // at most 100 bars
};

}  // namespace tl::doc
