// Base of the filters that go to sleep once their input is constant and their
// state has converged: a settle check runs once a second while they process;
// when it finds the input static and the state at rest, the filter writes its
// settled output for one block, sends ST_STOP and idles. Any input change
// wakes it: outputs go back to ST_RUN and the checks resume.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class ug_filter_settling : public ug_base {
public:
    // Audio thread. Derived classes react in InputChanged.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) final;

protected:
    // Every settling filter lists its "Signal" input first.
    static constexpr int32_t kSignalInput = 0;
    // Audio thread: recompute what the changed input affects.
    virtual void InputChanged(const UPlug* plug, int32_t status) = 0;
    // Audio thread: install the per-sample routine for the current statuses.
    virtual void SelectRoutine() = 0;
    // Audio thread: clear state that has become infinite or NaN.
    virtual void ResetNonFinite() = 0;
    // Audio thread: whether the state is at rest for the constant input x;
    // if so, the state is set to its exact resting values.
    virtual bool Converged(float x) = 0;
    // Audio thread: write the resting outputs.
    virtual void WriteSettled(int32_t buffer_offset, int32_t sample_count) = 0;

    // Construction: the last step of the derived Open, after the base Open,
    // the coefficients and the routine.
    void StartSettling();
    // Construction: the outputs whose status follows the filter's.
    void SetOutputs(std::vector<UPlug*> outputs) { outputs_ = std::move(outputs); }

    // Convergence threshold on the state, in sample units.
    static constexpr float kSettleThreshold = 1.5e-6f;

private:
    void SettleCheck();
    void ScheduleSettleCheck(SampleTime time);
    void SettledRoutine(int32_t buffer_offset, int32_t sample_count);

    std::vector<UPlug*> outputs_;
    bool settle_idle_ = true;  // no check is scheduled
};

}  // namespace tl
