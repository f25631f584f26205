// "MIDI Player": plays a Standard MIDI File into its "MIDI Out", with MIDI
// clock (24 per quarter note), Start and Stop, following the file's tempo or
// its "Tempo" input (10 V = 100 bpm), once or in a loop. The file is read
// when the engine is built (Open), never on the audio thread; playing is a
// self-scheduling step that runs at the next due tick, carrying the
// fraction of a sample from step to step so that tick t of a file plays at
// sample floor(t x samples per tick) whatever the steps in between. Samples
// per tick are kept as an exact fraction (sample rate in whole Hz, tempo to
// 1/10000 bpm or the file's microseconds), so no rounding drifts.
//
// At the end of a file that does not loop it sends Stop and asks the engine
// to stop half a second later (an offline render may end there).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/midi/midi_file.h"
#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_player final : public ug_base {
public:
    enum Plug : int32_t { kFileName, kTempo, kMidiOut, kIgnoreTempo, kLoopMode };
    // Largest file read.
    static constexpr uint64_t kMaxFileBytes = 64u << 20;
    // Events one step handles before it lets the rest wait a sample: a file
    // that crams many events onto one tick cannot hold the audio thread long.
    static constexpr int32_t kEventsPerStep = 256;

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_player>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_player"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: reads the file and schedules the first step.
    void Open() override;

    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Any thread, after Open: whether a file was loaded, and its layout.
    bool loaded() const { return loaded_; }
    const smf::FileLayout& layout() const { return layout_; }
    // Audio thread (or after a run): the tempo now, in bpm.
    double tempo() const { return bpm_; }

private:
    struct Track {
        smf::TrackReader reader;
        smf::Event pending;   // the next event, not yet due
        uint64_t next_tick = 0;
        bool active = false;  // pending holds an event
    };
    static constexpr uint64_t kNever = ~uint64_t(0);

    // Construction: the whole file into bytes_ and the layout checked; false
    // (reported) when there is nothing to play.
    bool LoadFile();
    // Audio thread (and Open). SetTempo limits bpm to 10..300;
    // SetFileTempo takes a tempo event's microseconds per quarter note.
    double InputTempo() const;
    void SetTempo(double bpm);
    void SetFileTempo(uint32_t microseconds);
    // Samples per tick = num / den (reduced); the carried fraction is
    // re-expressed in the new denominator.
    void SetRate(uint64_t num, uint64_t den);
    void Rewind();
    void Step();
    void RequestEngineStop();
    // Sends one channel message of a track and reads its next event.
    void Send(uint32_t data);

    std::string file_name_;
    std::string loaded_name_;
    float* tempo_in_ = nullptr;
    UMidiBuffer* midi_out_ = nullptr;
    bool ignore_tempo_ = false;
    bool loop_ = false;

    std::vector<uint8_t> bytes_;
    smf::FileLayout layout_;
    std::vector<Track> tracks_;
    bool loaded_ = false;
    bool loops_ = false;        // loop mode and a file at least one tick long
    double bpm_ = 120.0;
    uint64_t sample_rate_ = 44100;  // whole Hz
    uint64_t rate_num_ = 0;         // samples per tick, as a fraction
    uint64_t rate_den_ = 1;
    uint64_t remainder_ = 0;        // the fraction of a sample carried, over rate_den_
    uint64_t current_tick_ = 0;
    uint64_t next_wake_tick_ = 0;
    uint64_t next_clock_tick_ = 0;
    uint64_t clock_interval_ = 1;
    SampleTime step_time_ = 0;  // when the current tick is due
    bool started_ = false;      // Start sent
    bool ended_ = false;        // Stop sent
    bool draining_ = false;     // a step is finishing the events of its tick
    bool wrote_ = false;
};

}  // namespace tl
