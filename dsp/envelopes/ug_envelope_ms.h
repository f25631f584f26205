// "Multistage Env": an envelope whose segments come from a table drawn in the
// envelope editor instead of from input plugs. Every voice of one module
// plays the same tables; a program change selects the program's table.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dsp/envelopes/envelope_segment_list.h"
#include "dsp/envelopes/live_segments.h"
#include "dsp/envelopes/ug_envelope_base.h"

namespace tl {

class ug_envelope_ms : public ug_envelope_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_envelope_ms>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_envelope_ms"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: a clone for another voice shares this module's tables.
    std::unique_ptr<ug_base> Clone() override;
    // Construction: the tables to play, one per program (a single one serves
    // every program), and the program playing at start. Without this the
    // default points' table plays.
    void SetSegmentTables(std::vector<dsp::EnvelopeSegments> programs, int32_t program);
    // Construction: the editor's points texts, one per program.
    void TakeStoredValues(const StoredValues& values) override;

    // Audio thread: program changes select the program's table.
    void HandleEvent(ug_event* e) override;

    // The panel's envelope editor: it publishes a new table for a program
    // here (user-interface thread, shared by every voice of the module),
    // then posts kNotifyLiveSegments; each voice takes the table on the
    // audio thread and plays it from then on, also mid-note.
    enum : int32_t { kNotifyLiveSegments = 2 };
    dsp::LiveSegments& live_segments() { return *live_; }
    void OnUiNotify(int32_t code, int32_t value) override;
    void Open() override;

    enum Plug { kGate, kOverallLevel, kSignalOut, kIgnoreProgramChange };

protected:
    void PrepareSegments() override;
    int32_t OpeningSegment() const override { return end_segment_ + 1; }
    // Audio thread.
    void StartSegment(int32_t buffer_offset) override;
    void InputChanged(const UPlug* plug, int32_t buffer_offset) override;

private:
    struct Tables {
        std::vector<dsp::EnvelopeSegments> programs;  // never empty, no empty table
    };

    // Construction: the tables, the default ones if none were given.
    const std::shared_ptr<const Tables>& SharedTables();
    // Makes the program's table current and takes its sustain and end.
    void LoadTable(int32_t program);
    // Audio thread: another table replaces the current one mid-note.
    void SelectProgram(int32_t program, int32_t buffer_offset);

    std::shared_ptr<const Tables> tables_;
    std::shared_ptr<dsp::LiveSegments> live_ = std::make_shared<dsp::LiveSegments>();
    // The editor's table for live_program_, and room to read the next one;
    // both reserved at Open so reading never allocates.
    dsp::EnvelopeSegments live_table_, live_scratch_;
    int32_t live_program_ = -1;
    const dsp::EnvelopeSegments* table_ = nullptr;
    int32_t program_ = 0;
    float sample_rate_ = 44100.0f;
    bool ignore_program_change_ = false;
};

}  // namespace tl
