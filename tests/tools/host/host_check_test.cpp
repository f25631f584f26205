// The strict-host check harness: it passes our own plug-in and a well-behaved
// third-party synth, and reports (rather than suffers) a faulty plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/allocation_counter.h"
#include "tools/host/host_check.h"

namespace tl::host {
namespace {

// The test executable's operator new is the hook; a plug-in library that
// shares the C++ runtime allocates through it.
class TestAllocationCounter final : public AllocationCounter {
public:
    // The test:: prefix is needed: inside this class the plain name AllocationCounter means the
    // host tools' interface it derives from. The class holds no count of its own and only passes
    // both calls on.
    void Begin() override { test::AllocationCounter::Begin(); }
    uint64_t End() override { return test::AllocationCounter::End(); }
};

// Renders the whole report, one result to a line with the summary last. The tests hand it to
// SCOPED_TRACE, so a failed expectation prints every check's outcome with it.
std::string Lines(const CheckReport& report) {
    std::string text;
    for (const CheckResult& r : report.results) text += FormatResult(r) + "\n";
    return text + FormatSummary(report);
}

// A misspelt or missing check name records a failure without ending the test. That failure matters
// where the caller expects kSkip, because the fallback value returned here would match it.
Verdict VerdictOf(const CheckReport& report, const char* name) {
    const CheckResult* r = report.Find(name);
    if (r == nullptr) ADD_FAILURE() << "no check named " << name;
    return r ? r->verdict : Verdict::kSkip;
}

// Windows libraries carry their own C runtime; the counter cannot see them,
// and the check must say so instead of passing.
#if defined(_WIN32)
constexpr Verdict kCountedVerdictWhenClean = Verdict::kSkip;
// With this constant at kSkip, the faulty plug-in test also leaves out its comparison of the
// allocation message.
constexpr Verdict kCountedVerdictWhenAllocating = Verdict::kSkip;
#else
constexpr Verdict kCountedVerdictWhenClean = Verdict::kPass;
constexpr Verdict kCountedVerdictWhenAllocating = Verdict::kFail;
#endif

// A plug-in without faults must come through the quick run with no failure.
TEST(HostCheck, OurDemoPluginPassesTheQuickCheck) {
    TestAllocationCounter counter;
    CheckOptions options;
    options.quick = true;
    options.allocations = &counter;
    const CheckReport report = RunHostChecks(TL_PLUGIN_LIBRARY, options);
    SCOPED_TRACE(Lines(report));
    // On Windows zero-allocations is expected to be skipped in this same report, so AllPassed has
    // to tolerate a skipped check.
    EXPECT_TRUE(report.AllPassed());
    // Adding or removing a check means changing this count and the one in the faulty plug-in test.
    EXPECT_EQ(report.results.size(), 8u);
    EXPECT_EQ(VerdictOf(report, "zero-allocations"), kCountedVerdictWhenClean);
    // Five checks must really pass, not merely be skipped. program-switches and state-chunk are
    // not in this list, so only AllPassed and the count cover them.
    for (const char* name : {"create-destroy", "rates-and-blocks", "suspend-resume", "rate-change-while-resumed",
                             "process-before-resume"})
        EXPECT_EQ(VerdictOf(report, name), Verdict::kPass) << name;
}

TEST(HostCheck, FaultyPluginIsReportedNotSuffered) {
    TestAllocationCounter counter;
    CheckOptions options;
    options.quick = true;
    options.allocations = &counter;
    int lines = 0;
    // The callback counts results as they are reported. It must reach the full number, which shows
    // that an early failure does not stop the later checks.
    const CheckReport report = RunHostChecks(TL_BROKEN_PLUGIN, options, [&](const CheckResult&) { ++lines; });
    SCOPED_TRACE(Lines(report));
    EXPECT_EQ(lines, 8);
    EXPECT_FALSE(report.AllPassed());
    EXPECT_EQ(VerdictOf(report, "create-destroy"), Verdict::kFail);  // its two live instances play NaN
    for (const char* name : {"rates-and-blocks", "suspend-resume", "rate-change-while-resumed", "program-switches",
                             "process-before-resume"}) {
        EXPECT_EQ(VerdictOf(report, name), Verdict::kFail) << name;
        if (const CheckResult* r = report.Find(name)) {
            EXPECT_NE(r->why.find("NaN in output 0 at frame 0"), std::string::npos) << r->why;
        }
    }
    EXPECT_EQ(VerdictOf(report, "state-chunk"), Verdict::kFail);
    EXPECT_EQ(VerdictOf(report, "zero-allocations"), kCountedVerdictWhenAllocating);
    if (kCountedVerdictWhenAllocating == Verdict::kFail) {
        // rfind with position 0 tests for a prefix, so the message may go on after it. The numbers
        // amount to one allocation per process call.
        EXPECT_EQ(report.Find("zero-allocations")->why.rfind("64 allocation(s) in 64 process calls after warm-up", 0), 0u)
            << report.Find("zero-allocations")->why;
    }
    EXPECT_EQ(FormatResult(*report.Find("state-chunk")).rfind("FAIL state-chunk: bank chunk differs", 0), 0u)
        << FormatResult(*report.Find("state-chunk"));
    // Seven checks fail above, and the eighth fails or is skipped depending on the platform, so
    // none is left to pass.
    EXPECT_EQ(FormatSummary(report).rfind("summary: 0 passed, ", 0), 0u) << FormatSummary(report);
}

#if defined(__linux__)
// Here quick is not set. A missing synth skips this test instead of failing it.
TEST(HostCheck, DebianNekobiPassesTheFullCheck) {
    const char* lib = "/usr/lib/vst/Nekobi-vst.so";
    if (!std::filesystem::exists(lib)) GTEST_SKIP() << lib << " is not installed (dpf-plugins-vst)";
    TestAllocationCounter counter;
    CheckOptions options;
    options.skip_single_frame_blocks = true;  // third-party synths may refuse them
    options.allocations = &counter;
    const CheckReport report = RunHostChecks(lib, options);
    SCOPED_TRACE(Lines(report));
    EXPECT_TRUE(report.AllPassed());
    EXPECT_EQ(VerdictOf(report, "zero-allocations"), Verdict::kPass);
}
#endif

}  // namespace
}  // namespace tl::host
