// Voltages read as logic levels. An input passes a Schmitt trigger: it turns
// high above 3.33 V and low below 1.67 V, and keeps its state in between, so
// a slow or noisy edge switches once. Logic outputs are 5 V (high) and 0 V.
#pragma once

namespace tl::dsp {

constexpr float kLogicLowThreshold = 0.16666667f;   // 1.67 V
constexpr float kLogicHighThreshold = 0.33333334f;  // 3.33 V
constexpr float kLogicHigh = 0.5f;                  // 5 V
constexpr float kLogicLow = 0.0f;

class SchmittTrigger {
public:
    // Audio thread: the state after reading v; true when it changed.
    bool Update(float v) {
        const bool was = high_;
        if (v < kLogicLowThreshold)
            high_ = false;
        else if (v > kLogicHighThreshold)
            high_ = true;
        return high_ != was;
    }
    bool high() const { return high_; }
    void Reset() { high_ = false; }

private:
    bool high_ = false;  // an input starts low
};

}  // namespace tl::dsp
