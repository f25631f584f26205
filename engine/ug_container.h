// A container module: the owner of the modules built inside it, in voices.
// Voice 0 holds the modules as built; the container opens and closes every
// module of every voice. As a module it has the container's boundary plugs
// and does nothing per sample.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class ug_io_mod;

class Voice {
public:
    // Construction.
    explicit Voice(int32_t index) : index(index) {}
    std::vector<std::unique_ptr<ug_base>> modules;
    ug_base* note_source = nullptr;
    int32_t index;
    bool open = false;
    bool suspended = false;
};

class ug_container : public ug_base {
public:
    ug_container();
    ~ug_container() override;

    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<ug_container>(); }
    std::string_view ClassName() const override { return "ug_container"; }
    void ListInterface(InterfaceList& list) override;

    // Construction: takes ownership; the module joins the newest voice.
    ug_base* AddModule(std::unique_ptr<ug_base> module);
    // Construction: the IO module of voice 0 that carries hidden parameter
    // plugs, created on first use.
    ug_base* ParameterHolder();

    // Construction / engine stop: every module of every voice.
    void Open() override;
    void Close() override;

    std::vector<std::unique_ptr<Voice>> voices;
    int16_t polyphony = 6;
    bool midi_automation = false;
};

}  // namespace tl
