/*
 * Splits the work between the prototype and the voices' own instances. On the prototype, StartNote
 * and EndNote follow the last held note, ask the container for a voice and send that voice's note
 * source a kStartGlide event. On an instance, note, bend and glide events set targets and steps,
 * which MainRoutine turns into samples until nothing moves and it hands over to the idle routine.
 * Handlers that change an output therefore call StartMainRoutine, and static_countdown keeps the
 * pitch output written for a block after its last change.
 */
#include "engine/midi/ug_midi_to_cv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {

namespace {

constexpr float kVoltsPerSemitone = 0.008333334f;  // 1 V/octave, stored x 0.1
constexpr float kVelocityScale = 0.007874016f;     // 1/127
constexpr float kBendGlideSeconds = 0.016666668f;  // a bend reaches its target in 1/60 s

int32_t FloatBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float BitsFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Whole samples until a glide reaches its target, at most limit.
int32_t StepsLeft(float target, float now, float step, int32_t limit) {
    // Half a step is added to round to the nearest count: 0.1 to go at 0.03 a step is 3.33, plus
    // 0.5 is 3.83, so 3 steps. Comparing with the limit as a float keeps a very long glide from
    // overflowing the integer.
    const float steps = (target - now) / step + 0.5f;
    return steps <= 0.0f ? 0 : steps >= float(limit) ? limit : int32_t(steps);
}

float NotePitch(int32_t note) { return float(note - 69) * kVoltsPerSemitone + 0.5f; }

}  // namespace

ug_midi_to_cv::ug_midi_to_cv() = default;

void ug_midi_to_cv::ListInterface(InterfaceList& list) {
    // The base's plugs come first because the Plug enumerators count on from kNoteSourcePlugCount.
    // Gate, velocity and aftertouch name no buffer variable, as Open attaches them to their
    // smart_output.
    ug_notesource::ListInterface(list);
    list.Add(kBendRange, ValuePlug(&bend_range_, DR_IN, DT_ENUM, "Bend Range", "12", "range 0,12", 0,
                             "Maximum MIDI bender range in semitones"));
    list.Add(kGate, AudioPlug(nullptr, DR_OUT, "Gate", "0", "", 0, "Use this to control an envelope (ADSR)"));
    list.Add(kPitch, AudioPlug(&pitch_out_, DR_OUT, "Pitch", "0", "", 0,
                             "Use this to control an Oscillator or Filter Pitch"));
    list.Add(kVelocity, AudioPlug(nullptr, DR_OUT, "Velocity", "0", "", 0,
                             "Provides MIDI velocity level (How fast you hit the key)"));
    list.Add(kAftertouch, AudioPlug(nullptr, DR_OUT, "Aftertouch", "0", "", 0, "Provides MIDI Aftertouch level"));
    list.Add(kMonoMode, ValuePlug(&mono_mode_, DR_IN, DT_ENUM, "Mono Mode", "0", "On=1,Off=0", IO_IGNORE_PROGRAM_CHANGE,
                             "Limit sound to one voice. Enables the Retrigger option"));
    list.Add(kRetrigger, ValuePlug(&retrigger_, DR_IN, DT_ENUM, "Retrigger", "1", "On=1,Off=0", IO_IGNORE_PROGRAM_CHANGE,
                             "Retrigger Envelopes when playing legato (you hit a note before releasing "
                             "previous). Used with Mono Mode."));
    list.Add(kPortamento, AudioPlug(&portamento_, DR_IN, "Portamento Time", "0", "", IO_NOT_POLY_SENSITIVE | IO_IGNORE_PROGRAM_CHANGE,
                             "Time for pitch to slide to a new note (When you play legato)"));
}

void ug_midi_to_cv::Open() {
    ug_notesource::Open();
    gate_.Attach(this, GetPlug(kGate));
    velocity_.Attach(this, GetPlug(kVelocity));
    aftertouch_.Attach(this, GetPlug(kAftertouch));
    static_countdown = BlockSize();
    SetRoutine(&ug_midi_to_cv::MainRoutine);
}

void ug_midi_to_cv::Resume() {
    ug_notesource::Resume();
    gate_.Resume();
    velocity_.Resume();
    aftertouch_.Resume();
}

