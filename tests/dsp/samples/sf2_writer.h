// Writes small SoundFont 2 banks for the tests: samples (each followed by the
// 46 zero samples the format asks for), instruments and presets with their
// zones and generators in the order given, and the terminal records.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tl::test {

// Builds a SoundFont 2 file in memory from plain structs that refer to each other by list index.
// Write lays the samples end to end, flattens the zones and generators of presets and instruments
// into shared tables, and wraps it all in nested RIFF chunks. The byte helpers return vectors that
// these operators join, so the order of the operands is the order in the file. Indices and loop
// points are written unchecked, which lets tests build broken banks too.
inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline std::vector<uint8_t>& operator+=(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Sf2Gen {
    uint16_t op;
    int16_t amount;
};
// Packs a range into one amount, low bound in the low byte and high bound in the high byte: 40 to
// 80 gives 40 + 80 * 256 = 20520.
inline Sf2Gen Range(uint16_t op, int low, int high) { return {op, int16_t(uint16_t(low | high << 8))}; }

struct Sf2Sample {
    std::string name;
    std::vector<int16_t> data;
    uint32_t rate = 44100;
    uint8_t root = 69;
    int8_t correction = 0;
    uint32_t loop_start = 0, loop_end = 0;  // from the sample's first
    uint16_t type = 1;                      // 1 mono, 2 right, 4 left, 0x8000 ROM
    uint16_t link = 0;
};

using Sf2Zone = std::vector<Sf2Gen>;

struct Sf2Instrument {
    std::string name;
    std::vector<Sf2Zone> zones;
};

struct Sf2Preset {
    std::string name;
    uint16_t preset = 0, bank = 0;
    std::vector<Sf2Zone> zones;
};

struct Sf2Bank {
    std::vector<Sf2Sample> samples;
    std::vector<Sf2Instrument> instruments;
    std::vector<Sf2Preset> presets;
    // When false, Write leaves out the sample headers along with the presets and instruments, so
    // only the raw sample data remains.
    bool with_pdta = true;

    std::vector<uint8_t> Write() const {
        std::vector<uint8_t> info = List("INFO", Chunk("ifil", U16(2) + U16(1)) + Chunk("isng", Text("EMU8000", 8)) +
                                                     Chunk("INAM", Text("test bank", 10)));
        std::vector<uint8_t> smpl, shdr;
        for (const Sf2Sample& s : samples) {
            // Counted in sample points, not bytes, and taken before the data is appended. After a
            // first sample of 4410 points and its 46 zeros, the second starts at 4456.
            const uint32_t start = uint32_t(smpl.size() / 2);
            for (int16_t v : s.data) smpl += U16(uint16_t(v));
            for (int i = 0; i < 46; ++i) smpl += U16(0);
            // The end excludes the 46 zeros, and the loop points become positions in the whole
            // pool by adding start.
            shdr += Text(s.name, 20) + U32(start) + U32(start + uint32_t(s.data.size())) + U32(start + s.loop_start) +
                    U32(start + s.loop_end) + U32(s.rate) + std::vector<uint8_t>{s.root, uint8_t(s.correction)} +
                    U16(s.link) + U16(s.type);
        }
        shdr += Text("EOS", 20) + std::vector<uint8_t>(26, 0);
        std::vector<uint8_t> out = info + List("sdta", Chunk("smpl", smpl));
        if (with_pdta) {
            std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen;
            uint16_t bags = 0, gens = 0;
            for (const Sf2Preset& p : presets) {
                // Stores the index of the preset's first zone, so it must be written before its
                // zones are counted. The zones end where the next record's begin.
                phdr += Text(p.name, 20) + U16(p.preset) + U16(p.bank) + U16(bags) + U32(0) + U32(0) + U32(0);
                for (const Sf2Zone& z : p.zones) {
                    pbag += U16(gens) + U16(0);
                    ++bags;
                    for (const Sf2Gen& g : z) {
                        pgen += U16(g.op) + U16(uint16_t(g.amount));
                        ++gens;
                    }
                }
            }
            // The terminal records carry the final totals, which close the last preset's zones and
            // the last zone's generators.
            phdr += Text("EOP", 20) + U16(0) + U16(0) + U16(bags) + U32(0) + U32(0) + U32(0);
            pbag += U16(gens) + U16(0);
            pgen += U32(0);
            // Instruments index their own ibag and igen tables, so both counts restart at zero.
            bags = gens = 0;
            for (const Sf2Instrument& i : instruments) {
                inst += Text(i.name, 20) + U16(bags);
                for (const Sf2Zone& z : i.zones) {
                    ibag += U16(gens) + U16(0);
                    ++bags;
                    for (const Sf2Gen& g : z) {
                        igen += U16(g.op) + U16(uint16_t(g.amount));
                        ++gens;
                    }
                }
            }
            inst += Text("EOI", 20) + U16(bags);
            ibag += U16(gens) + U16(0);
            igen += U32(0);
            // One zeroed 10-byte record is the terminal modulator; every zone's modulator index is
            // 0, so none has modulators.
            const std::vector<uint8_t> no_modulators(10, 0);
            out += List("pdta", Chunk("phdr", phdr) + Chunk("pbag", pbag) + Chunk("pmod", no_modulators) +
                                    Chunk("pgen", pgen) + Chunk("inst", inst) + Chunk("ibag", ibag) +
                                    Chunk("imod", no_modulators) + Chunk("igen", igen) + Chunk("shdr", shdr));
        }
        // The size covers the "sfbk" tag, hence the 4, but not "RIFF" or the size field itself.
        return Tag("RIFF") + U32(uint32_t(out.size() + 4)) + Tag("sfbk") + out;
    }

    static std::vector<uint8_t> U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
    static std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
    static std::vector<uint8_t> Tag(const char* t) { return {uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2]), uint8_t(t[3])}; }
    // Fills a field of exactly n bytes, keeping the last one zero: with n = 20, longer names are
    // cut to 19 characters.
    static std::vector<uint8_t> Text(const std::string& s, size_t n) {
        std::vector<uint8_t> v(n, 0);
        for (size_t i = 0; i < s.size() && i + 1 < n; ++i) v[i] = uint8_t(s[i]);
        return v;
    }
    // The size field gives the unpadded length; an odd body gets one extra byte so that the next
    // chunk starts at an even offset.
    static std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> c = Tag(id) + U32(uint32_t(body.size())) + body;
        if (body.size() & 1) c.push_back(0);
        return c;
    }
    static std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& body) {
        return Chunk("LIST", Tag(type) + body);
    }
};

// n samples of a sine with `period` samples per cycle at amplitude a.
inline std::vector<int16_t> SineData(size_t n, double period, double a = 16000.0) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = int16_t(std::lround(a * std::sin(2.0 * 3.141592653589793 * double(i) / period)));
    return v;
}

// A constant sample: every value v.
inline std::vector<int16_t> ConstData(size_t n, int16_t v) { return std::vector<int16_t>(n, v); }

inline std::filesystem::path WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    // The temporary stream is closed at the end of this statement, so the data is written out
    // before the caller gets the path. An existing file of that name is overwritten, and removing
    // it is left to the caller.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

}  // namespace tl::test
