/*
 * Gathers blocks of 1024 input samples and turns them into levels for the display. CollectRoutine
 * fills samples_; Analyse windows and transforms them in place, fills the feed's buffer and
 * publishes it. Open must run first, since it creates the FFT and the bands. A new block starts
 * only while the feed is free, so Analyse has a buffer to write to.
 */
#include "dsp/meters/ug_freq_anal.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_freq_anal::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kFrequencyScale, ValuePlug(&frequency_scale_, DR_PARAMETER, DT_ENUM, "Frequency Scale", "1", "Linear, Log", 0,
                                        "Changes Frequency scaling"));
}

float ug_freq_anal::BandDecibels(float value) {
    // The floor keeps log10 off zero: silence gives about -119.9 dB.
    return 10.0f * std::log10(std::max(value, 1e-11f) * 0.1025390625f);
}

float ug_freq_anal::BinDecibels(float magnitude) {
    return 10.0f * std::log10(std::max(magnitude, 1e-11f) * 0.008398438f);
}

void ug_freq_anal::Open() {
    ug_base::Open();
    if (!fft_) fft_.emplace(kFftSize);
    // The bands depend on the sample rate, so they are rebuilt at each Open; the FFT tables depend
    // on the fixed size and are kept.
    bands_.emplace(kBands, 10.0, 11.0, kFftSize, double(master->sample_rate()));
    for (int32_t i = 0; i < kFftSize; ++i) {
        const float s = std::sin(float(i) * 3.1415927f / float(kFftSize));
        window_[size_t(i)] = s * s;
    }
    collected_ = 0;
    first_ = true;
    SetRoutine(&ug_freq_anal::CollectRoutine);
}

void ug_freq_anal::Analyse(SampleTime end) {
    for (int32_t i = 0; i < kFftSize; ++i) samples_[size_t(i)] *= window_[size_t(i)];
    fft_->Forward(samples_.data());
    // The packed spectrum holds the DC and Nyquist terms in its first two values, so both are
    // taken out before the loop over the complex bins.
    magnitudes_[0] = std::fabs(samples_[0]) * 0.5f;
    magnitudes_[kBins - 1] = std::fabs(samples_[1]);
    for (int32_t k = 1; k < kBins - 1; ++k)
        magnitudes_[size_t(k)] = std::sqrt(samples_[2 * k] * samples_[2 * k] + samples_[2 * k + 1] * samples_[2 * k + 1]);
    bands_->Compute(magnitudes_.data(), band_values_.data());

    Spectrum& out = feed_.Data();
    for (int32_t i = 0; i < kBands; ++i) out.bands[size_t(i)] = BandDecibels(band_values_[size_t(i)]);
    for (int32_t k = 0; k < kBins; ++k) {
        const float db = BinDecibels(magnitudes_[size_t(k)]);
        // The first result seeds the average; later ones count a quarter: -40 dB followed by -20
        // dB gives -35 dB.
        smoothed_[size_t(k)] = first_ ? db : (3.0f * smoothed_[size_t(k)] + db) * 0.25f;
        out.bins[size_t(k)] = smoothed_[size_t(k)];
    }
    first_ = false;
    out.frequency_scale = frequency_scale_;
    out.end = end;
    feed_.Publish();
    master->QueueDocumentRefresh(this);
}

void ug_freq_anal::CollectRoutine(int32_t offset, int32_t count) {
    // The next block of samples is collected once the display took the last
    // result.
    if (collected_ == 0 && !feed_.Free()) return;
    for (int32_t k = 0; k < count; ++k) {
        samples_[size_t(collected_)] = in_[offset + k];
        if (++collected_ < kFftSize) continue;
        collected_ = 0;
        Analyse(clock + SampleTime(k + 1));
        // Waiting for the display: the rest of this run is not collected.
        if (!feed_.Free()) return;
    }
}

}  // namespace tl
