// State chunks: the bytes a host keeps for the patch, and reading them back
// into a patch that may have changed since.
#include <gtest/gtest.h>

#include <string>

#include "document/archive/archive_writer.h"
#include "document/model/parameter_order.h"
#include "document/model/state_chunk.h"
#include "parameter_test_support.h"
#include "platform/messages.h"

namespace tl::doc::testing {
namespace {

using Bytes = std::vector<uint8_t>;

StateChunkResult Read(CContainer& patch, const std::vector<CControl*>& order, const Bytes& chunk, bool preset) {
    return ReadStateChunk(patch, order, chunk.data(), chunk.size(), preset);
}

// Everything a chunk can restore, as one comparable text.
std::string Snapshot(const CContainer& patch, const std::vector<CControl*>& order) {
    // The current program is part of the text, so two patches compare equal only when they also
    // stand at the same program. The separators keep neighbouring texts from running together, as
    // "ab" and "c" would with "a" and "bc".
    std::string s = std::to_string(patch.current_program());
    for (int k = 0; k < kProgramCount; ++k) {
        s += "|" + patch.program_name(k);
        for (const CControl* c : order) s += ";" + c->ValueTextFor(k);
    }
    return s;
}

TEST(StateChunk, PresetLayout) {
    CContainer patch;
    auto* slider = AppendControl<Ctl_Slider>(patch, "Cutoff", 5);
    auto* text = AppendControl<Ctl_Text>(patch, "File", 0x01020304);
    patch.set_current_program(2);
    patch.set_program_name(2, "Ab");
    slider->set_double_value(2, 0.5);
    text->set_text_value(2, "x");
    // Integers are stored lowest byte first, so 0x01020304 appears as 04 03 02 01. Texts carry
    // their length in one byte. Values are texts as well: 0.5 becomes the five characters "0.500".
    // Program 2 is written because it is the current one.
    const Bytes expected = {0xBA, 0x00, 0x0D, 0x00,                          // magic 852154
                            0x02, 0x00, 0x00, 0x00,                          // N
                            0x05, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,  // identifiers
                            0x01, 0x00, 0x00, 0x00,                          // P
                            0x02, 'A', 'b',                                  // the program's name
                            0x05, '0', '.', '5', '0', '0', 0x01, 'x'};       // one value each
    EXPECT_EQ(WriteStateChunk(patch, {slider, text}, true), expected);
}

TEST(StateChunk, BankAndPresetRoundTrips) {
    ThreeControlPatch source;
    for (bool preset : {false, true}) {
        Bytes chunk = WriteStateChunk(source.patch, source.order(), preset);
        ThreeControlPatch fresh(false);
        fresh.patch.set_current_program(3);
        EXPECT_EQ(Read(fresh.patch, fresh.order(), chunk, preset), StateChunkResult::kOk);
        EXPECT_EQ(WriteStateChunk(fresh.patch, fresh.order(), preset), chunk) << preset;
    }
    // All programs and names came back from the bank.
    ThreeControlPatch fresh(false);
    Read(fresh.patch, fresh.order(), WriteStateChunk(source.patch, source.order(), false), false);
    // The source stands at program 3 and Snapshot begins with that number, so setting it here
    // leaves names and values as the only possible differences.
    fresh.patch.set_current_program(3);
    EXPECT_EQ(Snapshot(fresh.patch, fresh.order()), Snapshot(source.patch, source.order()));
}

TEST(StateChunk, PresetGoesToTheCurrentProgramOnly) {
    ThreeControlPatch source;  // program 3, "Lead"
    Bytes chunk = WriteStateChunk(source.patch, source.order(), true);
    ThreeControlPatch target(false);
    // Program 7 differs from the source's 3, so a preset that went back to its old slot would be
    // noticed. The checks on program 3 below expect its defaults; its name is "Patch 4" because
    // names count from one.
    target.patch.set_current_program(7);
    RecordingWatcher watcher;
    target.slider->AddWatcher(&watcher);
    EXPECT_EQ(Read(target.patch, target.order(), chunk, true), StateChunkResult::kOk);
    EXPECT_EQ(target.patch.program_name(7), "Lead");
    EXPECT_EQ(target.slider->double_value(7), 0.75);
    EXPECT_EQ(target.combo->int_value(7), 1);
    EXPECT_EQ(target.text->text_value(7), "take 3");
    EXPECT_EQ(target.patch.program_name(3), "Patch 4");
    EXPECT_EQ(target.slider->double_value(3), 0.0);
    EXPECT_EQ(watcher.notes.size(), 1u);  // the visible value changed
    // The watcher is declared after the target and is destroyed before it, so without this call
    // the slider would be left with a pointer to a dead object.
    target.slider->RemoveWatcher(&watcher);
}

TEST(StateChunk, BankHandedOverAsPresetAppliesItsFirstProgram) {
    ThreeControlPatch source;
    Bytes bank = WriteStateChunk(source.patch, source.order(), false);
    ThreeControlPatch target(false);
    target.patch.set_current_program(9);
    // The flag asks for a preset but the chunk holds all programs: only its program 0 is used, and
    // it goes to the current program 9. Slot 0 of the target stays empty, which shows that the
    // bank was not applied as a bank.
    EXPECT_EQ(Read(target.patch, target.order(), bank, true), StateChunkResult::kOk);
    EXPECT_EQ(target.patch.program_name(9), "Patch 1");
    EXPECT_EQ(target.combo->int_value(9), -2);  // program 0's, not program 1's
    EXPECT_EQ(target.text->text_value(9), "take 0");
    EXPECT_EQ(target.text->text_value(0), "");

    // And a preset as a bank fills program 0.
    Bytes preset = WriteStateChunk(source.patch, source.order(), true);
    ThreeControlPatch other(false);
    EXPECT_EQ(Read(other.patch, other.order(), preset, false), StateChunkResult::kOk);
    EXPECT_EQ(other.patch.program_name(0), "Lead");
    EXPECT_EQ(other.text->text_value(0), "take 3");
}

TEST(StateChunk, KeysMatchByIdentifierOrNameWhateverTheOrder) {
    ThreeControlPatch source;
    // Text comes first here, while the target is read in its host order, so values can only arrive
    // correctly if they are matched by key and not by position.
    Bytes chunk = WriteStateChunk(source.patch, {source.text, source.slider, source.combo}, false);
    ThreeControlPatch target(false);
    EXPECT_EQ(Read(target.patch, HostParameterOrder(target.patch), chunk, false), StateChunkResult::kOk);
    EXPECT_EQ(target.text->text_value(40), "take 40");
    EXPECT_EQ(target.slider->double_value(40), 10.0);

    // Older writers keyed by name.
    archive::ArchiveWriter w;
    w.WriteInt(kStateChunkByName);
    w.WriteInt(2);
    w.WriteString("File");
    w.WriteString("Cutoff");
    w.WriteInt(2);
    w.WriteString("One");
    w.WriteString("Two");
    // Values are grouped by parameter, not by program: the first two belong to "File" for programs
    // 0 and 1, the next two to "Cutoff". The patch's combo has no key in this chunk, and the
    // result is still kOk: only a key without a control makes a read incomplete.
    for (const char* v : {"a.wav", "b.wav", "1.5", "2.5"}) w.WriteString(v);
    ThreeControlPatch named(false);
    EXPECT_EQ(Read(named.patch, named.order(), w.Close(), false), StateChunkResult::kOk);
    EXPECT_EQ(named.patch.program_name(1), "Two");
    EXPECT_EQ(named.text->text_value(1), "b.wav");
    EXPECT_EQ(named.slider->double_value(0), 1.5);
    // The chunk holds two programs, so program 2 and later keep what they had.
    EXPECT_EQ(named.slider->double_value(2), 0.0);
}

TEST(StateChunk, EqualIdentifiersAreToldApartByTheirOrder) {
    // Like the embedded patch: four sliders share one identifier, two another.
    CContainer source, target;
    std::vector<CControl*> source_order, target_order;
    // 215 stands at positions 0, 6, 7 and 8, and 213 at 3 and 5. The first 213 in the chunk must
    // go to the first 213 of the target, the second to the second.
    for (int32_t id : {215, 216, 214, 213, 217, 213, 215, 215, 215}) {
        source_order.push_back(AppendControl<Ctl_Slider>(source, "s", id));
        target_order.push_back(AppendControl<Ctl_Slider>(target, "s", id));
    }
    // Each slider holds its own position as its value in every program, so two sliders of equal
    // identifier that were swapped, such as 3.0 and 5.0 for 213, would differ below.
    for (size_t i = 0; i < source_order.size(); ++i)
        for (int k = 0; k < kProgramCount; ++k) static_cast<Ctl_Slider*>(source_order[i])->set_double_value(k, double(i));
    Bytes chunk = WriteStateChunk(source, source_order, false);
    EXPECT_EQ(Read(target, target_order, chunk, false), StateChunkResult::kOk);
    for (size_t i = 0; i < target_order.size(); ++i) EXPECT_EQ(target_order[i]->ValueTextFor(17), source_order[i]->ValueTextFor(17)) << i;
}

TEST(StateChunk, MissingParametersAreSkippedAndReportedOnce) {
    archive::ArchiveWriter w;
    w.WriteInt(kStateChunkById);
    w.WriteInt(3);
    for (int32_t id : {999, 216, 998}) w.WriteInt(id);
    w.WriteInt(1);
    w.WriteString("Kept");
    // The unknown keys stand around the known 216, the combo. The "1" of key 999 has to be
    // consumed although nothing takes it; otherwise the combo would receive it instead of "4".
    for (const char* v : {"1", "4", "2"}) w.WriteString(v);
    Bytes chunk = w.Close();

    ThreeControlPatch target(false);
    platform::CapturingMessageSink messages;
    EXPECT_EQ(Read(target.patch, target.order(), chunk, true), StateChunkResult::kIncomplete);
    EXPECT_EQ(target.combo->int_value(0), 4);
    EXPECT_EQ(target.patch.program_name(0), "Kept");
    auto shown = messages.Taken();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Some parameters could not be loaded");
    EXPECT_EQ(shown[0].icon, platform::MessageIcon::None);

    // A patch without parameters matches nothing but still takes the names.
    CContainer empty;
    EXPECT_EQ(Read(empty, {}, chunk, false), StateChunkResult::kIncomplete);
    EXPECT_EQ(empty.program_name(0), "Kept");
    // Taken was called above and emptied the sink, so this one message belongs to the second read
    // alone, although all three keys were missing.
    EXPECT_EQ(messages.Taken().size(), 1u);
}

TEST(StateChunk, ForeignOrDamagedChunksChangeNothing) {
    ThreeControlPatch source;
    const Bytes bank = WriteStateChunk(source.patch, source.order(), false);
    const Bytes preset = WriteStateChunk(source.patch, source.order(), true);
    ThreeControlPatch target(false);
    const std::string before = Snapshot(target.patch, target.order());
    platform::CapturingMessageSink messages;

    Bytes foreign = bank;
    // Flipping the lowest bit turns 852154 into 852155, which is no known kind of chunk.
    foreign[0] ^= 1;
    EXPECT_EQ(Read(target.patch, target.order(), foreign, false), StateChunkResult::kUnknownMagic);

    // Cut anywhere: refused as a whole.
    for (const Bytes* whole : {&bank, &preset})
        for (size_t length = 0; length < whole->size(); ++length) {
            Bytes cut(whole->begin(), whole->begin() + std::ptrdiff_t(length));
            ASSERT_EQ(Read(target.patch, target.order(), cut, whole == &preset), StateChunkResult::kDamaged)
                << length;
        }
    // No data at all is reported the same way as a cut chunk.
    EXPECT_EQ(ReadStateChunk(target.patch, target.order(), nullptr, 0, false), StateChunkResult::kDamaged);

    // Counts far beyond the bytes present.
    auto with_counts = [](uint32_t n, uint32_t p, int keys) {
        // Writes the counts it is told to, but only `keys` identifiers, one name and one value.
        // 0x40000000 identifiers of four bytes would make a size that wraps to 0 in 32 bits, so
        // the count has to be checked without that product. The last call has all its identifiers
        // but lacks one of two names and five of six values.
        archive::ArchiveWriter w;
        w.WriteInt(kStateChunkById);
        w.WriteUInt(n);
        for (int j = 0; j < keys; ++j) w.WriteInt(215 + j);
        w.WriteUInt(p);
        w.WriteString("x");
        w.WriteString("1");
        return w.Close();
    };
    for (const Bytes& huge : {with_counts(0xFFFFFFFFu, 1, 1), with_counts(0x40000000u, 1, 1),
                              with_counts(1, 0xFFFFFFFFu, 1), with_counts(2, 0x7FFFFFFFu, 2),
                              with_counts(3, 2, 3)})
        for (bool as_preset : {false, true})
            EXPECT_EQ(Read(target.patch, target.order(), huge, as_preset), StateChunkResult::kDamaged);

    EXPECT_EQ(Snapshot(target.patch, target.order()), before);
    // ReadStateChunk stays silent about foreign and damaged chunks; ReadProgramFile is the one
    // that shows a message for them.
    EXPECT_TRUE(messages.Taken().empty());
}

}  // namespace
}  // namespace tl::doc::testing
