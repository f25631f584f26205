/*
 * Turns parameter values and program names into a byte chunk and restores them from one. Reading
 * has two stages: ReadContents parses the chunk into a ChunkContents, and only then does
 * ReadStateChunk change the container and its controls, so a chunk that fails to parse leaves them
 * untouched. Stored keys are then matched to the controls in the given order.
 */
#include "document/model/state_chunk.h"

#include <string>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"
#include "document/model/container.h"
#include "document/model/control.h"
#include "platform/messages.h"

namespace tl::doc {
namespace {

// What a chunk holds, read in full before anything is applied.
struct ChunkContents {
    // Tells which key list is filled, names or ids; the other stays empty.
    bool by_name = false;
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    std::vector<std::string> program_names;
    std::vector<std::vector<std::string>> values;  // per key, per stored program
};

// A count, refused when its elements (each at least min_bytes) cannot fit
// in what is left.
uint32_t ReadCheckedCount(archive::ArchiveReader& ar, uint64_t min_bytes) {
    uint32_t n = ar.ReadUInt();
    // The product is formed in 64 bits, since 0x40000000 entries of 4 bytes would wrap to 0 in 32.
    // Checking here also keeps a bad count from reaching the reserve calls.
    if (uint64_t(n) * min_bytes > ar.remaining())
        throw archive::ArchiveError(archive::ArchiveErrorCause::EndOfData,
                                    "state chunk counts " + std::to_string(n) + " entries past its end");
    return n;
}

ChunkContents ReadContents(archive::ArchiveReader& ar, bool by_name) {
    ChunkContents c;
    c.by_name = by_name;
    // An identifier takes 4 bytes, a name at least 1.
    uint32_t n = ReadCheckedCount(ar, by_name ? 1 : 4);
    if (by_name) {
        c.names.reserve(n);
        for (uint32_t j = 0; j < n; ++j) c.names.push_back(ar.ReadString());
    } else {
        c.ids.reserve(n);
        for (uint32_t j = 0; j < n; ++j) c.ids.push_back(ar.ReadInt());
    }
    // Every program has a name and n values, each text at least one byte.
    uint32_t p = ReadCheckedCount(ar, 1 + uint64_t(n));
    // For 3 keys and 2 programs the check above asks for at least 2 x (1 + 3) = 8 bytes.
    c.program_names.reserve(p);
    for (uint32_t k = 0; k < p; ++k) c.program_names.push_back(ar.ReadString());
    // Values are stored key by key: with 2 keys and 3 programs, the three texts of key 0 come
    // before those of key 1. WriteStateChunk loops in the same order.
    c.values.resize(n);
    for (auto& per_key : c.values) {
        per_key.reserve(p);
        for (uint32_t k = 0; k < p; ++k) per_key.push_back(ar.ReadString());
    }
    return c;
}

bool Matches(const ChunkContents& c, size_t key, const CControl& control) {
    return c.by_name ? c.names[key] == control.name() : c.ids[key] == control.PersistentId();
}

}  // namespace

std::vector<uint8_t> WriteStateChunk(const CContainer& container, const std::vector<CControl*>& order, bool preset) {
    archive::ArchiveWriter ar;
    ar.WriteInt(kStateChunkById);
    ar.WriteUInt(uint32_t(order.size()));
    for (const CControl* control : order) ar.WriteInt(control->PersistentId());
    // A preset is laid out as a bank of one program, so the same parser reads both.
    const int programs = preset ? 1 : kProgramCount;
    ar.WriteInt(programs);
    if (preset)
        ar.WriteString(container.program_name(container.current_program()));
    else
        for (int k = 0; k < programs; ++k) ar.WriteString(container.program_name(k));
    // Program -1 stands for the current one in a preset; ReadStateChunk passes the same -1 to
    // SetValueFor.
    for (const CControl* control : order)
        for (int k = 0; k < programs; ++k) ar.WriteString(control->ValueTextFor(preset ? -1 : k));
    return ar.Close();
}

StateChunkResult ReadStateChunk(CContainer& container, const std::vector<CControl*>& order, const uint8_t* data,
                                size_t size, bool preset) {
    // A chunk holds only integers and texts, no archive objects, so the reader gets an empty class
    // table.
    static const archive::ClassTable kNoClasses;
    ChunkContents c;
    try {
        archive::ArchiveReader ar(std::span<const uint8_t>(data, size), kNoClasses);
        int32_t magic = ar.ReadInt();
        if (magic != kStateChunkById && magic != kStateChunkByName) return StateChunkResult::kUnknownMagic;
        c = ReadContents(ar, magic == kStateChunkByName);
    } catch (const archive::ArchiveError&) {
        return StateChunkResult::kDamaged;
    }

    const size_t programs = c.program_names.size();
    if (preset) {
        if (programs > 0) container.set_program_name(container.current_program(), c.program_names[0]);
    } else {
        // Programs beyond kProgramCount are ignored, and a chunk with fewer leaves the remaining
        // names as they were.
        for (size_t k = 0; k < programs && k < size_t(kProgramCount); ++k)
            container.set_program_name(int(k), c.program_names[k]);
    }

    bool incomplete = false;
    // Position where the next key is tried first. With parameters of identifiers 7, 7, 9 and the
    // same keys, the first 7 matches position 0 and the second position 1; a search from the start
    // each time would give both to position 0.
    size_t cursor = 0;
    const size_t keys = c.by_name ? c.names.size() : c.ids.size();
    for (size_t j = 0; j < keys; ++j) {
        CControl* found = nullptr;
        // With no parameters every key counts as unmatched, and the modulo by order.size() below
        // is never reached.
        if (!order.empty()) {
            size_t at = cursor;
            if (!Matches(c, j, *order[at])) {
                for (size_t i = 0; i < order.size(); ++i)
                    if (Matches(c, j, *order[i])) {
                        at = i;
                        found = order[i];
                        break;
                    }
            } else {
                found = order[at];
            }
            // After a miss, at still equals cursor, so the position moves on by one. With
            // parameters 1, 5, 3 and keys 1, 4, 3, key 4 fails at position 1 and key 3 then
            // matches position 2 directly. The modulo wraps from the last parameter to the first.
            cursor = (at + 1) % order.size();
        }
        if (found == nullptr) {
            // An unmatched key is only noted, so the remaining keys are still restored and the
            // message appears once, after the loop.
            incomplete = true;
            continue;
        }
        if (preset) {
            // A chunk may store no programs at all; its value lists are then empty and must not be
            // indexed.
            if (programs > 0) found->SetValueFor(-1, c.values[j][0]);
        } else {
            for (size_t k = 0; k < programs && k < size_t(kProgramCount); ++k)
                found->SetValueFor(int(k), c.values[j][k]);
        }
    }
    if (incomplete) {
        platform::Messages().Show("Some parameters could not be loaded", platform::MessageIcon::None);
        return StateChunkResult::kIncomplete;
    }
    return StateChunkResult::kOk;
}

}  // namespace tl::doc
