#include "dsp/envelopes/ug_envelope_ms.h"

#include <algorithm>
#include <limits>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_envelope_ms::ListInterface(InterfaceList& list) {
    list.Add(kGate, AudioPlug(nullptr, DR_IN, "Gate", "1", "", IO_AUTO_AUDIO_IN,
                             "Triggers the Attack phase when greater then 0 V "));
    list.Add(kOverallLevel, AudioPlug(nullptr, DR_IN, "Overall Level", "10", "", IO_AUTO_AUDIO_IN,
                             "Controls the overall output level.  Handy for adding Velocity sensitivity"));
    list.Add(kSignalOut, AudioPlug(nullptr, DR_OUT, "Signal Out", "0"));
    list.Add(kIgnoreProgramChange, ValuePlug(&ignore_program_change_, DR_PARAMETER, DT_BOOL, "Ignore Program Change", "0", "", 0,
                             "Prevents this control responding to patch changes from 'Patch Select' module"));
}

std::unique_ptr<ug_base> ug_envelope_ms::Clone() {
    const std::shared_ptr<const Tables>& shared = SharedTables();
    std::unique_ptr<ug_base> c = ug_base::Clone();
    auto& clone = static_cast<ug_envelope_ms&>(*c);
    clone.tables_ = shared;
    clone.live_ = live_;
    clone.program_ = program_;
    return c;
}

void ug_envelope_ms::SetSegmentTables(std::vector<dsp::EnvelopeSegments> programs, int32_t program) {
    auto tables = std::make_shared<Tables>();
    tables->programs = std::move(programs);
    if (tables->programs.empty()) tables->programs.emplace_back();
    // A table needs somewhere to end: an empty one ends at once, at zero.
    for (dsp::EnvelopeSegments& t : tables->programs)
        if (t.empty()) t.push_back({0.0f, 10.0f, dsp::kSegmentEnd});
    tables_ = std::move(tables);
    program_ = program;
}

const std::shared_ptr<const ug_envelope_ms::Tables>& ug_envelope_ms::SharedTables() {
    if (!tables_) SetSegmentTables({dsp::SegmentsFromPointsText(dsp::kDefaultEnvelopePoints)}, 0);
    return tables_;
}

void ug_envelope_ms::TakeStoredValues(const StoredValues& values) {
    if (values.texts.empty()) return;
    std::vector<dsp::EnvelopeSegments> programs;
    const size_t count = values.per_program ? values.texts.size() : 1;
    for (size_t p = 0; p < count; ++p) programs.push_back(dsp::SegmentsFromPointsText(values.texts[p]));
    SetSegmentTables(std::move(programs), values.per_program ? values.current_program : 0);
}

void ug_envelope_ms::Open() {
    live_table_.reserve(size_t(dsp::LiveSegments::kCapacity));
    live_scratch_.reserve(size_t(dsp::LiveSegments::kCapacity));
    ug_envelope_base::Open();
}

void ug_envelope_ms::LoadTable(int32_t program) {
    const Tables& tables = *SharedTables();
    const int32_t count = int32_t(tables.programs.size());
    program_ = count == 1 ? 0 : std::clamp(program, 0, count - 1);
    table_ = program_ == live_program_ ? &live_table_ : &tables.programs[size_t(program_)];
    const dsp::SegmentLayout layout = dsp::LayoutOf(*table_);
    end_segment_ = layout.end;
    sustain_segment_ = layout.sustain;
}

void ug_envelope_ms::PrepareSegments() {
    sample_rate_ = master->sample_rate();
    level_ = 0.0f;
    LoadTable(program_);
}

void ug_envelope_ms::StartSegment(int32_t offset) {
    const bool overall_streaming = OverallStreaming();
    if (!moving_) {
        if (overall_streaming)
            BeginHoldModulated(offset);
        else
            BeginHoldConstant(offset);
        return;
    }
    if (fast_release_) {
        BeginRamp(0.0f, float(level_) * kFastReleaseFraction, overall_streaming, offset);
        return;
    }
    const dsp::EnvelopeSegment& s = (*table_)[size_t(current_segment_)];
    // A zero rate comes from a flat stretch of the drawing, whose length the
    // table does not keep: it takes one sample, as a level step does.
    const float rate = s.rate != 0.0f ? s.rate / sample_rate_ : std::numeric_limits<float>::infinity();
    BeginRamp(s.level, rate, overall_streaming, offset);
}

void ug_envelope_ms::InputChanged(const UPlug*, int32_t offset) { StartSegment(offset); }

void ug_envelope_ms::HandleEvent(ug_event* e) {
    if (e->kind == UET_PROG_CHANGE) {
        if (!ignore_program_change_) SelectProgram(e->param1, NowOffset());
        return;
    }
    ug_envelope_base::HandleEvent(e);
}

void ug_envelope_ms::OnUiNotify(int32_t code, int32_t value) {
    if (code != kNotifyLiveSegments) {
        ug_envelope_base::OnUiNotify(code, value);
        return;
    }
    int32_t program = 0;
    if (!live_->Read(&program, live_scratch_) || live_scratch_.empty()) return;
    // A module that plays one table for every program takes it whatever program it names.
    if (SharedTables()->programs.size() == 1) program = 0;
    const bool playing_it = table_ != nullptr && program == program_;
    const bool playing_old_live = table_ == &live_table_;
    // Swapping vectors moves their buffers only: the new table becomes the
    // live one, and a live table being played stays readable as the scratch
    // until SelectProgram has moved the voice off it.
    live_scratch_.swap(live_table_);
    if (playing_old_live) table_ = &live_scratch_;
    live_program_ = program;
    // The voice takes the new table, or (when another program's table came)
    // its own program's stored one, before the scratch is read into again.
    if (playing_it || playing_old_live) SelectProgram(program_, NowOffset());
}

void ug_envelope_ms::SelectProgram(int32_t program, int32_t offset) {
    const dsp::EnvelopeSegments& old_table = *table_;
    const bool holding_sustain =
        !moving_ && current_segment_ == sustain_segment_ && current_segment_ >= 0 && current_segment_ <= end_segment_;
    const float old_level = holding_sustain ? old_table[size_t(current_segment_)].level : 0.0f;

    LoadTable(program);
    current_segment_ = std::min(current_segment_, end_segment_);
    // A held sustain whose level moved glides to the new level.
    if (holding_sustain && current_segment_ == sustain_segment_ &&
        (*table_)[size_t(current_segment_)].level != old_level)
        moving_ = true;
    if (current_segment_ < end_segment_ || level_ != 0.0f) StartSegment(offset);
}

}  // namespace tl
