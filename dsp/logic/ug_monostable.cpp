/*
 * Produces fixed-length pulses from rising edges. Advance handles one input sample and calls
 * StartPulse or EndPulse, which set level_ and announce the change, while the routines copy level_
 * to the buffer. A pulse ends either in the routine, when inline_end_ is set, or through
 * EndPulseEvent, so exactly one of them is responsible.
 */
#include "dsp/logic/ug_monostable.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_monostable::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_AUTO_AUDIO_IN));
    list.Add(kPulseLength, AudioPlug(&length_, DR_IN, "Pulse Length", "0.1", "", IO_AUTO_AUDIO_IN, "10 Volt = 1 Second"));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", ""));
}

// Limits are tested on the double before conversion, so the integer cast cannot overflow. A length
// of 0.1 at 44100 Hz gives 4410 samples.
int32_t ug_monostable::PulseSamples(float length, float sample_rate) {
    const double samples = double(length) * double(sample_rate);
    if (!(samples >= 1.0)) return 1;  // also NaN
    if (samples >= double(kMaxPulseSamples)) return kMaxPulseSamples;
    return int32_t(std::lround(samples));
}

void ug_monostable::Open() {
    ug_base::Open();
    trigger_.Reset();
    level_ = dsp::kLogicLow;
    inline_end_ = false;
    streaming_ = false;
    static_countdown = BlockSize();
    SetRoutine(&ug_monostable::StaticRoutine);
}

void ug_monostable::StartPulse(int32_t offset, SampleTime time) {
    const int32_t length = PulseSamples(length_[offset], master->sample_rate());
    level_ = dsp::kLogicHigh;
    end_ = time + SampleTime(length);
    SendStatus(GetPlug(kSignalOut), time, ST_ONE_OFF);
    // Assume the routine ends the pulse; this stands for lengths up to a block and is withdrawn
    // below only once an event has been queued.
    inline_end_ = true;
    if (length <= BlockSize()) return;
    // A long pulse ends by an event; without one (the pool is exhausted) the
    // routine ends it and keeps the module awake meanwhile.
    if (ug_event* e = NewEvent(end_, UET_RUN_FUNCTION)) {
        e->routine = static_cast<EventRoutine>(&ug_monostable::EndPulseEvent);
        AddEventWaking(e);
        inline_end_ = false;
    }
}

void ug_monostable::EndPulse(SampleTime time) {
    level_ = dsp::kLogicLow;
    inline_end_ = false;
    SendStatus(GetPlug(kSignalOut), time, ST_ONE_OFF);
}

void ug_monostable::EndPulseEvent() {
    // Nothing to end if the output is already low, so no second status is sent.
    if (level_ == dsp::kLogicLow) return;
    EndPulse(clock);
    // The low level must reach the buffer even if the input is static.
    if (!streaming_) {
        static_countdown = BlockSize();
        SetRoutine(&ug_monostable::StaticRoutine);
    }
}

void ug_monostable::Advance(int32_t offset, SampleTime time) {
    // Ending comes before the edge test, so an edge on the very sample where a pulse ends can
    // start the next one.
    if (inline_end_ && time == end_) EndPulse(time);
    // Update stands first so the trigger follows the input during a pulse too; otherwise an
    // ignored edge would be seen late, as a new one.
    if (trigger_.Update(in_[offset]) && trigger_.high() && level_ == dsp::kLogicLow) StartPulse(offset, time);
}

void ug_monostable::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    if (link->destination != GetPlug(kSignalIn)) return;  // the length is read at each edge
    // Handle this sample before choosing a routine, since StaticRoutine does not look for edges.
    Advance(int32_t(time - BlockStart()), time);
    streaming_ = status == ST_RUN;
    if (streaming_) {
        SetRoutine(&ug_monostable::StreamRoutine);
    } else {
        static_countdown = BlockSize();
        SetRoutine(&ug_monostable::StaticRoutine);
    }
}

void ug_monostable::StreamRoutine(int32_t offset, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        Advance(offset + k, clock + SampleTime(k));
        out_[offset + k] = level_;
    }
}

void ug_monostable::StaticRoutine(int32_t offset, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        // The input is constant here, so only the end of a pulse needs checking. The test is per
        // sample so the level drops exactly at end_, even mid-block.
        if (inline_end_ && clock + SampleTime(k) == end_) EndPulse(end_);
        out_[offset + k] = level_;
    }
    static_countdown -= count;
    // A short pulse still running keeps the module awake until it ends.
    if (static_countdown <= 0 && !inline_end_) SetRoutine(&ug_monostable::IdleRoutine);
}

}  // namespace tl
