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

// Programs change under a playing engine from every side at once: the host
// selects programs and loads state chunks on its own thread, MIDI program
// changes arrive through a "Patch Select" on the audio thread, and the user
// interface suspends, resumes and idles. Under the thread sanitizer nothing
// the audio thread reads may be written by another thread unsynchronised.
TEST_F(ShellTest, ProgramChangesAndChunksFromEverySideDuringProcess) {
#if defined(TL_THREAD_SANITIZER)
    int cycles = 2000;
#else
    int cycles = 200;
#endif
    if (const char* wanted = std::getenv("TL_STRESS_CYCLES")) cycles = std::max(1, std::atoi(wanted));
    PatchMaker p;
    auto* slider = dynamic_cast<doc::CControl*>(p.Add("Slider"));
    ASSERT_NE(slider, nullptr);
    p.ToHost(PatchMaker::Plug(*slider, "Signal Out"));
    PatchMaker::Plug(*slider, "Lo Value").set_value("0");
    PatchMaker::Plug(*slider, "Hi Value").set_value("10");
    for (int program = 0; program < slider->program_count(); ++program) slider->set_double_value(program, program % 11);
    doc::CUG* select = p.Add("Patch Select");
    p.FromHost(PatchMaker::Plug(*select, "MIDI In"));
    p.document().header.program_count = 16;
    p.Save(folder_ / "Programs.dat");
    bool failed = true;
    auto effect = std::make_unique<shell::TlVst>(&QuietHost, folder_ / "Programs.lib", &failed);
    ASSERT_FALSE(failed);
    vst2::AEffect* fx = effect->getAeffect();
    ASSERT_EQ(fx->numPrograms, 16);
    effect->setBlockSize(64);
    effect->resume();
    void* data = nullptr;
    const int32_t size = effect->getChunk(&data, false);
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread audio([&] {
        std::vector<float> out(64);
        float* outs[1] = {out.data()};
        vsthost::MidiEventList events;
        for (int i = 0; !stop.load(); ++i) {
            events.Clear();
            events.Add(i % 64, 0xC0, uint8_t(i % 16), 0);
            fx->dispatcher(fx, vst2::effProcessEvents, 0, 0, events.get(), 0.f);
            fx->processReplacing(fx, nullptr, outs, 64);
            for (float v : out)
                if (!(v >= 0.f && v <= 1.f)) ++bad;
            std::this_thread::yield();
        }
    });
    std::thread host([&] {
        std::vector<uint8_t> copy = chunk;
        for (int i = 0; !stop.load(); ++i) {
            switch (i % 4) {
            case 0: fx->dispatcher(fx, vst2::effSetProgram, 0, i % 16, nullptr, 0.f); break;
            case 1: fx->dispatcher(fx, vst2::effSetChunk, 0, intptr_t(copy.size()), copy.data(), 0.f); break;
            case 2: fx->setParameter(fx, 0, float(i % 101) * 0.01f); break;
            default: fx->dispatcher(fx, vst2::effCopyProgram, i % 16, 0, nullptr, 0.f); break;
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < cycles; ++i) {
        if (i % 8 == 0) {
            effect->suspend();
            effect->resume();
        }
        effect->fxIdle();
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    host.join();
    EXPECT_EQ(bad.load(), 0);
    effect->suspend();
    effect.reset();
}

}  // namespace
}  // namespace tl::test
