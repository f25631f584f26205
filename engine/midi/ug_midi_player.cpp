/*
 * Plays a loaded MIDI file through one routine, Step, that keeps rescheduling itself. Open loads
 * the file, sets the rate, rewinds the tracks and schedules the first Step; LoadFile must come
 * first because the rate depends on the layout it fills in. Each Step sends what is due at
 * current_tick_, picks the nearer of the next clock and the next track event, and turns the
 * distance in ticks into samples. Tempo changes from the input or the file end in SetRate, which
 * replaces the samples-per-tick fraction that later steps use.
 */
#include "engine/midi/ug_midi_player.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/tl_audio_master.h"
#include "registry/module_registry.h"

namespace tl {

namespace {

constexpr uint32_t kTimingClock = 0xF8;
constexpr uint32_t kStart = 0xFA;
constexpr uint32_t kStop = 0xFC;

}  // namespace

void ug_midi_player::ListInterface(InterfaceList& list) {
    list.Add(kFileName, ValuePlug(&file_name_, DR_IN, DT_TEXT, "File Name", "popcorn", "mid", IO_EDITOR_HINT,
                                  "A MIDI filename(*.mid)"));
    list.Add(kTempo, AudioPlug(&tempo_in_, DR_IN, "Tempo", "12", "16,5,16,5", IO_NOT_POLY_SENSITIVE, "10V = 100 bpm"));
    list.Add(kMidiOut, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", ""));
    list.Add(kIgnoreTempo, ValuePlug(&ignore_tempo_, DR_PARAMETER, DT_BOOL, "Ignore MIDI tempo Changes", "0", "", 0,
                                     "Tempo is usually set by the MIDI file, this setting overrides it."));
    list.Add(kLoopMode, ValuePlug(&loop_, DR_PARAMETER, DT_BOOL, "Loop Mode", "0", "", 0,
                                  "Entire sequence loops from end, back to beginning"));
}

void ug_midi_player::Open() {
    ug_base::Open();
    SetRoutine(&ug_midi_player::IdleRoutine);
    loaded_ = LoadFile();
    if (!loaded_) return;
    sample_rate_ = std::max<uint64_t>(1, uint64_t(std::llround(master->sample_rate())));
    // Cleared before SetTempo, which would otherwise rescale a fraction left from before.
    remainder_ = 0;
    SetTempo(InputTempo());
    Rewind();
    next_clock_tick_ = 0;
    step_time_ = clock;
    started_ = ended_ = draining_ = false;
    ScheduleRoutine(clock, static_cast<EventRoutine>(&ug_midi_player::Step));
}

bool ug_midi_player::LoadFile() {
    // Noted even if loading fails, so that OnPlugStateChange can tell a new name from the one
    // tried here.
    loaded_name_ = file_name_;
    tracks_.clear();
    const std::string name = file_name_;
    switch (master->registry().ReadWholeFile(name, "mid", kMaxFileBytes, bytes_)) {
    case ModuleRegistry::FileRead::kRead: break;
    case ModuleRegistry::FileRead::kMissing:
        Message("Cannot Find/Load this file.  Check your Audio Preferences MIDI path setting: " + name);
        return false;
    case ModuleRegistry::FileRead::kTooLarge:
        Message("The MIDI file " + name + " is too large to play");
        return false;
    case ModuleRegistry::FileRead::kFailed:
        Message("The MIDI file " + name + " cannot be read");
        return false;
    }
    // A non-empty result is the reason for refusing the file; damage that still allows playing is
    // reported separately below.
    const std::string refused = smf::ReadLayout(bytes_, layout_);
    if (!refused.empty()) {
        Message(refused + ": " + name);
        bytes_.clear();
        return false;
    }
    if (layout_.unknown_chunks > 0) Message("We've hit (and skipped over) an UNKNOWN CHUNK\n");
    if (!layout_.damage.empty())
        Message("The MIDI file " + name + " is damaged (" + layout_.damage + "); it plays up to the damage");
    if (layout_.tracks.empty()) {
        Message("The MIDI file " + name + " holds no track");
        return false;
    }
    tracks_.resize(layout_.tracks.size());
    // At least one clock per tick: a division under 24 must not stop the
    // clock (a step that never advances would hold the audio thread).
    clock_interval_ = std::max<uint64_t>(1, uint64_t(layout_.ticks_per_quarter / 24.0));
    return true;
}

double ug_midi_player::InputTempo() const {
    // A float carries about 7 digits: to 1/10000 bpm, so that 12 V is 120
    // bpm exactly, not what the float nearest 1.2 times 100 would give.
    return std::round(double(CurrentSample(GetPlug(kTempo))) * 1000000.0) / 10000.0;
}

void ug_midi_player::SetTempo(double bpm) {
    if (!(bpm > 10.0)) bpm = 10.0;  // NaN too
    bpm = std::min(bpm, 300.0);
    // Tempo as a whole number of 1/10000 bpm keeps the rate an exact ratio. At 44100 Hz, 120 bpm
    // and 480 ticks per quarter it reduces to 735/16, or 45.9375 samples per tick.
    const uint64_t bpm_e4 = uint64_t(std::llround(bpm * 10000.0));
    bpm_ = double(bpm_e4) / 10000.0;
    // sample rate x 60 / (bpm x ticks per quarter)
    SetRate(sample_rate_ * 600000u * layout_.quarter_den, bpm_e4 * layout_.quarter_num);
}

// Expects a nonzero value; Step passes on only those. 500000 microseconds make 120 bpm. A tempo
// outside 10 to 300 goes through SetTempo to be limited, and one inside keeps its exact
// microseconds in the ratio.
void ug_midi_player::SetFileTempo(uint32_t microseconds) {
    const double bpm = 60000000.0 / double(microseconds);
    if (bpm < 10.0 || bpm > 300.0) return SetTempo(bpm);
    bpm_ = bpm;
    // sample rate x seconds per quarter / ticks per quarter
    SetRate(sample_rate_ * microseconds * layout_.quarter_den, uint64_t(1000000) * layout_.quarter_num);
}

void ug_midi_player::SetRate(uint64_t num, uint64_t den) {
    // Reducing the fraction keeps the products in Step small.
    const uint64_t divisor = std::gcd(num, den);
    num /= divisor;
    den /= divisor;
    // The carried part keeps its size in the new unit, rounded down: 8/16 becomes 2/5 when the
    // denominator changes from 16 to 5.
    if (den != rate_den_)
        remainder_ = uint64_t(static_cast<long double>(remainder_) * den / static_cast<long double>(rate_den_));
    rate_num_ = num;
    rate_den_ = den;
    // The remainder must stay below one whole sample, even if the conversion above rounded up.
    remainder_ = std::min(remainder_, den - 1);
}

// Puts each track back on its first event, whose delta is also its absolute tick. The clock
// position and step_time_ are left alone, so the caller decides how they continue.
void ug_midi_player::Rewind() {
    const std::span<const uint8_t> file(bytes_);
    for (size_t i = 0; i < tracks_.size(); ++i) {
        Track& t = tracks_[i];
        t.reader = smf::TrackReader(layout_.tracks[i]);
        t.active = t.reader.Next(file, t.pending);
        t.next_tick = t.active ? t.pending.delta : 0;
    }
    current_tick_ = 0;
    next_wake_tick_ = 0;
}

void ug_midi_player::Send(uint32_t data) {
    midi_out_->Write(clock, data);
    // Lets Step wake the receivers once for all the messages it wrote.
    wrote_ = true;
}

void ug_midi_player::Step() {
    wrote_ = false;
    // A draining step is still on the same tick, whose Start and clock have already gone out.
    if (!draining_) {
        // Start first: a receiver counts the first clock after Start as the
        // first beat.
        if (!started_) {
            started_ = true;
            Send(kStart);
        }
        if (next_clock_tick_ == current_tick_) {
            Send(kTimingClock);
            // With 480 ticks per quarter the interval is 20, so clocks fall on ticks 0, 20, 40 and
            // so on.
            next_clock_tick_ += clock_interval_;
        }
    }
    if (draining_ || next_wake_tick_ == current_tick_) {
        draining_ = false;
        const std::span<const uint8_t> file(bytes_);
        // Shared by all tracks, so the limit holds for the whole step. The event that finds it
        // used up stays pending for the next step.
        int32_t budget = kEventsPerStep;
        uint64_t next_wake = kNever;
        for (Track& t : tracks_) {
            // Events with a delta of 0 keep the same next_tick and are sent in this same loop, in
            // file order.
            while (t.active && current_tick_ >= t.next_tick) {
                if (budget-- == 0) {
                    draining_ = true;
                    break;
                }
                const smf::Event& e = t.pending;
                if (e.kind == smf::Event::kChannel) {
                    Send(uint32_t(e.status) | uint32_t(e.data1) << 8 | uint32_t(e.data2) << 16);
                } else if (e.kind == smf::Event::kMeta && !ignore_tempo_ && !layout_.smpte) {
                    // SMPTE time does not follow the tempo map.
                    if (const uint32_t us = smf::TempoOf(file, e)) SetFileTempo(us);
                }
                // Overwrites t.pending, which e refers to, so e must not be used after this.
                t.active = t.reader.Next(file, t.pending);
                if (t.active) t.next_tick += t.pending.delta;
            }
            if (draining_) break;
            if (t.active) next_wake = std::min(next_wake, t.next_tick);
        }
        // Returns without touching current_tick_, step_time_ or remainder_, so the extra samples
        // spent here do not shift later ticks.
        if (draining_) {
            // The rest of this tick's events follow one sample later.
            ScheduleRoutine(clock + 1, static_cast<EventRoutine>(&ug_midi_player::Step));
            if (wrote_) WakeReceivers(GetPlug(kMidiOut));
            return;
        }
        next_wake_tick_ = next_wake;
        // No track has an event left.
        if (next_wake_tick_ == kNever) {
            uint64_t file_ticks = 0;
            for (const smf::TrackSpan& s : layout_.tracks) file_ticks = std::max(file_ticks, s.length_ticks);
            // A file with no length must not loop, as it would restart on the same sample without
            // end.
            if (loop_ && file_ticks > 0) {
                // The clock keeps its phase across the loop point, so it
                // never sends two clocks at one tick.
                const uint64_t to_clock = next_clock_tick_ - current_tick_;
                // Rewind sets the current and wake ticks to 0, so the distance below is 0 and the
                // next Step plays tick 0 at the same step_time_.
                Rewind();
                // If the end came at tick 470 with the next clock due at 480, that clock is now
                // due at tick 10.
                next_clock_tick_ = to_clock;
            } else if (!ended_) {
                ended_ = true;
                Send(kStop);
                ScheduleRoutine(clock + SampleTime(master->sample_rate() * 0.5f),
                                static_cast<EventRoutine>(&ug_midi_player::RequestEngineStop));
            }
        }
    }
    // At most a clock interval (a few thousand ticks) ahead, so none of
    // these products can overflow.
    const uint64_t next = std::min(next_clock_tick_, next_wake_tick_);
    const uint64_t ticks = next - current_tick_;
    // Whole samples and fraction are worked out apart. At 735/16, 20 ticks with no remainder give
    // 900 whole samples and 300/16 more: 918 samples, with 12/16 carried on.
    const uint64_t rest = ticks * (rate_num_ % rate_den_) + remainder_;
    step_time_ += SampleTime(ticks * (rate_num_ / rate_den_) + rest / rate_den_);
    remainder_ = rest % rate_den_;
    current_tick_ = next;
    // Scheduled from step_time_ and not from clock, so a step delayed by draining does not push
    // back those after it.
    ScheduleRoutine(step_time_, static_cast<EventRoutine>(&ug_midi_player::Step));
    if (wrote_) WakeReceivers(GetPlug(kMidiOut));
}

void ug_midi_player::RequestEngineStop() { master->RequestStop(); }

void ug_midi_player::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    // Without a loaded file there is no valid layout to work out a rate from, so only a new file
    // name matters.
    if (!loaded_ && link->destination != GetPlug(kFileName)) return;
    if (link->destination == GetPlug(kTempo)) {
        // Takes effect from the next distance Step works out, and holds until a tempo event in the
        // file replaces it, unless those are ignored.
        SetTempo(InputTempo());
    } else if (link->destination == GetPlug(kFileName) && file_name_ != loaded_name_) {
        Message("Filename change will take effect next time you push 'Play'");
    }
}

}  // namespace tl
