/*
 * Wraps a container's state chunk in a program or bank file and takes it out again. Writing passes
 * the result of WriteStateChunk to EncodeProgramFile, which lays header and chunk into one buffer.
 * Reading lets DecodeProgramFile check the layout and hand back a view, whose chunk ReadStateChunk
 * then applies to the container. The view copies the name but only points at the chunk, so the
 * file's bytes must outlive it.
 */
#include "document/model/program_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "document/model/container.h"
#include "document/model/state_chunk.h"
#include "platform/messages.h"

namespace tl::doc {
namespace {

// The first character lands in the highest byte, so PutBig stores the letters in reading order:
// "TLdt" gives 0x544C6474, bytes 54 4C 64 74. The array's fifth element is the literal's
// terminator.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kChunkMagic = FourCharCode("CcnK");
constexpr uint32_t kBankMagic = FourCharCode("FBCh");
constexpr uint32_t kProgramMagic = FourCharCode("FPCh");
static_assert(uint32_t(kContainerFileId) == FourCharCode("TLdt"));

// Offsets within a 60-byte header. In a bank, kChunkSizeAt counts from the second block: 60 + 40 +
// 56 = 156, four bytes before the chunk at 160.
constexpr size_t kMagicAt = 0, kFormatAt = 8, kVersionAt = 12, kIdAt = 16, kProgramsAt = 24, kNameAt = 28,
                 kChunkSizeAt = 56;
constexpr size_t kBankGap = 40;
constexpr size_t kNameField = kChunkSizeAt - kNameAt;

void PutBig(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

uint32_t GetBig(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

ProgramFileResult Refuse(ProgramFileResult result, const char* text) {
    platform::Messages().Show(text, platform::MessageIcon::None);
    return result;
}

}  // namespace

std::vector<uint8_t> EncodeProgramFile(bool bank, int32_t plugin_id, std::string_view program_name,
                                       const std::vector<uint8_t>& chunk) {
    // The zero fill supplies the bank's gap, the header words not set below and the end of the
    // name.
    std::vector<uint8_t> file(bank ? kBankChunkOffset : kProgramFileHeaderSize, 0);
    PutBig(&file[kMagicAt], kChunkMagic);
    PutBig(&file[kFormatAt], bank ? kBankMagic : kProgramMagic);
    PutBig(&file[kVersionAt], 1);
    PutBig(&file[kIdAt], uint32_t(plugin_id));
    PutBig(&file[kProgramsAt], bank ? uint32_t(kProgramCount) : 1u);
    if (bank) {
        PutBig(&file[kProgramFileHeaderSize + kBankGap + kChunkSizeAt], uint32_t(chunk.size()));
    } else {
        // A 25-character name keeps its first 20. The name field has 28 bytes, so at least 8 zeros
        // follow and end it.
        std::memcpy(&file[kNameAt], program_name.data(), std::min(program_name.size(), kProgramFileNameLength));
        PutBig(&file[kChunkSizeAt], uint32_t(chunk.size()));
    }
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

ProgramFileLayout DecodeProgramFile(const uint8_t* data, size_t size, ProgramFileView* view) {
    // Tested before any field is fetched, so a file under 60 bytes counts as damaged whatever it
    // holds.
    if (size < kProgramFileHeaderSize) return ProgramFileLayout::kDamaged;
    const uint32_t format = GetBig(data + kFormatAt);
    if (GetBig(data + kMagicAt) != kChunkMagic || (format != kBankMagic && format != kProgramMagic))
        return ProgramFileLayout::kNotOurs;
    const bool bank = format == kBankMagic;
    const size_t chunk_at = bank ? kBankChunkOffset : kProgramFileHeaderSize;
    if (size < chunk_at) return ProgramFileLayout::kDamaged;
    // One expression serves both layouts: 60 - 60 + 56 = 56 for a program, 160 - 60 + 56 = 156 for
    // a bank.
    const uint32_t chunk_size = GetBig(data + chunk_at - kProgramFileHeaderSize + kChunkSizeAt);
    // The subtraction cannot wrap, since size is at least chunk_at here. Bytes after the chunk are
    // ignored.
    if (chunk_size > size - chunk_at) return ProgramFileLayout::kDamaged;
    // The view is filled only after the last check, so a refused file leaves it as it was.
    view->bank = bank;
    view->plugin_id = int32_t(GetBig(data + kIdAt));
    view->program_name.clear();
    if (!bank) {
        const uint8_t* name = data + kNameAt;
        // Without a zero byte the name takes the whole 28-byte field and stops before the chunk
        // size.
        view->program_name.assign(name, std::find(name, name + kNameField, uint8_t(0)));
    }
    view->chunk = data + chunk_at;
    view->chunk_size = chunk_size;
    return ProgramFileLayout::kOk;
}

std::vector<uint8_t> WriteProgramFile(const CContainer& container, const std::vector<CControl*>& order, bool bank) {
    // The last argument must agree with the header's format, because ReadProgramFile derives the
    // same flag from that format.
    return EncodeProgramFile(bank, kContainerFileId, container.program_name(container.current_program()),
                             WriteStateChunk(container, order, !bank));
}

ProgramFileResult ReadProgramFile(CContainer& container, const std::vector<CControl*>& order, const uint8_t* data,
                                  size_t size) {
    static const char kNotCompatible[] = "This file not compatible\n";
    static const char kDamaged[] = "This file is damaged\n";
    ProgramFileView view;
    switch (DecodeProgramFile(data, size, &view)) {
        case ProgramFileLayout::kOk: break;
        case ProgramFileLayout::kNotOurs: return Refuse(ProgramFileResult::kNotCompatible, kNotCompatible);
        case ProgramFileLayout::kDamaged: return Refuse(ProgramFileResult::kDamaged, kDamaged);
    }
    // Held for the whole call, so a refused chunk gets the old name put back in the slot it came
    // from.
    const int current = container.current_program();
    const std::string previous_name = container.program_name(current);
    if (!view.bank) container.set_program_name(current, view.program_name);
    switch (ReadStateChunk(container, order, view.chunk, view.chunk_size, !view.bank)) {
        case StateChunkResult::kOk:
            return ProgramFileResult::kOk;
        // Counts as read: the new name stays and no message is shown.
        case StateChunkResult::kIncomplete:
            return ProgramFileResult::kIncomplete;
        case StateChunkResult::kUnknownMagic:
            container.set_program_name(current, previous_name);
            return Refuse(ProgramFileResult::kNotCompatible, kNotCompatible);
        case StateChunkResult::kDamaged:
            break;
    }
    container.set_program_name(current, previous_name);
    return Refuse(ProgramFileResult::kDamaged, kDamaged);
}

}  // namespace tl::doc
