// Drives a VST 2 plug-in library the way a strict host does and judges what
// it sees: creation and destruction, every rate and block size, suspend and
// resume, rate changes while running, state chunks, program switches, heap
// allocations on the audio path and processing before resume. Single thread;
// every loop is bounded, so only a plug-in that hangs inside one call can
// stall it (the caller's watchdog sees on_progress stop).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tl::host {

// Counts heap allocations between Begin and End. The allocation check trusts
// a count only after it has seen the plug-in's own allocations counted.
class AllocationCounter {
public:
    virtual ~AllocationCounter() = default;
    virtual void Begin() = 0;
    virtual uint64_t End() = 0;
};

struct CheckOptions {
    bool quick = false;  // fewer instances, rate and block combinations and repetitions
    // Some third-party plug-ins refuse one-frame blocks outright; true leaves
    // that size out instead of aborting the process.
    bool skip_single_frame_blocks = false;
    AllocationCounter* allocations = nullptr;  // none: the allocation check is skipped, saying why:
    std::string allocations_unavailable = "no allocation counter in this process";
    std::function<void()> on_progress;  // called between plug-in calls
};

enum class Verdict { kPass, kFail, kSkip };

struct CheckResult {
    std::string name;
    Verdict verdict = Verdict::kPass;
    std::string why;  // empty for a pass
};

struct CheckReport {
    std::vector<CheckResult> results;
    int Count(Verdict verdict) const;
    bool AllPassed() const { return Count(Verdict::kFail) == 0; }
    const CheckResult* Find(const std::string& name) const;
};

// Runs every check on the plug-in library, in a fixed order, and hands each
// result to on_result as soon as it is known.
CheckReport RunHostChecks(const std::filesystem::path& library, const CheckOptions& options,
                          const std::function<void(const CheckResult&)>& on_result = {});

// "PASS name", "FAIL name: why" or "SKIP name: why".
std::string FormatResult(const CheckResult& result);
// "summary: P passed, F failed, S skipped".
std::string FormatSummary(const CheckReport& report);

}  // namespace tl::host
