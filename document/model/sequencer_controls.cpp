/*
 * Stores and loads the sequencer controls: their patterns of steps and the song that orders them.
 * CDrumSeq and CStepSeq2 share the CPattSeq fields and then go through a fixed number of patterns,
 * each led by its step count. CStepSeq stands apart, with module fields first and lists that are
 * as long as the file says. Fields come and go with the archive's version, so Read and Write of a
 * class must test the same versions in the same order. Counts from the file pass through
 * ReadBounded before they are used.
 */
#include "document/model/sequencer_controls.h"

#include <algorithm>
#include <bit>

#include "document/model/stored_form.h"

namespace tl::doc {

const archive::ArchiveClass CPattSeq::kClass = ArchiveClassOf<CPattSeq>("CPattSeq");
const archive::ArchiveClass CDrumSeq::kClass = ArchiveClassOf<CDrumSeq>("CDrumSeq");
const archive::ArchiveClass CStepSeq2::kClass = ArchiveClassOf<CStepSeq2>("CStepSeq2");
const archive::ArchiveClass CStepSeq::kClass = ArchiveClassOf<CStepSeq>("CStepSeq");

namespace {

// Accepts both ends of 0..limit. Anything else is refused before it can size a vector or index a
// step.
int32_t ReadBounded(archive::ArchiveReader& ar, int32_t limit, const std::string& what) {
    int32_t n = ar.ReadInt();
    if (n < 0 || n > limit)
        ThrowMalformed(what + " " + std::to_string(n) + " is outside 0.." + std::to_string(limit));
    return n;
}

}  // namespace

// These values also fill in for what a file leaves out: song entries past a shorter stored length
// keep -1, and entry 0 keeps 1 when that length is 0.
CPattSeq::CPattSeq() : CControl(kDouble, 0) {
    song.fill(-1);
    song[0] = 1;
    step_counts.fill(16);
}

int32_t CPattSeq::ReadStepCount(archive::ArchiveReader& ar) {
    return ReadBounded(ar, kMaxSteps, std::string(archive_class().name) + " '" + title_ + "' step count");
}

void CPattSeq::ReadPatternFields(archive::ArchiveReader& ar) {
    ReadControlFields(ar);
    uint32_t v = ar.version();
    if (v < 18) old_rect = ar.ReadRect();
    (void)ar.ReadInt();  // the pattern count, always 32
    // The float travels as its raw 32 bits, so it comes back exactly: 120.0 is stored as
    // 0x42F00000.
    tempo = std::bit_cast<float>(ar.ReadUInt());
    song_mode = ar.ReadInt() != 0;
    int32_t m = ReadBounded(ar, kSongLength, std::string(archive_class().name) + " '" + title_ + "' song length");
    for (int32_t i = 0; i < m; ++i) song[size_t(i)] = ar.ReadInt();
    // An index out of range is pulled in rather than refused: with 32 patterns, 40 becomes 31 and
    // -5 becomes -1. Before version 25 the field is absent and the member keeps its value.
    if (v >= 25) current_pattern = std::clamp(ar.ReadInt(), -1, kPatternCount - 1);
}

void CPattSeq::WritePatternFields(archive::ArchiveWriter& ar) const {
    WriteControlFields(ar);
    uint32_t v = ar.version();
    if (v < 18) ar.WriteRect(old_rect);
    // The reader discards this number and loops over kPatternCount itself, so changing the
    // constant would break the reading of existing files.
    ar.WriteInt(kPatternCount);
    ar.WriteUInt(std::bit_cast<uint32_t>(tempo));
    ar.WriteInt(song_mode ? 1 : 0);
    // The full length goes out even if a shorter song was read, with the unread entries as they
    // stand.
    ar.WriteInt(kSongLength);
    for (int32_t bar : song) ar.WriteInt(bar);
    if (v >= 25) ar.WriteInt(current_pattern);
}

void CDrumSeq::Read(archive::ArchiveReader& ar) {
    ReadPatternFields(ar);
    for (int p = 0; p < kPatternCount; ++p) {
        step_counts[size_t(p)] = ReadStepCount(ar);
        // Each step is one 32-bit mask. Masks at or past the step count are left as they were.
        for (int32_t s = 0; s < step_counts[size_t(p)]; ++s) masks[size_t(p)][size_t(s)] = ar.ReadUInt();
    }
}

void CDrumSeq::Write(archive::ArchiveWriter& ar) const {
    WritePatternFields(ar);
    for (int p = 0; p < kPatternCount; ++p) {
        ar.WriteInt(step_counts[size_t(p)]);
        for (int32_t s = 0; s < step_counts[size_t(p)]; ++s) ar.WriteUInt(masks[size_t(p)][size_t(s)]);
    }
}

void CStepSeq2::Read(archive::ArchiveReader& ar) {
    ReadPatternFields(ar);
    uint32_t v = ar.version();
    for (int p = 0; p < kPatternCount; ++p) {
        step_counts[size_t(p)] = ReadStepCount(ar);
        for (int32_t s = 0; s < step_counts[size_t(p)]; ++s) {
            SequencerStep& step = steps[size_t(p)][size_t(s)];
            step.note = ar.ReadInt();
            step.velocity = ar.ReadInt();
            step.modulation = ar.ReadInt();
            step.fourth = ar.ReadInt();
            // A step takes four integers, plus the slide from version 23 on. Version 14 alone has
            // a fifth integer that is dropped, so a step is five integers in 14, four in 22 and
            // five again in 23.
            step.slide = v >= 23 ? ar.ReadInt() != 0 : false;
            if (v == 14) (void)ar.ReadInt();
        }
    }
}

void CStepSeq2::Write(archive::ArchiveWriter& ar) const {
    WritePatternFields(ar);
    uint32_t v = ar.version();
    for (int p = 0; p < kPatternCount; ++p) {
        ar.WriteInt(step_counts[size_t(p)]);
        // Steps past the count are not stored, so a shortened pattern loses its tail on saving.
        for (int32_t s = 0; s < step_counts[size_t(p)]; ++s) {
            const SequencerStep& step = steps[size_t(p)][size_t(s)];
            ar.WriteInt(step.note);
            ar.WriteInt(step.velocity);
            ar.WriteInt(step.modulation);
            ar.WriteInt(step.fourth);
            if (v >= 23) ar.WriteInt(step.slide ? 1 : 0);
            if (v == 14) ar.WriteInt(0);
        }
    }
}

// Patterns and song are appended to what the object holds, so it must be fresh. A step here has no
// slide in any version.
void CStepSeq::Read(archive::ArchiveReader& ar) {
    ReadModuleFields(ar);
    uint32_t v = ar.version();
    rect = ar.ReadRect();
    int32_t p = ReadBounded(ar, kPatternCount, "CStepSeq '" + title_ + "' pattern count");
    // Sits between the pattern count and the patterns, so it has to be read before the loop.
    setting = ar.ReadInt();
    for (int32_t i = 0; i < p; ++i) {
        int32_t k = ReadBounded(ar, kMaxSteps, "CStepSeq '" + title_ + "' step count");
        std::vector<SequencerStep> pattern(static_cast<size_t>(k));
        for (SequencerStep& step : pattern) {
            step.note = ar.ReadInt();
            step.velocity = ar.ReadInt();
            step.modulation = ar.ReadInt();
            step.fourth = ar.ReadInt();
            if (v == 14) (void)ar.ReadInt();
        }
        patterns.push_back(std::move(pattern));
    }
    // Kept as the stored integer, where CPattSeq reduces its own to true or false: a 5 is written
    // back as 5 here, but as 1 there.
    song_mode = ar.ReadInt();
    int32_t m = ReadBounded(ar, kSongLength, "CStepSeq '" + title_ + "' song length");
    for (int32_t i = 0; i < m; ++i) song.push_back(ar.ReadInt());
}

void CStepSeq::Write(archive::ArchiveWriter& ar) const {
    WriteModuleFields(ar);
    uint32_t v = ar.version();
    ar.WriteRect(rect);
    // Sizes are written unchecked, yet Read refuses more than kPatternCount patterns, kMaxSteps
    // steps or kSongLength bars, so whoever fills these lists must stay within those limits.
    ar.WriteInt(int32_t(patterns.size()));
    ar.WriteInt(setting);
    for (const auto& pattern : patterns) {
        ar.WriteInt(int32_t(pattern.size()));
        for (const SequencerStep& step : pattern) {
            ar.WriteInt(step.note);
            ar.WriteInt(step.velocity);
            ar.WriteInt(step.modulation);
            ar.WriteInt(step.fourth);
            // Keeps a version 14 step at the five integers Read takes; without it the next step
            // would start one integer early.
            if (v == 14) ar.WriteInt(0);
        }
    }
    ar.WriteInt(song_mode);
    ar.WriteInt(int32_t(song.size()));
    for (int32_t bar : song) ar.WriteInt(bar);
}

}  // namespace tl::doc
