#include "engine/ug_container.h"

#include "engine/tl_audio_master.h"
#include "engine/ug_io_mod.h"

namespace tl {

ug_container::ug_container() { voices.push_back(std::make_unique<Voice>(0)); }

ug_container::~ug_container() {
    // Modules link to each other's plugs; each plug unlinks itself, so the
    // order does not matter, but they must go before the container's plugs.
    voices.clear();
}

void ug_container::ListInterface(InterfaceList& list) {
    list.push_back(BarePlug(DR_CONTAINER_IO, DT_FSAMPLE, "Spare", "0", "", IO_SPARE, "Connection to a module inside"));
    list.push_back(ValuePlug(&polyphony, DR_PARAMETER, DT_ENUM, "Polyphony", "6", "range 1,200", 0,
                             "Limits the number of notes you can play at once. (Changes take effect next time "
                             "you re-start the sound)"));
    list.push_back(ValuePlug(&midi_automation, DR_PARAMETER, DT_BOOL, "MIDI Automation", "0", "", 0,
                             "Enables Automation of incoming MIDI Controllers to Knobs. Requires 'MIDI "
                             "Automator' module inside Container"));
}

ug_base* ug_container::AddModule(std::unique_ptr<ug_base> module) {
    module->container = this;
    voices.back()->modules.push_back(std::move(module));
    return voices.back()->modules.back().get();
}

ug_base* ug_container::ParameterHolder() {
    for (auto& m : voices.front()->modules)
        if (m->flags & UG_PARAMETER_HOLDER) return m.get();
    auto holder = std::make_unique<ug_io_mod>();
    holder->master = master;
    holder->container = this;
    holder->SetFlag(UG_PARAMETER_HOLDER, true);
    holder->SetupSampleBlocks();
    voices.front()->modules.push_back(std::move(holder));
    return voices.front()->modules.back().get();
}

void ug_container::Open() {
    ug_base::Open();
    SetRoutine(&ug_container::IdleRoutine);
    for (auto& voice : voices) {
        for (auto& m : voice->modules) {
            m->master = master;
            m->voice_index = voice->index;
            m->Open();
        }
        voice->open = true;
        voice->suspended = false;
    }
}

void ug_container::Close() {
    for (auto& voice : voices) {
        if (!voice->open) continue;
        for (auto& m : voice->modules) m->Close();
        voice->open = false;
    }
    ug_base::Close();
}

}  // namespace tl
