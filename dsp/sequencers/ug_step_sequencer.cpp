/*
 * Plays stored patterns as MIDI, one Tick at a time. With internal sync TickRoutine schedules its
 * own successor; with MIDI sync OnMidiIn calls Tick for each clock message while running. A Tick
 * sends a clock, advances both players and calls NextBar once the bar's length is reached. NextBar
 * picks the pattern, has Fill turn it into a bar where needed and starts a player on it. Notes
 * leave through Send, which records each note's transposition so that SendNoteOff can end the same
 * pitch.
 */
#include "dsp/sequencers/ug_step_sequencer.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

namespace {

constexpr uint32_t kClock = 0xF8, kStart = 0xFA, kContinue = 0xFB, kStop = 0xFC;
// tick_count wraps at a whole number of beat-light periods while a bar of
// length 0 plays, which never ends.
constexpr int32_t kTickWrap = 48 * 1024;

}  // namespace

ug_step_sequencer::ug_step_sequencer() {
    SetFlag(UG_NEVER_SUSPEND, true);
    // Real shifts run from -60 to 67, so the marker can't be mistaken for one.
    note_transpose_.fill(kNotSounding);
}

void ug_step_sequencer::ListInterface(InterfaceList& list) {
    list.Add(kChannel, ValuePlug(&channel, DR_IN, DT_ENUM, "Channel", "0",
                                 "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                                 IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
    list.Add(kMidiIn, ValuePlug(&sync_in_, DR_IN, DT_MIDI, "MIDI In", "0", "", 0,
                                "Used to Sync tempo to an external MIDI clock source."));
    list.Add(kIgnoreProgramChange, ValuePlug(&ignore_program_change, DR_PARAMETER, DT_BOOL, "Ignore Program Change",
                                             "0", "", 0,
                                             "Prevents this responding to patch changes from 'Patch Select' module"));
    list.Add(kMidiOut, ValuePlug(&midi_out, DR_OUT, DT_MIDI, "MIDI Out", "", "", 0,
                                 "Connect this to a Synth.  Also outputs MIDI time sync info."));
    list.Add(kSync, ValuePlug(&sync_, DR_PARAMETER, DT_ENUM, "Sync", "0", "Internal,MIDI In", 0,
                              "Synchronise Timing to MIDI Input, or Self-Generate Timing"));
}

// Must come before Open, which passes the tempo stored here through SetTempo to bound it and
// derive the tick length.
void ug_step_sequencer::TakeStoredValues(const StoredValues& values) {
    ug_control::TakeStoredValues(values);
    patterns_ = values.patterns;
    if (patterns_) tempo_ = patterns_->tempo;
}

void ug_step_sequencer::SetTempo(float bpm) {
    // NaN becomes the slowest tempo.
    if (!(bpm > 1.0f)) bpm = 1.0f;
    if (!(bpm < 300.0f)) bpm = 300.0f;
    tempo_ = bpm;
    // 24 ticks per quarter note make bpm * 24 / 60 ticks a second, hence 0.4. At 120 bpm and 48000
    // Hz that is 48 ticks a second, or 1000 samples each.
    tick_length_ = master->sample_rate() / (bpm * 0.4f);
    // Makes the next NextBar refill a bar even if the pattern is unchanged.
    force_reload_ = 1;
}

void ug_step_sequencer::Open() {
    ug_control::Open();
    SetTempo(tempo_);
    tick_count_ = 0;
    tick_fraction_ = 0.0f;
    song_position_ = 0;
    song_done_ = false;
    running_ = false;
    bars_[0].Clear();
    bars_[1].Clear();
    current_bar_ = 0;
    players_ = {};
    // Comes after the resets, since it reads the song position, the players and the bars. The
    // reload that SetTempo requested makes it fill a first bar.
    NextBar();
    if (sync_ == 0) {
        ScheduleRoutine(clock, static_cast<EventRoutine>(&ug_step_sequencer::TickRoutine));
        tick_scheduled_ = true;
        // Start is written here so that it goes out ahead of the first clock, which TickRoutine
        // sends.
        midi_out->Write(clock, kStart);
        WakeReceivers(GetPlug(kMidiOut));
    }
}

void ug_step_sequencer::Process(int32_t count) {
    TransferMidi(sync_in_, channel, 0);
    ug_base::Process(count);
}

void ug_step_sequencer::HandleEvent(ug_event* e) {
    if (e->kind == UET_MIDI)
        OnMidiIn(uint32_t(e->param1));
    else
        ug_control::HandleEvent(e);
}

void ug_step_sequencer::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    // Back to the own tempo: ticks start again from now.
    if (link->destination == GetPlug(kSync) && sync_ == 0 && !tick_scheduled_) {
        // tick_scheduled_ keeps a single chain of ticks. If sync goes to MIDI and back before the
        // pending tick has run, a second chain would double the tempo.
        ScheduleRoutine(clock, static_cast<EventRoutine>(&ug_step_sequencer::TickRoutine));
        tick_scheduled_ = true;
    }
}

uint32_t ug_step_sequencer::OutputChannel() const { return uint32_t(std::max<int32_t>(channel, 0) & 0x0F); }

void ug_step_sequencer::ScheduleNextTick() {
    tick_scheduled_ = false;
    if (sync_ != 0) return;
    const float t = tick_length_ + tick_fraction_;
    const float whole = std::floor(t);
    tick_fraction_ = t - whole;
    ScheduleRoutine(clock + SampleTime(whole), static_cast<EventRoutine>(&ug_step_sequencer::TickRoutine));
    tick_scheduled_ = true;
}

void ug_step_sequencer::Tick() {
    midi_out->Write(clock, kClock);
    RunPlayer(players_[1]);
    RunPlayer(players_[0]);
    WakeReceivers(GetPlug(kMidiOut));
    const int32_t beat_phase = tick_count_ % 48;
    if (beat_phase == 0 || beat_phase == 12) {
        beat_light_.store(beat_phase == 0 ? 100 : 0, std::memory_order_relaxed);
        MarkDocumentChanged();
    }
    ++tick_count_;
    // The count has already moved on, so a bar of length 6 plays its ticks 0 to 5 before NextBar
    // runs, and the new bar's first events wait for the next Tick.
    const int32_t length = bars_[size_t(current_bar_)].length;
    if (length > 0 && tick_count_ >= length)
        NextBar();
    else if (tick_count_ >= kTickWrap)
        tick_count_ -= kTickWrap;
}

// Sends what is due on this tick. Deltas of 0, 5 and 1 play on ticks 0, 5 and 6, and an event of
// delta 0 goes out on the same tick as a note or message before it, because the loop goes on after
// Send.
void ug_step_sequencer::RunPlayer(Player& player) {
    while (player.Active()) {
        const MidiBar::Event& e = (*player.bar)[player.index];
        if (player.waited != e.delta) {
            ++player.waited;
            return;
        }
        ++player.index;
        player.waited = 0;
        // An empty event only marks time.
        if (e.data == 0) return;
        Send(e.data);
    }
}

void ug_step_sequencer::Send(uint32_t data) {
    const uint32_t status = data & 0xF0;
    if (status >= 0xF0) {
        midi_out->Write(clock, data);
        return;
    }
    const auto note = int32_t((data >> 8) & 0x7F);
    const uint32_t rest = data & 0xFFFF0000u;
    if (status == 0x80) {
        SendNoteOff(note, (data >> 16) & 0x7F);
        return;
    }
    if (status == 0x90) {
        // Stored under the untransposed note, because the bar's note-off carries that number and
        // transpose_ may have changed by then.
        note_transpose_[size_t(note)] = transpose_;
        // SendNoteOff repeats this clamp: a stored 120 shifted by 12 starts as 127 and must also
        // end as 127.
        const auto played = uint32_t(std::clamp(note + transpose_, 0, 127));
        midi_out->Write(clock, 0x90u | OutputChannel() | played << 8 | rest);
        return;
    }
    midi_out->Write(clock, status | OutputChannel() | (data & 0xFFFFFF00u));
}

void ug_step_sequencer::SendNoteOff(int32_t stored_note, uint32_t velocity) {
    const int32_t shift = note_transpose_[size_t(stored_note)];
    // Already ended (a stop came between): nothing is sounding to end.
    if (shift == kNotSounding) return;
    note_transpose_[size_t(stored_note)] = kNotSounding;
    const auto played = uint32_t(std::clamp(stored_note + shift, 0, 127));
    midi_out->Write(clock, 0x80u | OutputChannel() | played << 8 | velocity << 16);
}

// Ends only the notes marked as sounding. Their own note-offs may still be pending in a player;
// SendNoteOff drops those when they come.
void ug_step_sequencer::AllNotesOff() {
    for (int32_t note = 0; note < 128; ++note) SendNoteOff(note, 64);
    WakeReceivers(GetPlug(kMidiOut));
}

void ug_step_sequencer::Fill(MidiBar& bar, int32_t pattern) {
    // A player still reading the bar would read the new pattern's events.
    for (Player& p : players_)
        if (p.bar == &bar) p = {};
    if (!patterns_) {
        bar.Clear();
        bar.pattern = pattern;
        // Must not be 0: Tick calls NextBar only for a bar with a length.
        bar.length = MidiBar::kStepTicks;
        return;
    }
    if (patterns_->drums)
        FillDrumBar(*patterns_, pattern, bar);
    else
        FillStepBar(*patterns_, pattern, bar);
}

void ug_step_sequencer::NextBar() {
    tick_count_ = 0;
    int32_t pattern = patterns_ ? patterns_->current_pattern : -1;
    if (patterns_ && patterns_->song_mode && !song_done_) {
        // song_position_ moves on before the read, so the entry read is the old position.
        // song_done_ is set at the last entry, which keeps the index below kSongLength; later bars
        // take current_pattern instead.
        const bool at_end = song_position_ >= SequencerPatterns::kSongLength - 1;
        ++song_position_;
        pattern = patterns_->song[size_t(song_position_ - 1)];
        // The last entry, or a negative one, still plays; then the song ends.
        if (at_end || pattern < 0) {
            song_done_ = true;
            force_reload_ = 0;
        }
    }
    // Prefers player 0 but leaves it alone while it still has events, such as late note-offs of
    // the bar that just ended.
    Player& player = players_[0].Active() ? players_[1] : players_[0];
    if (pattern != bars_[size_t(current_bar_)].pattern || force_reload_) {
        current_bar_ ^= 1;
        MidiBar& bar = bars_[size_t(current_bar_)];
        // The other bar may already hold the pattern. A song that alternates two patterns fills
        // each bar once and then only swaps them.
        if (bar.pattern != pattern || force_reload_ == 1) Fill(bar, pattern);
        force_reload_ = 0;
    }
    // Set after Fill, which clears any player that still points at the bar it fills.
    player = {&bars_[size_t(current_bar_)], 0, 0};
    current_player_ = &player;
    playing_pattern_.store(pattern, std::memory_order_relaxed);
    MarkDocumentChanged();
}

void ug_step_sequencer::OnMidiIn(uint32_t data) {
    const uint32_t status = data & 0xFF;
    // Taken before the sync test, so transposing works with internal sync too. Note 60 means no
    // shift, and note 67 raises later notes by 7.
    if ((status & 0xF0) == 0x90 && ((data >> 16) & 0x7F) != 0) transpose_ = int32_t((data >> 8) & 0x7F) - 60;
    if (sync_ == 0) return;
    switch (status) {
    case kClock:
        if (running_) Tick();
        break;
    case kStart:
        running_ = true;
        AllNotesOff();
        // The player and tick_count_ go back together, or the bar would end before or after its
        // events.
        current_player_->index = 0;
        current_player_->waited = 0;
        tick_count_ = 0;
        midi_out->Write(clock, kStart);
        break;
    // Unlike Start, keeps the players and the tick count, so the bar goes on from where Stop left
    // it.
    case kContinue:
        running_ = true;
        midi_out->Write(clock, kContinue);
        break;
    case kStop:
        running_ = false;
        midi_out->Write(clock, kStop);
        AllNotesOff();
        break;
    default: return;
    }
    WakeReceivers(GetPlug(kMidiOut));
}

}  // namespace tl
