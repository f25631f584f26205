/*
 * Carries a module from construction to the audio thread. Plugs come first, then SetupSampleBlocks
 * gives them storage, Connect links them and Open queues a first status for each wire. While
 * running, SendStatus on an output becomes an event in the receiver's queue, and Process splits
 * its slice at the event's date so that the change takes effect on that sample. The master's run
 * list decides who is processed: a module leaves it by going idle, which a new event undoes, or by
 * Suspend, which only Resume undoes.
 */
#include "engine/ug_base.h"
#include "engine/module_factory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/input_array.h"
#include "engine/plug_value.h"
#include "engine/ug_adder.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"

namespace tl {

namespace {

// Multi-inputs are left out because their value is an input array that gathers the wires itself,
// not a slot for one block pointer.
bool IsAudioInputSlot(const UPlug& p) { return p.datatype == DT_FSAMPLE && p.IsInput() && !p.IsMultiInput(); }
// Hidden parameter plugs carry their own block.
bool IsAudioOutput(const UPlug& p) { return p.datatype == DT_FSAMPLE && p.direction == DR_OUT && !p.GetTargetPlug(); }

}  // namespace

ug_base::ug_base() : process_routine(&ug_base::DoNothing) {}

ug_base::~ug_base() {
    // Links point at plugs of other modules: drop them before the plugs go.
    for (auto& p : plugs) p.reset();
    plugs.clear();
}

// --- Construction --------------------------------------------------------

void ug_base::CreatePlugs() {
    InterfaceList list;
    ListInterface(list);
    for (const InterfaceObject& d : list) {
        // GetPlugByName matches names to plugs by position in this list, so entries skipped here
        // must come after those that get a plug.
        if (d.flags & (IO_BARE | IO_AUTO_DUPLICATE)) continue;
        plugs.push_back(std::make_unique<UPlug>(this, d));
    }
}

UPlug* ug_base::AddPlug(std::unique_ptr<UPlug> plug) {
    plugs.push_back(std::move(plug));
    return plugs.back().get();
}

void ug_base::SetupSampleBlocks() {
    if (!master) throw std::logic_error(std::string(ClassName()) + ": sample blocks need the engine");
    int32_t size = master->block_size();
    if (size <= 0) throw std::logic_error("the engine's block size is not chosen yet");
    in_audio_count = out_audio_count = 0;
    for (auto& p : plugs) {
        if (IsAudioInputSlot(*p)) ++in_audio_count;
        if (IsAudioOutput(*p)) ++out_audio_count;
    }
    out_blocks.clear();
    for (int32_t i = 0; i < out_audio_count; ++i) out_blocks.push_back(std::make_unique<USampBlock>(size));
    // The slots get their final size before any address is taken: each input plug's value points
    // into this vector, and resizing it later would leave those pointers dangling.
    in_slots.assign(size_t(in_audio_count), nullptr);
    size_t in = 0, out = 0;
    for (auto& p : plugs) {
        if (IsAudioInputSlot(*p)) p->value = &in_slots[in++];
        if (IsAudioOutput(*p)) p->value = out_blocks[out++].get();
    }
}

std::unique_ptr<ug_base> ug_base::Clone() {
    std::unique_ptr<ug_base> c = CreateInstance();
    // The clone goes in directly behind this module: a chain A, B becomes A, C, B. The chain holds
    // raw pointers, while the caller owns the returned object.
    c->next_clone = next_clone;
    next_clone = c.get();
    c->document_object = document_object;
    c->name = name;
    c->sort_order = sort_order;
    c->container = container;
    c->patch_owner = patch_owner;
    c->master = master;
    c->CreatePlugs();
    // Plugs added after CreatePlugs are not in the interface list, so they are copied by hand.
    // With 3 listed plugs and 5 in the original, indexes 3 and 4 are made here, which keeps both
    // plug lists aligned for CloneConnections.
    for (size_t i = c->plugs.size(); i < plugs.size(); ++i) {
        const UPlug& p = *plugs[i];
        c->AddPlug(std::make_unique<UPlug>(c.get(), p.direction, p.datatype, p.plug_flags & ~PF_VALUE_CHANGED));
    }
    c->SetupSampleBlocks();
    c->flags = flags | UG_CLONE;
    return c;
}

// Rebuilds the model's wiring on this clone. An outgoing wire goes to the clone of its
// destination, or to the shared destination if that has no clone. An incoming wire is copied only
// when its source has no clone, since a cloned source makes that wire itself as an outgoing one
// and it would otherwise exist twice.
void ug_base::CloneConnections(const ug_base& model, const CUGLookupList& clones) {
    const int32_t count = std::min(PlugCount(), model.PlugCount());
    for (int32_t i = 0; i < count; ++i) {
        const UPlug& model_plug = *model.plugs[size_t(i)];
        UPlug* mine = plugs[size_t(i)].get();
        // Connect may insert adders and so add links: work from a copy.
        const std::vector<Link*> links = model_plug.links;
        for (const Link* link : links) {
            if (link->source == &model_plug) {
                const UPlug* to = link->destination;
                ug_base* to_clone = clones.CloneOf(to->owner);
                UPlug* destination = to_clone ? to_clone->GetPlug(to->owner->IndexOf(to)) : link->destination;
                if (destination) Connect(mine, destination);
            } else if (link->destination == &model_plug && !clones.CloneOf(link->source->owner)) {
                Connect(link->source, mine);
            }
        }
    }
}

int32_t ug_base::IndexOf(const UPlug* plug) const {
    for (size_t i = 0; i < plugs.size(); ++i)
        if (plugs[i].get() == plug) return int32_t(i);
    return -1;
}

// A multi-input simply takes a further wire. An ordinary input holds one, so a second wire puts an
// adder in front of it: with A on X, connecting B removes A's link, wires A and B to the adder and
// the adder's output to X. Only audio and MIDI have adders; other datatypes throw, and do so
// before the old wire is touched.
void ug_base::Connect(UPlug* source, UPlug* destination) {
    source = source->Final();
    destination = destination->Final();
    if (destination->IsMultiInput()) {
        Link* link = UPlug::AddLink(source, destination);
        if (destination->datatype == DT_FSAMPLE)
            static_cast<InputArray_Float*>(destination->value)->Add(link, source->owner->SampleBlock(source));
        else if (destination->datatype == DT_MIDI)
            static_cast<InputArray_Midi2*>(destination->value)->Add(link, source->midi_buffer());
        if (destination->datatype != DT_MIDI) source->status = std::max(source->status, int32_t(ST_ONE_OFF));
        return;
    }
    if (!destination->links.empty()) {
        const char* adder_type = destination->datatype == DT_FSAMPLE ? "Float Adder"
                                 : destination->datatype == DT_MIDI  ? "MIDI Adder2"
                                                                     : nullptr;
        if (!adder_type)
            throw std::runtime_error(std::string(destination->owner->ClassName()) +
                                     ": a second wire on an input of this datatype cannot be summed");
        ug_container* owner_container = destination->owner->container;
        if (!owner_container) throw std::logic_error("an adder needs the destination's container");
        // The old source is read before its link is removed, because it has to be wired to the
        // adder below.
        UPlug* old_source = destination->links.front()->source;
        UPlug::RemoveLink(destination->links.front());
        std::unique_ptr<ug_base> made = CreateModuleByName(master->registry(), adder_type);
        // SetupSampleBlocks throws without a master, and the Connect calls below take the adder's
        // buffers, so the master comes first, then the blocks, then the wires.
        made->master = master;
        made->SetupSampleBlocks();
        ug_base* adder = owner_container->AddModule(std::move(made));
        Connect(source, adder->GetPlug(ug_adder::kInputs));
        Connect(old_source, adder->GetPlug(ug_adder::kInputs));
        // Records the adder's input as the place for further wires to this destination, so that
        // they join the same adder.
        destination->redirect = adder->GetPlug(ug_adder::kInputs);
        source = adder->GetPlug(ug_adder::kOutput);
    }
    UPlug::AddLink(source, destination);
    // An audio wire copies no samples: the input's slot is pointed at the source's own block. MIDI
    // likewise shares the source's buffer, while other datatypes copy the current value.
    if (source->value && destination->value) {
        if (destination->datatype == DT_FSAMPLE)
            *static_cast<USampBlock**>(destination->value) = source->owner->SampleBlock(source);
        else if (destination->datatype == DT_MIDI)
            destination->midi_reader()->SetBuffer(source->midi_buffer());
        else
            PlugValue(destination->value, destination->datatype).CopyFrom(PlugValue(source->value, source->datatype));
    }
    if (destination->datatype != DT_MIDI && destination->direction != DR_PARAMETER)
        source->status = std::max(source->status, int32_t(ST_ONE_OFF));
}

// A wired input ignores the text unless its source is a parameter, which then takes it. An unwired
// input gets a new parameter plug, owned by the container's parameter holder and connected like
// any other source. On an output the text sets the plug's own value.
void ug_base::SetPlugValueFromText(UPlug* plug, const std::string& text) {
    if (plug->datatype == DT_MIDI) return;
    if (plug->IsInput()) {
        if (!plug->links.empty()) {
            UPlug* source = plug->links.front()->source;
            auto* parameter = dynamic_cast<UParameter*>(source);
            if (!parameter) return;  // a wired input takes its value from the wire
            parameter->SetValueFromText(text);
            parameter->plug_flags |= PF_VALUE_CHANGED;
            parameter->owner->PostUiNotify(NOTIFY_VALUES_CHANGED, 0);
            return;
        }
        if (!container) throw std::logic_error(std::string(ClassName()) + ": a plug value needs the container");
        ug_base* holder = container->ParameterHolder();
        auto parameter = std::make_unique<UParameter>(holder, plug, master->block_size());
        // The value is set before Connect, which copies it to the plug for datatypes other than
        // audio.
        parameter->SetValueFromText(text);
        UPlug* added = holder->AddPlug(std::move(parameter));
        Connect(added, plug);
        return;
    }
    // Numbers are scaled by a tenth on their way into samples: a parsed 5 fills the block with
    // 0.5.
    if (plug->datatype == DT_FSAMPLE)
        SampleBlock(plug)->Fill(float(ParseNumberText(text) * 0.1));
    else
        PlugValue(plug->value, plug->datatype).SetFromText(text);
    plug->plug_flags |= PF_VALUE_CHANGED;
    PostUiNotify(NOTIFY_VALUES_CHANGED, 0);
}

bool ug_base::HasPolyphonicInput() const {
    for (const auto& p : plugs)
        if (p->IsInput() && (p->plug_flags & PF_FROM_NOTE_SOURCE) && (p->plug_flags & PF_POLY_SENSITIVE)) return true;
    return false;
}

UPlug* ug_base::GetPlug(int32_t index) const {
    return index >= 0 && index < PlugCount() ? plugs[size_t(index)].get() : nullptr;
}

UPlug* ug_base::GetPlugByName(std::string_view plug_name) {
    InterfaceList list;
    ListInterface(list);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == plug_name) return GetPlug(int32_t(i));
    return nullptr;
}

