// Controls as parameters: patch memory, value texts, normalised values,
// program switching and copying, and the host parameter order.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "document/model/parameter_order.h"
#include "document/model/sequencer_controls.h"
#include "parameter_test_support.h"

namespace tl::doc::testing {
namespace {

// The cases show three decimals at 0.5, two from 12.25 to 99.5 and one from 100. The sign matters
// as well as the size: -3.0 keeps three decimals, while the positive 2.5 in a later test reads
// "2.50".
TEST(ControlParameter, DoubleValueTextsFollowTheirMagnitude) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c : {Case{0.5, "0.500"}, Case{12.25, "12.25"}, Case{150.0, "150.0"}, Case{-3.0, "-3.000"},
                          Case{0.0, "0.000"}, Case{99.5, "99.50"}, Case{100.0, "100.0"}}) {
        Ctl_Slider slider;
        slider.set_double_value(0, c.value);
        EXPECT_EQ(slider.ValueText(), c.text) << c.value;
    }
}

// Parsing and formatting must both use a point. Under a decimal comma, locale-aware parsing would
// stop at the point and read "12.25" as 12.
TEST(ControlParameter, TextsIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied, because a later setlocale call may overwrite the string that the query returned.
    std::string saved = previous ? previous : "C";
    bool switched = false;
    // Locale names differ between platforms, so the first one that setlocale accepts will do.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"})
        if (std::setlocale(LC_ALL, name) != nullptr) {
            switched = true;
            break;
        }
    Ctl_Slider slider;
    slider.SetFromText("12.25");
    EXPECT_EQ(slider.double_value(0), 12.25);
    EXPECT_EQ(slider.ValueText(), "12.25");
    // The locale belongs to the whole process and GTEST_SKIP returns at once, so it has to be
    // restored before the skip.
    std::setlocale(LC_ALL, saved.c_str());
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma here";
}

// Covers reads and writes per program for four kinds of control, including program numbers for
// which a control stores nothing.
TEST(ControlParameter, ValueTypesAndProgramsOutsideTheStoredOnes) {
    CContainer patch;
    auto* combo = AppendControl<Ctl_Combo>(patch, "Wave", 1);
    auto* text = AppendControl<Ctl_Text>(patch, "File", 2);
    auto* led = AppendControl<Ctl_LED>(patch, "Lamp", 3);
    auto* drums = AppendControl<CDrumSeq>(patch, "Drums", 4);
    combo->SetValueFor(0, "-7");
    text->SetValueFor(0, "bass.wav");
    led->SetValueFor(0, "2.5");
    combo->SetValueFor(1, "9");

    EXPECT_EQ(combo->ValueTextFor(0), "-7");
    EXPECT_EQ(combo->ValueTextFor(1), "9");
    EXPECT_EQ(combo->datatype(), 0);
    EXPECT_EQ(text->ValueTextFor(0), "bass.wav");
    EXPECT_EQ(text->datatype(), 1);
    EXPECT_EQ(led->datatype(), 3);
    // Beyond the stored programs: program 0's value, or nothing at all.
    EXPECT_EQ(combo->ValueTextFor(128), "-7");
    // The lamp was only given a value for program 0, and program 5 reads that same value.
    EXPECT_EQ(led->ValueTextFor(5), "2.50");
    EXPECT_EQ(drums->ValueTextFor(0), "");
    // Setters ignore them.
    led->SetValueFor(5, "9");
    combo->SetValueFor(128, "9");
    drums->SetValueFor(0, "1");
    // Writes do not share the fallback that reads have: had they landed in program 0, these would
    // now be 9.
    EXPECT_EQ(led->double_value(0), 2.5);
    EXPECT_EQ(combo->int_value(0), -7);

    // Derives from CControl directly to pass a value type of the test's choosing; its text is then
    // a fixed message instead of a value.
    struct OddControl : CControl {
        OddControl() : CControl(ValueType(5), 128) {}
    } odd;
    EXPECT_EQ(odd.ValueText(), "UnSupported Datatype");
}

