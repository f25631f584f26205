/*
 * Mixes two inputs with a pair of complementary weights taken from "Mix" and shaped by the fade
 * law. OnPlugStateChange picks one of three routines: gains worked out per sample while "Mix"
 * streams, cached gains while only an input streams, or a constant written for one block before
 * idling. The law, its tables and fade_law_ come from ug_pan, while the plugs, buffers and gains
 * are this class's own.
 */
#include "dsp/mixing/ug_cross_fade.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

// Replaces the panner's plug list rather than extending it, so plug numbers here follow this
// class's own enum.
void ug_cross_fade::ListInterface(InterfaceList& list) {
    list.Add(kInputA, AudioPlug(&input_a_, DR_IN, "Input A", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kInputB, AudioPlug(&input_b_, DR_IN, "Input B", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kMix, AudioPlug(&mix_, DR_IN, "Mix", "0", "5,-5,5,-5", IO_AUTO_AUDIO_IN,
                             "Varies the mix from +5V - Input A, to -5V - Input B"));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", "5"));
    list.Add(kFadeLaw, ValuePlug(&fade_law_, DR_PARAMETER, DT_ENUM, "Fade Law", "1",
                             "Equal Intensity (0dB), Equal Power(+3dB), Sqr Root", 0,
                             "Chooses different cross fade laws"));
}

void ug_cross_fade::Open() {
    // The tables must be there before UpdateStaticGains, which reads through them for the two
    // curved laws.
    FetchTables();
    ug_base::Open();
    UpdateStaticGains();
    SetRoutine(&ug_cross_fade::ConstantRoutine);
}

void ug_cross_fade::UpdateStaticGains() {
    // With "Mix" at +5 V the sample is 0.5, so a is 0 and Input A gets weight 1. At 0 V both
    // weights are 0.5.
    const float a = dsp::PanPosition(CurrentSample(GetPlug(kMix)));
    gain_a_ = dsp::FadeGain(Law(), LawTable(), 1.0f - a);
    gain_b_ = dsp::FadeGain(Law(), LawTable(), a);
}

void ug_cross_fade::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* a = GetPlug(kInputA);
    const UPlug* b = GetPlug(kInputB);
    const UPlug* mix = GetPlug(kMix);
    const UPlug* plug = link->destination;
    // Skipped while "Mix" streams, as ModulatedRoutine does not use the cached gains. They are
    // refreshed when it stops.
    if ((plug == mix || plug == GetPlug(kFadeLaw)) && status != ST_RUN) UpdateStaticGains();

    int32_t out_status = ST_RUN;
    // "Mix" is tested first because the cached gains cannot follow it while it streams, whatever
    // the inputs do.
    if (mix->status == ST_RUN) {
        SetRoutine(&ug_cross_fade::ModulatedRoutine);
    } else if (a->status == ST_RUN || b->status == ST_RUN) {
        SetRoutine(&ug_cross_fade::StaticGainRoutine);
    } else {
        static_countdown = BlockSize();
        SetRoutine(&ug_cross_fade::ConstantRoutine);
        // Whatever changed (an input, "Mix" or "Fade Law") moves the constant.
        out_status = std::max({a->status, b->status, status});
    }
    SendStatus(GetPlug(kSignalOut), time, out_status);
}

void ug_cross_fade::ModulatedRoutine(int32_t offset, int32_t count) {
    const float* in_a = input_a_ + offset;
    const float* in_b = input_b_ + offset;
    const float* mix = mix_ + offset;
    float* out = out_ + offset;
    // Law and table are read once per range, so a new "Fade Law" is picked up at the next call.
    const dsp::FadeLaw law = Law();
    const dsp::ULookup* table = LawTable();
    for (int32_t k = 0; k < count; ++k) {
        const float w = dsp::PanPosition(mix[k]);
        out[k] = dsp::FadeGain(law, table, 1.0f - w) * in_a[k] + dsp::FadeGain(law, table, w) * in_b[k];
    }
}

void ug_cross_fade::StaticGainRoutine(int32_t offset, int32_t count) {
    const float* in_a = input_a_ + offset;
    const float* in_b = input_b_ + offset;
    float* out = out_ + offset;
    const float ga = gain_a_, gb = gain_b_;
    for (int32_t k = 0; k < count; ++k) out[k] = ga * in_a[k] + gb * in_b[k];
}

void ug_cross_fade::ConstantRoutine(int32_t offset, int32_t count) {
    // The inputs are static here, so the first sample of the range stands for all of it.
    std::fill(out_ + offset, out_ + offset + count, gain_a_ * input_a_[offset] + gain_b_ * input_b_[offset]);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_cross_fade::IdleRoutine);
}

}  // namespace tl
