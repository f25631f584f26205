// The effect object driven from two threads as hosts do: blocks on the audio
// thread while the user-interface thread suspends and resumes, and the
// engine is never rebuilt or destroyed under a running block.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <thread>

#include "shell/tl_vst.h"
#include "tests/shell/shell_fixture.h"

namespace tl::test {
namespace {

intptr_t TL_VST_CALL QuietHost(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float) {
    if (opcode == vst2::audioMasterVersion) return vst2::kVstVersion;
    // Messages are taken (and dropped): a test must never open a message box.
    if (opcode == vst2::audioMasterVendorSpecific && index == vst2::kTonelatheMessageCall)
        return vst2::kTonelatheMessageCall;
    return 0;
}

TEST_F(ShellTest, SuspendAndResumeWaitForTheRunningBlock) {
    PatchMaker p;
    doc::CUG* sum = p.Add("Float Adder");
    p.FromHost(PatchMaker::Plug(*sum, "In"));
    p.ToHost(PatchMaker::Plug(*sum, "Out"));
    // The effect reads NAME.dat beside its (here imaginary) library file.
    p.Save(folder_ / "Direct.dat");
    bool failed = true;
    auto effect = std::make_unique<shell::TlVst>(&QuietHost, folder_ / "Direct.lib", &failed);
    ASSERT_FALSE(failed);
    vst2::AEffect* fx = effect->getAeffect();
    ASSERT_EQ(fx->numInputs, 1);
    ASSERT_EQ(fx->numOutputs, 1);
    effect->setBlockSize(256);
    effect->resume();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, wrong{0};
    std::thread audio([&] {
        std::vector<float> in(256, 0.5f), out(256);
        float* ins[1] = {in.data()};
        float* outs[1] = {out.data()};
        while (!stop.load()) {
            std::fill(out.begin(), out.end(), 0.25f);
            fx->processReplacing(fx, ins, outs, 256);
            // Either the block ran (input copied) or it was skipped
            // (untouched); never a half-built engine's output.
            for (float s : out)
                if (s != 0.5f && s != 0.25f) ++wrong;
            ++blocks;
        }
    });
    for (int i = 0; i < 50; ++i) {
        effect->suspend();
        effect->resume();
    }
    while (blocks.load() < 100) std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_EQ(wrong.load(), 0);
    effect->suspend();
    effect.reset();
}

// Hosts write parameters from threads of their own while the user-interface
// thread suspends and resumes and the audio thread plays. Under the thread
// sanitizer this runs its full length (TL_STRESS_CYCLES shortens it);
// elsewhere a shorter run keeps the suites quick.
TEST_F(ShellTest, ParameterWritesFromAnotherThreadDuringSuspendResumeAndProcess) {
#if defined(TL_THREAD_SANITIZER)
    int cycles = 10000;
#else
    int cycles = 500;
#endif
    if (const char* wanted = std::getenv("TL_STRESS_CYCLES")) cycles = std::max(1, std::atoi(wanted));
    PatchMaker p;
    auto* slider = p.Add("Slider");
    p.ToHost(PatchMaker::Plug(*slider, "Signal Out"));
    PatchMaker::Plug(*slider, "Lo Value").set_value("0");
    PatchMaker::Plug(*slider, "Hi Value").set_value("10");
    p.Save(folder_ / "Threads.dat");
    bool failed = true;
    auto effect = std::make_unique<shell::TlVst>(&QuietHost, folder_ / "Threads.lib", &failed);
    ASSERT_FALSE(failed);
    vst2::AEffect* fx = effect->getAeffect();
    ASSERT_EQ(fx->numParams, 1);
    effect->setBlockSize(64);
    effect->resume();

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread audio([&] {
        std::vector<float> out(64);
        float* outs[1] = {out.data()};
        while (!stop.load()) {
            fx->processReplacing(fx, nullptr, outs, 64);
            for (float s : out)
                if (!(s >= 0.f && s <= 1.f)) ++bad;
            std::this_thread::yield();  // a host's audio thread waits for its device
        }
    });
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            fx->setParameter(fx, 0, float(i % 101) * 0.01f);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < cycles; ++i) {
        effect->suspend();
        effect->resume();
        if (i % 64 == 0) effect->fxIdle();
    }
    stop.store(true);
    audio.join();
    writer.join();
    EXPECT_EQ(bad.load(), 0);
    // The last write reaches the document once the writer has stopped.
    fx->setParameter(fx, 0, 0.42f);
    effect->suspend();
    EXPECT_FLOAT_EQ(fx->getParameter(fx, 0), 0.42f);
    EXPECT_EQ(effect->parameters().at(0)->parameter->ValueText(), "4.20");
    effect.reset();
}

}  // namespace
}  // namespace tl::test
