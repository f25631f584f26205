/*
 * Loads a SoundFont 2 bank into memory and turns a preset into a flat list of playable zones. Load
 * walks the RIFF chunks once, putting the samples straight into their final buffer and the header
 * chunks into byte vectors, decodes those into records and lets Finish work out the largest
 * preset. After that the queries only read: a preset leads to its bags, a bag to its generators, a
 * generator to an instrument, and that through its own bags to samples.
 */
#include "dsp/samples/soundfont_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "dsp/samples/riff_reader.h"

namespace tl::dsp {

static_assert(std::endian::native == std::endian::little, "sample data is read in place as little-endian");

namespace {

// A name may fill all 20 bytes without a closing zero, so the scan stops at either limit.
std::string Name20(const uint8_t* p) {
    size_t n = 0;
    while (n < 20 && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Decodes the whole records of a chunk.
template <class T, class Decode>
std::vector<T> Records(const std::vector<uint8_t>& bytes, size_t size, Decode decode) {
    // The division drops a partial record at the end: 100 bytes of 38 byte records give 2, and the
    // last 24 bytes are ignored.
    std::vector<T> out(bytes.size() / size);
    for (size_t i = 0; i < out.size(); ++i) out[i] = decode(bytes.data() + i * size);
    return out;
}

// The low bound goes into the low byte: 0 and 127 pack to 0x7F00.
int16_t PackRange(int32_t low, int32_t high) { return int16_t(uint16_t((low & 0xFF) | (high & 0xFF) << 8)); }

}  // namespace

const std::array<int16_t, kGeneratorCount>& DefaultGenerators() {
    static const std::array<int16_t, kGeneratorCount> defaults = [] {
        std::array<int16_t, kGeneratorCount> g{};
        g[8] = 13500;  // initial filter cutoff
        // These are timecents: 2^(-12000/1200) seconds is about 1 ms.
        for (int32_t i : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) g[size_t(i)] = -12000;  // delays and times
        g[kGenKeyRange] = PackRange(0, 127);
        g[kGenVelRange] = PackRange(0, 127);
        // No key lies below 0, so -1 can stand for "not set".
        g[46] = -1;  // fixed key
        g[47] = -1;  // fixed velocity
        g[56] = 100;  // scale tuning
        g[kGenOverridingRootKey] = -1;
        return g;
    }();
    return defaults;
}

SoundFontFile::LoadResult SoundFontFile::Load(archive::ByteSource& source) {
    std::shared_ptr<SoundFontFile> file(new SoundFontFile);
    std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen, shdr;
    const RiffChunkSink sink = [&](const RiffChunk& c) -> uint8_t* {
        auto chunk = [&](const char (&list)[5], const char (&id)[5]) { return c.list == FourCC(list) && c.id == FourCC(id); };
        auto into = [&](std::vector<uint8_t>& v) {
            // assign replaces the contents, so a repeated chunk starts afresh instead of being
            // appended.
            v.assign(c.size, 0);
            return v.data();
        };
        if (chunk("sdta", "smpl")) {
            // A chunk of 7 bytes counts as 3 samples. The buffer then has 3 + 16 + 1 = 20 values,
            // and the seventh byte lands in the value just after the samples.
            file->sample_count_ = c.size / 2;
            // One spare sample takes an odd size's last byte; the pads are
            // cleared once the walk is done.
            file->data_.assign(size_t(file->sample_count_) + 2 * kPad + 1, 0);
            return reinterpret_cast<uint8_t*>(file->data_.data() + kPad);
        }
        if (chunk("pdta", "phdr")) return into(phdr);
        if (chunk("pdta", "pbag")) return into(pbag);
        if (chunk("pdta", "pgen")) return into(pgen);
        if (chunk("pdta", "inst")) return into(inst);
        if (chunk("pdta", "ibag")) return into(ibag);
        if (chunk("pdta", "igen")) return into(igen);
        if (chunk("pdta", "shdr")) return into(shdr);
        return nullptr;
    };
    RiffResult walked;
    try {
        // The sink allocates by chunk sizes taken from the file, so a huge size can throw here; it
        // is reported as a load error.
        walked = WalkRiff(source, FourCC("sfbk"), sink);
    } catch (const std::bad_alloc&) {
        return {nullptr, "not enough memory for the bank"};
    }
    // Only the results tested here and on the next line fail the load. With any other, the chunks
    // that arrived are decoded.
    if (walked == RiffResult::kNotRiff || walked == RiffResult::kWrongForm) return {nullptr, "not a SoundFont 2 bank"};
    if (walked == RiffResult::kTooDeep) return {nullptr, "its chunks nest too deeply"};
    // Without a sample chunk the sink never sized the buffer; samples() still needs zeros on both
    // sides of its position.
    if (file->data_.empty()) file->data_.assign(2 * kPad + 1, 0);
    std::fill(file->data_.begin() + kPad + file->sample_count_, file->data_.end(), int16_t(0));

    auto headers = Records<SfPresetHeader>(phdr, 38, [](const uint8_t* p) {
        return SfPresetHeader{Name20(p), Le16(p + 20), Le16(p + 22), Le16(p + 24)};
    });
    // The last record only bounds the one before it.
    for (size_t i = 0; i + 1 < headers.size(); ++i) {
        // The next header's bag index is this preset's end: with bag indexes 0, 2 and 5, the first
        // preset owns bags 0 and 1, the second 2 to 4.
        file->presets_.push_back(headers[i]);
        file->preset_bag_ends_.push_back(headers[i + 1].bag);
    }
    auto instruments = Records<SfInstrument>(inst, 22, [](const uint8_t* p) { return SfInstrument{Name20(p), Le16(p + 20)}; });
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty list.
    for (size_t i = 0; i + 1 < instruments.size(); ++i) {
        file->instruments_.push_back(instruments[i]);
        file->instrument_bag_ends_.push_back(instruments[i + 1].bag);
    }
    auto bag = [](const uint8_t* p) { return SfBag{Le16(p)}; };
    // The amount is kept signed. Where it is an index, the readers cast it back to uint16_t.
    auto generator = [](const uint8_t* p) { return SfGeneratorRecord{Le16(p), int16_t(Le16(p + 2))}; };
    file->preset_bags_ = Records<SfBag>(pbag, 4, bag);
    file->instrument_bags_ = Records<SfBag>(ibag, 4, bag);
    file->preset_generators_ = Records<SfGeneratorRecord>(pgen, 4, generator);
    file->instrument_generators_ = Records<SfGeneratorRecord>(igen, 4, generator);
    // Every whole record is kept, so a zone's sample number indexes this list directly.
    file->sample_headers_ = Records<SfSampleHeader>(shdr, 46, [](const uint8_t* p) {
        SfSampleHeader h;
        h.name = Name20(p);
        h.start = Le32(p + 20);
        h.end = Le32(p + 24);
        h.loop_start = Le32(p + 28);
        h.loop_end = Le32(p + 32);
        h.rate = Le32(p + 36);
        h.root_key = p[40];
        h.correction = int8_t(p[41]);
        h.link = Le16(p + 42);
        h.type = Le16(p + 44);
        return h;
    });
    // Must come last: it follows presets to instruments to samples and needs all the lists filled.
    file->Finish();
    return {std::move(file), {}};
}

void SoundFontFile::Finish() {
    // Instruments are counted once up front, since many preset zones may name the same one.
    std::vector<int32_t> sampled(instruments_.size());
    for (size_t i = 0; i < instruments_.size(); ++i) {
        const auto counts = SampledZones(uint32_t(i));
        sampled[i] = counts[0] + counts[1];
    }
    for (size_t p = 0; p < presets_.size(); ++p) {
        // The limit is tested only between bags. Within one bag up to 65535 records can each add
        // up to 65535 zones, about 4.3 billion, which is more than int32_t holds.
        int64_t total = 0;
        const Range bags = PresetBags(p);
        for (uint32_t b = bags.begin; b < bags.end && total < kMaxPresetZones; ++b) {
            const Range gens = PresetGenerators(b);
            for (uint32_t g = gens.begin; g < gens.end; ++g) {
                const SfGeneratorRecord& r = preset_generators_[g];
                if (r.op == kGenInstrument && uint16_t(r.amount) < sampled.size()) total += sampled[uint16_t(r.amount)];
            }
        }
        max_preset_zones_ = std::max(max_preset_zones_, int32_t(std::min<int64_t>(total, kMaxPresetZones)));
    }
}

SoundFontFile::Range SoundFontFile::PresetBags(size_t i) const {
    // A bag's generators end where the next bag's begin: the last bag record
    // only bounds the one before it.
    const uint32_t usable = preset_bags_.empty() ? 0 : uint32_t(preset_bags_.size() - 1);
    const uint32_t begin = presets_[i].bag;
    // With 6 bag records usable is 5, so a stored end of 9 is cut to 5. The highest bag handed out
    // is then 4, and the read of bag + 1 in PresetGenerators stays inside the list.
    const uint32_t end = std::min<uint32_t>(preset_bag_ends_[i], usable);
    // Indexes from the file may run backwards, such as 7 to 4; the empty Range makes the callers'
    // loops do nothing.
    return begin < end ? Range{begin, end} : Range{};
}

SoundFontFile::Range SoundFontFile::InstrumentBags(size_t i) const {
    const uint32_t usable = instrument_bags_.empty() ? 0 : uint32_t(instrument_bags_.size() - 1);
    const uint32_t begin = instruments_[i].bag;
    const uint32_t end = std::min<uint32_t>(instrument_bag_ends_[i], usable);
    return begin < end ? Range{begin, end} : Range{};
}

// bag must come from PresetBags, which leaves out the last record, so that bag + 1 exists.
SoundFontFile::Range SoundFontFile::PresetGenerators(uint32_t bag) const {
    const uint32_t begin = preset_bags_[bag].generator;
    const uint32_t end = std::min<uint32_t>(preset_bags_[bag + 1].generator, uint32_t(preset_generators_.size()));
    return begin < end ? Range{begin, end} : Range{};
}

// bag must come from InstrumentBags, for the same reason.
SoundFontFile::Range SoundFontFile::InstrumentGenerators(uint32_t bag) const {
    const uint32_t begin = instrument_bags_[bag].generator;
    const uint32_t end = std::min<uint32_t>(instrument_bags_[bag + 1].generator, uint32_t(instrument_generators_.size()));
    return begin < end ? Range{begin, end} : Range{};
}

int32_t SoundFontFile::FindPreset(int32_t bank, int32_t preset) const {
    // If two headers carry the same pair, the later one is never reached.
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].preset == preset && presets_[i].bank == bank) return int32_t(i);
    return -1;
}

int32_t SoundFontFile::BuildZones(int32_t bank, int32_t preset, SfZone* out, int32_t capacity) const {
    const int32_t p = FindPreset(bank, preset);
    if (p < 0) return 0;
    int32_t count = 0;
    const Range bags = PresetBags(size_t(p));
    for (uint32_t b = bags.begin; b < bags.end; ++b) {
        // The ranges of a preset zone narrow only the zones its own
        // instrument adds.
        const int32_t first = count;
        const Range gens = PresetGenerators(b);
        // Runs from the last generator to the first, because an instrument's zones must be
        // appended before the ranges written ahead of it can narrow them. A range placed after the
        // last instrument finds no zones yet and changes nothing.
        for (uint32_t g = gens.end; g-- > gens.begin;) {
            const SfGeneratorRecord& r = preset_generators_[g];
            if (r.op == kGenInstrument) {
                count = AppendInstrument(uint16_t(r.amount), out, count, capacity);
            } else if (r.op == kGenKeyRange || r.op == kGenVelRange) {
                const int32_t low = r.amount & 0xFF, high = (r.amount >> 8) & 0xFF;
                for (int32_t z = first; z < count; ++z) {
                    int16_t& range = out[z].gen[r.op];
                    // Keeps the overlap: keys 36 to 72 narrowed by 60 to 127 become 60 to 72.
                    // Without an overlap low ends up above high, and Holds then refuses every
                    // note.
                    range = PackRange(std::max(range & 0xFF, low), std::min((range >> 8) & 0xFF, high));
                }
            }
        }
    }
    return count;
}

int32_t SoundFontFile::AppendInstrument(uint32_t instrument, SfZone* out, int32_t count, int32_t capacity) const {
    if (instrument >= instruments_.size()) return count;
    // A copy, because global zones change it for the bags that follow.
    std::array<int16_t, kGeneratorCount> defaults = DefaultGenerators();
    const Range bags = InstrumentBags(instrument);
    for (uint32_t b = bags.begin; b < bags.end; ++b) {
        const Range gens = InstrumentGenerators(b);
        std::array<int16_t, kGeneratorCount> values = defaults;
        for (uint32_t g = gens.begin; g < gens.end; ++g) {
            const SfGeneratorRecord& r = instrument_generators_[g];
            // Operators of 60 and above have no place in the array and are dropped. When one is
            // repeated within a bag, the later record wins.
            if (r.op < kGeneratorCount) values[r.op] = r.amount;
        }
        // A zone counts as sampled only if its last record names a sample. The emptiness test
        // comes first because gens.end - 1 would wrap around for an empty Range.
        if (gens.end > gens.begin && instrument_generators_[gens.end - 1].op == kGenSampleId) {
            // Kept as a nested test: a sampled zone that finds out full is dropped and must not
            // fall through to the global branch.
            if (count < capacity) out[count++].gen = values;
        } else {
            // Global zones build on each other, since values began as a copy of defaults. An empty
            // bag also gets here and leaves defaults as they were.
            defaults = values;  // a global zone
        }
    }
    return count;
}

std::array<int32_t, 2> SoundFontFile::SampledZones(uint32_t instrument) const {
    std::array<int32_t, 2> counts{0, 0};
    if (instrument >= instruments_.size()) return counts;
    const Range bags = InstrumentBags(instrument);
    for (uint32_t b = bags.begin; b < bags.end; ++b) {
        const Range gens = InstrumentGenerators(b);
        if (gens.end == gens.begin) continue;
        const SfGeneratorRecord& last = instrument_generators_[gens.end - 1];
        // The cast restores the index: a stored 0x8001 is sample 32769, not -32767.
        if (last.op != kGenSampleId || uint16_t(last.amount) >= sample_headers_.size()) continue;
        ++counts[(sample_headers_[uint16_t(last.amount)].type & kSampleRom) ? 1 : 0];
    }
    return counts;
}

int32_t SoundFontFile::InstrumentOfPresetBag(uint32_t bag) const {
    const Range gens = PresetGenerators(bag);
    // The first instrument record decides. The cast keeps 0xFFFF at 65535, apart from the -1 that
    // means none.
    for (uint32_t g = gens.begin; g < gens.end; ++g)
        if (preset_generators_[g].op == kGenInstrument) return uint16_t(preset_generators_[g].amount);
    return -1;
}

std::string_view SoundFontFile::PresetName(int32_t bank, int32_t preset) const {
    const int32_t p = FindPreset(bank, preset);
    // The view points into the stored name, so it is valid only while this file object lives.
    return p < 0 ? std::string_view{} : std::string_view(presets_[size_t(p)].name);
}

int32_t SoundFontFile::PresetStatus(int32_t bank, int32_t preset) const {
    const int32_t p = FindPreset(bank, preset);
    if (p < 0) return 1;
    int32_t instrument = 0;
    const Range bags = PresetBags(size_t(p));
    for (uint32_t b = bags.begin; b < bags.end; ++b)
        if (const int32_t i = InstrumentOfPresetBag(b); i >= 0) instrument = i;
    const auto counts = SampledZones(uint32_t(instrument));
    // As memory and ROM counts, {2, 1} gives 0, {0, 3} gives 2 and {0, 0} gives 1.
    return counts[0] > 0 ? 0 : counts[1] > 0 ? 2 : 1;
}

bool SoundFontFile::BankIsEmpty(int32_t bank) const {
    for (size_t p = 0; p < presets_.size(); ++p) {
        if (presets_[p].bank != bank) continue;
        const Range bags = PresetBags(p);
        for (uint32_t b = bags.begin; b < bags.end; ++b)
            if (const int32_t i = InstrumentOfPresetBag(b); i >= 0 && SampledZones(uint32_t(i))[0] > 0) return false;
    }
    // Also reached by a bank with ROM samples only, and by a bank number that no preset has.
    return true;
}

}  // namespace tl::dsp
