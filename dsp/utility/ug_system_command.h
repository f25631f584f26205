// "OS Command": runs its command line through the system's command
// interpreter each time "Trigger in" rises above 3.33 V (re-armed below
// 1.67 V), in the module folder. The audio thread only posts the request; the
// module's worker thread starts the interpreter and waits for it, so a slow
// command never holds up the sound. One command runs at a time; triggers
// that come while one waits to start join it. An empty command does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dsp/utility/command_worker.h"
#include "engine/ug_base.h"

namespace tl {

class ug_system_command : public ug_base {
public:
    enum Plug : int32_t { kTriggerIn, kCommand };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_system_command>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_system_command"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: starts the worker.
    void Open() override;
    // Engine stop: ends the worker after any running command.
    void Close() override;

    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Any thread: the worker's counts.
    const CommandWorker& worker() const { return worker_; }

private:
    // The level detector on one sample; true when the state changed.
    bool Detect(float x);
    void ScanRoutine(int32_t buffer_offset, int32_t sample_count);

    float* trigger_in_ = nullptr;
    std::string command_;
    bool high_ = false;
    int32_t trigger_status_ = ST_STOP;
    CommandWorker worker_;
};

}  // namespace tl