// Of the three sets below, only the one that changes the current program's value may send a note.
TEST(ControlParameter, SettingTellsWatchersOnlyAboutTheVisibleValue) {
    CContainer patch;
    patch.set_current_program(4);
    auto* slider = AppendControl<Ctl_Slider>(patch, "Cutoff", 1);
    RecordingWatcher watcher;
    slider->AddWatcher(&watcher);

    slider->SetValueFor(7, "3");  // another program: stored quietly
    EXPECT_EQ(slider->double_value(7), 3.0);
    EXPECT_TRUE(watcher.notes.empty());
    // Without a program number the text goes to the container's current program, here 4.
    slider->SetFromText("2.5");  // the current program
    EXPECT_EQ(slider->double_value(4), 2.5);
    slider->SetValueFor(4, "2.5");  // unchanged
    ASSERT_EQ(watcher.notes.size(), 1u);
    EXPECT_EQ(watcher.notes[0], (RecordingWatcher::Note{slider, kNotifyValueChanged, 0}));
    EXPECT_EQ(slider->ValueText(), "2.50");
    // The watcher is declared after the patch and so is destroyed before it. Left registered, it
    // would be told of the slider's destruction when it no longer exists.
    slider->RemoveWatcher(&watcher);
}

// The normalised value is the position between the bounds. With -5 to 5, the initial 0 gives 5 /
// 10 = 0.5, and 0.25 maps back to -5 + 0.25 * 10 = -2.5.
TEST(ControlParameter, SliderNormalisesBetweenItsBounds) {
    Ctl_Slider slider;
    AddSetting(slider, "Lo Value", "-5");
    AddSetting(slider, "Hi Value", "5");
    EXPECT_FLOAT_EQ(slider.GetNormalised(), 0.5f);
    slider.SetNormalised(1.0f);
    EXPECT_EQ(slider.double_value(0), 5.0);
    slider.SetNormalised(0.25f);
    EXPECT_EQ(slider.double_value(0), -2.5);
    // Stored as given and limited only on reading: 45 / 10 would be 4.5, but 1 comes back.
    slider.set_double_value(0, 40.0);  // outside the bounds
    EXPECT_EQ(slider.GetNormalised(), 1.0f);

    Ctl_Slider plain;  // no bound plugs: 0..10
    plain.set_double_value(0, 2.5);
    EXPECT_FLOAT_EQ(plain.GetNormalised(), 0.25f);

    // Equal bounds leave a span of zero to divide by. Reading gives 0, and setting any position
    // gives the bound itself.
    Ctl_Slider flat;
    AddSetting(flat, "Lo Value", "3");
    AddSetting(flat, "Hi Value", "3");
    flat.set_double_value(0, 3.0);
    EXPECT_EQ(flat.GetNormalised(), 0.0f);
    flat.SetNormalised(0.7f);
    EXPECT_EQ(flat.double_value(0), 3.0);
}

// The same split decides which controls come first in HostParameterOrder.
TEST(ControlParameter, OnlySlidersAndListEntriesAreAutomatable) {
    EXPECT_TRUE(Ctl_Slider().automatable());
    EXPECT_TRUE(Ctl_Combo().automatable());
    EXPECT_FALSE(Ctl_Text().automatable());
    EXPECT_FALSE(Ctl_PushButton().automatable());
    Ctl_Slider slider;
    slider.set_title("Cutoff");
    slider.set_identifier(215);
    EXPECT_EQ(slider.name(), "Cutoff");
    EXPECT_EQ(slider.PersistentId(), 215);
    EXPECT_EQ(slider.owner(), &slider);
}

// A parameter whose datatype and list the test chooses, to reach the
// interface's own defaults.
struct PlainParameter : generic_parameter {
    // The arguments share the members' names; inside the parentheses the argument is meant, so the
    // moves empty the arguments and not the members.
    PlainParameter(int32_t type, std::string list, std::string value)
        : type(type), list(std::move(list)), value(std::move(value)) {}
    CDocOb* owner() const override { return nullptr; }
    int32_t datatype() const override { return type; }
    std::string name() const override { return "plain"; }
    // The text is kept raw, so a test sees exactly what the default SetNormalised passes to
    // SetFromText.
    std::string ValueText() const override { return value; }
    void SetFromText(const std::string& text) override { value = text; }
    std::string EnumList() const override { return list; }
    int32_t type;
    std::string list;
    std::string value;
};

