/*
 * Finds the per-note modules of voice 0 by two graph walks, one forward from the note source and
 * one backward from polyphonic inputs, and flags those that both walks reach. The flags then drive
 * the rewiring: adders go in first, then monitors, which look at the links the adders left behind.
 * A note source that is not polyphonic takes another path, where modules move to further voices by
 * their voice index. Cloning is a separate, later call that relies on voice 0 being complete.
 */
#include "engine/polyphony/polyphony_analysis.h"
#include "engine/module_factory.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/midi/ug_notesource.h"
#include "engine/polyphony/ug_voice_monitor.h"
#include "engine/ug_adder.h"
#include "engine/tl_audio_master.h"
#include "registry/module_registry.h"

namespace tl {

namespace {

// A snapshot of raw pointers, so that a caller can add modules to the voice while it loops;
// InsertVoiceMonitors does, and iterating voice.modules itself would then be invalid.
std::vector<ug_base*> ModulesOf(const Voice& voice) {
    std::vector<ug_base*> out;
    for (const auto& m : voice.modules) out.push_back(m.get());
    return out;
}

// Flag 0x10 on everything the note source reaches inside this container; each
// input reached gets PF_FROM_NOTE_SOURCE.
void MarkDownstream(ug_container& container, ug_base& source) {
    std::vector<ug_base*> todo{&source};
    while (!todo.empty()) {
        ug_base* m = todo.back();
        todo.pop_back();
        // The mark doubles as the visited set, which ends the walk on loops and shared paths. A
        // module that stops the analysis stays unmarked, and nothing behind it is reached through
        // it.
        if (m->flags & (UG_POLY_DOWNSTREAM | UG_STOPS_POLY_ANALYSIS)) continue;
        m->SetFlag(UG_POLY_DOWNSTREAM, true);
        for (auto& plug : m->plugs) {
            for (Link* link : plug->links) {
                if (link->source != plug.get()) continue;
                // Set before the container test, so an input in another container gets the flag
                // even though the walk does not enter that container.
                link->destination->plug_flags |= PF_FROM_NOTE_SOURCE;
                ug_base* next = link->destination->owner;
                if (next->container == &container) todo.push_back(next);
            }
        }
    }
}

// Flag 0x8 on a module downstream of the note source and on what feeds it,
// as far as the downstream marks go.
void MarkUpstream(ug_base& start) {
    std::vector<ug_base*> todo{&start};
    while (!todo.empty()) {
        ug_base* m = todo.back();
        todo.pop_back();
        // Needs MarkDownstream to have run: a module without its mark ends the walk, so shared
        // modules that merely feed a voice stay shared.
        if (!(m->flags & UG_POLY_DOWNSTREAM) || (m->flags & UG_POLY_UPSTREAM)) continue;
        m->SetFlag(UG_POLY_UPSTREAM, true);
        for (auto& plug : m->plugs) {
            if (!plug->IsInput()) continue;
            for (Link* link : plug->links)
                if (link->destination == plug.get()) todo.push_back(link->source->owner);
        }
    }
}

// A module of a registered type, with its plugs and sample blocks.
std::unique_ptr<ug_base> CreateEngineModule(ug_container& container, const char* type_name) {
    std::unique_ptr<ug_base> m = CreateModuleByName(container.master->registry(), type_name);
    if (!m) throw std::logic_error(std::string("the engine has no \"") + type_name + "\" module");
    m->master = container.master;
    m->container = &container;
    m->patch_owner = &container;
    m->SetupSampleBlocks();
    return m;
}

}  // namespace

void AnalysePolyphony(ug_container& container) {
    Voice& voice = *container.voices.front();
    auto* source = dynamic_cast<ug_notesource*>(voice.note_source);
    if (!source) return;
    MarkDownstream(container, *source);
    for (ug_base* m : ModulesOf(voice))
        if (m->HasPolyphonicInput()) MarkUpstream(*m);
    for (ug_base* m : ModulesOf(voice))
        if ((m->flags & UG_POLY_DOWNSTREAM) && (m->flags & UG_POLY_UPSTREAM)) m->SetFlag(UG_POLYPHONIC, true);
    // The polyphonic flags are already set at this point, and SplitDrumVoices needs them because
    // InsertVoiceMonitors skips modules without them.
    if (!source->IsPolyphonic()) {
        SplitDrumVoices(container);
        return;
    }
    for (ug_base* m : ModulesOf(voice))
        if (m->flags & UG_POLYPHONIC) InsertVoiceAdders(container, *m);
    InsertVoiceMonitors(container, voice);
}

void InsertVoiceAdders(ug_container& container, ug_base& module) {
    for (auto& plug : module.plugs) {
        if (plug->direction != DR_OUT) continue;
        // Copied because the loop body removes links from this plug and connects new ones.
        const std::vector<Link*> links = plug->links;
        for (Link* link : links) {
            if (link->source != plug.get()) continue;
            UPlug* destination = link->destination;
            // A link inside the voice needs no adder, and a multi-input already takes several
            // wires.
            if ((destination->owner->flags & UG_POLYPHONIC) || destination->IsMultiInput()) continue;
            const char* adder_type = plug->datatype == DT_FSAMPLE ? "Float Adder"
                                     : plug->datatype == DT_MIDI  ? "MIDI Adder2"
                                                                  : nullptr;
            if (!adder_type) continue;  // values, not streams: every voice sets the same input
            // The link must not be used after this; its destination was read beforehand.
            UPlug::RemoveLink(link);
            ug_base* adder = container.AddModule(CreateEngineModule(container, adder_type));
            adder->SetFlag(UG_STOPS_POLY_ANALYSIS, true);
            // The adder takes over the sink flag, since InsertVoiceMonitors now sees the adder,
            // not the sink, at the end of the wire and must still ignore it.
            if (destination->owner->flags & UG_DISPLAY_SINK) adder->SetFlag(UG_DISPLAY_SINK, true);
            module.Connect(plug.get(), adder->GetPlug(ug_adder::kInputs));
            module.Connect(adder->GetPlug(ug_adder::kOutput), destination);
            // Later wires to this input (the clones') meet at the adder.
            destination->redirect = adder->GetPlug(ug_adder::kInputs);
        }
    }
}

void InsertVoiceMonitors(ug_container& container, Voice& voice) {
    ug_base* monitor = nullptr;
    for (ug_base* m : ModulesOf(voice)) {
        if (!(m->flags & UG_POLYPHONIC)) continue;
        for (auto& plug : m->plugs) {
            if (plug->direction != DR_OUT || plug->datatype != DT_FSAMPLE || plug->links.empty()) continue;
            for (auto it = plug->links.rbegin(); it != plug->links.rend(); ++it) {
                Link* link = *it;
                if (link->source != plug.get()) continue;
                if (link->destination->owner->flags & (UG_POLYPHONIC | UG_DISPLAY_SINK)) continue;
                if (!monitor) {
                    std::unique_ptr<ug_base> made = CreateEngineModule(container, "VoiceMonitor");
                    // Marks the monitor as part of the voice, so a wire to it does not count as
                    // one that leaves the voice.
                    made->SetFlag(UG_POLYPHONIC, true);
                    monitor = made.get();
                    voice.modules.push_back(std::move(made));
                }
                m->Connect(plug.get(), monitor->GetPlug(ug_voice_monitor::kInputs));
                // One wire per output is enough, however many shared inputs it feeds. Leaving at
                // once also matters because Connect has just changed the links being iterated.
                break;
            }
        }
    }
}

void SplitDrumVoices(ug_container& container) {
    Voice& first = *container.voices.front();
    ug_base* trigger = first.note_source;
    std::vector<std::unique_ptr<ug_base>> stay;
    std::vector<std::unique_ptr<ug_base>> moving;
    // Moves every pointer out and keeps the relative order in both lists; first.modules holds only
    // nulls until the next line replaces it.
    for (auto& m : first.modules) (m->voice_index > 0 ? moving : stay).push_back(std::move(m));
    first.modules = std::move(stay);
    for (auto& m : moving) {
        const int32_t index = m->voice_index;
        if (index >= ug_container::kMaxPolyphony)
            throw std::runtime_error(std::string(m->ClassName()) + ": drum voice " + std::to_string(index) +
                                     " is beyond the container's " + std::to_string(ug_container::kMaxPolyphony) +
                                     " voices");
        // Fills gaps so that a voice's position equals its index: with only voice 0 present, index
        // 3 creates voices 1, 2 and 3, even if 1 and 2 stay without modules. All of them share the
        // one trigger.
        while (int32_t(container.voices.size()) <= index) {
            auto voice = std::make_unique<Voice>(int32_t(container.voices.size()));
            voice->note_source = trigger;
            voice->note = int16_t(voice->index);
            container.voices.push_back(std::move(voice));
        }
        container.voices[size_t(index)]->modules.push_back(std::move(m));
    }
    // Starts at 1, so voice 0 gets no monitor here.
    for (size_t i = 1; i < container.voices.size(); ++i) InsertVoiceMonitors(container, *container.voices[i]);
}

void CreateVoiceClones(ug_container& container) {
    auto* source = dynamic_cast<ug_notesource*>(container.voices.front()->note_source);
    // Relies on CloneVoice adding a voice each time. A limit of 6 gives voices 1 to 5, and a limit
    // of 1 gives none.
    if (!source || !source->IsPolyphonic()) return;
    while (int32_t(container.voices.size()) < container.VoiceLimit()) container.CloneVoice();
}

}  // namespace tl
