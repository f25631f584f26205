// "Step Sequencer" and "Drum Sequencer": play the patterns of a sequencer
// panel as MIDI on "MIDI Out", with MIDI clock, start and stop. The module
// ticks 24 times per quarter note, from its own tempo (the fraction of a
// sample carried from tick to tick) or from MIDI clock on "MIDI In" between
// Start and Stop. One pattern at a time becomes a bar of timed events; two
// bars and two players alternate, so the note-offs a bar leaves pending still
// go out while the next bar starts. A note received on "MIDI In" transposes
// the notes that start after it; sounding notes end at the pitch they began
// with. In song mode the song chain picks the pattern of each bar until an
// entry is negative or the chain ends.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "dsp/sequencers/midi_bar.h"
#include "engine/controls/ug_control.h"

namespace tl {

class ug_step_sequencer : public ug_control {
public:
    enum Plug : int32_t { kChannel, kMidiIn, kIgnoreProgramChange, kMidiOut, kSync };
    static constexpr int32_t kTicksPerQuarter = 24;

    ug_step_sequencer();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_step_sequencer>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_step_sequencer"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: the panel's patterns, song and tempo.
    void TakeStoredValues(const StoredValues& values) override;
    void Open() override;

    // Audio thread.
    void Process(int32_t count) override;
    void HandleEvent(ug_event* e) override;
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;
    // Audio thread (construction before Open): beats per minute, 1 to 300.
    void SetTempo(float bpm);

    // Any thread: what the panel shows.
    int32_t BeatLight() const { return beat_light_.load(std::memory_order_relaxed); }
    int32_t PlayingPattern() const { return playing_pattern_.load(std::memory_order_relaxed); }
    // Audio thread (tests: the engine stopped): samples per tick.
    float TickLength() const { return tick_length_; }

private:
    static constexpr int32_t kNotSounding = 9999;
    struct Player {
        const MidiBar* bar = nullptr;
        int32_t index = 0;   // the current event
        int32_t waited = 0;  // ticks since the previous event
        bool Active() const { return bar && index < bar->size(); }
    };

    void Tick();
    void TickRoutine() { Tick(); ScheduleNextTick(); }
    void ScheduleNextTick();
    void RunPlayer(Player& player);
    void NextBar();
    void Fill(MidiBar& bar, int32_t pattern);
    void Send(uint32_t data);
    void SendNoteOff(int32_t stored_note, uint32_t velocity);
    void AllNotesOff();
    void OnMidiIn(uint32_t data);
    uint32_t OutputChannel() const;

    int16_t sync_ = 0;  // 0 internal, 1 MIDI In
    midi_input sync_in_;
    std::shared_ptr<const SequencerPatterns> patterns_;
    float tempo_ = 120.0f;
    float tick_length_ = 0.0f;
    float tick_fraction_ = 0.0f;
    bool tick_scheduled_ = false;
    bool running_ = false;  // MIDI In sync: between Start and Stop
    int32_t tick_count_ = 0;
    int32_t song_position_ = 0;
    bool song_done_ = false;
    int8_t force_reload_ = 1;
    std::array<MidiBar, 2> bars_;
    int32_t current_bar_ = 0;
    std::array<Player, 2> players_;
    Player* current_player_ = &players_[0];
    int32_t transpose_ = 0;
    std::array<int32_t, 128> note_transpose_;
    std::atomic<int32_t> beat_light_{0};
    std::atomic<int32_t> playing_pattern_{MidiBar::kNoPattern};
};

}  // namespace tl
