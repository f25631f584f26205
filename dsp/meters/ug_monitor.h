// "Monitor": a debugging aid. It passes "Signal in" to "Signal Out" and
// writes lines about its input into a bounded log (log()) that the panel's
// console or the tool reads:
//   "Print Input Stat Changes": "status RUN", "status ONE_OFF 2.500 V", ...
//   "Disp Mode" "Func List": the routine in use after every input change
//     ("routine stream" / "routine static"); "Func Changes": only when it
//     changes; "In Voltage": the input twice a second ("in 2.500 V");
//     "Denormal Count": twice a second, the denormal input samples since the
//     last line ("denormals 12").
//   "Print 'tick' processing": "tick N" for every run of N samples.
//   "Print Time": each line starts with the sample clock ("@44100 ").
//   MIDI on "MIDI In" for "Channel": "MIDI 90 3C 64".
// The plug-in has one log; "Use Trace Window" is kept with the patch but
// chooses nothing here.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dsp/meters/text_log.h"
#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_monitor final : public ug_base {
public:
    enum DisplayMode : int16_t { kFunctionList, kFunctionChanges, kInputVoltage, kDenormalCount };

    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_monitor>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_monitor"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void Process(int32_t count) override;
    void HandleEvent(ug_event* e) override;
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Reader thread: the module's lines.
    dsp::TextLog& log() { return log_; }

private:
    enum Plug : int32_t {
        kSignalIn, kSignalOut, kPrintTime, kPrintStatus, kPrintTicks, kDisplayMode, kUseTraceWindow, kMidiIn, kChannel
    };
    class Line;
    // Audio thread: the line into the log, for the panel's console.
    void Print(Line& line);
    bool Reporting() const { return display_mode_ == kInputVoltage || display_mode_ == kDenormalCount; }
    void ReportRoutine(SampleTime time, bool streaming);
    void Observe(int32_t offset, int32_t count);
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* out_ = nullptr;
    bool print_time_ = false;
    bool print_status_ = true;
    bool print_ticks_ = false;
    int16_t display_mode_ = kFunctionList;
    bool use_trace_window_ = false;
    midi_input midi_in_;
    int16_t channel_ = -1;

    int32_t report_period_ = 0;
    int32_t until_report_ = 0;
    uint32_t denormals_ = 0;
    int32_t last_routine_ = -1;  // 0 static, 1 stream
    dsp::TextLog log_;
};

}  // namespace tl
