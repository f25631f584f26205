/*
 * Builds the engine's module graph from a patch document in successive passes over the tree. The
 * first pass creates the modules, gives them their starting values and draws the links container
 * by container, noting in maps which engine module or plug came from which document object; later
 * steps find both ends of a wire through those maps. Then links across container borders are made
 * direct, sort orders are derived from the resulting links, and the voices are sorted and cloned.
 * Each pass relies on the one before it, so they cannot change places.
 */
#include "engine/construction/engine_builder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "document/model/connection.h"
#include "document/model/control.h"
#include "document/model/container.h"
#include "document/model/module.h"
#include "document/model/module_classes.h"
#include "document/model/plug.h"
#include "document/model/sequencer_controls.h"
#include "engine/controls/ug_control.h"
#include "engine/hostio/ug_vst_in.h"
#include "engine/midi/ug_midi_automator.h"
#include "engine/midi/ug_midi_automator_out.h"
#include "engine/hostio/ug_vst_out.h"
#include "engine/module_factory.h"
#include "engine/polyphony/polyphony_analysis.h"
#include "engine/tl_audio_master.h"
#include "registry/module_info.h"

namespace tl {

namespace {

// A module of unknown type counts as having no flags, so the flag tests made with this are false
// for it.
int32_t TypeFlags(const doc::CUG& module) {
    const Module_Info* type = module.module_type();
    return type ? type->flags : 0;
}

// Looks at direct children only: a note source in a nested container belongs to that container's
// own voices. Muted children count too, as only the type's flags are tested.
bool HoldsNoteSource(const doc::CContainer& container) {
    for (const auto& child : container.children())
        if (auto* m = dynamic_cast<const doc::CUG*>(child.get()); m && (TypeFlags(*m) & MI_NOTE_SOURCE)) return true;
    return false;
}

// Every link that leaves the plug (as opposed to those arriving at it).
std::vector<Link*> OutgoingLinks(const UPlug& plug) {
    // The result is a copy of the pointers, so callers can remove links from the plug while they
    // walk it.
    std::vector<Link*> out;
    for (Link* link : plug.links)
        if (link->source == &plug) out.push_back(link);
    return out;
}

Link* FirstIncomingLink(const UPlug& plug) {
    for (Link* link : plug.links)
        if (link->destination == &plug) return link;
    return nullptr;
}

// The destination's owner makes the link, so the destination plug must already belong to a module.
void Reconnect(UPlug* source, UPlug* destination) { destination->owner->Connect(source, destination); }

// Every module of the tree, each container after the modules inside it.
void Gather(ug_container& container, std::vector<ug_base*>& out) {
    for (auto& voice : container.voices)
        for (auto& m : voice->modules) {
            // The container passed in is not added to out itself, which is why ComputeSortOrders
            // appends the root afterwards.
            if (auto* c = dynamic_cast<ug_container*>(m.get())) Gather(*c, out);
            out.push_back(m.get());
        }
}

}  // namespace

// The builder keeps a reference to master and hands its address to the modules it makes, so master
// must outlive both.
EngineBuilder::EngineBuilder(TlAudioMaster& master, HostAudioPort* port) : master_(master), port_(port) {}

std::unique_ptr<ug_container> EngineBuilder::BuildTree(const doc::CContainer& root) {
    // The root goes straight to BuildContainer, so it stays a container with voices even when it
    // holds no note source; a child in that situation is flattened by BuildModules.
    std::unique_ptr<ug_container> top = BuildContainer(root);
    if (!top) throw std::runtime_error("The patch's top container is muted: there is nothing to play");
    PrepareTree(*top);
    ComputeSortOrders(*top);
    CreateVoices(*top);
    return top;
}

std::unique_ptr<ug_base> EngineBuilder::BuildModule(const doc::CUG& module) {
    // Leaving here keeps the module and its plugs out of modules_ and plugs_, so later look-ups
    // give null and wires to it are dropped. It also comes before the type check, so a muted
    // module of unknown type does not throw.
    if (module.muted()) return nullptr;
    const Module_Info* type = module.module_type();
    if (!type) throw std::runtime_error("Module type \"" + module.type_id() + "\" (" + module.title() +
                                        ") is not known to this plug-in");
    std::unique_ptr<ug_base> m = CreateModule(*type);
    if (!m) return nullptr;  // panel-only types
    m->master = &master_;

    // The module's own descriptions: their value addresses are its members.
    // Engine plugs follow the descriptions, not the stored order: each plain
    // description gets exactly one plug (completed from its default when the
    // document stores none, as older or shorter documents do), so a module
    // finds each of its plugs where its plug enum says. Templates (bare and
    // auto-duplicating descriptions) get one plug per stored plug.
    InterfaceList list;
    m->ListInterface(list);
    // Groups the document's plugs by description, so stored[i] holds the plugs that refer to
    // list[i].
    std::vector<std::vector<const doc::CPlug2*>> stored(list.size());
    for (const auto& plug : module.plugs()) {
        // Spare plugs get no engine plug, so EnginePlugOf gives null for them.
        if (plug->is_spare()) continue;
        const int32_t index = plug->description_index();
        if (index < 0 || size_t(index) >= list.size())
            throw std::runtime_error(module.title() + ": a plug refers to description " + std::to_string(index) +
                                     ", which type \"" + type->GetName() + "\" does not have");
        stored[size_t(index)].push_back(plug.get());
    }
    // Plugs are added in description order, whatever order the document stores them in. With
    // descriptions A, template T and B, and two stored plugs for T, the module gets A, T, T, B.
    for (size_t i = 0; i < list.size(); ++i) {
        const InterfaceObject& d = list[i];
        if (!(d.flags & (IO_BARE | IO_AUTO_DUPLICATE))) {
            if (stored[i].size() > 1)
                throw std::runtime_error(module.title() + ": plug \"" + d.name + "\" is stored " +
                                         std::to_string(stored[i].size()) + " times");
            UPlug* engine_plug = m->AddPlug(std::make_unique<UPlug>(m.get(), d));
            // No document plug can lead to this engine plug through plugs_, so it is kept in
            // completed_ with its default text until SetDocumentValues applies it.
            if (stored[i].empty())
                completed_[m.get()].emplace_back(engine_plug, d.default_value);
            else
                plugs_[stored[i].front()] = engine_plug;
            continue;
        }
        for (const doc::CPlug2* plug : stored[i]) {
            // The stored plug's own direction and datatype win; the description only fills in what
            // the document leaves unknown.
            int32_t direction = plug->direction();
            if (direction == DR_UNKNOWN) direction = d.direction;
            int32_t datatype = plug->datatype();
            if (datatype == DT_UNKNOWN) datatype = d.datatype;
            int32_t flags = 0;
            // The description's flag is a negative one, so it is inverted here: a plug is
            // sensitive to polyphony unless its description opts out.
            if (!(d.flags & IO_NOT_POLY_SENSITIVE)) flags |= PF_POLY_SENSITIVE;
            if (d.flags & IO_MULTI_INPUT) flags |= PF_MULTI_INPUT;
            auto engine_plug = std::make_unique<UPlug>(m.get(), direction, datatype, flags);
            // A bare MIDI output still hands its readers a (silent) ring.
            if (datatype == DT_MIDI && direction == DR_OUT) engine_plug->CreateMidiBuffer();
            plugs_[plug] = m->AddPlug(std::move(engine_plug));
        }
    }
    m->document_object = &module;
    m->name = module.title();
    m->SetupSampleBlocks();
    if (auto* in = dynamic_cast<ug_vst_in*>(m.get())) in->SetPort(port_);
    if (auto* out = dynamic_cast<ug_vst_out*>(m.get())) out->SetPort(port_);
    // The map holds a plain pointer while ownership goes to the caller, so the entry is good only
    // as long as the returned module lives.
    modules_[&module] = m.get();
    return m;
}

std::unique_ptr<ug_container> EngineBuilder::BuildContainer(const doc::CContainer& d) {
    std::unique_ptr<ug_base> built = BuildModule(d);
    if (!built) return nullptr;
    auto* container = dynamic_cast<ug_container*>(built.get());
    if (!container) throw std::logic_error("the engine class of a container is not a container");
    // Ownership moves from built to owned under the more specific type. The failed-cast throw
    // comes before the release, while built can still destroy the module.
    built.release();
    std::unique_ptr<ug_container> owned(container);
    // The container's own module is in modules_ by now, which BuildModules needs to find the owner
    // of the children.
    BuildChildren(d, *owned);
    return owned;
}

void EngineBuilder::BuildChildren(const doc::CContainer& d, ug_container& target) {
    // All modules of d must exist before BuildConnections looks up both ends of each wire.
    // WireAutomation comes last because it moves links that BuildConnections has made at the
    // automator's MIDI output.
    BuildModules(d, target);
    BuildConnections(d);
    WireAutomation(d);
}

void EngineBuilder::BuildModules(const doc::CContainer& d, ug_container& target) {
    // This is d's own engine module even when d was flattened and target is an enclosing
    // container, so patch_owner still follows the document's nesting.
    ug_base* owner = EngineModuleOf(&d);
    for (const auto& child : d.children()) {
        const auto* module = dynamic_cast<const doc::CUG*>(child.get());
        if (!module) continue;  // panel objects and connections
        ug_base* m = nullptr;
        if (const auto* sub = dynamic_cast<const doc::CContainer*>(module)) {
            if (HoldsNoteSource(*sub)) {
                std::unique_ptr<ug_container> voices = BuildContainer(*sub);
                if (voices) m = AddModule(target, std::move(voices), false);
            } else if (std::unique_ptr<ug_base> flat = BuildModule(*sub)) {
                // Without a note source the container only groups: its
                // contents run in the enclosing voice.
                m = AddModule(target, std::move(flat), false);
                // The contents go into target, beside the flattened module rather than inside it.
                // They are built only if that module was, so muting a group leaves out everything
                // in it.
                BuildChildren(*sub, target);
            }
        } else if (std::unique_ptr<ug_base> built = BuildModule(*module)) {
            // Only plain modules can claim a voice's note source. Containers are added with false
            // even if they hold one, since it drives their own voices and not this one.
            m = AddModule(target, std::move(built), (TypeFlags(*module) & MI_NOTE_SOURCE) != 0);
        }
        if (!m) continue;

        if (TypeFlags(*module) & MI_IO_MODULE) {
            for (const auto& plug : module->plugs()) {
                const auto* io = dynamic_cast<const doc::CPlugIO2*>(plug.get());
                // Only plugs whose other side sits on d itself form a border of d.
                if (!io || !io->link() || io->link()->owner() != &d) continue;
                UPlug* inner = EnginePlugOf(io);
                UPlug* outer = EnginePlugOf(io->link());
                if (!inner || !outer) continue;
                // Entered under both plugs, so the partner can be found from either side of the
                // border.
                partners_[inner] = outer;
                partners_[outer] = inner;
            }
        }
        m->patch_owner = owner;
        SetDocumentValues(*module);
        if (TypeFlags(*module) & MI_MIDI_AUTOMATOR) AddAutomatorOutput(d, *module, *m, target);
    }
}

void EngineBuilder::AddAutomatorOutput(const doc::CContainer& d, const doc::CUG& module, ug_base& automator,
                                       ug_container& target) {
    std::unique_ptr<ug_base> made = CreateModuleByName(master_.registry(), "MIDI Automator Output");
    auto* output = dynamic_cast<ug_midi_automator_out*>(made.get());
    if (!output) throw std::logic_error("the \"MIDI Automator Output\" type has no engine module");
    // The output has no document module, so it does not pass through BuildModule, and its master,
    // sample blocks and name are set by hand here. It is not in modules_ either; automations_ is
    // how WireAutomation finds it.
    made->master = &master_;
    made->SetupSampleBlocks();
    made->name = module.title();
    AddModule(target, std::move(made), false);
    ug_base* owner = EngineModuleOf(&d);
    output->patch_owner = owner;
    output->SetAutomator(dynamic_cast<const ug_midi_automator*>(&automator));
    if (auto* container = dynamic_cast<ug_container*>(owner)) container->automator_output = output;
    automations_.push_back({&d, &module, &automator, output});
}

void EngineBuilder::WireAutomation(const doc::CContainer& d) {
    for (const Automation& a : automations_) {
        // The list collects automators from the whole tree. Those of other containers are wired by
        // the BuildChildren call for their own container.
        if (a.container != &d) continue;
        // A control that sets the automator's channel is not automated itself.
        std::vector<const doc::CUG*> excluded;
        for (const auto& plug : a.document->plugs())
            if (plug->description_index() == ug_midi_device::kChannel)
                for (const doc::CLine2* line : plug->connections())
                    if (line->to() == plug.get() && line->from()) excluded.push_back(line->from()->owner());
        // Where the document wires the automator's "MIDI Out", the output's
        // controller messages go.
        UPlug* wired = a.automator->GetPlug(ug_midi_automator::kMidiOut);
        UPlug* sends = a.output->GetPlug(ug_midi_automator_out::kMidiOut);
        for (Link* link : OutgoingLinks(*wired)) {
            // The destination is read before the link is removed, because the link must not be
            // used afterwards.
            UPlug* destination = link->destination;
            UPlug::RemoveLink(link);
            Reconnect(sends, destination);
        }
        UPlug* hidden_out = a.automator->GetPlug(ug_midi_automator::kHiddenOut);
        UPlug* hidden_in = a.output->GetPlug(ug_midi_automator_out::kHiddenIn);
        for (const auto& child : d.children()) {
            const auto* module = dynamic_cast<const doc::CUG*>(child.get());
            // For panel objects module is null; the map has no null key, so the look-up misses and
            // the child is skipped.
            auto* control = dynamic_cast<ug_control*>(EngineModuleOf(module));
            if (!control) continue;
            if (std::find(excluded.begin(), excluded.end(), module) != excluded.end()) {
                // An excluded control gets no ordering wires. It already feeds the automator, so a
                // wire from the automator back to it would close a loop, which ComputeSortOrders
                // refuses.
                control->SetPlugValueFromText(control->GetPlug(ug_control::kControllerIdPlug), "-1");
                continue;
            }
            // These wires carry nothing: they put the automator before the
            // controls, and the controls before the output, in the run order.
            Reconnect(hidden_out, control->GetPlug(ug_control::kMidiInPlug));
            Reconnect(control->GetPlug(ug_control::kMidiOutPlug), hidden_in);
        }
    }
}

namespace {

// PatternsOf uses the engine's limits to index the model's arrays and copies the whole song
// unchecked, so the limits on both sides must be equal.
static_assert(SequencerPatterns::kPatterns == doc::kPatternCount && SequencerPatterns::kSteps == doc::kMaxSteps &&
              SequencerPatterns::kSongLength == doc::kSongLength);

// A sequencer panel's patterns, bounded by the model's limits.
std::shared_ptr<const SequencerPatterns> PatternsOf(const doc::CPattSeq& seq) {
    auto out = std::make_shared<SequencerPatterns>();
    const auto* drums = dynamic_cast<const doc::CDrumSeq*>(&seq);
    const auto* steps = dynamic_cast<const doc::CStepSeq2*>(&seq);
    out->drums = drums != nullptr;
    out->tempo = seq.tempo;
    out->song_mode = seq.song_mode;
    // -1 is kept as a legal value: anything lower becomes -1, and anything too high becomes the
    // last pattern.
    out->current_pattern = std::clamp(seq.current_pattern, -1, SequencerPatterns::kPatterns - 1);
    std::copy(seq.song.begin(), seq.song.end(), out->song.begin());
    for (int32_t p = 0; p < SequencerPatterns::kPatterns; ++p) {
        // The stored count bounds the copy loop below, so it is limited before use. A stored -3
        // becomes 0 and copies no steps, and a count above kSteps stops at kSteps.
        const int32_t count = std::clamp(seq.step_counts[size_t(p)], 0, SequencerPatterns::kSteps);
        out->step_counts[size_t(p)] = count;
        for (int32_t k = 0; k < count; ++k) {
            if (drums) out->masks[size_t(p)][size_t(k)] = drums->masks[size_t(p)][size_t(k)];
            if (steps) {
                const doc::SequencerStep& s = steps->steps[size_t(p)][size_t(k)];
                out->steps[size_t(p)][size_t(k)] = {s.note, s.velocity, s.modulation, s.slide};
            }
        }
    }
    return out;
}

// The patch memory of a module, copied for its engine module.
StoredValues StoredValuesOf(const doc::CUG& module) {
    // What gets filled depends on the module's class: a hosted plug-in gives its attachment, a
    // sequencer its patterns, a control its values per program. The parent's current program is
    // set for all of them, except for a module without a parent.
    StoredValues values;
    if (const doc::CContainer* parent = module.parent()) values.current_program = parent->current_program();
    if (const auto* vst = dynamic_cast<const doc::Ctl_VST_Plugin*>(&module)) {
        values.attachment = vst->hosted;
        return values;
    }
    if (const auto* seq = dynamic_cast<const doc::CPattSeq*>(&module)) {
        values.patterns = PatternsOf(*seq);
        return values;
    }
    const auto* control = dynamic_cast<const doc::CControl*>(&module);
    if (!control) return values;
    if (const Module_Info* type = module.module_type()) values.type_name = type->name;
    // This flag follows the effective program count, but the loops below copy a value for every
    // stored program, so the length of the lists does not tell whether the control is per program.
    values.per_program = control->effective_program_count() > 1;
    const int32_t count = control->program_count();
    switch (control->value_type()) {
    case doc::CControl::kInteger:
        for (int32_t p = 0; p < count; ++p) values.numbers.push_back(double(control->int_value(p)));
        break;
    case doc::CControl::kDouble:
    case doc::CControl::kFloatOrInteger:
        for (int32_t p = 0; p < count; ++p) values.numbers.push_back(control->double_value(p));
        break;
    case doc::CControl::kText:
        for (int32_t p = 0; p < count; ++p) values.texts.push_back(control->text_value(p));
        break;
    default: break;
    }
    return values;
}

}  // namespace

void EngineBuilder::SetDocumentValues(const doc::CUG& module) {
    ug_base* m = EngineModuleOf(&module);
    for (const auto& plug : module.plugs()) {
        UPlug* e = EnginePlugOf(plug.get());
        // Null covers spare plugs, which have no engine plug.
        if (!e || e->datatype < 0) continue;
        // Whether an input is wired is judged from the document's lines, because BuildModules
        // calls this before BuildConnections has made the engine links of this container. A wired
        // input is left alone, as its value arrives over the link.
        const bool unwired_input = e->IsInput() && plug->connections().empty();
        const bool document_output =
            e->direction == DR_OUT && (plug->description_flags() & IO_VALUE_FROM_DOCUMENT) != 0;
        if (unwired_input || document_output) m->SetPlugValueFromText(e, plug->value());
    }
    // Plugs the document did not store start at their defaults.
    if (auto completed = completed_.find(m); completed != completed_.end())
        for (const auto& [e, text] : completed->second)
            if (e->owner == m && e->datatype >= 0 && (e->IsInput() || e->direction == DR_OUT))
                if (e->IsInput() || e->datatype != DT_FSAMPLE) m->SetPlugValueFromText(e, text);
    m->TakeStoredValues(StoredValuesOf(module));
}

void EngineBuilder::BuildConnections(const doc::CContainer& d) {
    for (const auto& child : d.children()) {
        const auto* module = dynamic_cast<const doc::CUG*>(child.get());
        if (!module) continue;
        for (const auto& plug : module->plugs()) {
            // A line is listed at both of its plugs. Following it only from its output end makes
            // one link per line instead of two.
            if (plug->direction() != DR_OUT) continue;
            for (const doc::CLine2* line : plug->connections()) {
                if (line->from() != plug.get() || !line->to()) continue;
                // A border plug whose other side is unwired leads nowhere.
                if (const auto* io = dynamic_cast<const doc::CPlugIO2*>(line->to());
                    io && io->link() && io->link()->connections().empty())
                    continue;
                UPlug* source = EnginePlugOf(plug.get());
                UPlug* destination = EnginePlugOf(line->to());
                // A muted or panel-only module at either end has no engine plugs, and the wire is
                // dropped without an error.
                if (!source || !destination) continue;
                // Values are copied by datatype: a damaged document must not
                // wire plugs whose values are of different kinds.
                if (source->datatype != destination->datatype || !destination->IsInput()) continue;
                Reconnect(source, destination);
            }
        }
    }
}

void EngineBuilder::PrepareTree(ug_container& container) {
    // Connecting may insert adders into voices: collect first.
    std::vector<ug_container*> inner;
    for (auto& voice : container.voices)
        for (auto& m : voice->modules)
            if (auto* c = dynamic_cast<ug_container*>(m.get())) inner.push_back(c);
    for (ug_container* c : inner) PrepareTree(*c);
    // Polyphony is analysed after the inner borders have been bridged, but while links still run
    // to this container's own border plugs, since BridgeBorder removes them.
    AnalysePolyphony(container);
    BridgeBorder(container);
}

// Here p is a plug of the container and q its partner inside. If S feeds q inside and p feeds A
// and B outside, the links S-q, p-A and p-B are replaced by S-A and S-B. Entering works the same
// way with the roles of p and q exchanged. When either side has no links, the pair is left as it
// is.
void EngineBuilder::BridgeBorder(ug_container& container) {
    // Counts down without letting the unsigned index pass below zero: a size of 3 visits 2, 1, 0,
    // and an empty list visits nothing.
    for (size_t i = container.plugs.size(); i-- > 0;) {
        UPlug* p = container.plugs[i].get();
        if (p->links.empty()) continue;
        auto partner = partners_.find(p);
        if (partner == partners_.end()) continue;
        UPlug* q = partner->second;
        if (q->links.empty()) continue;
        if (p->direction == DR_OUT) {
            // Leaving: whatever feeds the inner side feeds the outer wires.
            Link* feed = FirstIncomingLink(*q);
            if (!feed) continue;
            UPlug* inner_source = feed->source;
            // With its links about to go, the border plug keeps a pointer to the plug that now
            // supplies its signal.
            p->redirect = inner_source;
            UPlug::RemoveLink(feed);
            for (Link* link : OutgoingLinks(*p)) {
                UPlug* destination = link->destination;
                UPlug::RemoveLink(link);
                Reconnect(inner_source, destination);
            }
        } else {
            // Entering: the outer source feeds the inner wires.
            Link* feed = FirstIncomingLink(*p);
            if (!feed) continue;
            UPlug* outer_source = feed->source;
            q->redirect = outer_source;
            UPlug::RemoveLink(feed);
            for (Link* link : OutgoingLinks(*q)) {
                UPlug* destination = link->destination;
                UPlug::RemoveLink(link);
                Reconnect(outer_source, destination);
            }
        }
    }
}

// Walks depth first along outgoing links and numbers a module once everything it feeds has a
// number. If A feeds B and B feeds C, the orders are C 0, B 4, A 8; if B sorts early, they are C
// 0, B 204, A 208. The walk keeps its own stack, so a long chain does not deepen the call stack.
void EngineBuilder::ComputeSortOrders(ug_container& root) {
    std::vector<ug_base*> modules;
    Gather(root, modules);
    modules.push_back(&root);
    // The reset must use the same value as kUnordered below, or the walk would take modules for
    // finished.
    for (ug_base* m : modules) m->sort_order = -1;

    // A module is -1 until it is reached, -2 while it is on the stack, and 0 or higher once done.
    constexpr int32_t kUnordered = -1, kVisiting = -2;
    struct Frame {
        // The plug and link positions let a module's scan resume where it stopped after a module
        // it feeds has been visited.
        ug_base* module;
        size_t plug = 0;
        size_t link = 0;
        int32_t deepest = -1;  // highest order among the modules it feeds
    };
    std::vector<Frame> stack;
    for (ug_base* start : modules) {
        if (start->sort_order != kUnordered) continue;
        start->sort_order = kVisiting;
        stack.push_back({start});
        while (!stack.empty()) {
            // Pushing to the stack can move its frames, so this reference must not be used after a
            // push; the loop fetches it anew each round.
            Frame& f = stack.back();
            ug_base* next = nullptr;
            while (f.plug < f.module->plugs.size()) {
                const UPlug& plug = *f.module->plugs[f.plug];
                if (f.link >= plug.links.size()) {
                    ++f.plug;
                    f.link = 0;
                    continue;
                }
                const Link* link = plug.links[f.link++];
                // A plug's list also holds arriving links, which say nothing about what this
                // module feeds.
                if (link->source != &plug) continue;
                ug_base* fed = link->destination->owner;
                if (fed == f.module) throw TlException(TlException::kFeedback, fed, fed, kFeedbackMessage);
                // The fed module is still on the stack, so the current path started from it and
                // this link closes a loop. The exception names both ends.
                if (fed->sort_order == kVisiting)
                    throw TlException(TlException::kFeedback, fed, f.module, kFeedbackMessage);
                if (fed->sort_order == kUnordered) {
                    next = fed;
                    break;
                }
                f.deepest = std::max(f.deepest, fed->sort_order);
            }
            if (next) {
                next->sort_order = kVisiting;
                stack.push_back({next});
                continue;
            }
            ug_base* done = f.module;
            // A module that feeds nothing has deepest -1 and gets 0. One that feeds modules of
            // orders 0 and 8 gets 12.
            int32_t order = f.deepest < 0 ? 0 : f.deepest + 4;
            if (done->flags & UG_SORT_EARLY) order += 200;
            done->sort_order = order;
            stack.pop_back();
            // The feeding module has already stepped past the link that led here and will not read
            // it again, so it must be told the order now.
            if (!stack.empty()) stack.back().deepest = std::max(stack.back().deepest, order);
        }
    }
}

void EngineBuilder::CreateVoices(ug_container& container) {
    for (auto& voice : container.voices) {
        // The sort is stable, so modules of equal order stay in the sequence in which they were
        // added.
        std::stable_sort(voice->modules.begin(), voice->modules.end(),
                         [](const auto& a, const auto& b) { return a->sort_order < b->sort_order; });
        for (auto& m : voice->modules)
            if (auto* c = dynamic_cast<ug_container*>(m.get())) CreateVoices(*c);
    }
    // Cloning waits until the loop over container.voices has ended and the nested containers are
    // sorted and cloned themselves.
    CreateVoiceClones(container);
}

ug_base* EngineBuilder::AddModule(ug_container& container, std::unique_ptr<ug_base> m, bool note_source) {
    if (note_source) {
        // Needs a container that already has a voice, as back() on an empty list is undefined.
        Voice& voice = *container.voices.back();
        if (voice.note_source)
            throw TlException(kTlSeveralNoteSources, m.get(), voice.note_source, kSeveralNoteSourcesMessage);
        // Noted before the move below, after which m is null.
        voice.note_source = m.get();
    }
    return container.AddModule(std::move(m));
}

// A miss is normal, for example for a muted module, so callers must test for null.
ug_base* EngineBuilder::EngineModuleOf(const doc::CUG* module) const {
    auto it = modules_.find(module);
    return it == modules_.end() ? nullptr : it->second;
}

UPlug* EngineBuilder::EnginePlugOf(const doc::CPlug2* plug) const {
    auto it = plugs_.find(plug);
    return it == plugs_.end() ? nullptr : it->second;
}

}  // namespace tl
