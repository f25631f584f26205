// Pieces the fuzz targets share when they play their input in an engine: the
// input handed to modules as a document's embedded file, a sink that traps
// on the first sample that is not a finite number, and the play itself.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ug_base.h"
#include "registry/module_registry.h"
#include "tests/support/engine_rig.h"

namespace tl::fuzz {

// Every file name finds the fuzzer's input.
struct OneFile : EmbeddedFiles {
    const std::vector<uint8_t>* FindByFileName(std::string_view) const override { return &bytes; }
    std::vector<uint8_t> bytes;
};

class FiniteCheck : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<FiniteCheck>(); }
    std::string_view ClassName() const override { return "FiniteCheck"; }
    void ListInterface(InterfaceList& list) override {
        list.Add(0, AudioPlug(&in_, DR_IN, "In", "0", "", IO_NOT_POLY_SENSITIVE));
    }
    void Open() override {
        ug_base::Open();
        SetRoutine(&FiniteCheck::Check);
    }
    bool CanSleep() const override { return false; }

private:
    void Check(int32_t offset, int32_t count) {
        for (int32_t k = 0; k < count; ++k)
            if (!std::isfinite(in_[offset + k])) __builtin_trap();
    }
    float* in_ = nullptr;
};

// Starts the rig's engine, plays it (the arguments are EngineRig::Run's) and
// empties its message queue, which would otherwise grow from input to input.
template <class... RunArgs>
void PlayAndDropMessages(test::EngineRig& rig, RunArgs&&... run_args) {
    rig.Start();
    rig.Run(std::forward<RunArgs>(run_args)...);
    std::string text;
    while (rig.master().TakeMessage(text)) {
    }
}

}  // namespace tl::fuzz
