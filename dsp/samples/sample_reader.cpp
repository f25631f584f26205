/*
 * Prepares a voice for a note: finds the zone, settles which sample leads a stereo pair, bounds
 * all positions, and sets the state that SetIncrement and Advance then step through.
 */
#include "dsp/samples/sample_reader.h"

#include <algorithm>
#include <utility>

namespace tl::dsp {

// Playing is cleared first, so each refusal leaves the reader stopped.
SampleReader::StartResult SampleReader::Start(const SoundFontBank& bank, int32_t slot, int32_t key, int32_t velocity) {
    playing_ = false;
    const SfZone* zone = bank.FindZone(slot, key, velocity);
    if (!zone) return StartResult::kNoZone;
    const SoundFontFile& file = bank.file();
    const std::vector<SfSampleHeader>& headers = file.sample_headers();
    const uint16_t id = uint16_t(zone->gen[kGenSampleId]);
    if (id >= headers.size()) return StartResult::kNoZone;
    const SfSampleHeader* primary = &headers[id];
    if (primary->type & kSampleRom) return StartResult::kRomSample;
    const SfSampleHeader* secondary = nullptr;
    // An unusable link is no error: the sample then plays alone.
    if (!(primary->type & kSampleMono) && primary->link < headers.size() && primary->link != id &&
        !(headers[primary->link].type & kSampleRom)) {
        secondary = &headers[primary->link];
        // The primary is always the right channel.
        if (primary->type & kSampleLeft) std::swap(primary, secondary);
    }
    // Tested after the swap, since rate, bounds, loop and root key come from whichever sample is
    // now primary.
    if (primary->rate == 0) return StartResult::kNoZone;

    zone_ = *zone;
    const auto& g = zone_.gen;
    const int64_t n = file.sample_count();
    // Coarse offsets count 32768 samples: fine 100 and coarse 2 give 65636.
    auto offset = [&](int32_t fine, int32_t coarse) { return int64_t(g[size_t(fine)]) + 32768 * int64_t(g[size_t(coarse)]); };
    int64_t end = std::clamp<int64_t>(int64_t(primary->end) + offset(kGenEndOffset, kGenEndCoarseOffset), 0, n);
    const int64_t start = std::clamp<int64_t>(int64_t(primary->start) + offset(kGenStartOffset, kGenStartCoarseOffset), 0, n);
    if (end <= start) return StartResult::kNoZone;

    stereo_ = false;
    secondary_ = 0;
    if (secondary) {
        // The secondary is read at the same offsets from its own start.
        const int64_t shift = int64_t(secondary->start) - int64_t(primary->start);
        // Both channels share one end. With n = 1000 and a shift of 500, an end of 550 becomes
        // 500.
        const int64_t usable_end = std::min(end, n - shift);
        if (start + shift >= 0 && usable_end > start) {
            end = usable_end;
            secondary_ = shift;
            stereo_ = true;
        }
    }
    int64_t loop_start = std::clamp<int64_t>(int64_t(primary->loop_start) + offset(kGenLoopStartOffset, kGenLoopStartCoarseOffset), start, end);
    int64_t loop_end = std::clamp<int64_t>(int64_t(primary->loop_end) + offset(kGenLoopEndOffset, kGenLoopEndCoarseOffset), start, end);
    loop_mode_ = uint8_t(g[kGenSampleModes] & 3);
    // Bit 0 marks the looping modes; without it the first limit is the sample's end.
    if (!(loop_mode_ & 1)) loop_end = end;
    // An empty or inverted loop would wrap by a length of zero or less.
    if ((loop_mode_ & 1) && loop_end <= loop_start) loop_mode_ = 0;

    data_ = file.samples();
    position_ = uint32_t(start);
    loop_start_ = uint32_t(loop_start);
    loop_end_ = uint32_t(loop_end);
    end_ = uint32_t(end);
    // The first position at which Advance must loop or stop.
    limit_ = std::min(loop_end_, end_);
    sample_rate_ = double(primary->rate);
    root_ = g[kGenOverridingRootKey] >= 0 ? g[kGenOverridingRootKey] : (primary->root_key < 128 ? primary->root_key : 60);
    // In semitones: coarse 1, fine -20 and correction 5 give 0.85.
    tuning_ = double(g[kGenCoarseTune]) + (double(g[kGenFineTune]) + double(primary->correction)) * 0.01;
    increment_ = 0;
    phase_ = 0;
    // Makes SetIncrement preload the phase one step back, so the first Advance lands exactly on
    // the start.
    fresh_ = true;
    playing_ = true;
    return StartResult::kStarted;
}

}  // namespace tl::dsp
