// The sixteen channel slots of a SoundFont module: per MIDI channel the bank
// and preset chosen and the zones that preset gives. Zone storage is made
// when the bank is built, so choosing a preset on the audio thread (program
// change, bank select) rebuilds a slot without allocating.
//
// Threads: built on the construction thread; then used by the audio thread
// only. The selections may be read from any thread (a reader may see a
// selection that is just changing).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/samples/soundfont_file.h"

namespace tl::dsp {

class SoundFontBank {
public:
    static constexpr int32_t kSlots = 16;
    // A preset or bank of kNone (or any preset of 128 and more) is no choice.
    static constexpr int32_t kNone = 255;
    // The percussion channel and its bank.
    static constexpr int32_t kDrumSlot = 9;
    static constexpr int32_t kDrumBank = 128;

    // Construction: slots without a choice, each with room for the largest
    // preset of any of files (the first is the one played).
    explicit SoundFontBank(std::vector<std::shared_ptr<const SoundFontFile>> files);

    // Audio thread. Store the choice; a changed choice rebuilds the slot's
    // zones (a bank change only when the slot has a preset).
    void SelectPreset(int32_t slot, int32_t preset);
    void SelectBank(int32_t slot, int32_t bank);
    // Audio thread: plays another of the files given at construction (every
    // slot's zones are rebuilt). Files not given are refused.
    bool UseFile(const std::shared_ptr<const SoundFontFile>& file);
    // Audio thread: the zone for a note, or nullptr. Where zones overlap the
    // one appended last wins.
    const SfZone* FindZone(int32_t slot, int32_t key, int32_t velocity) const;

    // Any thread.
    int32_t preset(int32_t slot) const { return slots_[size_t(slot & 15)].preset.load(std::memory_order_relaxed); }
    int32_t bank(int32_t slot) const { return slots_[size_t(slot & 15)].bank.load(std::memory_order_relaxed); }
    bool enabled(int32_t slot) const { return slots_[size_t(slot & 15)].enabled.load(std::memory_order_relaxed); }
    void set_enabled(int32_t slot, bool on) { slots_[size_t(slot & 15)].enabled.store(on, std::memory_order_relaxed); }
    const SoundFontFile& file() const { return *file_; }
    const std::shared_ptr<const SoundFontFile>& shared_file() const { return file_; }

private:
    struct Slot {
        std::atomic<int32_t> preset{kNone};
        std::atomic<int32_t> bank{kNone};
        std::atomic<bool> enabled{true};
        std::vector<SfZone> zones;  // capacity entries; the first count are used
        int32_t count = 0;
    };
    void Rebuild(Slot& slot);

    std::vector<std::shared_ptr<const SoundFontFile>> files_;
    std::shared_ptr<const SoundFontFile> file_;
    std::array<Slot, kSlots> slots_;
};

}  // namespace tl::dsp