void ug_midi_to_cv::HandleEvent(ug_event* e) {
    switch (e->kind) {
    case kStartGlide: StartGlide(BitsFloat(e->param1), BitsFloat(e->param2)); break;
    case kGateUpdate:
        // The routine may have gone idle in the samples since the note.
        StartMainRoutine();
        gate_.Set(e->time, BitsFloat(e->param1));
        break;
    default: ug_notesource::HandleEvent(e); break;
    }
}

float ug_midi_to_cv::GlideSeconds() const {
    const float volts = CurrentSample(GetPlug(kPortamento)) * 10.0f;
    // The terms reduce to 2^(volts - 8.67), so each volt doubles the time: 0 V gives about 2.5 ms
    // and 10 V about 2.5 s.
    return std::exp2(((volts - 2.0f) * 12000.0f * 0.1f - 8000.0f) / 1200.0f);
}

// --- Prototype: notes from MIDI ----------------------------------------------

void ug_midi_to_cv::StartNote(SampleTime time, int32_t ch, int32_t note, int32_t velocity) {
    const float target = NotePitch(note);
    legato_target_ = target;
    // With no note held, or portamento at zero, the pitch jumps. Otherwise the glide starts from
    // legato_now_, the point an unfinished glide has reached, so a third legato note does not leap
    // to the second note's pitch first.
    if (held_note_ < 0 || CurrentSample(GetPlug(kPortamento)) == 0.0f) {
        legato_now_ = target;
        legato_step_ = 0.0f;
    } else {
        legato_step_ = (target - legato_now_) / (GlideSeconds() * master->sample_rate());
        StartMainRoutine();
    }
    held_note_ = note;
    if (!container) return;
    const int32_t v = container->NoteOn(time, ch, note, velocity, mono_mode_ ? 0 : -1);
    ug_base* source = container->voices[size_t(v)]->note_source;
    if (!source) return;
    source->AddEventWaking(source->NewEvent(time, kStartGlide, FloatBits(legato_now_), FloatBits(legato_target_)));
}

void ug_midi_to_cv::EndNote(SampleTime time, int32_t ch, int32_t note, int32_t velocity) {
    // Only releasing the newest note ends the legato: with 60 held, then 62, letting go of 60
    // leaves held_note_ at 62 and the next note still glides.
    if (note == held_note_) held_note_ = -1;
    ug_notesource::EndNote(time, ch, note, velocity);
}

// --- Voice: note events --------------------------------------------------------

void ug_midi_to_cv::StartMainRoutine() {
    Wake();
    SetRoutine(&ug_midi_to_cv::MainRoutine);
}

void ug_midi_to_cv::ScheduleGate(SampleTime time, float level) {
    // The level travels with the event: a note-off that arrives before a
    // note-on's gate rise cannot cancel the rise, only follow it.
    AddEventWaking(NewEvent(time, kGateUpdate, FloatBits(level)));
}

void ug_midi_to_cv::OnNoteOn(int32_t ch, int32_t note, int32_t velocity) {
    voice_note = int16_t(note);
    voice_channel = int16_t(ch);
    StartMainRoutine();
    bend_now_ = bend_target_ = ChannelBend(ch) * float(bend_range_) * kVoltsPerSemitone;
    bend_step_ = 0.0f;
    if (retrigger_ || !mono_mode_) gate_.Set(clock, 0.0f);
    const float e = float(velocity) * kVelocityScale;
    // In mono mode the length grows with the size of the change, from 60 for an unchanged velocity
    // to about 120 for a full-scale one.
    const int32_t length = mono_mode_ ? int32_t((std::fabs(e - velocity_.value()) + 1.0f) * 60.0f) : 0;
    velocity_.SetValue(clock, e, length);
    ScheduleGate(clock + kGateDelay, 1.0f);
}

void ug_midi_to_cv::OnNoteOff(int32_t, int32_t, int32_t) {
    StartMainRoutine();
    gate_.Set(clock, 0.0f);
    // A note-on in the last three samples still has its rise queued: on at 100 and off at 101
    // means 0 now, 1 at 103 and 0 again at 104. Without this second fall the gate would stay high.
    ScheduleGate(clock + kGateDelay, 0.0f);
}

void ug_midi_to_cv::StartGlide(float start, float target) {
    StartMainRoutine();
    pitch_target_ = target;
    pitch_now_ = start;
    pitch_step_ = start == target ? 0.0f : (target - start) / (GlideSeconds() * master->sample_rate());
    SendStatus(GetPlug(kPitch), clock, (pitch_step_ != 0.0f || bend_step_ != 0.0f) ? ST_RUN : ST_ONE_OFF);
    static_countdown = BlockSize();
}

