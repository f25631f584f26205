// "OS Command" with a host that records the commands it is asked to run:
// the level detector, one run per upward crossing, coalescing while a
// command waits, and an audio thread that never waits for a command.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dsp/utility/ug_system_command.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

// Runs nothing: notes each command, and holds it while `hold` is set.
class RecordingHost : public EngineHost {
public:
    RecordingHost() { last_text_.reserve(1024); }
    bool RunSystemCommand(const std::string& text, const std::string& folder) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last_text_.assign(text);
            folder_is_empty_ = folder.empty();
        }
        running.store(true);
        while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running.store(false);
        runs.fetch_add(1);
        return true;
    }
    std::string last_text() {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_text_;
    }
    std::atomic<int32_t> runs{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> running{false};

private:
    std::mutex mutex_;
    std::string last_text_;
    bool folder_is_empty_ = true;
};

// Waits (at most 5 s) until the worker has finished n commands.
bool WaitForFinished(const ug_system_command& m, uint64_t n) {
    for (int i = 0; i < 5000 && m.worker().finished() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m.worker().finished() >= n;
}

struct CommandRig {
    explicit CommandRig(const char* text = "echo hello") : rig(64, 44100.0f, TlAudioMaster::kDefaultEventPool, &host) {
        command = static_cast<ug_system_command*>(rig.Add("OS Command"));
        EngineRig::Set(command, "Command", text);
    }
    RecordingHost host;
    EngineRig rig;
    ug_system_command* command = nullptr;
};

TEST(OsCommand, RunsOncePerCrossingAboveTheUpperThresholdAndRearmsBelowTheLower) {
    // Volts in: 2.5 (nothing), 3.4 (runs), 2.0 (nothing), 3.5 (still high:
    // nothing), 1.0 (re-armed), 3.4 (runs again). Stepped and streamed.
    const std::vector<float> volts = {0.0f, 2.5f, 3.4f, 2.0f, 3.5f, 1.0f, 3.4f};
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "streamed" : "stepped");
        CommandRig r;
        std::vector<float> samples;
        if (stream) {
            for (float v : volts) samples.insert(samples.end(), 700, v * 0.1f);
            r.rig.Stream(r.command, "Trigger in", samples);
        } else {
            auto* src = r.rig.Make<StepSource>(EngineRig::kSourceSort);
            for (size_t i = 1; i < volts.size(); ++i) src->steps.push_back({SampleTime(700 * i), volts[i] * 0.1f});
            r.rig.Wire(src, 0, r.command, "Trigger in");
        }
        r.rig.Start();
        // The worker has time to run each command before the next level.
        const int32_t runs_after[] = {0, 0, 1, 1, 1, 1, 2};
        for (size_t i = 0; i < volts.size(); ++i) {
            r.rig.Run(700);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_EQ(r.host.runs.load(), runs_after[i]) << volts[i] << " V";
        }
        EXPECT_EQ(r.command->worker().coalesced(), 0u);
        EXPECT_EQ(r.host.last_text(), "echo hello");
    }
}

TEST(OsCommand, TheAudioThreadNeverWaitsAndTriggersWhileOneWaitsJoinIt) {
    CommandRig r;
    std::vector<float> samples;
    // Five pulses of 6 V, 500 samples apart.
    for (int pulse = 0; pulse < 5; ++pulse) {
        samples.insert(samples.end(), 250, 0.6f);
        samples.insert(samples.end(), 250, 0.0f);
    }
    r.rig.Stream(r.command, "Trigger in", samples);
    r.host.hold.store(true);
    r.rig.Start();
    r.rig.Run(600);  // the first pulse: its command starts and is held
    for (int i = 0; i < 2000 && !r.host.running.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(r.host.running.load());
    // The remaining pulses play while the first command is still running.
    const auto start = std::chrono::steady_clock::now();
    r.rig.Run(4000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(r.command->worker().finished(), 0u);
    // One request waits; the three after it joined it.
    EXPECT_EQ(r.command->worker().coalesced(), 3u);
    r.host.hold.store(false);
    ASSERT_TRUE(WaitForFinished(*r.command, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(r.host.runs.load(), 2);
}

TEST(OsCommand, AnEmptyCommandRunsNothing) {
    CommandRig r("");
    r.rig.Gate(r.command, "Trigger in", 100, 300);
    r.rig.Start();
    r.rig.Run(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(r.command->worker().started(), 0u);
    EXPECT_EQ(r.host.runs.load(), 0);
}

TEST(OsCommand, TriggeringAllocatesNothing) {
    CommandRig r("echo a command line of some length, to be copied for the worker");
    std::vector<float> samples;
    for (int pulse = 0; pulse < 100; ++pulse) {
        samples.insert(samples.end(), 300, 0.6f);
        samples.insert(samples.end(), 300, 0.0f);
    }
    r.rig.Stream(r.command, "Trigger in", samples);
    r.rig.Start();
    r.rig.Run(64);
    // The worker and the host run meanwhile; neither allocates either.
    AllocationCounter::Begin();
    for (int pulse = 0; pulse < 100; ++pulse) {
        r.rig.Run(600);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_TRUE(WaitForFinished(*r.command, 1));
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_GT(r.host.runs.load(), 10);
}

}  // namespace
}  // namespace tl::test
