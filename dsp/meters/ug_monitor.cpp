/*
 * Copies the input to the output and writes text lines about status changes, MIDI and sample runs
 * into log_. OnPlugStateChange picks StreamRoutine for a running input and StaticRoutine
 * otherwise; both call Observe, which writes the tick lines and the twice-a-second lines. Each
 * line is built in a Line on the stack and goes through Print, which also asks for a display
 * refresh. StaticRoutine hands over to idling once the output block is filled and no regular lines
 * are wanted.
 */
#include "dsp/meters/ug_monitor.h"

#include <algorithm>
#include <charconv>

#include "dsp/utility/denormal_bits.h"
#include "engine/tl_audio_master.h"

namespace tl {

// One log line built in place: no allocation on the audio thread.
class ug_monitor::Line {
public:
    Line(const ug_monitor& m, SampleTime time) {
        // pos_ and end_ are already set by their initialisers here, so the prefix can be written
        // with the normal calls.
        if (m.print_time_) Text("@").Number(uint64_t(time)).Text(" ");
    }
    Line& Text(std::string_view s) {
        const size_t n = std::min(s.size(), size_t(end_ - pos_));
        std::copy(s.data(), s.data() + n, pos_);
        pos_ += n;
        return *this;
    }
    Line& Number(uint64_t v) {
        pos_ = std::to_chars(pos_, end_, v).ptr;
        return *this;
    }
    Line& Volts(float sample) {
        // A sample of 1.0 is 10 V, so 0.25 prints as 2.500. If the number does not fit, pos_ stays
        // put and the partial digits are not part of the line.
        auto r = std::to_chars(pos_, end_, double(sample) * 10.0, std::chars_format::fixed, 3);
        if (r.ec == std::errc()) pos_ = r.ptr;
        return Text(" V");
    }
    // Uses the low eight bits alone, so callers can pass a shifted word without masking it.
    Line& Hex(uint32_t byte) {
        const char digits[] = "0123456789ABCDEF";
        if (end_ - pos_ >= 2) {
            *pos_++ = digits[(byte >> 4) & 15];
            *pos_++ = digits[byte & 15];
        }
        return *this;
    }
    void To(dsp::TextLog& log) { log.Append(std::string_view(text_, size_t(pos_ - text_))); }

private:
    char text_[dsp::TextLog::kLineLength];
    // Both pointers lead into this object's own text_, so a Line must not be copied; the chained
    // calls hand on a reference.
    char* pos_ = text_;
    char* end_ = text_ + sizeof text_;
};

void ug_monitor::Print(Line& line) {
    line.To(log_);
    master->QueueDocumentRefresh(this);  // the console takes the line at its next refresh
}

void ug_monitor::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", ""));
    list.Add(kPrintTime, ValuePlug(&print_time_, DR_PARAMETER, DT_BOOL, "Print Time", "0"));
    list.Add(kPrintStatus, ValuePlug(&print_status_, DR_PARAMETER, DT_BOOL, "Print Input Stat Changes", "1"));
    list.Add(kPrintTicks, ValuePlug(&print_ticks_, DR_PARAMETER, DT_BOOL, "Print 'tick' processing", "0"));
    list.Add(kDisplayMode, ValuePlug(&display_mode_, DR_PARAMETER, DT_ENUM, "Disp Mode", "0",
                                     "Func List, Func Changes, In Voltage, Denormal Count"));
    list.Add(kUseTraceWindow, ValuePlug(&use_trace_window_, DR_PARAMETER, DT_BOOL, "Use Trace Window", "0"));
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", ""));
    list.Add(kChannel, ValuePlug(&channel_, DR_IN, DT_ENUM, "Channel", "-1", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                                 IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
}

void ug_monitor::Open() {
    ug_base::Open();
    report_period_ = std::max(int32_t(master->sample_rate()) / 2, 1);
    until_report_ = report_period_;
    denormals_ = 0;
    last_routine_ = -1;
    static_countdown = BlockSize();
    SetRoutine(&ug_monitor::StaticRoutine);
}

void ug_monitor::Process(int32_t count) {
    TransferMidi(midi_in_, channel_, 0);
    ug_base::Process(count);
}

void ug_monitor::HandleEvent(ug_event* e) {
    if (e->kind != UET_MIDI) return ug_base::HandleEvent(e);
    // The message bytes are packed from the lowest up: 0x643C90 prints as MIDI 90 3C 64.
    const uint32_t data = uint32_t(e->param1);
    Print(Line(*this, e->time).Text("MIDI ").Hex(data).Text(" ").Hex(data >> 8).Text(" ").Hex(data >> 16));
}

void ug_monitor::ReportRoutine(SampleTime time, bool streaming) {
    const int32_t routine = streaming ? 1 : 0;
    // In the changes mode RUN, RUN, STOP prints stream once, then static; last_routine_ starts at
    // -1, so the first report prints too.
    const bool show = display_mode_ == kFunctionList || (display_mode_ == kFunctionChanges && routine != last_routine_);
    last_routine_ = routine;
    if (show) Print(Line(*this, time).Text(streaming ? "routine stream" : "routine static"));
}

void ug_monitor::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    if (link->destination != GetPlug(kSignalIn)) return;
    if (print_status_) {
        Line line(*this, time);
        line.Text(status == ST_RUN ? "status RUN" : status == ST_ONE_OFF ? "status ONE_OFF " : "status STOP ");
        // A running input has no single value to print; otherwise the sample at the moment of the
        // change is read from the current block.
        if (status != ST_RUN) line.Volts(in_[time - BlockStart()]);
        Print(line);
    }
    const bool streaming = status == ST_RUN;
    ReportRoutine(time, streaming);
    if (streaming) {
        SetRoutine(&ug_monitor::StreamRoutine);
    } else {
        // A full block must be copied again before idling, so that the whole output buffer holds
        // the new static value.
        static_countdown = BlockSize();
        SetRoutine(&ug_monitor::StaticRoutine);
    }
    SendStatus(GetPlug(kSignalOut), time, status);
}

void ug_monitor::Observe(int32_t offset, int32_t count) {
    if (print_ticks_) Print(Line(*this, clock).Text("tick ").Number(uint64_t(count)));
    if (!Reporting()) return;
    for (int32_t k = 0; k < count; ++k) {
        if (dsp::IsDenormal(in_[offset + k])) ++denormals_;
        // The countdown carries over between runs: at 44100 Hz a line comes every 22050 samples,
        // wherever in a run that falls.
        if (--until_report_ > 0) continue;
        until_report_ = report_period_;
        Line line(*this, clock + SampleTime(k));
        if (display_mode_ == kInputVoltage)
            line.Text("in ").Volts(in_[offset + k]);
        else
            line.Text("denormals ").Number(denormals_);
        Print(line);
        denormals_ = 0;
    }
}

void ug_monitor::StreamRoutine(int32_t offset, int32_t count) {
    std::copy(in_ + offset, in_ + offset + count, out_ + offset);
    Observe(offset, count);
}

void ug_monitor::StaticRoutine(int32_t offset, int32_t count) {
    if (static_countdown > 0) {
        std::copy(in_ + offset, in_ + offset + count, out_ + offset);
        static_countdown -= count;
    }
    Observe(offset, count);
    // Voltage, denormal and tick lines need the routine to keep running even when the input is
    // static.
    if (static_countdown <= 0 && !Reporting() && !print_ticks_) SetRoutine(&ug_monitor::IdleRoutine);
}

}  // namespace tl
