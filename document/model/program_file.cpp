#include "document/model/program_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "document/model/container.h"
#include "document/model/state_chunk.h"
#include "platform/messages.h"

namespace tl::doc {
namespace {

constexpr uint32_t FourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kChunkMagic = FourCharCode("CcnK");
constexpr uint32_t kBankMagic = FourCharCode("FBCh");
constexpr uint32_t kProgramMagic = FourCharCode("FPCh");
constexpr uint32_t kContainerId = FourCharCode("TLdt");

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

std::vector<uint8_t> WriteProgramFile(const CContainer& container, const std::vector<CControl*>& order, bool bank) {
    std::vector<uint8_t> chunk = WriteStateChunk(container, order, !bank);
    std::vector<uint8_t> file(bank ? kBankChunkOffset : kProgramFileHeaderSize, 0);
    PutBig(&file[kMagicAt], kChunkMagic);
    PutBig(&file[kFormatAt], bank ? kBankMagic : kProgramMagic);
    PutBig(&file[kVersionAt], 1);
    PutBig(&file[kIdAt], kContainerId);
    PutBig(&file[kProgramsAt], bank ? uint32_t(kProgramCount) : 1u);
    if (bank) {
        PutBig(&file[kProgramFileHeaderSize + kBankGap + kChunkSizeAt], uint32_t(chunk.size()));
    } else {
        const std::string& name = container.program_name(container.current_program());
        std::memcpy(&file[kNameAt], name.data(), std::min(name.size(), kProgramFileNameLength));
        PutBig(&file[kChunkSizeAt], uint32_t(chunk.size()));
    }
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

ProgramFileResult ReadProgramFile(CContainer& container, const std::vector<CControl*>& order, const uint8_t* data,
                                  size_t size) {
    static const char kNotCompatible[] = "This file not compatible\n";
    static const char kDamaged[] = "This file is damaged\n";
    if (size < kProgramFileHeaderSize) return Refuse(ProgramFileResult::kDamaged, kDamaged);
    const uint32_t format = GetBig(data + kFormatAt);
    if (GetBig(data + kMagicAt) != kChunkMagic || (format != kBankMagic && format != kProgramMagic))
        return Refuse(ProgramFileResult::kNotCompatible, kNotCompatible);
    const bool bank = format == kBankMagic;
    const size_t chunk_at = bank ? kBankChunkOffset : kProgramFileHeaderSize;
    if (size < chunk_at) return Refuse(ProgramFileResult::kDamaged, kDamaged);
    const uint32_t chunk_size = GetBig(data + chunk_at - kProgramFileHeaderSize + kChunkSizeAt);
    if (chunk_size > size - chunk_at) return Refuse(ProgramFileResult::kDamaged, kDamaged);

    const int current = container.current_program();
    const std::string previous_name = container.program_name(current);
    if (!bank) {
        const uint8_t* name = data + kNameAt;
        const uint8_t* end = std::find(name, name + kNameField, uint8_t(0));
        container.set_program_name(current, std::string(name, end));
    }
    switch (ReadStateChunk(container, order, data + chunk_at, chunk_size, !bank)) {
        case StateChunkResult::kOk:
            return ProgramFileResult::kOk;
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