// --- Opening and closing -------------------------------------------------

void ug_base::Open() {
    static_countdown = BlockSize();
    if (!idle) master->Activate(this);
    out_buffers.clear();
    for (auto& b : out_blocks) out_buffers.push_back(b->buffer());
    in_buffers.clear();
    for (USampBlock* b : in_slots) in_buffers.push_back(b ? b->buffer() : nullptr);
    // Hands the module its direct buffer pointers, so the wiring must be complete by now: an audio
    // input connected later would leave the module reading the old buffer.
    for (auto& p : plugs)
        if (p->buffer_pointer_target) *p->buffer_pointer_target = SampleBuffer(p.get());
    for (auto& p : plugs) {
        if (!p->IsInput()) continue;
        for (Link* link : p->links) {
            // Each wire is announced with at least ST_ONE_OFF, so a module hears of every input
            // even if its source is at rest. The events are only queued here; they are handled in
            // Process, after a derived Open has finished its own setup.
            OnInputStatus(clock, link, std::max(link->source->status, int32_t(ST_ONE_OFF)));
            if (!p->IsMultiInput())
                PlugValue(p->value, p->datatype).CopyFrom(PlugValue(link->source->value, link->source->datatype));
        }
    }
    SetFlag(UG_OPEN, true);
}

void ug_base::Close() {
    if (master) master->Deactivate(this);
    SetFlag(UG_OPEN, false);
    out_buffers.clear();
    in_buffers.clear();
}

