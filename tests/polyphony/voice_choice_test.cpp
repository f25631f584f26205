// Which voice a note gets, when voices are stolen and released, sustain per
// channel and all-notes-off, on a gate-only patch with a listener per voice
// that counts quick-release requests.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "engine/midi/ug_notesource.h"
#include "tests/polyphony/poly_rig.h"

namespace tl::poly_test {
namespace {

using Events = std::multimap<SampleTime, uint32_t>;
using NoteSet = std::multiset<std::pair<int32_t, int32_t>>;  // {channel, note}

// A per-note module (its gate input is polyphony-sensitive) that asks its
// voice's note source for quick-release requests, as envelopes do.
class StolenNoteProbe : public ug_base {
public:
    // A copy made this way starts with its own counters, so requests are counted per voice and
    // summed later.
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<StolenNoteProbe>(); }
    std::string_view ClassName() const override { return "StolenNoteProbe"; }
    // The plug is bound to no variable because the probe never reads its gate; the input exists so
    // that the patch can wire the note source to it.
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(nullptr, DR_IN, "Gate", "0")); }
    void Open() override {
        ug_base::Open();
        // A null note source is tolerated: the probe then registers nowhere and its count stays 0.
        if (ug_notesource* source = ug_notesource::OfVoice(*this)) source->AddListener(this);
        SetRoutine(&StolenNoteProbe::IdleRoutine);
    }
    void HandleEvent(ug_event* e) override {
        // The request is consumed here; other events go on to the base class.
        if (e->kind == ug_notesource::kNoteStolenEvent) {
            ++stolen;
            last_stolen_note = e->param2;
            return;
        }
        ug_base::HandleEvent(e);
    }
    int32_t stolen = 0;
    // Starts at -1 because 0 is a valid note number.
    int32_t last_stolen_note = -1;
};

struct GatePatch {
    explicit GatePatch(int16_t polyphony) : rig(64, polyphony) {
        ug_base* vca = rig.Add("VCA");
        rig.AddTo<StolenNoteProbe>(*rig.synth);
        rig.Wire(rig.notes, "Gate", vca, "Volume");
        // The probe is found as the last module of voice 0, so it must be the latest one added to
        // the synth. A module added in between would get this wire instead.
        rig.Wire(rig.notes, "Gate", rig.synth->voices[0]->modules.back().get(), "Gate");
        rig.Wire(vca, "Output", rig.AddCapture(0), "In");
        // With -1, notes on different channels are heard, which the sustain cases need; the
        // channel test later narrows it to one.
        rig.Set(rig.notes, "Channel", "-1");
        rig.Start();
    }
    // Reads the held flags after a render. Being a multiset, the result shows a note held by two
    // voices twice, so an unwanted duplicate fails the comparison.
    NoteSet Held() const {
        NoteSet held;
        for (auto& v : rig.synth->voices)
            if (v->held) held.insert({v->channel, v->note});
        return held;
    }
    int32_t StolenRequests() const {
        int32_t n = 0;
        for (auto& v : rig.synth->voices)
            for (auto& m : v->modules)
                if (auto* probe = dynamic_cast<StolenNoteProbe*>(m.get())) n += probe->stolen;
        return n;
    }
    // Ignores the channel and looks at held voices only, so a test must ask before the note-off;
    // afterwards the answer is -1.
    int32_t VoiceOf(int32_t note) const {
        for (auto& v : rig.synth->voices)
            if (v->held && v->note == note) return v->index;
        return -1;
    }
    PolyRig rig;
};

struct ChoiceCase {
    const char* name;
    int16_t polyphony;
    Events events;
    NoteSet held;
    int32_t stolen_requests;
};

