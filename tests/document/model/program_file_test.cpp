// Program and bank files: header layouts, round trips, and files that are
// not ours or are cut short.
#include <gtest/gtest.h>

#include <string>

#include "document/model/program_file.h"
#include "document/model/state_chunk.h"
#include "parameter_test_support.h"
#include "platform/messages.h"

namespace tl::doc::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads four bytes with the highest first. The cast comes before the shift because a byte promotes
// to int, and 0x80 or more shifted by 24 would reach the sign bit. There is no bounds check, so
// the layout tests assert the file size before calling it.
uint32_t BigAt(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Takes exactly n bytes and keeps zeros among them, which lets the padded name field be compared
// whole.
std::string TextAt(const Bytes& b, size_t at, size_t n) { return std::string(b.begin() + long(at), b.begin() + long(at + n)); }

ProgramFileResult Read(ThreeControlPatch& p, const Bytes& file) {
    return ReadProgramFile(p.patch, p.order(), file.data(), file.size());
}

TEST(ProgramFile, ProgramLayout) {
    ThreeControlPatch source;
    source.patch.set_program_name(3, "A name longer than twenty characters");
    Bytes file = WriteProgramFile(source.patch, source.order(), false);
    Bytes chunk = WriteStateChunk(source.patch, source.order(), true);
    // 60 is 28 bytes of fixed fields, 28 of name and 4 for the chunk size.
    ASSERT_EQ(file.size(), 60 + chunk.size());
    EXPECT_EQ(TextAt(file, 0, 4), "CcnK");
    EXPECT_EQ(BigAt(file, 4), 0u);
    EXPECT_EQ(TextAt(file, 8, 4), "FPCh");
    EXPECT_EQ(BigAt(file, 12), 1u);
    EXPECT_EQ(TextAt(file, 16, 4), "TLdt");
    EXPECT_EQ(BigAt(file, 20), 0u);
    EXPECT_EQ(BigAt(file, 24), 1u);
    // The field is 28 bytes wide but takes only 20 characters of the name; the other eight stay
    // zero.
    EXPECT_EQ(TextAt(file, 28, 28), std::string("A name longer than t") + std::string(8, '\0'));
    EXPECT_EQ(BigAt(file, 56), chunk.size());
    EXPECT_EQ(Bytes(file.begin() + 60, file.end()), chunk);
}

TEST(ProgramFile, BankLayout) {
    ThreeControlPatch source;
    Bytes file = WriteProgramFile(source.patch, source.order(), true);
    Bytes chunk = WriteStateChunk(source.patch, source.order(), false);
    // 160 is the same 28 bytes of fixed fields, then 128 zero bytes where a program file has its
    // name, then the chunk size.
    ASSERT_EQ(file.size(), 160 + chunk.size());
    EXPECT_EQ(TextAt(file, 0, 4), "CcnK");
    EXPECT_EQ(TextAt(file, 8, 4), "FBCh");
    EXPECT_EQ(BigAt(file, 12), 1u);
    EXPECT_EQ(TextAt(file, 16, 4), "TLdt");
    EXPECT_EQ(BigAt(file, 24), 128u);
    for (size_t at = 28; at < 156; ++at) ASSERT_EQ(file[at], 0) << at;
    EXPECT_EQ(BigAt(file, 156), chunk.size());
    EXPECT_EQ(Bytes(file.begin() + 160, file.end()), chunk);
}

TEST(ProgramFile, RoundTrips) {
    ThreeControlPatch source;
    platform::CapturingMessageSink messages;
    for (bool bank : {false, true}) {
        Bytes file = WriteProgramFile(source.patch, source.order(), bank);
        ThreeControlPatch fresh(false);
        fresh.patch.set_current_program(3);
        EXPECT_EQ(Read(fresh, file), ProgramFileResult::kOk);
        EXPECT_EQ(WriteProgramFile(fresh.patch, fresh.order(), bank), file) << bank;
    }
    // The file says what it is: a program file fills the current program.
    ThreeControlPatch target(false);
    // Program 3 is the source's current one, so finding "Lead" and "take 3" in slot 11 shows that
    // the source's program number plays no part.
    target.patch.set_current_program(11);
    EXPECT_EQ(Read(target, WriteProgramFile(source.patch, source.order(), false)), ProgramFileResult::kOk);
    EXPECT_EQ(target.patch.program_name(11), "Lead");
    EXPECT_EQ(target.text->text_value(11), "take 3");
    EXPECT_TRUE(messages.Taken().empty());
}

TEST(ProgramFile, ForeignAndDamagedFilesAreRefusedAndChangeNothing) {
    ThreeControlPatch source;
    const Bytes program = WriteProgramFile(source.patch, source.order(), false);
    const Bytes bank = WriteProgramFile(source.patch, source.order(), true);
    ThreeControlPatch target(false);
    platform::CapturingMessageSink messages;

    // Program 0 is compared because it is the target's current one, where a program file would
    // land, and a bank would overwrite it too. Taken empties the sink, so each refusal must bring
    // exactly one message of its own. A failed ASSERT leaves only this lambda, not the test.
    auto refused = [&](const Bytes& file, ProgramFileResult expected, const char* text) {
        std::string before = target.patch.program_name(0) + target.text->text_value(0);
        EXPECT_EQ(Read(target, file), expected);
        EXPECT_EQ(target.patch.program_name(0) + target.text->text_value(0), before);
        auto shown = messages.Taken();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, text);
        EXPECT_EQ(shown[0].icon, platform::MessageIcon::None);
    };

    // Another plug-in's identifier is fine for a container; other layouts are not.
    Bytes other_id = program;
    other_id[16] = 'X';
    ThreeControlPatch accepting(false);
    EXPECT_EQ(Read(accepting, other_id), ProgramFileResult::kOk);
    EXPECT_EQ(accepting.text->text_value(0), "take 3");
    Bytes not_ours = program;
    not_ours[8] = 'Z';
    refused(not_ours, ProgramFileResult::kNotCompatible, "This file not compatible\n");
    Bytes foreign_chunk = program;
    // Byte 60 is the first byte of the chunk, part of its magic. An unknown chunk kind counts as
    // not compatible, not as damaged.
    foreign_chunk[60] ^= 0xFF;
    refused(foreign_chunk, ProgramFileResult::kNotCompatible, "This file not compatible\n");

    // Starts at length 0, so an empty file and one cut inside the first field are damaged too, not
    // foreign.
    for (const Bytes* whole : {&program, &bank})
        for (size_t length = 0; length < whole->size(); ++length)
            refused(Bytes(whole->begin(), whole->begin() + std::ptrdiff_t(length)), ProgramFileResult::kDamaged,
                    "This file is damaged\n");

    // A chunk size beyond the file, with the bytes otherwise intact.
    Bytes oversized = bank;
    // Byte 156 is the highest byte of the bank's big-endian chunk size, so the size becomes at
    // least 0x7F000000 while still positive as a signed int.
    oversized[156] = 0x7F;
    refused(oversized, ProgramFileResult::kDamaged, "This file is damaged\n");
}

}  // namespace
}  // namespace tl::doc::testing