// --- Audio thread ----------------------------------------------------------

void ug_base::Process(int32_t count) {
    // Example: block start and clock at 1024, slice end at 1088, one event at 1056. The routine
    // runs 32 samples from offset 0, the event is handled, then the routine runs 32 samples from
    // offset 32. An event at 1100 would leave the 64 samples whole and stay queued.
    const SampleTime end = master->SliceEnd();
    int32_t offset = int32_t(clock - master->BlockStart());
    int32_t remaining = end > clock ? int32_t(end - clock) : 0;
    while (ug_event* e = FirstEvent()) {
        // An event dated before the clock is handled at the clock.
        int32_t d = e->time < end ? (e->time > clock ? int32_t(e->time - clock) : 0) : remaining;
        if (d > 0) {
            (this->*process_routine)(offset, d);
            remaining -= d;
            clock += SampleTime(d);
            if (remaining == 0) return;
            offset += d;
        }
        // The event is unlinked before it is handled, so the handler may queue new ones, and freed
        // afterwards, so the handler must not keep the pointer. A routine it sets applies from the
        // next piece on.
        RemoveEvent(e);
        HandleEvent(e);
        master->FreeEvent(e);
    }
    if (remaining > 0) (this->*process_routine)(offset, remaining);
    clock = end;
}

