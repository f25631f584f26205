// One parameter of a hosted plug-in as a patch parameter, with the MIDI
// controller that drives it when "MIDI Automation" is on.
//
// Threads: the generic_parameter members on the user-interface thread. The
// controller binding, the 14-bit MIDI value and the changed mark are atomics:
// the engine module reads the binding and sets the value and the mark on the
// audio thread, and the panel learns of such changes only at idle
// (VST_HostApp::Idle), never from the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "document/model/generic_parameter.h"

namespace tl::vst_host {

class VST_HostApp;

class parameter_vst : public doc::generic_parameter {
public:
    // Controller ids that stand for a binding to an NRPN or an RPN.
    static constexpr int32_t kBoundToNrpn = 99;
    static constexpr int32_t kBoundToRpn = 101;

    parameter_vst(VST_HostApp& app, int32_t index) : app_(app), index_(index) {}

    doc::CDocOb* owner() const override;
    bool automatable() const override;
    int32_t datatype() const override { return 7; }
    std::string name() const override;
    std::string ValueText() const override;
    void SetFromText(const std::string& text) override;
    std::string DisplayText() const override;
    std::string UnitLabel() const override;
    float GetNormalised() const override;
    void SetNormalised(float x) override;
    int32_t PersistentId() const override { return 0; }

    // UI thread: binds the parameter (-1: none) and has a running engine
    // module rebuild its controller lists.
    void SetController(int32_t controller, int32_t number);
    int32_t controller() const { return controller_.load(std::memory_order_acquire); }
    int32_t number() const { return number_.load(std::memory_order_acquire); }
    int32_t index() const { return index_; }

    // Audio thread: MIDI automation.
    uint16_t midi_value() const { return midi_value_.load(std::memory_order_relaxed); }
    void set_midi_value(uint16_t v) { midi_value_.store(v, std::memory_order_relaxed); }
    void MarkChanged();
    // UI thread: takes the mark.
    bool TakeChanged() { return changed_.exchange(false, std::memory_order_acq_rel); }

protected:
    VST_HostApp& app_;
    const int32_t index_;

private:
    std::atomic<int32_t> controller_{-1};
    std::atomic<int32_t> number_{0};
    std::atomic<uint16_t> midi_value_{0};
    std::atomic<bool> changed_{false};
};

}  // namespace tl::vst_host
