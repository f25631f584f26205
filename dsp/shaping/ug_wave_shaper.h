// "WaveShaper" and "WaveShaper2": each input sample mapped through a transfer
// curve, drawn through eleven points or given as a formula in x. The curves
// are the patch's, one text per program; every table is filled when the
// engine is built, so a program change only picks another one (unless
// "Ignore Program Change" is set). All voices of a module share the tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dsp/shaping/wave_shape_curve.h"
#include "engine/ug_base.h"

namespace tl {

class ug_wave_shaper : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_wave_shaper>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_wave_shaper"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: the curve texts, one per program (or one for all), and
    // which form they take: formulas for "WaveShaper2", points otherwise.
    // Without them the default points curve (the identity) plays.
    void TakeStoredValues(const StoredValues& values) override;
    // Construction: a clone for another voice shares this module's tables.
    std::unique_ptr<ug_base> Clone() override;
    void Open() override;

    // Audio thread.
    void HandleEvent(ug_event* e) override;
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    enum Plug { kSignalIn, kSignalOut, kIgnoreProgramChange };

private:
    struct Curves {
        explicit Curves(dsp::CurveForm form) : tables(form) {}
        dsp::WaveShapeCurves tables;
        std::vector<const dsp::WaveShapeTable*> programs;  // never empty
    };

    const std::shared_ptr<const Curves>& SharedCurves();
    void SelectProgram(int32_t program);
    void SelectRoutine();
    void ShapeRoutine(int32_t buffer_offset, int32_t sample_count);
    void ConstantRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* out_ = nullptr;
    bool ignore_program_change_ = false;
    std::shared_ptr<const Curves> curves_;
    const dsp::WaveShapeTable* table_ = nullptr;
    int32_t program_ = 0;
};

}  // namespace tl
