/*
 * Maps the input through the current program's curve, block by block. TakeStoredValues builds the
 * tables up front; Open and program changes then only point table_ at one, and SelectRoutine picks
 * what runs: ShapeRoutine while the input is running, otherwise ConstantRoutine for one block and
 * then IdleRoutine. Open must select a program before a routine runs, since table_ is null until
 * then.
 */
#include "dsp/shaping/ug_wave_shaper.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_wave_shaper::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal In", "0", "", IO_AUTO_AUDIO_IN));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", ""));
    list.Add(kIgnoreProgramChange, ValuePlug(&ignore_program_change_, DR_PARAMETER, DT_BOOL, "Ignore Program Change", "0", "", 0,
                             "Prevents this control responding to patch changes from 'Patch Select' module"));
}

void ug_wave_shaper::TakeStoredValues(const StoredValues& values) {
    const dsp::CurveForm form = values.type_name == "WaveShaper2" ? dsp::CurveForm::kFormula : dsp::CurveForm::kPoints;
    auto curves = std::make_shared<Curves>(form);
    dsp::Evaluator evaluator;
    const size_t count = values.per_program ? values.texts.size() : std::min<size_t>(values.texts.size(), 1);
    // The pointers refer to tables owned by the same Curves object, so the two live and die
    // together.
    for (size_t p = 0; p < count; ++p) curves->programs.push_back(&curves->tables.TableFor(values.texts[p], evaluator));
    if (curves->programs.empty()) {
        const std::string_view text = form == dsp::CurveForm::kFormula ? dsp::kDefaultFormulaCurve : dsp::kDefaultPointsCurve;
        curves->programs.push_back(&curves->tables.TableFor(text, evaluator));
    }
    curves_ = std::move(curves);
    // Taken unclamped here; SelectProgram brings it into range when Open runs.
    program_ = values.per_program ? values.current_program : 0;
}

const std::shared_ptr<const ug_wave_shaper::Curves>& ug_wave_shaper::SharedCurves() {
    if (!curves_) TakeStoredValues(StoredValues{});
    return curves_;
}

std::unique_ptr<ug_base> ug_wave_shaper::Clone() {
    // Builds the default curve if no values were stored, so both voices share one set.
    const std::shared_ptr<const Curves>& shared = SharedCurves();
    std::unique_ptr<ug_base> c = ug_base::Clone();
    auto& clone = static_cast<ug_wave_shaper&>(*c);
    clone.curves_ = shared;
    clone.program_ = program_;
    return c;
}

void ug_wave_shaper::SelectProgram(int32_t program) {
    const Curves& curves = *SharedCurves();
    const int32_t count = int32_t(curves.programs.size());
    // With three programs, 7 selects 2 and -1 selects 0; programs is never empty, so the upper
    // bound is at least 0.
    program_ = std::clamp(program, 0, count - 1);
    table_ = curves.programs[size_t(program_)];
}

void ug_wave_shaper::Open() {
    SelectProgram(program_);
    ug_base::Open();
    SelectRoutine();
}

void ug_wave_shaper::SelectRoutine() {
    if (GetPlug(kSignalIn)->status == ST_RUN) {
        SetRoutine(&ug_wave_shaper::ShapeRoutine);
    } else {
        // A still input needs one full block of output; after that the buffer holds the constant
        // throughout.
        static_countdown = BlockSize();
        SetRoutine(&ug_wave_shaper::ConstantRoutine);
    }
}

void ug_wave_shaper::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    SelectRoutine();
    SendStatus(GetPlug(kSignalOut), time, GetPlug(kSignalIn)->status == ST_RUN ? ST_RUN : ST_ONE_OFF);
}

void ug_wave_shaper::HandleEvent(ug_event* e) {
    if (e->kind != UET_PROG_CHANGE) return ug_base::HandleEvent(e);
    if (ignore_program_change_) return;
    const dsp::WaveShapeTable* before = table_;
    SelectProgram(e->param1);
    // Programs with equal texts share a table, so switching between them restarts nothing.
    if (table_ == before) return;
    SelectRoutine();
    // A running output has already been announced; a still one jumps once to its new value.
    if (GetPlug(kSignalIn)->status != ST_RUN) SendStatus(GetPlug(kSignalOut), e->time, ST_ONE_OFF);
}

void ug_wave_shaper::ShapeRoutine(int32_t offset, int32_t count) {
    const float* in = in_ + offset;
    float* out = out_ + offset;
    const dsp::WaveShapeTable& table = *table_;
    for (int32_t k = 0; k < count; ++k) out[k] = table.Shape(in[k]);
}

void ug_wave_shaper::ConstantRoutine(int32_t offset, int32_t count) {
    ShapeRoutine(offset, count);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_wave_shaper::IdleRoutine);
}

}  // namespace tl
