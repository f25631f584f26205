/*
 * Keeps a ready zone list for each of sixteen slots, so that finding a note's zone is only a
 * backward scan. The constructor sizes the lists; SelectPreset, SelectBank and UseFile refill them
 * through Rebuild when a choice changes.
 */
#include "dsp/samples/soundfont_bank.h"

#include <algorithm>

namespace tl::dsp {

SoundFontBank::SoundFontBank(std::vector<std::shared_ptr<const SoundFontFile>> files) : files_(std::move(files)) {
    int32_t capacity = 0;
    for (const auto& f : files_) capacity = std::max(capacity, f->max_preset_zones());
    // files must hold at least one entry, as front() needs one.
    file_ = files_.front();
    for (Slot& s : slots_) s.zones.resize(size_t(capacity));
}

void SoundFontBank::Rebuild(Slot& slot) {
    const int32_t p = slot.preset.load(std::memory_order_relaxed);
    slot.count = p < 128 ? file_->BuildZones(slot.bank.load(std::memory_order_relaxed), p, slot.zones.data(),
                                             int32_t(slot.zones.size()))
                         : 0;
}

void SoundFontBank::SelectPreset(int32_t slot, int32_t preset) {
    Slot& s = slots_[size_t(slot & 15)];
    if (s.preset.load(std::memory_order_relaxed) == preset) return;
    s.preset.store(preset, std::memory_order_relaxed);
    Rebuild(s);
}

void SoundFontBank::SelectBank(int32_t slot, int32_t bank) {
    Slot& s = slots_[size_t(slot & 15)];
    if (s.bank.load(std::memory_order_relaxed) == bank) return;
    s.bank.store(bank, std::memory_order_relaxed);
    // Without a preset the bank is only stored; the next SelectPreset builds from it.
    if (s.preset.load(std::memory_order_relaxed) < 128) Rebuild(s);
}

bool SoundFontBank::UseFile(const std::shared_ptr<const SoundFontFile>& file) {
    if (file == file_) return true;
    // Pointers are compared, not contents. Only the files listed here were counted in the slots'
    // capacity.
    if (std::find(files_.begin(), files_.end(), file) == files_.end()) return false;
    file_ = file;
    for (Slot& s : slots_) Rebuild(s);
    return true;
}

const SfZone* SoundFontBank::FindZone(int32_t slot, int32_t key, int32_t velocity) const {
    const Slot& s = slots_[size_t(slot & 15)];
    // With count 3 this tests 2, 1, 0.
    for (int32_t z = s.count; z-- > 0;)
        if (s.zones[size_t(z)].Holds(key, velocity)) return &s.zones[size_t(z)];
    return nullptr;
}

}  // namespace tl::dsp