TEST(GenericParameter, DefaultNormalisedAndDisplayTexts) {
    // An entry without a number follows the one before it, so Saw is 3. The list runs from 2 to 6,
    // and 3 sits at (3 - 2) / (6 - 2) = 0.25.
    PlainParameter list(0, "Sine=2, Saw, Square=6", "3");
    EXPECT_EQ(list.ListMinimum(), 2);
    EXPECT_EQ(list.ListMaximum(), 6);
    EXPECT_FLOAT_EQ(list.GetNormalised(), 0.25f);
    EXPECT_EQ(list.DisplayText(), "Saw");
    // 2 + 0.9 * 4 = 5.6 comes out as 6, so the result is not simply cut down to 5.
    list.SetNormalised(0.9f);
    EXPECT_EQ(list.value, "6");
    list.SetNormalised(0.0f);
    EXPECT_EQ(list.value, "2");

    // A range has limits but no entry names: 49 sits at (49 + 1) / 100 = 0.5 and is displayed as
    // the number.
    PlainParameter range(0, "range -1,99", "49");
    EXPECT_FLOAT_EQ(range.GetNormalised(), 0.5f);
    EXPECT_EQ(range.DisplayText(), "49");

    // One entry makes minimum and maximum equal, and the zero span must give 0 instead of a
    // division.
    PlainParameter single(0, "Only", "0");
    EXPECT_EQ(single.GetNormalised(), 0.0f);

    PlainParameter flag(4, "", "1");
    EXPECT_EQ(flag.GetNormalised(), 1.0f);
    EXPECT_EQ(flag.DisplayText(), "true");
    // Exactly one half still counts as false.
    flag.SetNormalised(0.5f);
    EXPECT_EQ(flag.value, "0");
    EXPECT_EQ(flag.DisplayText(), "false");

    // With no list to give limits, 7.5 reads as 0.75, which fits a span of 0 to 10.
    PlainParameter level(3, "", "7.5");
    EXPECT_FLOAT_EQ(level.GetNormalised(), 0.75f);
    level.SetNormalised(0.1f);  // no default mapping back
    EXPECT_EQ(level.value, "7.5");

    PlainParameter words(1, "", "hello");
    EXPECT_EQ(words.GetNormalised(), 0.0f);
    EXPECT_EQ(words.DisplayText(), "hello");
}

// Removing watchers from inside a notification must neither skip those still waiting nor reach one
// that has just been removed.
TEST(GenericParameter, WatchersMayLeaveWhileBeingTold) {
    struct Leaver : Notifiable {
        generic_parameter* from = nullptr;
        Notifiable* also = nullptr;
        int told = 0;
        void OnNotify(generic_parameter*, int32_t, int32_t) override {
            ++told;
            from->RemoveWatcher(this);
            if (also) from->RemoveWatcher(also);
        }
    };
    PlainParameter p(1, "", "");
    Leaver first, second;
    RecordingWatcher third;
    first.from = second.from = &p;
    first.also = &third;  // leaves before its turn
    p.AddWatcher(&first);
    // Watchers are told in the order they were added, so the second must still get its turn after
    // the first has removed itself and the third.
    p.AddWatcher(&second);
    p.AddWatcher(&third);
    p.NotifyWatchers(kNotifyValueChanged, 0);
    EXPECT_EQ(first.told, 1);
    EXPECT_EQ(second.told, 1);
    EXPECT_TRUE(third.notes.empty());
    p.NotifyWatchers(kNotifyValueChanged, 0);
    // Everyone has left by now, so the second round adds nothing to the count.
    EXPECT_EQ(first.told + second.told, 2);
}

// The watcher outlives the parameter, whose scope ends first; the note has to arrive during that
// destruction.
TEST(GenericParameter, DestructionIsAnnounced) {
    RecordingWatcher watcher;
    generic_parameter* address;
    {
        PlainParameter p(1, "", "");
        address = &p;
        p.AddWatcher(&watcher);
    }
    ASSERT_EQ(watcher.notes.size(), 1u);
    // The address is only compared here, since the parameter behind it is gone.
    EXPECT_EQ(watcher.notes[0], (RecordingWatcher::Note{address, kNotifyDestroyed, 0}));
}

