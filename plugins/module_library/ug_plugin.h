// The engine module of an external module library's type: its plugs are the
// ones the library lists, and its events and sample processing are handed to
// the library object that the library's "main" made for it. A module of the
// built-in "Plugin" type (a document naming a library that is not
// registered) has no library object: it offers 20 bare audio plugs and only
// advances its clock.
//
// Threads: construction members (ListInterface, SetupSampleBlocks, Clone,
// Open, Close) on the construction thread; Process, Wake, Resume, CanSleep and
// HostCall on the audio thread, where nothing allocates: text plugs have
// fixed buffers made when the plugs are listed, and the time record is a
// member.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "plugins/module_library/module_library_abi.h"
#include "vst/vst2_abi.h"

namespace tl {

class Module_Info_Plugin;

class ug_plugin final : public ug_base {
public:
    // The link between a text plug and the library's character pointer.
    struct StringConversion {
        int32_t plug_index = 0;
        std::string text;                                    // the plug's value as the engine sees it
        std::array<char, TLP_MAX_TEXT_LENGTH + 1> copy{};    // what the library's pointer points at
        char** target = nullptr;                             // the library's character pointer
    };

    ug_plugin();
    ~ug_plugin() override;

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_plugin>(); }
    // Clones get a library object of their own from the same type.
    std::unique_ptr<ug_base> CreateInstance() const override;
    std::string_view ClassName() const override { return "ug_plugin"; }

    // Construction.
    void ListInterface(InterfaceList& list) override;
    // ListInterface that also says why a listing ended early (an unknown
    // datatype or direction, no variable, too many plugs); problem stays
    // empty for a clean listing.
    void ListPlugs(InterfaceList& list, std::string* problem);
    void SetupSampleBlocks() override;
    std::unique_ptr<ug_base> Clone() override;
    void Open() override;
    void Close() override;

    // Audio thread.
    void Process(int32_t count) override;
    void Wake() override;
    void Resume() override;
    bool CanSleep() const override;

    // Audio thread (or construction, for calls from inside "main" and from
    // the listing): one host callback of this module's library object.
    intptr_t HostCall(int32_t opcode, int32_t index, intptr_t value, void* pointer);

    // Construction: sends a dispatcher opcode (0 without a library object).
    intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer, float option) const;

    plugin_object* library_object = nullptr;
    const Module_Info_Plugin* type = nullptr;
    std::vector<std::unique_ptr<StringConversion>> text_plugs;
    std::vector<midi_input*> midi_inputs;  // last MIDI input first
    // The voice-0 module this one was cloned from (itself when it is that one).
    const ug_plugin* prototype = this;
    // Slot in Plugin_Wrapper_List2, -1 when not listed.
    int32_t wrapper_slot = -1;

private:
    // A call with a bad plug, datatype or direction: answered with 0 and
    // reported once per module.
    intptr_t Refuse(int32_t opcode);

    vst2::VstTimeInfo time_info_{};
    bool refused_reported_ = false;
};

}  // namespace tl
