// "Freq Analyser": every 1024 samples of "Signal in" become, for the panel,
// 528 band levels in dB on a logarithmic axis (10 Hz over 11 octaves, 48
// bands an octave) and a per-bin dB spectrum smoothed from one analysis to
// the next. The samples are windowed (sin^2) before a 1024-point real FFT.
// After handing a result over, the module collects the next 1024 samples
// only once the display has taken it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "dsp/meters/display_feed.h"
#include "dsp/meters/log_bands.h"
#include "dsp/meters/real_fft.h"
#include "engine/ug_base.h"

namespace tl {

class ug_freq_anal final : public ug_base {
public:
    static constexpr int32_t kFftSize = 1024;
    static constexpr int32_t kBins = kFftSize / 2 + 1;
    static constexpr int32_t kBands = 528;
    struct Spectrum {
        std::array<float, kBands> bands{};  // dB
        std::array<float, kBins> bins{};    // dB, smoothed
        int16_t frequency_scale = 1;        // "Frequency Scale": 0 linear, 1 log
        SampleTime end = 0;                 // sample clock after the last sample analysed
    };

    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_freq_anal>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_freq_anal"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    bool CanSleep() const override { return false; }

    // Display (UI) thread.
    dsp::DisplayFeed<Spectrum>& feed() { return feed_; }

    // The analysis of 1024 samples (any thread; the module's own scratch).
    static float BandDecibels(float value);
    static float BinDecibels(float magnitude);

private:
    enum Plug : int32_t { kSignalIn, kFrequencyScale };
    void Analyse(SampleTime end);
    void CollectRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    int16_t frequency_scale_ = 1;
    std::optional<dsp::RealFft> fft_;
    std::optional<dsp::LogBands> bands_;
    std::array<float, kFftSize> window_{};
    std::array<float, kFftSize> samples_{};
    std::array<float, kBins> magnitudes_{};
    std::array<float, kBands> band_values_{};
    std::array<float, kBins> smoothed_{};
    int32_t collected_ = 0;
    bool first_ = true;
    dsp::DisplayFeed<Spectrum> feed_;
};

}  // namespace tl