void ug_base::HandleEvent(ug_event* e) {
    switch (e->kind) {
    case UET_STAT_CHANGE: {
        UPlug* input = e->link->destination;
        // Status and value are stored before OnPlugStateChange, so the module sees the new state
        // there. A multi-input has no single value; the module fetches it by link, as ug_adder
        // does.
        input->status = e->param1;
        if (!input->IsMultiInput()) {
            PlugValue value(input->value, input->datatype);
            // Texts and doubles do not fit the event: they come from the source.
            if (!value.SetFromEventArgument(e->param2))
                value.CopyFrom(PlugValue(e->link->source->value, e->link->source->datatype));
        }
        OnPlugStateChange(e->time, e->link, e->param1);
        // A one-off is a single change, so once the module has seen it the input counts as
        // resting.
        if (e->param1 == ST_ONE_OFF) input->status = ST_STOP;
        break;
    }
    case UET_RUN_FUNCTION: (this->*e->routine)(); break;
    case UET_UI_NOTIFY: OnUiNotify(e->param1, e->param2); break;
    default: break;
    }
}

// Sends out values set from text. The flag is cleared on sending, so several texts set on a plug
// before the notification arrives lead to one status, carrying the latest value.
void ug_base::OnUiNotify(int32_t code, int32_t value) {
    if (code != NOTIFY_VALUES_CHANGED) return;
    for (auto& p : plugs) {
        if (p->IsInput() || !(p->plug_flags & PF_VALUE_CHANGED)) continue;
        p->plug_flags &= ~PF_VALUE_CHANGED;
        SendStatus(p.get(), clock, ST_ONE_OFF);
    }
}

