// One loaded VST 2 library and its effect record: every call a host makes
// into the plug-in goes through here, and the plug-in's calls back come here
// through VST_Wrapper_List. Text answers are read from zeroed buffers of at
// least kTextBuffer bytes with a forced terminator, so a plug-in that writes
// no terminator, or more than the interface allows, stays inside them.
//
// Threads: loading, unloading and the dispatcher calls run on the
// user-interface thread; Process, SetParameter, ProcessEvents and the
// engine-side pointer run on the audio thread too, as the interface allows.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"
#include "plugins/vst_host/vst_engine_side.h"
#include "vst/vst2_abi.h"

namespace tl::vst_host {

class VST_HostApp;

class VST_Wrapper {
public:
    static constexpr size_t kTextBuffer = 512;
    // Limits past which an effect record is refused as damaged.
    static constexpr int32_t kMaxPins = 64;
    static constexpr int32_t kMaxParameters = 10000;
    static constexpr int32_t kMaxPrograms = 10000;

    explicit VST_Wrapper(VST_HostApp* owner) : owner_(owner) {}
    ~VST_Wrapper();
    VST_Wrapper(const VST_Wrapper&) = delete;
    VST_Wrapper& operator=(const VST_Wrapper&) = delete;

    // UI thread. False and the reason ("Can't open VST Plugin. ...") in
    // *error when the library cannot be loaded or is not a usable plug-in.
    bool LoadEffect(const std::filesystem::path& path, std::string* error);
    // A plug-in already in this process, given by its entry function
    // (fuzzing); path only names it.
    bool LoadEffect(vst2::EntryProc entry, const std::filesystem::path& path, std::string* error);
    void UnloadEffect();
    bool IsLoaded() const { return effect() != nullptr; }
    // Any thread.
    vst2::AEffect* effect() const { return effect_.load(std::memory_order_acquire); }
    VST_HostApp* owner() const { return owner_; }
    const std::filesystem::path& path() const { return path_; }

    // UI thread (the dispatcher); 0 when nothing is loaded.
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.f);
    // A text answer of the dispatcher, cut to `limit` characters.
    std::string DispatchText(int32_t opcode, int32_t index = 0, size_t limit = kTextBuffer - 1);

    void SetSampleRate(float rate) { Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate); }
    void SetBlockSize(int32_t size) { Dispatch(vst2::effSetBlockSize, 0, size); }
    void MainsOn() { Dispatch(vst2::effMainsChanged, 0, 1); }
    void MainsOff() { Dispatch(vst2::effMainsChanged, 0, 0); }
    int32_t GetProgram() { return int32_t(Dispatch(vst2::effGetProgram)); }
    void SetProgram(int32_t program) { Dispatch(vst2::effSetProgram, 0, program); }
    std::string GetProgramName() { return DispatchText(vst2::effGetProgramName); }
    // Keeps program_names in step, then tells the plug-in (49 characters at most).
    void SetProgramName(const std::string& name);
    // The bank chunk (isPreset 0); empty when the plug-in gives none.
    std::vector<uint8_t> GetChunk();
    void SetChunk(const std::vector<uint8_t>& chunk);
    // Up to the 20th character or the first byte that is 0 or above 127.
    std::string GetParamName(int32_t index);
    std::string GetParamDisplay(int32_t index) { return DispatchText(vst2::effGetParamDisplay, index); }
    std::string GetParamLabel(int32_t index) { return DispatchText(vst2::effGetParamLabel, index); }
    bool CanBeAutomated(int32_t index) { return Dispatch(vst2::effCanBeAutomated, index) != 0; }
    int32_t GetVstVersion() { return int32_t(Dispatch(vst2::effGetVstVersion)); }
    bool CanDo(const std::string& what);
    // The plug-in's name, or the library's file name without extension.
    std::string GetEffectName();
    int32_t ParameterCount();
    int32_t ProgramCount() const;
    // Any thread: a parameter of the plug-in, ignored out of range.
    float GetParameter(int32_t index) const;
    void SetParameter(int32_t index, float value) const;

    // Editor: the plug-in's rectangle (20 x 20 when it gives none), opening
    // into a native window handle, closing, idling.
    void EditGetRect(int32_t* width, int32_t* height);
    bool EditOpen(void* window);
    void EditClose();
    void EditIdle() { Dispatch(vst2::effEditIdle); }

    // Audio thread: the module running the plug-in, or null.
    void SetEngineSide(VstEngineSide* side) { engine_side_.store(side, std::memory_order_release); }
    VstEngineSide* engine_side() const { return engine_side_.load(std::memory_order_acquire); }

    std::vector<std::string> program_names;
    std::atomic<bool> need_idle{false};
    bool editor_open = false;

private:
    // Calls the entry and checks the record; library_ is already the
    // entry's library (or empty).
    bool OpenEffect(vst2::EntryProc entry, const std::filesystem::path& path, std::string* error);

    std::filesystem::path path_;
    std::atomic<vst2::AEffect*> effect_{nullptr};
    std::unique_ptr<platform::DynamicLibrary> library_;
    VST_HostApp* owner_;
    std::atomic<VstEngineSide*> engine_side_{nullptr};
};

}  // namespace tl::vst_host
