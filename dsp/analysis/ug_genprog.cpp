/*
 * Captures a synth's output after a test note and reduces it to rows of logarithmic band levels.
 * Open finds the trigger and starts pass 1; StartPass plays the note, CaptureRoutine fills the
 * ring, and Frame reschedules itself every kHop samples until it calls PassDone. That keeps the
 * first result in reference_ and starts pass 2 at once; afterwards it either stops the engine or
 * hands over to QuietWatch, which starts the next pass once OnUiNotify has cleared waiting_ and
 * the clone is quiet.
 */
#include "dsp/analysis/ug_genprog.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {

ug_genprog::ug_genprog() = default;

void ug_genprog::ListInterface(InterfaceList& list) {
    list.Add(kOriginal, AudioPlug(&original_, DR_IN, "Original", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kClone, AudioPlug(&clone_, DR_IN, "Clone", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kMode, ValuePlug(&mode_, DR_PARAMETER, DT_ENUM, "Mode", "0", "Program,Compare"));
}

void ug_genprog::Open() {
    ug_base::Open();
    SetRoutine(&ug_genprog::IdleRoutine);
    trigger_ = nullptr;
    if (container && !container->voices.empty())
        for (auto& m : container->voices.front()->modules)
            if ((trigger_ = dynamic_cast<ug_genprog_trigger*>(m.get()))) break;
    if (!trigger_) {
        Message("You need a 'GenProg Trigger unit' to trigger the two synths");
        master->RequestStop();
        return;
    }
    current_.assign(size_t(kFrames * kBands), 0.0f);
    reference_.assign(size_t(kFrames * kBands), 0.0f);
    MakeTables();
    first_pass_ = true;
    waiting_ = false;
    StartPass(1);
}

void ug_genprog::MakeTables() {
    const double half = double(master->sample_rate()) / 2.0;
    const double low = std::log2(40.0);
    const double span = std::log2(half) - low;
    std::array<int32_t, kBands> count{};
    int32_t previous = -1;
    for (int32_t m = 0; m < kBins; ++m) {
        const double f = half * 2.0 * m / kFftSize;
        // Emphasis around 2.5 kHz for the panel's comparison.
        const double g = std::log10(2500.0) - std::log10(std::max(f, 1.0));
        // The weight is 1 at 2500 Hz and grows away from it, up to 1 / 0.3 (about 3.33); a decade
        // off, g is 1 or -1 and the weight 1 / 0.875, about 1.14.
        bin_weight_[size_t(m)] = float(1.0 / std::max(1.0 - g * g / 8.0, 0.3));
        int32_t band = -1;
        if (f > 0.5 && span > 0.0) {
            const double b = std::trunc((std::log2(f) - low) / span * kBands);
            // A bin at or above half the rate still belongs to the top band.
            if (b >= 0.0) band = int32_t(std::min(b, double(kBands - 1)));
        }
        bin_band_[size_t(m)] = band;
        if (band < 0) continue;
        // At 44100 Hz bin 1 falls in band 2 and bin 2 in band 31, so bands 3 to 31 each count bin
        // 2. Bands never decrease as m rises, so the else branch means the same band again.
        if (band > previous) {
            // Bands narrower than a bin share it: each counts it once.
            for (int32_t l = previous + 1; l <= band; ++l) count[size_t(l)] = 1;
            previous = band;
        } else {
            ++count[size_t(previous)];
        }
    }
    for (int32_t l = 0; l < kBands; ++l) band_norm_[size_t(l)] = count[size_t(l)] > 0 ? 1.0f / float(count[size_t(l)]) : 0.0f;
    for (int32_t i = 0; i < kFftSize; ++i) {
        const double s = std::sin(3.14159265358979323846 * i / kFftSize);
        window_[size_t(i)] = float(s * s);
    }
}

void ug_genprog::StartPass(int32_t pass) {
    ring_.fill(0.0f);
    ring_index_ = 0;
    frame_ = 0;
    selected_ = pass == 1 ? original_ : clone_;
    // The synths ahead of this module have run to the end of the slice: the
    // note starts there, the same way for every pass.
    const SampleTime note_time = std::max(clock, master->SliceEnd());
    trigger_->Play(pass, note_time);
    ScheduleRoutine(note_time + kHop, static_cast<EventRoutine>(&ug_genprog::Frame));
    SetRoutine(&ug_genprog::CaptureRoutine);
}

void ug_genprog::CaptureRoutine(int32_t offset, int32_t count) {
    const float* x = selected_ + offset;
    for (int32_t k = 0; k < count; ++k) {
        ring_[size_t(ring_index_)] = x[k];
        // The mask wraps correctly because kFftSize is a power of two. Afterwards the index points
        // at the oldest sample, where Frame starts reading.
        ring_index_ = (ring_index_ + 1) & (kFftSize - 1);
    }
}

void ug_genprog::Frame() {
    for (int32_t i = 0; i < kFftSize; ++i) {
        re_[size_t(i)] = ring_[size_t((ring_index_ + i) & (kFftSize - 1))] * window_[size_t(i)];
        im_[size_t(i)] = 0.0f;
    }
    fft_.Forward(re_.data(), im_.data(), 1.0f / kFftSize);
    float* row = current_.data() + size_t(frame_) * kBands;
    std::fill(row, row + kBands, 0.0f);
    int32_t b = -1;
    for (int32_t m = 0; m < kBins; ++m) {
        const int32_t c = bin_band_[size_t(m)];
        if (c < 0) continue;
        const float e = re_[size_t(m)] * re_[size_t(m)] + im_[size_t(m)] * im_[size_t(m)];
        // The same walk as in MakeTables: a bin that skips bands spreads its energy evenly over
        // them, so at 44100 Hz bin 2 gives e / 29 to each of bands 3 to 31.
        if (b < c) {
            const float share = e / float(c - b);
            for (int32_t l = b + 1; l <= c; ++l) row[l] = share;
            b = c;
        } else {
            row[b] += e;
        }
    }
    for (int32_t l = 0; l < kBands; ++l) {
        // The floor keeps log10 finite on silence. The result is 1 at v = 1/16, loses 0.25 for
        // each tenfold drop and is cut off at 0.
        const float v = std::max(std::sqrt(row[l]), 1e-11f);
        row[l] = std::max(0.0f, (10.0f * std::log10(16.0f * v) + 40.0f) * 0.025f);
    }
    // 100 hops of 512 samples make a pass 51200 samples long, so it also records what follows the
    // note's release at 10000.
    if (++frame_ < kFrames)
        ScheduleRoutine(clock + kHop, static_cast<EventRoutine>(&ug_genprog::Frame));
    else
        PassDone();
}

void ug_genprog::PassDone() {
    if (first_pass_) std::copy(current_.begin(), current_.end(), reference_.begin());
    // Publishes the rows: a thread that reads the new count with acquire also sees the writes made
    // before it, so the copy to reference_ must come first.
    passes_done_.fetch_add(1, std::memory_order_acq_rel);
    master->QueueDocumentRefresh(this);
    if (first_pass_) {
        first_pass_ = false;
        StartPass(2);
        return;
    }
    if (mode_ == kCompare) {
        // One comparison is all this mode makes: the engine is asked to stop.
        master->RequestStop();
        SetRoutine(&ug_genprog::IdleRoutine);
        return;
    }
    waiting_ = true;
    SetRoutine(&ug_genprog::QuietWatch);
}

void ug_genprog::QuietWatch(int32_t offset, int32_t count) {
    // Until the panel answers there is nothing to count: look again at the
    // next block.
    if (waiting_ && quiet_count_ < 0) return;
    const float* x = selected_ + offset;
    for (int32_t k = 0; k < count; ++k) {
        // A loud sample restarts the count, so the quiet samples must be consecutive. With count =
        // 64 and the last loud sample at k = 20, 43 quiet ones follow and 57 carry over to the
        // next block.
        --quiet_count_;
        if (std::fabs(x[k]) > 1e-6f) quiet_count_ = kQuietSamples;
    }
    if (!waiting_ && quiet_count_ <= 0) StartPass(2);
}

void ug_genprog::OnUiNotify(int32_t code, int32_t value) {
    ug_base::OnUiNotify(code, value);
    if (code != kNotifyCloneReady) return;
    quiet_count_ = kQuietSamples;
    waiting_ = false;
}

}  // namespace tl