void ug_base::Wake() {
    // A suspended module comes back only through Resume.
    if (!idle || (flags & UG_SUSPENDED)) return;
    idle = false;
    master->Activate(this);
}

// The idle flag stays as it is, so that Resume knows whether the module was in the run list.
// Events still queue up while it is suspended, but they don't wake it.
void ug_base::Suspend() {
    if (flags & UG_NEVER_SUSPEND) return;
    master->Deactivate(this);
    SetFlag(UG_SUSPENDED, true);
    // A sleeping voice must not hold back the writers of its MIDI inputs.
    for (auto& p : plugs)
        if (midi_input* r = p->midi_reader()) r->SetPaused(true);
}

void ug_base::Resume() {
    const SampleTime now = master->SampleClock();
    // Overdue events move up to the present: with now at 1000, dates 900 and 1200 become 1000 and
    // 1200. Raising them to a common floor keeps a sorted queue sorted.
    for (ug_event* e = FirstEvent(); e; e = e->next)
        if (e->time < now) e->time = now;
    // The clock jumps ahead, so the time spent suspended is not rendered afterwards.
    clock = now;
    SetFlag(UG_SUSPENDED, false);
    for (auto& p : plugs)
        if (midi_input* r = p->midi_reader()) {
            r->SkipAll();
            r->SetPaused(false);
        }
    if (idle) {
        if (HasEvents()) Wake();
    } else {
        master->Activate(this);
    }
    // A static fill that was cut short starts over. Had 64 of 96 samples been written, resuming at
    // offset 0 with 32 to go could rewrite the front and leave the end of the block stale.
    if (static_countdown > 0) static_countdown = BlockSize();
}

void ug_base::OnInputStatus(SampleTime time, Link* link, int32_t status) {
    const bool suspended = (flags & UG_SUSPENDED) != 0;
    if (suspended) {
        // Only the latest stale change per link matters on resume.
        bool kept = false;
        const SampleTime block_start = master->BlockStart();
        // Walks from the newest event back, so the first match is the one to keep: of stale dates
        // 100, 200 and 300 for one link, 300 stays. This keeps a long suspension from filling the
        // shared event pool.
        for (ug_event* e = LastEvent(); e;) {
            ug_event* before = e->prev;
            if (e->kind == UET_STAT_CHANGE && e->link == link && e->time < block_start) {
                if (kept) {
                    RemoveEvent(e);
                    master->FreeEvent(e);
                }
                kept = true;
            }
            e = before;
        }
    }
    // The event carries the value as it is now, so a later change at the source does not alter it;
    // values that don't fit are read from the source when handled. If the pool has no record left,
    // the change is not queued.
    ug_event* e = NewEvent(time, UET_STAT_CHANGE, status, PlugValue(link->source->value, link->source->datatype).ToEventArgument());
    if (!e) return;
    e->link = link;
    if (suspended)
        AddEvent(e);
    else
        AddEventWaking(e);
}

// A repeated status is dropped, but a one-off passes because each may announce a new value. For
// audio, a second one-off at the same time is dropped too, unless the plug has gone to another
// status in between.
void ug_base::SendStatus(UPlug* plug, SampleTime time, int32_t status) {
    if (status == plug->status && status != ST_ONE_OFF) return;
    if (plug->datatype == DT_FSAMPLE && status == ST_ONE_OFF && plug->one_off_pending &&
        plug->last_one_off_time == time && plug->status < ST_RUN)
        return;
    plug->status = status;
    for (Link* link : plug->links)
        if (link->source == plug) link->destination->owner->OnInputStatus(time, link, status);
    // The plug falls back to ST_STOP once the receivers have been told. A following ST_STOP is
    // therefore a repeat and is dropped, while ST_RUN goes through.
    if (plug->status == ST_ONE_OFF) {
        plug->last_one_off_time = time;
        plug->one_off_pending = true;
        plug->status = ST_STOP;
    } else {
        plug->one_off_pending = false;
    }
}

