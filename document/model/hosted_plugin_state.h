// The live side of a "VST Plugin" module: the loaded plug-in, which the
// plug-in host layer above the document supplies through an attacher. The
// document keeps only the stored form; while a plug-in is attached the stored
// form is taken from it when the document is written.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tl::doc {

class Ctl_VST_Plugin;
class generic_parameter;

// What a "VST Plugin" module stores of its plug-in.
struct VstStoredState {
    struct Program {
        std::string name;
        std::vector<float> parameters;  // when programs are not chunks
        std::vector<uint8_t> chunk;     // per-program chunk of documents before version 39
    };
    std::string library;  // bare file name
    int32_t unique_id = 0;
    bool programs_are_chunks = false;
    int32_t parameter_count = 0;
    int32_t current_program = 0;
    std::vector<uint8_t> bank_chunk;
    std::vector<Program> programs;
    std::vector<int32_t> midi_slots;  // controller << 16 | NRPN per parameter slot
    // Read from a document older than version 43, which predates the set-up
    // of a newly inserted plug-in (title, fixes): done once when attached.
    bool needs_first_setup = false;
};

class HostedPluginState {
public:
    virtual ~HostedPluginState() = default;
    // UI thread: the stored form as the plug-in's state is now.
    virtual void Capture(VstStoredState& into) = 0;
    // UI thread: the plug-in's parameters as patch parameters, slots in order
    // (empty slots left out).
    virtual std::vector<generic_parameter*> Parameters() = 0;
    // UI thread, at the application's idle: parameters changed from other
    // threads tell their watchers; the plug-in gets its idle calls.
    virtual void Idle() = 0;
    // The plug-in's own editor: whether it has one, its size (20 x 20 when
    // it tells none), opening it into a native child window, closing it.
    // OpenEditor is false when the editor is open already.
    virtual bool HasEditor() = 0;
    virtual void EditorSize(int32_t* width, int32_t* height) = 0;
    virtual bool OpenEditor(void* parent) = 0;
    virtual void CloseEditor() = 0;
};

class CContainer;
// UI thread: Idle for every attached plug-in under the container.
void IdleHostedPlugins(CContainer& top);

// Attaches the live side to a module whose stored form was just read (or that
// was just given a library); may leave it unattached. Null: never attached.
using HostedPluginAttacher = void (*)(Ctl_VST_Plugin& module);
void SetHostedPluginAttacher(HostedPluginAttacher attacher);
HostedPluginAttacher CurrentHostedPluginAttacher();

}  // namespace tl::doc
