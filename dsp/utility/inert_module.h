// Modules the plug-in keeps only so that patches naming them load: they
// report once what they are, write nothing (their outputs stay at 0 V) and
// never run.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl::dsp {

// Open of such a module, after ug_base::Open: posts text once (voices'
// clones stay quiet), lets the writers of its MIDI inputs go on without it,
// and puts the module to sleep for good.
void OpenInert(ug_base& module, std::string_view text);

}  // namespace tl::dsp

namespace tl {

// Base of the obsolete types "Switch" and "Switch2".
class ug_obsolete : public ug_base {
public:
    static constexpr std::string_view kMessage = " This patch contains an obsolete module, it will be disabled";
    void Open() override {
        ug_base::Open();
        dsp::OpenInert(*this, kMessage);
    }
};

// "Switch": the first routing switch, four fixed outputs.
class ug_obs_USwitch_v1 final : public ug_obsolete {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_obs_USwitch_v1>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_obs_USwitch_v1"; }
    void ListInterface(InterfaceList& list) override;

private:
    int16_t choice_ = 0;
};

// "Switch2": the first selector, four fixed inputs.
class ug_obs_USwitch2_v1 final : public ug_obsolete {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_obs_USwitch2_v1>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_obs_USwitch2_v1"; }
    void ListInterface(InterfaceList& list) override;

private:
    int16_t choice_ = 0;
};

// Types of which the plug-in has no working module ("Thrasher", "Sound Out",
// "Sound In", "Freq Response Test"). Their plugs are not known: a run of
// hidden, bare audio inputs stands for whatever plugs a patch gives them, so
// wires into them lead nowhere and wires out of them carry nothing.
class ug_inactive : public ug_base {
public:
    static constexpr int32_t kPlugCount = 32;
    static constexpr std::string_view kMessage = "This module does nothing in the plug-in";
    void ListInterface(InterfaceList& list) override;
    void Open() override {
        ug_base::Open();
        dsp::OpenInert(*this, kMessage);
    }
};

class UThrasher final : public ug_inactive {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<UThrasher>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "UThrasher"; }
};

class UFreqResp final : public ug_inactive {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<UFreqResp>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "UFreqResp"; }
};

class ug_soundcard_out final : public ug_inactive {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_soundcard_out>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_soundcard_out"; }
};

class ug_soundcard_in final : public ug_inactive {
public:
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_soundcard_in>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_soundcard_in"; }
};

}  // namespace tl
