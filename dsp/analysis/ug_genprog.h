// "GenProg" and "GenProg Trigger": the engine side of the patch-evolution
// tool. The trigger plays one fixed note into the reference synth
// ("Original") or the synth under test ("Clone"); the analyser records the
// chosen synth's output and reduces it to a fingerprint of 100 frames x 256
// logarithmic bands (from 40 Hz to half the sample rate), one frame every
// 512 samples from a 1024-point windowed FFT. The first pass fingerprints the
// Original, every later pass the Clone. In "Program" mode a pass waits for
// the panel to re-program the Clone (notification 3) and for 100 quiet
// samples; in "Compare" mode the engine is asked to stop after the Clone's
// first pass.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dsp/analysis/complex_fft.h"
#include "dsp/analysis/ug_genprog_trigger.h"
#include "engine/ug_base.h"

namespace tl {

class ug_genprog : public ug_base {
public:
    enum Plug : int32_t { kOriginal, kClone, kMode };
    enum Mode : int16_t { kProgram = 0, kCompare = 1 };
    static constexpr int32_t kOrder = 10;
    static constexpr int32_t kFftSize = 1 << kOrder;
    static constexpr int32_t kBins = kFftSize / 2;
    static constexpr int32_t kBands = 256;
    static constexpr int32_t kFrames = 100;
    static constexpr int32_t kHop = kFftSize / 2;
    // Notification from the panel: the Clone has been re-programmed.
    static constexpr int32_t kNotifyCloneReady = 3;
    static constexpr int32_t kQuietSamples = 100;

    ug_genprog();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_genprog>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_genprog"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: finds the trigger, makes the tables, starts the Original's
    // pass.
    void Open() override;

    // Audio thread.
    void OnUiNotify(int32_t code, int32_t value) override;

    // Any thread: passes finished; the fingerprints are complete for the
    // count read (acquire).
    int32_t PassesDone() const { return passes_done_.load(std::memory_order_acquire); }
    // After PassesDone: rows of kBands values, kFrames of them.
    const float* Fingerprint() const { return current_.data(); }
    const float* Reference() const { return reference_.data(); }
    // Construction tables, for the panel's comparison.
    int32_t BinBand(int32_t bin) const { return bin_band_[size_t(bin)]; }
    float BandNorm(int32_t band) const { return band_norm_[size_t(band)]; }
    float BinWeight(int32_t bin) const { return bin_weight_[size_t(bin)]; }

private:
    void MakeTables();
    // Starts a pass on the Original (1) or the Clone (2).
    void StartPass(int32_t pass);
    void Frame();
    void PassDone();
    void CaptureRoutine(int32_t buffer_offset, int32_t sample_count);
    void QuietWatch(int32_t buffer_offset, int32_t sample_count);

    float* original_ = nullptr;
    float* clone_ = nullptr;
    int16_t mode_ = kProgram;

    dsp::ComplexFft fft_{kOrder};
    ug_genprog_trigger* trigger_ = nullptr;
    const float* selected_ = nullptr;
    std::array<float, kFftSize> ring_{};
    int32_t ring_index_ = 0;
    std::array<float, kFftSize> window_{};
    std::array<float, kFftSize> re_{};
    std::array<float, kFftSize> im_{};
    std::array<float, kBins> bin_weight_{};
    std::array<int32_t, kBins> bin_band_{};
    std::array<float, kBands> band_norm_{};
    std::vector<float> current_;
    std::vector<float> reference_;
    int32_t frame_ = 0;
    bool first_pass_ = true;
    bool waiting_ = false;
    int32_t quiet_count_ = 0;
    std::atomic<int32_t> passes_done_{0};
};

}  // namespace tl