// Empties the reader into this module's event queue; channel -1 takes everything. With channel 3,
// status 0x93 passes, 0x94 is popped and discarded, and 0xF8 passes because system messages carry
// no channel. The tag travels in param2.
void ug_base::TransferMidi(midi_input& reader, int32_t channel, int32_t tag) {
    while (!reader.IsEmpty()) {
        MidiEvent m = reader.Pop();
        uint32_t status = m.data & 0xFF;
        if (channel != -1 && int32_t(status & 0x0F) != channel && (status & 0xF0) != 0xF0) continue;
        AddEventWaking(NewEvent(m.time, UET_MIDI, int32_t(m.data), tag));
    }
}

void ug_base::WakeReceivers(UPlug* midi_output) {
    for (Link* link : midi_output->links)
        if (link->source == midi_output) link->destination->owner->Wake();
}

void ug_base::ScheduleRoutine(SampleTime time, EventRoutine routine) {
    ug_event* e = NewEvent(time, UET_RUN_FUNCTION);
    if (!e) return;
    e->routine = routine;
    AddEventWaking(e);
}

void ug_base::PostProgramChange(SampleTime time, int32_t program) {
    AddEventWaking(NewEvent(time, UET_PROG_CHANGE, program));
}

void ug_base::Message(std::string_view text) {
    master->ReportError(name.empty() ? ClassName() : std::string_view(name), " : ", text);
}

// A pending event keeps the module in the run list: outside it, Process would not be called to
// handle that event when its time comes.
void ug_base::SleepUntilEvent() {
    if (HasEvents() || idle) return;
    master->Deactivate(this);
    idle = true;
}

void ug_base::IdleRoutine(int32_t, int32_t) {
    if (CanSleep()) SleepUntilEvent();
}

// Accepts null, so callers can pass NewEvent's result unchecked. For a suspended module Wake does
// nothing and the event waits in the queue.
void ug_base::AddEventWaking(ug_event* e) {
    if (!e) return;
    Wake();
    AddEvent(e);
}

ug_event* ug_base::NewEvent(SampleTime time, int32_t kind, int32_t param1, int32_t param2) {
    ug_event* e = master->NewEvent();
    if (!e) return nullptr;
    e->time = time;
    e->kind = kind;
    e->param1 = param1;
    e->param2 = param2;
    return e;
}

// An input's value points to a slot holding the source's block, so it takes one more step than an
// output's, which is the block itself. An unconnected input reads the master's silent block, so
// only plugs that are not audio, have no value or are multi-inputs give null.
USampBlock* ug_base::SampleBlock(const UPlug* plug) const {
    if (plug->datatype != DT_FSAMPLE || !plug->value || plug->IsMultiInput()) return nullptr;
    if (plug->IsInput()) {
        USampBlock* connected = *static_cast<USampBlock* const*>(plug->value);
        return connected ? connected : master->SilentBlock();
    }
    return static_cast<USampBlock*>(plug->value);
}

float* ug_base::SampleBuffer(const UPlug* plug) const {
    USampBlock* b = SampleBlock(plug);
    return b ? b->buffer() : nullptr;
}

// Needs a plug for which SampleBuffer is not null, and a clock inside the current block: clock
// 1030 with block start 1024 reads index 6.
float ug_base::CurrentSample(const UPlug* plug) const {
    return SampleBuffer(plug)[clock - master->BlockStart()];
}

int32_t ug_base::BlockSize() const { return master->block_size(); }

SampleTime ug_base::BlockStart() const { return master->BlockStart(); }

void ug_base::PostUiNotify(int32_t code, int32_t value) { master->PostUiNotify(this, code, value); }

}  // namespace tl
