/*
 * Splits one input over two outputs, each with a gain made of a volume factor and a fade-law
 * weight. While "Pan" or "Volume" streams, ModulatedRoutine works the gains out per sample.
 * Otherwise UpdateStaticGains caches them, and the output is either the scaled input or a constant
 * written for one block before idling. The table and law helpers are shared with the derived
 * cross-fader.
 */
#include "dsp/mixing/ug_pan.h"

#include <algorithm>

#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"

namespace tl {

void ug_pan::ListInterface(InterfaceList& list) {
    list.Add(kInput, AudioPlug(&input_, DR_IN, "Input", "0", "", IO_NOT_POLY_SENSITIVE, "Audio signal input"));
    list.Add(kPan, AudioPlug(&pan_, DR_IN, "Pan", "0", "5,-5,5,-5", IO_AUTO_AUDIO_IN, "-5V = Left, +5V = Right"));
    list.Add(kLeftOut, AudioPlug(&left_, DR_OUT, "Left Out", "5"));
    list.Add(kRightOut, AudioPlug(&right_, DR_OUT, "Right Out", "5"));
    list.Add(kVolume, AudioPlug(&volume_, DR_IN, "Volume", "8", "", IO_AUTO_AUDIO_IN,
                             "Controls the Volume of the input signal. 10 V = original volume, 0 V = silence"));
    list.Add(kFadeLaw, ValuePlug(&fade_law_, DR_PARAMETER, DT_ENUM, "Fade Law", "1",
                             "Equal Intensity (0dB), Equal Power(+3dB), Sqr Root", 0,
                             "Chooses different cross fade laws"));
}

// Only stores pointers to the shared curves. It has to run before anything that calls LawTable or
// reads db_curve_.
void ug_pan::FetchTables() {
    equal_power_ = &dsp::EqualPowerCurve();
    sin_equal_power_ = &dsp::SinEqualPowerCurve();
    db_curve_ = &dsp::DecibelCurve();
}

dsp::FadeLaw ug_pan::Law() const {
    // A stored value outside the list falls back to the default law.
    return fade_law_ >= 0 && fade_law_ <= 2 ? dsp::FadeLaw(fade_law_) : dsp::FadeLaw::kEqualPower;
}

const dsp::ULookup* ug_pan::LawTable() const {
    switch (Law()) {
        case dsp::FadeLaw::kEqualPower: return sin_equal_power_;
        case dsp::FadeLaw::kSquareRoot: return equal_power_;
        // Null is fine for equal intensity, since FadeGain then returns the weight itself and does
        // not touch the table.
        default: return nullptr;
    }
}

void ug_pan::Open() {
    // Comes before UpdateStaticGains, which dereferences db_curve_ under every law.
    FetchTables();
    ug_base::Open();
    UpdateStaticGains();
    SetRoutine(&ug_pan::ConstantRoutine);
}

void ug_pan::UpdateStaticGains() {
    // With "Pan" at 0 V and "Volume" at 12 V, a is 0.5 and d is 10, so equal intensity gives both
    // sides a gain of 5.
    const float a = dsp::PanPosition(CurrentSample(GetPlug(kPan)));
    const float d = dsp::PanVolumeGain(*db_curve_, CurrentSample(GetPlug(kVolume)));
    left_gain_ = d * dsp::FadeGain(Law(), LawTable(), a);
    right_gain_ = d * dsp::FadeGain(Law(), LawTable(), 1.0f - a);
}

void ug_pan::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* input = GetPlug(kInput);
    const UPlug* pan = GetPlug(kPan);
    const UPlug* volume = GetPlug(kVolume);
    const UPlug* plug = link->destination;
    // If one control stops while the other still streams, the gains cached now are provisional.
    // They are worked out again when the second one stops, before StaticGainRoutine or
    // ConstantRoutine needs them.
    if ((plug == pan || plug == volume || plug == GetPlug(kFadeLaw)) && status != ST_RUN) UpdateStaticGains();

    // Either control streaming makes the cached gains useless, so this test comes before the one
    // on the input.
    if (pan->status == ST_RUN || volume->status == ST_RUN) {
        SetRoutine(&ug_pan::ModulatedRoutine);
    } else if (input->status == ST_RUN) {
        SetRoutine(&ug_pan::StaticGainRoutine);
    } else {
        // Restarted at each change, so a new constant reaches the whole block before the module
        // idles.
        static_countdown = BlockSize();
        SetRoutine(&ug_pan::ConstantRoutine);
    }
    // The changed plug counts too: a new "Fade Law" moves a constant output.
    const int32_t out_status = std::max({input->status, pan->status, volume->status, status});
    // Both outputs get the same status, as each depends on the input and on both controls.
    SendStatus(GetPlug(kLeftOut), time, out_status);
    SendStatus(GetPlug(kRightOut), time, out_status);
}

void ug_pan::ModulatedRoutine(int32_t offset, int32_t count) {
    const float* in = input_ + offset;
    const float* pan = pan_ + offset;
    const float* vol = volume_ + offset;
    float* left = left_ + offset;
    float* right = right_ + offset;
    // Read once per range, which keeps the law fixed inside the loop.
    const dsp::FadeLaw law = Law();
    const dsp::ULookup* table = LawTable();
    for (int32_t k = 0; k < count; ++k) {
        // The left side gets a and the right side 1 - a, so the two weights add up to 1 before the
        // law shapes them.
        const float a = dsp::PanPosition(pan[k]);
        const float d = dsp::PanVolumeGain(*db_curve_, vol[k]);
        left[k] = dsp::FadeGain(law, table, a) * d * in[k];
        right[k] = d * dsp::FadeGain(law, table, 1.0f - a) * in[k];
    }
}

void ug_pan::StaticGainRoutine(int32_t offset, int32_t count) {
    const float* in = input_ + offset;
    float* left = left_ + offset;
    float* right = right_ + offset;
    const float lg = left_gain_, rg = right_gain_;
    for (int32_t k = 0; k < count; ++k) {
        left[k] = lg * in[k];
        right[k] = rg * in[k];
    }
}

void ug_pan::ConstantRoutine(int32_t offset, int32_t count) {
    const float x = input_[offset];
    std::fill(left_ + offset, left_ + offset + count, left_gain_ * x);
    std::fill(right_ + offset, right_ + offset + count, right_gain_ * x);
    // A block may arrive in several ranges: with a block of 96, ranges of 64 and 32 take the
    // countdown to 32 and then 0, and only then does the module idle.
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_pan::IdleRoutine);
}

}  // namespace tl
