// "List Entry" and "Text Entry" in the engine: the choice a controller or
// host value picks, what the driven inputs receive, program values, and the
// hand-over of program texts from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/controls/ug_combobox.h"
#include "engine/controls/ug_text_entry.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

// An input of five choices that notes every value it receives.
class FiveChoices : public ug_base {
public:
    FiveChoices() { received.reserve(256); }
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<FiveChoices>(); }
    std::string_view ClassName() const override { return "FiveChoices"; }
    void ListInterface(InterfaceList& list) override {
        list.Add(0, ValuePlug(&choice, DR_IN, DT_ENUM, "Choice", "0", "A,B,C,D,E"));
    }
    void OnPlugStateChange(SampleTime, Link*, int32_t) override {
        if (received.size() < received.capacity()) received.push_back(choice);
    }
    int16_t choice = 0;
    std::vector<int16_t> received;
};

StoredValues Numbers(std::vector<double> per_program) {
    StoredValues v;
    v.numbers = std::move(per_program);
    return v;
}

TEST(ListEntry, AControllerValuePicksTheNearestEntryOfTheDrivenList) {
    struct Case {
        float x;
        int16_t choice;
    };
    const Case cases[] = {{0.5f, 2}, {0.62f, 2}, {0.63f, 3}, {0.0f, 0}, {1.0f, 4}, {0.874f, 3}, {0.876f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EngineRig rig;
        auto* list = static_cast<ug_combobox*>(rig.Add("List Entry"));
        auto* input = rig.Make<FiveChoices>(0);
        rig.Wire(list, "Choice", input, 0);
        // Programs start on entry 1 (so that every case is a change).
        list->TakeStoredValues(Numbers(std::vector<double>(128, 1.0)));
        rig.Start();
        rig.Run(128);
        EXPECT_EQ(list->Lo(), 0);
        EXPECT_EQ(list->Hi(), 4);
        EXPECT_EQ(input->choice, 1);
        const size_t before = input->received.size();
        EXPECT_TRUE(list->OnControllerValue(c.x));
        // The same value again changes nothing and tells nobody.
        EXPECT_FALSE(list->OnControllerValue(c.x));
        rig.Run(128);
        EXPECT_EQ(input->choice, c.choice);
        EXPECT_EQ(input->received.size(), before + 1);
        EXPECT_EQ(list->ValueText(), std::to_string(c.choice));
        EXPECT_FLOAT_EQ(list->AutomationValue(), float(c.choice) / 4.0f);
        // The panel is asked to show it.
        EXPECT_EQ(rig.master().TakeDocumentRefresh(), list);
    }
}

TEST(ListEntry, ProgramChangesSelectEachProgramsStoredChoice) {
    EngineRig rig;
    auto* list = static_cast<ug_combobox*>(rig.Add("List Entry"));
    auto* input = rig.Make<FiveChoices>(0);
    rig.Wire(list, "Choice", input, 0);
    std::vector<double> values(128, 0.0);
    values[3] = 4.0;
    values[7] = 2.0;
    list->TakeStoredValues(Numbers(values));
    rig.Start();
    rig.Run(64);
    for (const auto& [program, expected] : std::vector<std::pair<int32_t, int16_t>>{{3, 4}, {7, 2}, {0, 0}}) {
        list->PostProgramChange(rig.master().SampleClock(), program);
        rig.Run(64);
        EXPECT_EQ(input->choice, expected) << program;
        EXPECT_EQ(list->Choice(), expected);
    }
}

TEST(ListEntry, AListEntryDrivingNothingStaysAtItsOnlyValue) {
    EngineRig rig;
    auto* list = static_cast<ug_combobox*>(rig.Add("List Entry"));
    list->TakeStoredValues(Numbers(std::vector<double>(128, 0.0)));
    rig.Start();
    rig.Run(64);
    EXPECT_EQ(list->Lo(), list->Hi());
    EXPECT_FALSE(list->OnControllerValue(0.7f));
    EXPECT_EQ(list->AutomationValue(), 0.0f);
    EXPECT_TRUE(std::isfinite(list->AutomationValue()));
}

// Amplitude of the hz component of x (Hann window), at 44.1 kHz.
double Level(const std::vector<float>& x, double hz) {
    const double pi = 3.141592653589793;
    double re = 0.0, im = 0.0, norm = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(x.size()));
        const double phase = 2.0 * pi * hz * double(i) / 44100.0;
        re += w * x[i] * std::cos(phase);
        im += w * x[i] * std::sin(phase);
        norm += w;
    }
    return 2.0 * std::hypot(re, im) / norm;
}
// Second harmonic against the fundamental of the oscillator's 440 Hz.
double SecondHarmonic(const std::vector<float>& x) { return Level(x, 880.0) / Level(x, 440.0); }