// Checks which controls follow a switch, and the exact order in which watchers hear of it.
TEST(ContainerPrograms, SwitchingLoadsEveryControlAndTellsWatchers) {
    CContainer patch;
    auto* slider = AppendControl<Ctl_Slider>(patch, "Cutoff", 1);
    auto* fixed = AppendControl<Ctl_Slider>(patch, "Volume", 2);
    // This setting detaches the slider from program switching.
    AddSetting(*fixed, "Ignore Program Change", "1");
    auto nested = std::make_unique<CContainer>();
    CContainer* inner = nested.get();
    patch.AppendChild(std::move(nested));
    inner->set_current_program(9);
    for (int k = 0; k < kProgramCount; ++k) {
        slider->set_double_value(k, k);
        // Values differ per program, so following the switch to program 5 would show as 105
        // instead of 100.
        fixed->set_double_value(k, 100 + k);
    }
    RecordingWatcher watcher;
    slider->AddWatcher(&watcher);
    fixed->AddWatcher(&watcher);
    patch.program_parameter().AddWatcher(&watcher);
    patch.program_name_parameter().AddWatcher(&watcher);

    patch.SetCurrentProgram(5);
    EXPECT_EQ(patch.current_program(), 5);
    EXPECT_EQ(slider->ValueText(), "5.00");
    EXPECT_EQ(fixed->ValueText(), "100.0");  // the same in every program
    // A nested container keeps its own current program.
    EXPECT_EQ(inner->current_program(), 9);
    using Note = RecordingWatcher::Note;
    // The program number comes first, then its name, then the controls, and the closing program
    // change last. The slider's note carries argument 1, where a direct set sends 0. The fixed
    // slider sends none, as its visible value stays the same.
    EXPECT_EQ(watcher.notes, (std::vector<Note>{{&patch.program_parameter(), kNotifyValueChanged, 0},
                                                {&patch.program_name_parameter(), kNotifyValueChanged, 0},
                                                {slider, kNotifyValueChanged, 1},
                                                {&patch.program_parameter(), kNotifyProgramChanged, 0}}));
    watcher.notes.clear();
    // Switching to the program already current, or to one outside 0 to 127, does nothing and tells
    // nobody.
    for (int refused : {5, -1, 128}) patch.SetCurrentProgram(refused);
    EXPECT_EQ(patch.current_program(), 5);
    EXPECT_TRUE(watcher.notes.empty());

    // Setting the parameter's text is a way to switch programs too.
    patch.program_parameter().SetFromText("7");
    EXPECT_EQ(patch.current_program(), 7);
    EXPECT_EQ(patch.program_parameter().ValueText(), "7");
    slider->RemoveWatcher(&watcher);
    fixed->RemoveWatcher(&watcher);
    patch.program_parameter().RemoveWatcher(&watcher);
    patch.program_name_parameter().RemoveWatcher(&watcher);
}

// Both ends of the range are included. The source is program 2, with slider value 0.5 and list
// value 0, where program 5 started with 1.25 and -2, so the comparisons can only hold after a real
// copy.
TEST(ContainerPrograms, CopyingNamesTheCopiesAndCarriesTheValues) {
    ThreeControlPatch p;
    p.patch.set_current_program(2);
    p.patch.set_program_name(2, "Lead");
    p.patch.CopyCurrentProgram(5, 5);
    EXPECT_EQ(p.patch.program_name(5), "(Copy 1) Lead");
    EXPECT_EQ(p.slider->double_value(5), p.slider->double_value(2));
    EXPECT_EQ(p.combo->int_value(5), p.combo->int_value(2));
    EXPECT_EQ(p.text->text_value(5), "take 2");
    // One past the range, so untouched.
    EXPECT_EQ(p.text->text_value(6), "take 6");

    // A range that holds the current program names it from the old name.
    p.patch.CopyCurrentProgram(1, 3);
    EXPECT_EQ(p.patch.program_name(1), "(Copy 1) Lead");
    EXPECT_EQ(p.patch.program_name(2), "(Copy 2) Lead");
    // The source name has to be taken before any renaming. Otherwise program 3 would be named
    // after the already renamed program 2, as "(Copy 3) (Copy 2) Lead".
    EXPECT_EQ(p.patch.program_name(3), "(Copy 3) Lead");
    EXPECT_EQ(p.text->text_value(3), "take 2");

    // A negative start, an end past 127 and a reversed range. The second is refused whole and not
    // clipped, so program 120 keeps its default name.
    for (auto [first, last] : {std::pair{-1, 3}, std::pair{120, 128}, std::pair{9, 8}}) {
        p.patch.CopyCurrentProgram(first, last);
        EXPECT_EQ(p.patch.program_name(120), "Patch 121");
        EXPECT_EQ(p.patch.program_name(9), "Patch 10");
    }
}