void ug_midi_to_cv::OnAftertouch(float value) {
    StartMainRoutine();
    aftertouch_.Set(clock, value);
}

void ug_midi_to_cv::OnPitchBend(float value) {
    const float target = float(bend_range_) * value * kVoltsPerSemitone;
    // A full bend over 12 semitones is 0.1; at 48000 Hz the glide lasts 800 samples, so the step
    // is 0.000125.
    const float step = (target - bend_now_) / (master->sample_rate() * kBendGlideSeconds);
    if (step == 0.0f) return;
    // Read before bend_step_ changes, so that ST_RUN is sent only when the pitch goes from still
    // to moving.
    const bool was_still = bend_step_ == 0.0f && pitch_step_ == 0.0f;
    bend_target_ = target;
    bend_step_ = step;
    StartMainRoutine();
    static_countdown = BlockSize();
    if (was_still) SendStatus(GetPlug(kPitch), clock, ST_RUN);
}

// --- Sample routine --------------------------------------------------------------

void ug_midi_to_cv::MainRoutine(int32_t offset, int32_t count) {
    bool all_static = true;
    if (legato_step_ != 0.0f) {
        all_static = false;
        // Dividing by the step keeps the test right for falling glides, where both terms are
        // negative. Only the position at the next note matters, so the whole run is added at once.
        if ((legato_target_ - legato_now_) / legato_step_ > float(count)) {
            legato_now_ += legato_step_ * float(count);
        } else {
            legato_now_ = legato_target_;
            legato_step_ = 0.0f;
        }
    }
    if (static_countdown > 0) {
        all_static = false;
        if (pitch_step_ != 0.0f || bend_step_ != 0.0f) {
            WriteGlides(offset, count);
        } else {
            std::fill(pitch_out_ + offset, pitch_out_ + offset + count, bend_now_ + pitch_now_);
            static_countdown -= count;
        }
    }
    gate_.Run(offset, count, all_static);
    velocity_.Run(offset, count, all_static);
    aftertouch_.Run(offset, count, all_static);
    if (all_static) SetRoutine(&ug_midi_to_cv::IdleRoutine);
}

void ug_midi_to_cv::WriteGlides(int32_t offset, int32_t count) {
    float* out = pitch_out_ + offset;
    int32_t done = 0;
    while (done < count) {
        // Each pass ends with the nearer glide: with 64 samples to write, 10 steps of pitch and 30
        // of bend left, the passes are 10 and 20 samples, and the last 34 hold the final pitch.
        int32_t n = count - done;
        if (pitch_step_ != 0.0f) n = StepsLeft(pitch_target_, pitch_now_, pitch_step_, n);
        if (bend_step_ != 0.0f) n = StepsLeft(bend_target_, bend_now_, bend_step_, n);
        for (int32_t i = 0; i < n; ++i) {
            pitch_now_ += pitch_step_;
            bend_now_ += bend_step_;
            out[done + i] = bend_now_ + pitch_now_;
        }
        done += n;
        // This is the half-step limit below which StepsLeft returns 0. Clearing the step here lets
        // the loop move on instead of repeating passes of no samples, and taking the target itself
        // drops the summed rounding error.
        if (pitch_step_ != 0.0f && (pitch_target_ - pitch_now_) / pitch_step_ < 0.5f) {
            pitch_now_ = pitch_target_;
            pitch_step_ = 0.0f;
        }
        if (bend_step_ != 0.0f && (bend_target_ - bend_now_) / bend_step_ < 0.5f) {
            bend_now_ = bend_target_;
            bend_step_ = 0.0f;
        }
        if (pitch_step_ == 0.0f && bend_step_ == 0.0f) {
            // Both glides are over: hold the final pitch for a block.
            std::fill(out + done, out + count, bend_now_ + pitch_now_);
            SendStatus(GetPlug(kPitch), clock + SampleTime(done), ST_STOP);
            // The tail just filled counts towards the steady block: with a BlockSize of 96 and 34
            // samples filled, 62 remain.
            static_countdown = BlockSize() - (count - done);
            return;
        }
    }
}

}  // namespace tl
