// Program (.fxp) and bank (.fxb) files of a container: the host world's
// preset file layouts, with the container's state chunk inside. Header
// integers are big-endian.
//   program: 60-byte header (name at 28, chunk size at 56), then the chunk
//   bank:    60-byte header, 40 zero bytes, a 60-byte block with the chunk
//            size at its offset 56, then the chunk (at 160)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tl::doc {

class CContainer;
class CControl;

inline constexpr size_t kProgramFileHeaderSize = 60;
inline constexpr size_t kBankChunkOffset = 160;
inline constexpr size_t kProgramFileNameLength = 20;

// The identifier a container writes into its files ("TLdt").
inline constexpr int32_t kContainerFileId = 0x544C6474;

// The file layouts themselves, for whoever holds a chunk (a host, the tool).
std::vector<uint8_t> EncodeProgramFile(bool bank, int32_t plugin_id, std::string_view program_name,
                                       const std::vector<uint8_t>& chunk);

struct ProgramFileView {
    bool bank = false;
    int32_t plugin_id = 0;
    std::string program_name;  // program files only
    const uint8_t* chunk = nullptr;  // inside the decoded bytes
    size_t chunk_size = 0;
};

enum class ProgramFileLayout {
    kOk,
    kNotOurs,  // no program or bank file
    kDamaged,  // shorter than its header or its chunk
};

// Never reads past size; the view points into data.
ProgramFileLayout DecodeProgramFile(const uint8_t* data, size_t size, ProgramFileView* view);

// Threads: the user-interface thread.
std::vector<uint8_t> WriteProgramFile(const CContainer& container, const std::vector<CControl*>& order, bool bank);

enum class ProgramFileResult {
    kOk,
    kIncomplete,     // read, but some stored parameters matched nothing
    kNotCompatible,  // neither a program nor a bank file of ours
    kDamaged,        // shorter than its header or its chunk
};

// Reads a program file into the current program or a bank file into all
// programs, whichever the file says it is. A container takes files of any
// plug-in identifier, so a file is incompatible only when it is no program
// or bank file or its chunk is not ours. Refusals show their message
// ("This file not compatible\n", "This file is damaged\n") and change nothing.
ProgramFileResult ReadProgramFile(CContainer& container, const std::vector<CControl*>& order, const uint8_t* data,
                                  size_t size);

}  // namespace tl::doc
