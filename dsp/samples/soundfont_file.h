// A SoundFont 2 bank file as loaded: sample data, preset and instrument
// headers, bags and generators. Immutable once loaded, so any number of
// modules (and the panel) share one copy by reference count.
//
// The file is outside input: records are decoded field by field, every index
// read from it is checked against the count it indexes before use, and the
// sample data is padded with zeros on both sides so that interpolation near
// either end reads defined samples.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tl::archive {
class ByteSource;
}

namespace tl::dsp {

// Generator numbers the players read.
enum SfGenerator : int32_t {
    kGenStartOffset = 0,
    kGenEndOffset = 1,
    kGenLoopStartOffset = 2,
    kGenLoopEndOffset = 3,
    kGenStartCoarseOffset = 4,
    kGenEndCoarseOffset = 12,
    kGenAttackVolEnv = 34,
    kGenDecayVolEnv = 36,
    kGenSustainVolEnv = 37,
    kGenReleaseVolEnv = 38,
    kGenInstrument = 41,
    kGenKeyRange = 43,
    kGenVelRange = 44,
    kGenLoopStartCoarseOffset = 45,
    kGenLoopEndCoarseOffset = 50,
    kGenCoarseTune = 51,
    kGenFineTune = 52,
    kGenSampleId = 53,
    kGenSampleModes = 54,
    kGenOverridingRootKey = 58,
    kGeneratorCount = 60,
};

// Sample type bits.
enum : uint16_t {
    kSampleMono = 0x1,
    kSampleLeft = 0x4,
    kSampleRom = 0x8000,
};

// One playable zone: the values of generators 0 to 59 (ranges as low byte,
// high byte).
struct SfZone {
    std::array<int16_t, kGeneratorCount> gen;
    int32_t KeyLow() const { return gen[kGenKeyRange] & 0xFF; }
    int32_t KeyHigh() const { return (gen[kGenKeyRange] >> 8) & 0xFF; }
    int32_t VelLow() const { return gen[kGenVelRange] & 0xFF; }
    int32_t VelHigh() const { return (gen[kGenVelRange] >> 8) & 0xFF; }
    bool Holds(int32_t key, int32_t velocity) const {
        return key >= KeyLow() && key <= KeyHigh() && velocity >= VelLow() && velocity <= VelHigh();
    }
};

struct SfPresetHeader {
    std::string name;
    uint16_t preset = 0;
    uint16_t bank = 0;
    uint16_t bag = 0;
};

struct SfBag {
    uint16_t generator = 0;
};

struct SfGeneratorRecord {
    uint16_t op = 0;
    int16_t amount = 0;
};

struct SfInstrument {
    std::string name;
    uint16_t bag = 0;
};

struct SfSampleHeader {
    std::string name;
    uint32_t start = 0, end = 0, loop_start = 0, loop_end = 0, rate = 0;
    uint8_t root_key = 0;
    int8_t correction = 0;
    uint16_t link = 0;
    uint16_t type = 0;
};

class SoundFontFile {
public:
    // Zeros before and after the sample data: more than the 3 and 4 samples
    // the interpolation reads around a position.
    static constexpr int32_t kPad = 8;
    // Zones one preset may give one channel slot; a preset that gives more
    // keeps the first ones.
    static constexpr int32_t kMaxPresetZones = 2048;

    struct LoadResult {
        std::shared_ptr<const SoundFontFile> file;  // null on failure
        std::string error;
    };
    // Construction / UI thread: reads a whole bank. Fails when the source is
    // not a RIFF "sfbk" form (or nests LIST chunks too deeply); missing chunks
    // load as empty.
    static LoadResult Load(archive::ByteSource& source);

    // Any thread.
    // Sample n of the file's sample data; n may run kPad samples past either end.
    const int16_t* samples() const { return data_.data() + kPad; }
    uint32_t sample_count() const { return sample_count_; }
    const std::vector<SfPresetHeader>& presets() const { return presets_; }  // without the terminal record
    const std::vector<SfInstrument>& instruments() const { return instruments_; }  // without the terminal record
    const std::vector<SfSampleHeader>& sample_headers() const { return sample_headers_; }

    // The zones preset (bank, preset) gives a channel slot, in the order the
    // last one appended wins where zones overlap: each instrument zone with a
    // sample, on the defaults its instrument's global zones set, narrowed by
    // the key and velocity ranges of the preset zone that names it. Writes at
    // most capacity zones; returns how many. No allocation.
    int32_t BuildZones(int32_t bank, int32_t preset, SfZone* out, int32_t capacity) const;
    // The most zones BuildZones gives any preset (at most kMaxPresetZones).
    int32_t max_preset_zones() const { return max_preset_zones_; }

    // For the panel. The preset's name, or empty.
    std::string_view PresetName(int32_t bank, int32_t preset) const;
    // 0: its instrument has a zone with a sample in memory; 2: all its
    // sampled zones use ROM samples; 1: no such preset, or nothing sampled.
    int32_t PresetStatus(int32_t bank, int32_t preset) const;
    // True when no preset of the bank reaches a sample in memory.
    bool BankIsEmpty(int32_t bank) const;

private:
    struct Range {
        uint32_t begin = 0, end = 0;
    };
    // Index of the first preset header for (bank, preset), or -1.
    int32_t FindPreset(int32_t bank, int32_t preset) const;
    // Bags of preset i or instrument i, generators of a preset or instrument bag.
    Range PresetBags(size_t i) const;
    Range InstrumentBags(size_t i) const;
    Range PresetGenerators(uint32_t bag) const;
    Range InstrumentGenerators(uint32_t bag) const;
    // Appends the sampled zones of instrument i.
    int32_t AppendInstrument(uint32_t instrument, SfZone* out, int32_t count, int32_t capacity) const;
    // The instrument a preset zone names, or -1.
    int32_t InstrumentOfPresetBag(uint32_t bag) const;
    // Counts of sampled zones (0 RAM sampled, 1 ROM sampled) of instrument i.
    std::array<int32_t, 2> SampledZones(uint32_t instrument) const;
    void Finish();

    std::vector<int16_t> data_;  // kPad zeros, the samples, kPad zeros
    uint32_t sample_count_ = 0;
    std::vector<SfPresetHeader> presets_;
    std::vector<uint16_t> preset_bag_ends_;  // next header's bag index, per preset
    std::vector<SfBag> preset_bags_;
    std::vector<SfGeneratorRecord> preset_generators_;
    std::vector<SfInstrument> instruments_;
    std::vector<uint16_t> instrument_bag_ends_;
    std::vector<SfBag> instrument_bags_;
    std::vector<SfGeneratorRecord> instrument_generators_;
    std::vector<SfSampleHeader> sample_headers_;
    int32_t max_preset_zones_ = 0;
};

// Generator values before any zone sets them.
const std::array<int16_t, kGeneratorCount>& DefaultGenerators();

}  // namespace tl::dsp