TEST(ListEntry, ItsChoiceChangesADrivenOscillatorsWaveform) {
    EngineRig rig;
    auto* list = static_cast<ug_combobox*>(rig.Add("List Entry"));
    ug_base* osc = rig.Add("Oscillator");
    rig.Wire(list, "Choice", osc, "Waveform");
    Sink* out = rig.Listen(osc, "Audio Out");
    list->TakeStoredValues(Numbers(std::vector<double>(128, 0.0)));  // "Sine"
    rig.Start();
    rig.Run(8192);
    EXPECT_EQ(list->Hi(), 6);  // seven waveforms
    const std::vector<float> sine(out->samples.begin() + 4096, out->samples.end());
    // 4/6 of the way: entry 4, "Pulse".
    EXPECT_TRUE(list->OnControllerValue(4.0f / 6.0f));
    rig.Run(8192);
    const std::vector<float> pulse(out->samples.begin() + 8192 + 4096, out->samples.end());
    // A pure tone, then a pulse of 75 % duty, rich in even harmonics.
    EXPECT_NEAR(Level(sine, 440.0), 0.5, 0.01);
    EXPECT_LT(SecondHarmonic(sine), 1e-3);
    EXPECT_GT(SecondHarmonic(pulse), 0.3);
}

TEST(TextEntry, ProgramChangesSendEachProgramsTextToTheDrivenInput) {
    EngineRig rig;
    auto* text = static_cast<ug_text_entry*>(rig.Add("Text Entry"));
    auto* rec = rig.Make<Recorder>(0);
    rig.Wire(text, "Text Out", rec, Recorder::kText);
    StoredValues v;
    for (int32_t p = 0; p < 128; ++p) v.texts.push_back("program " + std::to_string(p));
    v.current_program = 5;
    text->TakeStoredValues(v);
    rig.Start();
    rig.Run(64);
    EXPECT_EQ(rec->text_in, "program 5");
    for (int32_t program : {9, 127, 0}) {
        text->PostProgramChange(rig.master().SampleClock(), program);
        rig.Run(64);
        EXPECT_EQ(rec->text_in, "program " + std::to_string(program));
    }
    // Controllers do not move a text.
    EXPECT_FALSE(text->OnControllerValue(0.5f));
}

TEST(TextEntry, TextsHandedOverWhileTheEngineRunsArriveWholeAndWithoutAllocationOnTheAudioThread) {
    EngineRig rig;
    auto* text = static_cast<ug_text_entry*>(rig.Add("Text Entry"));
    StoredValues v;
    v.texts.assign(128, "short");
    text->TakeStoredValues(v);
    rig.Start();
    rig.Run(64);
    // Longer texts than any stored at construction, handed over from another
    // thread while program changes load them.
    const auto text_for = [](int32_t p, int32_t round) {
        return std::string(size_t(40 + p % 50), char('a' + round % 26)) + std::to_string(p);
    };
    std::atomic<bool> done{false};
    std::atomic<int32_t> rounds{0};
    std::thread ui([&] {
        for (int32_t round = 0; round < 40; ++round) {
            for (int32_t p = 0; p < 128; ++p) text->StoreProgramText(p, text_for(p, round));
            rounds.store(round + 1);
        }
        done.store(true);
    });
    int32_t program = 0;
    while (!done.load()) {
        text->PostProgramChange(rig.master().SampleClock(), program);
        rig.Run(64);
        // Whole: one round's text, never a mix of two.
        const std::string& t = text->Text();
        if (t != "short") {
            ASSERT_GE(t.size(), 40u);
            EXPECT_EQ(t, text_for(program, t[0] - 'a')) << program;
        }
        program = (program + 37) % 128;
    }
    ui.join();
    // Every program now gives the last round's text; loading them allocates
    // nothing on the audio thread.
    std::vector<std::string> expected;
    for (int32_t p = 0; p < 128; ++p) expected.push_back(text_for(p, 39));
    std::vector<int32_t> wrong;
    wrong.reserve(128);
    AllocationCounter::Begin();
    for (int32_t p = 0; p < 128; ++p) {
        text->PostProgramChange(rig.master().SampleClock(), p);
        rig.Run(64);
        if (text->Text() != expected[size_t(p)]) wrong.push_back(p);
    }
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_TRUE(wrong.empty());
}

}  // namespace
}  // namespace tl::test
