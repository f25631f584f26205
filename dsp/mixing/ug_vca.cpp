/*
 * Multiplies the signal by a gain derived from the volume, using the simplest loop that fits what
 * the inputs are doing. Each status change recomputes the gain, the table pointer and the output
 * status, then selects one of four routines: fixed gain, straight product, table lookup or
 * constant fill. The constant fill counts down one block and then hands over to the idle routine.
 */
#include "dsp/mixing/ug_vca.h"

#include <algorithm>

#include "dsp/tables/named_tables.h"
#include "engine/sample_loops.h"
#include "engine/tl_audio_master.h"

namespace tl {

void ug_vca::ListInterface(InterfaceList& list) {
    list.Add(kSignal, AudioPlug(&signal_, DR_IN, "Signal", "0", "", IO_NOT_POLY_SENSITIVE,
                             "The 2 inputs are Multiplied (Ring Modulated). Then 'normalised' eg 5V multiplied by 2 V "
                             "= 1V, (5 * 2 ) / 10 "));
    list.Add(kVolume, AudioPlug(&volume_, DR_IN, "Volume", "8", "", IO_AUTO_AUDIO_IN));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", "0"));
    list.Add(kResponseCurve, ValuePlug(&curve_, DR_PARAMETER, DT_ENUM, "Response Curve", "1", "Decibel,Exponential,Linear", 0,
                             "In db mode: 10V to 2V gives 0 to -40db, 2V to 0v gives -40db to -70db (silence)"));
}

dsp::VcaCurve ug_vca::Curve() const {
    // A stored value outside the list falls back to the default curve.
    return curve_ >= 0 && curve_ <= 2 ? dsp::VcaCurve(curve_) : dsp::VcaCurve::kExponential;
}

void ug_vca::Open() {
    // Both tables are fetched whatever the curve, so a later curve change only has to swap
    // curve_table_.
    exp_table_ = &dsp::TruncatedExpCurve();
    db_table_ = &dsp::DecibelCurve();
    ug_base::Open();
    curve_table_ = Curve() == dsp::VcaCurve::kDecibel ? db_table_ : exp_table_;
    gain_ = float(dsp::VcaGain(Curve(), CurrentSample(GetPlug(kVolume))));
    constant_ = CurrentSample(GetPlug(kSignal)) * gain_;
    SetRoutine(&ug_vca::ConstantRoutine);
}

void ug_vca::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* signal = GetPlug(kSignal);
    const UPlug* volume = GetPlug(kVolume);
    const dsp::VcaCurve curve = Curve();
    curve_table_ = curve == dsp::VcaCurve::kDecibel ? db_table_ : exp_table_;
    const float volume_now = CurrentSample(volume);
    gain_ = float(dsp::VcaGain(curve, volume_now));

    // A new "Response Curve" changes a constant output too: it counts as an
    // input that took a new value.
    int32_t out_status = std::max({signal->status, volume->status, status});
    // A signal resting at exactly zero silences the product even while the volume streams, so the
    // output can be treated as static.
    const bool signal_silent = signal->status != ST_RUN && CurrentSample(signal) == 0.0f;
    const bool volume_silent =
        volume->status != ST_RUN && (curve == dsp::VcaCurve::kLinear ? volume_now == 0.0f : volume_now <= 0.0f);
    if (signal_silent || volume_silent) out_status = ST_ONE_OFF;

    if (out_status == ST_RUN) {
        // With the volume at rest, gain_ holds until the next status change. When the volume
        // streams, the other two loops read it sample by sample and ignore gain_.
        if (volume->status != ST_RUN)
            SetRoutine(&ug_vca::StaticGainRoutine);
        else if (curve == dsp::VcaCurve::kLinear)
            SetRoutine(&ug_vca::LinearRoutine);
        else
            SetRoutine(&ug_vca::CurveRoutine);
    } else {
        constant_ = CurrentSample(signal) * gain_;
        // A full block has to be filled before idling, or old samples would stay in part of the
        // buffer. With a block of 96, calls of 40 and 56 samples bring the countdown to 56 and
        // then 0.
        static_countdown = BlockSize();
        SetRoutine(&ug_vca::ConstantRoutine);
    }
    SendStatus(GetPlug(kOutput), time, out_status);
}

void ug_vca::StaticGainRoutine(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    float* out = out_ + offset;
    const float g = gain_;
    MapSamples(in, out, count, [g](float x) { return x * g; });
}

void ug_vca::LinearRoutine(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    const float* vol = volume_ + offset;
    float* out = out_ + offset;
    // Negative volume gives silence rather than an inverted signal: 0.5 times 0.2 gives 0.1, but
    // 0.5 with a volume of -0.2 gives 0. A NaN volume fails the comparison and also counts as 0.
    MapSamples(in, vol, out, count, [](float x, float v) { return x * (v > 0.0f ? v : 0.0f); });
}

void ug_vca::CurveRoutine(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    const float* vol = volume_ + offset;
    float* out = out_ + offset;
    // The curve is read afresh here, while curve_table_ dates from the last Open or status change.
    // The two must agree, so a new curve_ value has to reach OnPlugStateChange before this loop
    // runs again.
    const dsp::VcaCurve curve = Curve();
    const dsp::ULookup& table = *curve_table_;
    for (int32_t k = 0; k < count; ++k) out[k] = in[k] * dsp::VcaGainFromTable(curve, table, vol[k]);
}

void ug_vca::ConstantRoutine(int32_t offset, int32_t count) {
    std::fill(out_ + offset, out_ + offset + count, constant_);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_vca::IdleRoutine);
}

}  // namespace tl
