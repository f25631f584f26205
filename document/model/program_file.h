// Program (.fxp) and bank (.fxb) files of a container: the host world's
// preset file layouts, with the container's state chunk inside. Header
// integers are big-endian.
//   program: 60-byte header (name at 28, chunk size at 56), then the chunk
//   bank:    60-byte header, 40 zero bytes, a 60-byte block with the chunk
//            size at its offset 56, then the chunk (at 160)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tl::doc {

class CContainer;
class CControl;

inline constexpr size_t kProgramFileHeaderSize = 60;
inline constexpr size_t kBankChunkOffset = 160;
inline constexpr size_t kProgramFileNameLength = 20;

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
