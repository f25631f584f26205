// "Trigger to MIDI": the messages a gate makes, with pitch and velocity read
// at the rise, each at its own sample.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

// Drives a "Trigger to MIDI" module with gate, pitch and velocity inputs and checks the MIDI that
// comes out, message by message. A sink on "MIDI Data" records each message with its sample time,
// and the recording is reduced to time and data pairs so that a whole run compares with a literal
// list. An extra, missing, late or reordered message therefore fails a test. The last test checks
// allocation and a minimum message count instead.
struct Message {
    SampleTime time;
    uint32_t data;
    bool operator==(const Message& o) const { return time == o.time && data == o.data; }
};
std::vector<Message> Messages(const MidiSink& sink) {
    std::vector<Message> out;
    for (const auto& m : sink.messages) out.push_back({m.time, m.data});
    return out;
}

TEST(TriggerToMidi, GateEdgesBecomeNotesWithPitchAndVelocityFromTheRise) {
    struct Case {
        const char* pitch;
        const char* velocity;
        const char* channel;
        // Shifts bind tighter than the bitwise or, so the table entries need no parentheses.
        uint32_t on;   // status | note << 8 | velocity << 16
        uint32_t off;
    };
    // Pitch is 12 notes per volt with 5 V at note 69: 4.25 V gives 69 - 9 = 60, while 10 V would
    // give 129 and is held to 127. Velocity 5 V is half of 127, cut to 63. A note-on with velocity
    // 0 means note-off in MIDI, hence the floor of 1. Channel 17 keeps its low four bits, 1,
    // giving status 0x91.
    const Case cases[] = {
        {"5", "5", "0", 0x90 | 69 << 8 | 63 << 16, 0x80 | 69 << 8 | 64 << 16},
        {"4.25", "10", "0", 0x90 | 60 << 8 | 127 << 16, 0x80 | 60 << 8 | 64 << 16},
        {"5", "0", "0", 0x90 | 69 << 8 | 1 << 16, 0x80 | 69 << 8 | 64 << 16},     // never velocity 0
        {"10", "-3", "0", 0x90 | 127 << 8 | 1 << 16, 0x80 | 127 << 8 | 64 << 16}, // clamped both ways
        {"-2", "5", "0", 0x90 | 0 << 8 | 63 << 16, 0x80 | 0 << 8 | 64 << 16},
        {"5", "5", "-1", 0x90 | 69 << 8 | 63 << 16, 0x80 | 69 << 8 | 64 << 16},   // "All": the first channel
        {"5", "5", "15", 0x9F | 69 << 8 | 63 << 16, 0x8F | 69 << 8 | 64 << 16},
        {"5", "5", "17", 0x91 | 69 << 8 | 63 << 16, 0x81 | 69 << 8 | 64 << 16},   // never another status
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pitch) + " V, " + c.velocity + " V, channel " + c.channel);
        EngineRig rig;
        ug_base* m = rig.Add("Trigger to MIDI");
        rig.Gate(m, "Gate", 1000, 3000);
        EngineRig::Set(m, "Pitch", c.pitch);
        EngineRig::Set(m, "Velocity", c.velocity);
        EngineRig::Set(m, "Channel", c.channel);
        MidiSink* out = rig.ListenMidi(m, "MIDI Data");
        rig.Start();
        rig.Run(4000);
        EXPECT_EQ(Messages(*out), (std::vector<Message>{{1000, c.on}, {3000, c.off}}));
    }
}

TEST(TriggerToMidi, TwoRisesInOneBlockGiveTwoNotesEachAtItsSample) {
    EngineRig rig(256);
    ug_base* m = rig.Add("Trigger to MIDI");
    std::vector<float> gate(600, 0.0f);
    for (size_t i = 300; i < 310; ++i) gate[i] = 1.0f;
    // Half of full scale already counts as a high gate. All four edges, 300 to 450, fall in the
    // second block of 256 (samples 256 to 511).
    for (size_t i = 400; i < 450; ++i) gate[i] = 0.5f;
    rig.Stream(m, "Gate", gate, 0.0f);
    // The pitch moves between the rises: each note takes the pitch of its own.
    std::vector<float> pitch(600, 0.5f);
    // Stream samples are a tenth of the volts: 0.6 is 6 V, an octave above 0.5, so note 81 follows
    // 69. The step at 350 comes while the gate is low.
    for (size_t i = 350; i < 600; ++i) pitch[i] = 0.6f;
    rig.Stream(m, "Pitch", pitch);
    MidiSink* out = rig.ListenMidi(m, "MIDI Data");
    rig.Start();
    rig.Run(1024, 256);
    EXPECT_EQ(Messages(*out), (std::vector<Message>{{300, 0x90 | 69 << 8 | 63 << 16},
                                                    {310, 0x80 | 69 << 8 | 64 << 16},
                                                    {400, 0x90 | 81 << 8 | 63 << 16},
                                                    {450, 0x80 | 81 << 8 | 64 << 16}}));
}

TEST(TriggerToMidi, ScanningAGateAllocatesNothingOnTheAudioThread) {
    EngineRig rig;
    ug_base* m = rig.Add("Trigger to MIDI");
    std::vector<float> gate(60000);
    // The gate flips every 100 samples, so the 51000 samples run below hold about 509 edges, one
    // message each.
    for (size_t i = 0; i < gate.size(); ++i) gate[i] = (i / 100) % 2 ? 1.0f : 0.0f;
    rig.Stream(m, "Gate", gate);
    MidiSink* out = rig.ListenMidi(m, "MIDI Data");
    rig.Start();
    // Start-up and the first few notes happen before counting begins.
    rig.Run(1000);
    AllocationCounter::Begin();
    rig.Run(50000);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    // Shows the gate really was converted during the run; a silent module would also allocate
    // nothing.
    EXPECT_GT(out->messages.size(), 400u);
}

}  // namespace
}  // namespace tl::test