TEST(VoiceChoice, Table) {
    // With polyphony 2, notes 60 and 62 fill both voices, and 64 at time 300 evicts 60, leaving 62
    // and 64. That steal sends no quick-release request; only repeating a held note does, hence
    // the single 1 in the last column. In the pedal-lift case 64 stays because its key was never
    // released, and 62 because the pedal of channel 1 is still down.
    const ChoiceCase cases[] = {
        {"polyphony 1: a new note takes the only voice", 1,
         {{100, NoteOnMsg(60, 90)}, {200, NoteOnMsg(62, 90)}}, {{0, 62}}, 0},
        {"polyphony 2, three held notes: the oldest is stolen", 2,
         {{100, NoteOnMsg(60, 90)}, {200, NoteOnMsg(62, 90)}, {300, NoteOnMsg(64, 90)}}, {{0, 62}, {0, 64}}, 0},
        {"a released voice is reused before a held one", 2,
         {{100, NoteOnMsg(60, 90)}, {200, NoteOnMsg(62, 90)}, {300, NoteOffMsg(60)}, {400, NoteOnMsg(64, 90)}},
         {{0, 62}, {0, 64}}, 0},
        {"the same note twice: the first instance is released quickly", 3,
         {{100, NoteOnMsg(60, 90)}, {200, NoteOnMsg(60, 90)}}, {{0, 60}}, 1},
        {"note 0 does not pin later notes to voice 0", 4,
         {{100, NoteOnMsg(0, 90)}, {200, NoteOnMsg(60, 90)}, {300, NoteOnMsg(64, 90)}}, {{0, 0}, {0, 60}, {0, 64}}, 0},
        {"velocity 0 is a note-off", 4, {{100, NoteOnMsg(60, 90)}, {200, NoteOnMsg(60, 0)}}, {}, 0},
        {"a note-off for a note not held changes nothing", 4,
         {{100, NoteOnMsg(60, 90)}, {200, NoteOffMsg(61)}, {300, NoteOffMsg(60, 1)}}, {{0, 60}}, 0},
        {"sustain keeps released notes of its own channel only", 4,
         {{100, ControllerMsg(64, 127, 0)},
          {200, NoteOnMsg(60, 90, 0)},
          {200, NoteOnMsg(62, 90, 1)},
          {300, NoteOffMsg(60, 0)},
          {300, NoteOffMsg(62, 1)},
          {400, ControllerMsg(64, 0, 1)}},
         {{0, 60}}, 0},
        {"lifting the pedal releases the sustained notes of its channel", 4,
         {{100, ControllerMsg(64, 127, 0)},
          {100, ControllerMsg(64, 127, 1)},
          {200, NoteOnMsg(60, 90, 0)},
          {200, NoteOnMsg(62, 90, 1)},
          {210, NoteOnMsg(64, 90, 0)},
          {300, NoteOffMsg(60, 0)},
          {300, NoteOffMsg(62, 1)},
          {400, ControllerMsg(64, 0, 0)}},
         {{0, 64}, {1, 62}}, 0},
        {"all notes off releases every voice on every channel", 4,
         {{100, NoteOnMsg(60, 90, 0)}, {100, NoteOnMsg(62, 90, 1)}, {100, NoteOnMsg(64, 90, 2)},
          {200, ControllerMsg(123, 0, 5)}},
         {}, 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh patch per case keeps voices, pedals and probe counters from carrying over.
        GatePatch patch(c.polyphony);
        patch.rig.Render(2048, 64, c.events);
        EXPECT_EQ(patch.Held(), c.held);
        EXPECT_EQ(patch.StolenRequests(), c.stolen_requests);
    }
}

TEST(VoiceChoice, AmongReleasedVoicesTheOneReleasedLongestAgoIsReusedSleepingOnesFirst) {
    {
        GatePatch patch(3);
        patch.rig.Render(1000, 64, {{100, NoteOnMsg(60, 90)}, {110, NoteOnMsg(62, 90)}, {120, NoteOnMsg(64, 90)}});
        const int32_t had_60 = patch.VoiceOf(60), had_62 = patch.VoiceOf(62);
        // Event times count from the start of the rig, not of this render: the first render
        // covered 0 to 999, so these fall in the second.
        patch.rig.Render(1000, 64, {{1100, NoteOffMsg(62)}, {1110, NoteOffMsg(60)}, {1120, NoteOnMsg(70, 90)}});
        // Note 60 is the older note, but 62 was released first, at 1100 against 1110, so release
        // time decides and not age.
        EXPECT_EQ(patch.VoiceOf(70), had_62);
        EXPECT_EQ(patch.Held(), (NoteSet{{0, 64}, {0, 70}}));
        (void)had_60;
    }
    {
        GatePatch patch(3);
        patch.rig.Render(1000, 64,
                         {{100, NoteOnMsg(60, 90)}, {110, NoteOnMsg(62, 90)}, {120, NoteOnMsg(64, 90)},
                          {200, NoteOffMsg(60)}});
        // Note 60 is already released here, so VoiceOf would give -1. This search relies on a
        // released voice keeping its note number.
        const int32_t had_60 = [&] {
            for (auto& v : patch.rig.synth->voices)
                if (v->note == 60) return v->index;
            return -1;
        }();
        ASSERT_GE(had_60, 0);
        // The case needs this state: released at 200, the voice must have gone to sleep before the
        // first render ends at 1000.
        ASSERT_TRUE(patch.rig.synth->voices[size_t(had_60)]->suspended);
        const int32_t had_62 = patch.VoiceOf(62);
        // 62 is released later and still sounds: the sleeping voice goes first.
        patch.rig.Render(1000, 64, {{1500, NoteOffMsg(62)}, {1510, NoteOnMsg(70, 90)}, {1520, NoteOnMsg(72, 90)}});
        // Note 70 wakes the sleeping voice, which leaves the voice of 62, released at 1500, for
        // note 72.
        EXPECT_EQ(patch.VoiceOf(70), had_60);
        EXPECT_EQ(patch.VoiceOf(72), had_62);
        EXPECT_FALSE(patch.rig.synth->voices[size_t(had_60)]->suspended);
    }
}

TEST(VoiceChoice, ChangingTheChannelReleasesEveryVoice) {
    GatePatch patch(4);
    patch.rig.Render(512, 64, {{100, NoteOnMsg(60, 90, 3)}, {100, NoteOnMsg(62, 90, 4)}});
    EXPECT_EQ(patch.Held().size(), 2u);
    patch.rig.Set(patch.rig.notes, "Channel", "3");
    // No events are sent, so only the channel change can have released the two notes.
    patch.rig.Render(512, 64);
    EXPECT_TRUE(patch.Held().empty());
    // Only channel index 3 is heard now.
    patch.rig.Render(512, 64, {{1100, NoteOnMsg(60, 90, 2)}, {1100, NoteOnMsg(61, 90, 3)}});
    // The third render covers 1024 to 1535, so both notes at 1100 are played into it, and the one
    // on channel 2 is ignored.
    EXPECT_EQ(patch.Held(), (NoteSet{{3, 61}}));
}

TEST(VoiceChoice, OnlyTheVoiceThatReadsMidiHoldsTheMidiRingBack) {
    // More messages than the ring holds: unread readers on the other voices
    // would make it refuse writes.
    GatePatch patch(4);
    Events events;
    for (int32_t i = 0; i < 1500; ++i) {
        // The last pair, i = 1499, falls at 30080 and 30090, before the closing note at 31000. The
        // pitches run from 40 to 69, so that note, 90, cannot be confused with them.
        events.insert({SampleTime(100 + 20 * i), NoteOnMsg(40 + i % 30, 90)});
        events.insert({SampleTime(110 + 20 * i), NoteOffMsg(40 + i % 30)});
    }
    events.insert({31000, NoteOnMsg(90, 90)});
    patch.rig.Render(32000, 256, events);
    // Checked together with the held note: no write was refused, and the last message still
    // reached a voice after 3000 others.
    EXPECT_EQ(patch.rig.midi->out->refused(), 0u);
    EXPECT_EQ(patch.Held(), (NoteSet{{0, 90}}));
}

}  // namespace
}  // namespace tl::poly_test