TEST(ContainerPrograms, RenamingAndTheNameList) {
    CContainer patch;
    // Only the first entry carries a number and the others count on from it, which puts the 128th
    // at 127. The names themselves count from 1.
    std::string expected = "Patch 1=0";
    for (int k = 2; k <= 128; ++k) expected += ",Patch " + std::to_string(k);
    EXPECT_EQ(patch.program_name_parameter().EnumList(), expected);
    EXPECT_EQ(patch.program_name_parameter().ListMaximum(), 127);

    RecordingWatcher watcher;
    patch.program_parameter().AddWatcher(&watcher);
    // This plain setter sends no note, unlike SetCurrentProgram, so the single note expected below
    // comes from the renaming.
    patch.set_current_program(3);
    // Renames the current program; the watcher sits on the program parameter and hears of it
    // there.
    patch.program_name_parameter().SetFromText("Pad");
    EXPECT_EQ(patch.program_name(3), "Pad");
    EXPECT_EQ(patch.program_name_parameter().ValueText(), "Pad");
    ASSERT_EQ(watcher.notes.size(), 1u);
    EXPECT_EQ(watcher.notes[0].code, kNotifyProgramChanged);
    patch.program_parameter().RemoveWatcher(&watcher);
}

TEST(HostParameterOrder, AutomatableFirstThenByNameBytes) {
    struct Entry {
        enum Kind { kSlider, kCombo, kText } kind;
        const char* title;
    };
    struct Case {
        std::vector<Entry> children;
        std::vector<int> expected;  // children indices in host order
    };
    // In the first case the text entry "0" has the lowest byte but still comes last, because
    // automatable controls are placed ahead before names are compared.
    const std::vector<Case> cases = {
        {{{Entry::kSlider, "b"}, {Entry::kSlider, "a"}, {Entry::kText, "0"}}, {1, 0, 2}},
        // Equal names keep the children's order.
        {{{Entry::kSlider, "x"}, {Entry::kCombo, "x"}, {Entry::kSlider, "x"}}, {0, 1, 2}},
        {{{Entry::kText, "b"}, {Entry::kCombo, "b"}, {Entry::kText, "a"}, {Entry::kSlider, "b"}}, {1, 3, 2, 0}},
        // Bytes compare unsigned: a name with a high byte sorts after "z";
        // upper case before lower case.
        {{{Entry::kSlider, "\xC3\xA9t\xC3\xA9"}, {Entry::kSlider, "z"}, {Entry::kSlider, "Z"}}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        CContainer patch;
        std::vector<CControl*> made;
        int id = 1;
        for (const Entry& e : c.children) {
            // Each entry matches exactly one of these three kinds, so made keeps the same indices
            // as children, which the expected lists rely on.
            if (e.kind == Entry::kSlider) made.push_back(AppendControl<Ctl_Slider>(patch, e.title, id++));
            if (e.kind == Entry::kCombo) made.push_back(AppendControl<Ctl_Combo>(patch, e.title, id++));
            if (e.kind == Entry::kText) made.push_back(AppendControl<Ctl_Text>(patch, e.title, id++));
        }
        std::vector<CControl*> expected;
        for (int i : c.expected) expected.push_back(made[size_t(i)]);
        EXPECT_EQ(HostParameterOrder(patch), expected);
    }
}

// Neither a control inside a nested container nor a child that is no control may appear.
TEST(HostParameterOrder, OnlyTheContainersOwnControls) {
    CContainer patch;
    auto nested = std::make_unique<CContainer>();
    // Added before the move below, which leaves nested empty.
    AppendControl<Ctl_Slider>(*nested, "inner", 1);
    patch.AppendChild(std::move(nested));
    patch.AppendChild(std::make_unique<CUG>());
    auto* outer = AppendControl<Ctl_Text>(patch, "outer", 2);
    // Had the search gone into the nested container, its slider would be listed ahead of this text
    // entry.
    EXPECT_EQ(HostParameterOrder(patch), std::vector<CControl*>{outer});
}

}  // namespace
}  // namespace tl::doc::testing
