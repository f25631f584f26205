/*
 * Translates between the engine and a library object: engine calls go out through Dispatch, and
 * the library's own calls come back through HostCall. Listing turns the library's plug records
 * into engine plugs that use the library's variables directly, except texts, which pass through
 * StringConversion buffers. Listing fills text_plugs and SetupSampleBlocks fills midi_inputs, and
 * both must be done before Process and HostCall use them. Process hands over the events due in a
 * slice, then lets the library render it, and only then moves the clock.
 */
#include "plugins/module_library/ug_plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/tl_audio_master.h"
#include "engine/transport.h"
#include "plugins/module_library/module_info_plugin.h"
#include "plugins/module_library/plugin_wrapper_list.h"

namespace tl {

namespace {

constexpr int32_t kBarePlugCount = 20;
// Description flags that change what the engine stores at a plug's value
// address (templates, bare plugs, input arrays): a library's variable cannot
// take their place, so they are not the library's to set.
constexpr int32_t kEngineOnlyPlugFlags = IO_AUTO_DUPLICATE | IO_BARE | IO_MULTI_INPUT;

// A library text: empty for null, at most max characters.
std::string PluginText(const char* text, size_t max) {
    // The scan stops at max, so a text without a terminator is cut there and not read further.
    if (text == nullptr) return {};
    size_t n = 0;
    while (n < max && text[n] != '\0') ++n;
    return std::string(text, n);
}

// The engine clock nearest to the 32-bit sample clock a library passes.
SampleTime PluginFullTime(SampleTime reference, uint32_t low) {
    // Joins the upper bits of reference with low, then moves one wrap up or down if that lands
    // more than half a wrap away. With reference 2^32 - 16 and low 16, full starts at 16 and
    // becomes 2^32 + 16, 32 samples ahead. With reference 2^32 + 16 and low 2^32 - 16, it drops
    // back to 2^32 - 16. The full >= kWrap test keeps the result from going negative.
    constexpr SampleTime kWrap = SampleTime(1) << 32;
    SampleTime full = (reference & ~(kWrap - 1)) | low;
    if (full + kWrap / 2 < reference) full += kWrap;
    else if (full > reference + kWrap / 2 && full >= kWrap) full -= kWrap;
    return full;
}

// Text, MIDI and audio fall to None; ListPlugs sets the type of text plugs itself.
PlugValueType PluginValueType(int32_t datatype) {
    switch (datatype) {
    case DT_ENUM: return PlugValueType::Int16;
    case DT_DOUBLE: return PlugValueType::Float64;
    case DT_BOOL: return PlugValueType::Bool;
    case DT_FLOAT: return PlugValueType::Float32;
    default: return PlugValueType::None;
    }
}

}  // namespace

ug_plugin::ug_plugin() = default;

// Frees the slot so that Find no longer reaches this module; a slot of -1 is ignored. The library
// object is left alone, since the host never frees it.
ug_plugin::~ug_plugin() { Plugin_Wrapper_List2::Remove(wrapper_slot); }

std::unique_ptr<ug_base> ug_plugin::CreateInstance() const {
    auto made = std::make_unique<ug_plugin>();
    // A clone whose library gives no object stays silent rather than missing.
    if (type) type->LoadInstance(*made);
    return made;
}

// --- Construction ------------------------------------------------------------

void ug_plugin::ListInterface(InterfaceList& list) { ListPlugs(list, nullptr); }

void ug_plugin::ListPlugs(InterfaceList& list, std::string* problem) {
    if (library_object == nullptr) {
        for (int32_t i = 0; i < kBarePlugCount; ++i) {
            InterfaceObject d;
            d.direction = DR_CONTAINER_IO;
            d.datatype = DT_FSAMPLE;
            d.default_value = "0";
            d.flags = IO_BARE | IO_COPIES_NAMES;
            list.Add(int32_t(list.size()), std::move(d));
        }
        return;
    }
    // The library ends its listing by answering 0. Indices 0 to 255 are asked for; at 256 the loop
    // stops without asking again.
    for (int32_t index = 0;; ++index) {
        if (index == Module_Info_Plugin::kMaxPlugs) {
            if (problem) *problem = "lists more than " + std::to_string(index) + " plugs; the rest are left out";
            return;
        }
        // A fresh zeroed record for each plug: a library that answers nonzero but fills nothing in
        // leaves datatype 0 and a null value, which is rejected below as having no variable.
        plugin_plug_record record{};
        if (Dispatch(TLP_LIST_PLUG, index, 0, &record, 0.0f) == 0) return;
        // MIDI and audio plugs may leave the variable null; the other datatypes need an address to
        // hold their value.
        const bool value_needed = record.datatype != DT_MIDI && record.datatype != DT_FSAMPLE;
        const char* fault = record.direction < DR_IN || record.direction > DR_PARAMETER ? "an unknown direction"
                            : record.datatype < DT_ENUM || record.datatype > DT_FLOAT ? "an unknown datatype"
                            : value_needed && record.value == nullptr                   ? "no variable for its value"
                                                                                        : nullptr;
        // The listing ends here instead of skipping the plug: a gap would shift later positions in
        // the list away from the library's indices, which HostCall looks plugs up by.
        if (fault) {
            if (problem)
                *problem = "plug " + std::to_string(index) + " has " + fault + "; it and the plugs after it are left out";
            return;
        }
        InterfaceObject d;
        d.name = PluginText(record.name, TLP_NAME_BUFFER_SIZE);
        d.direction = record.direction;
        d.datatype = record.datatype;
        d.default_value = PluginText(record.default_value, TLP_MAX_TEXT_LENGTH);
        d.range_or_list = PluginText(record.range_or_list, TLP_MAX_TEXT_LENGTH);
        d.flags = record.flags & ~kEngineOnlyPlugFlags;
        d.value_type = PluginValueType(record.datatype);
        if (record.datatype == DT_FSAMPLE) {
            d.buffer_pointer_target = static_cast<float**>(record.value);
            if (!(d.flags & IO_NOT_POLY_SENSITIVE)) d.flags |= IO_AUTO_AUDIO_IN;
        } else if (record.datatype == DT_TEXT) {
            // A repeated listing finds the record made earlier by its plug index, so the text and
            // its address stay the same and only target is refreshed.
            auto it = std::find_if(text_plugs.begin(), text_plugs.end(),
                                   [index](const auto& s) { return s->plug_index == index; });
            if (it == text_plugs.end()) {
                auto made = std::make_unique<StringConversion>();
                made->plug_index = index;
                // Room for the longest text the library may set, so setting
                // one on the audio thread does not allocate.
                made->text.reserve(TLP_MAX_TEXT_LENGTH + 1);
                // The records are held by pointer, so growth of the vector does not move a text
                // whose address a plug already has.
                text_plugs.push_back(std::move(made));
                it = text_plugs.end() - 1;
            }
            (*it)->target = static_cast<char**>(record.value);
            // The engine works on our string, never on the library's char pointer; that pointer is
            // kept in target and set by TLP_HOST_SET_TEXT.
            d.value_address = &(*it)->text;
            d.value_type = PlugValueType::Text;
        } else if (record.datatype != DT_MIDI) {
            d.value_address = record.value;
        }
        list.Add(int32_t(list.size()), std::move(d));
    }
}

void ug_plugin::SetupSampleBlocks() {
    ug_base::SetupSampleBlocks();
    // Cleared first so that a second setup does not add the readers twice. The backward walk puts
    // the last input at position 0: with MIDI inputs at plugs 1 and 4, plug 4 gets 0 and plug 1
    // gets 1. Process passes this position to TransferMidi.
    midi_inputs.clear();
    for (auto it = plugs.rbegin(); it != plugs.rend(); ++it) {
        UPlug& p = **it;
        if (p.datatype != DT_MIDI) continue;
        // Done for outputs as well as inputs, because TLP_HOST_SEND_MIDI writes into the output's
        // buffer and refuses a plug without one.
        if (p.value == nullptr) p.CreateMidiBuffer();
        if (p.direction == DR_IN)
            if (midi_input* reader = p.midi_reader()) midi_inputs.push_back(reader);
    }
}

std::unique_ptr<ug_base> ug_plugin::Clone() {
    std::unique_ptr<ug_base> made = ug_base::Clone();
    // Copies the source's prototype, not its address, so a clone of a clone still points at the
    // first module.
    static_cast<ug_plugin&>(*made).prototype = prototype;
    return made;
}

void ug_plugin::Open() {
    ug_base::Open();
    if (library_object == nullptr) return;
    // Rate and block size go first, so the library knows both by the time it is told to open.
    Dispatch(TLP_SET_SAMPLE_RATE, 0, 0, nullptr, master->sample_rate());
    Dispatch(TLP_SET_BLOCK_SIZE, 0, master->block_size(), nullptr, 0.0f);
    Dispatch(TLP_OPEN, 0, 1, nullptr, 0.0f);
}

void ug_plugin::Close() {
    // The records stay: the plugs keep pointing at their texts until the
    // module goes. The library's pointers no longer point at our copies.
    for (auto& s : text_plugs)
        if (s->target) *s->target = nullptr;
    // The library's text pointers are already null when it receives this, so it must not read its
    // texts while closing.
    Dispatch(TLP_CLOSE, 0, 0, nullptr, 0.0f);
    ug_base::Close();
}

intptr_t ug_plugin::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer, float option) const {
    // The 0 given without an object or dispatcher reads to callers as the end of the plug listing
    // and as "cannot sleep".
    if (library_object == nullptr || library_object->dispatcher == nullptr) return 0;
    return library_object->dispatcher(library_object, opcode, index, value, pointer, option);
}

// --- Audio thread --------------------------------------------------------------

void ug_plugin::Process(int32_t count) {
    if (library_object == nullptr) {
        // With no library to receive them, all queued events are dropped, even those due after
        // this slice, and returned to the master.
        while (ug_event* e = FirstEvent()) {
            RemoveEvent(e);
            master->FreeEvent(e);
        }
        clock += SampleTime(count);
        return;
    }
    for (size_t i = 0; i < midi_inputs.size(); ++i) TransferMidi(*midi_inputs[i], -1, int32_t(i));
    const SampleTime end = clock + SampleTime(count);
    while (ug_event* e = FirstEvent()) {
        // An event at the end of the slice or later stays queued. With clock 1000 and count 64, an
        // event at 1063 is delivered now and one at 1064 waits.
        if (e->time >= end) break;
        RemoveEvent(e);
        // Zeroed so that payload is 0 for event kinds that neither branch below handles.
        plugin_event_record record{};
        // A late event takes effect at the module's clock, never before the
        // slice the library is about to render.
        record.time = uint32_t(std::max(e->time, clock));
        record.kind = e->kind;
        record.param1 = e->param1;
        record.param2 = e->param2;
        if (e->kind == UET_STAT_CHANGE && e->link) {
            UPlug* input = e->link->destination;
            // The plug's status is updated before the library hears of the change. A stop is
            // stored as ST_ONE_OFF, while the record keeps the original ST_STOP in param1.
            input->status = e->param1 == ST_STOP ? int32_t(ST_ONE_OFF) : e->param1;
            record.payload = IndexOf(input);
        } else if (e->kind == UET_NOTE_ON || e->kind == UET_NOTE_STOLEN) {
            record.payload = e->velocity;
        }
        Dispatch(TLP_EVENT, 0, 0, &record, 0.0f);
        // Engine housekeeping the library cannot do: scheduled routines and
        // panel notifications of this module's own outputs.
        if (e->kind == UET_RUN_FUNCTION || e->kind == UET_UI_NOTIFY) ug_base::HandleEvent(e);
        // Freed last, because the housekeeping above still reads the event.
        master->FreeEvent(e);
    }
    // The clock still stands at the start of the slice here, so host calls made while rendering
    // see that time. The offset counts from the block start: clock 1000 in a block starting at 960
    // gives 40. Without a process function the clock advances all the same.
    if (library_object->process) library_object->process(library_object, int32_t(clock - BlockStart()), count);
    clock = end;
}

void ug_plugin::Wake() {
    ug_base::Wake();
    // Inputs that change while the engine opens wake modules not yet open:
    // a library hears of waking only once it has been opened.
    if (flags & UG_OPEN) Dispatch(TLP_WAKE, 0, 0, nullptr, 0.0f);
}

void ug_plugin::Resume() {
    ug_base::Resume();
    // A module still idle after the base resumes gets no wake call.
    if (!idle) Dispatch(TLP_WAKE, 0, 0, nullptr, 0.0f);
}

// Only an answer of exactly 1 allows sleep; any other value keeps the module awake.
bool ug_plugin::CanSleep() const { return Dispatch(TLP_CAN_SLEEP, 0, 0, nullptr, 0.0f) == 1; }

intptr_t ug_plugin::Refuse(int32_t opcode) {
    // Without a master the refusal is silent and leaves the mark unset, so the first one in a
    // running engine is still reported.
    if (!refused_reported_ && master) {
        refused_reported_ = true;
        char text[96];
        std::snprintf(text, sizeof text, "the library's host call %d names a plug or pointer it may not use",
                      int(opcode));
        Message(text);
    }
    return 0;
}

intptr_t ug_plugin::HostCall(int32_t opcode, int32_t index, intptr_t value, void* pointer) {
    // These four are answered before the engine check, because a library may ask from inside
    // "main" or during its listing.
    if (opcode == TLP_HOST_PLUG_COUNT) return PlugCount();
    if (opcode == TLP_HOST_AUDIO_INPUTS) return in_audio_count;
    if (opcode == TLP_HOST_AUDIO_OUTPUTS) return out_audio_count;
    if (opcode == TLP_HOST_VENDOR) {
        if (pointer == nullptr) return Refuse(opcode);
        // The engine does not carry the document's vendor text: the answer
        // is the empty text.
        static_cast<char*>(pointer)[0] = '\0';
        return 1;
    }
    // Everything else needs the running engine (a module that is only being
    // described has none).
    if (master == nullptr || !(flags & UG_OPEN)) return 0;
    switch (opcode) {
    case TLP_HOST_SEND_STATUS: {
        UPlug* plug = GetPlug(index);
        if (plug == nullptr || plug->direction != DR_OUT || value < ST_STOP || value > ST_RUN) return Refuse(opcode);
        const SampleTime time = PluginFullTime(clock, uint32_t(reinterpret_cast<uintptr_t>(pointer)));
        // The time arrives as 32 bits in pointer. A status dated before the clock is dropped
        // without a report, unlike MIDI below, which is moved up to the clock.
        if (time >= clock) SendStatus(plug, time, int32_t(value));
        return 0;
    }
    case TLP_HOST_IS_CONNECTED: {
        UPlug* plug = GetPlug(index);
        if (plug == nullptr) return Refuse(opcode);
        if (plug->links.empty()) return 0;
        if (!plug->IsInput()) return 1;
        // An input counts as unconnected when its first link comes from a UParameter.
        return dynamic_cast<UParameter*>(plug->links.front()->source) ? 0 : 1;
    }
    case TLP_HOST_SET_TEXT: {
        auto it = std::find_if(text_plugs.begin(), text_plugs.end(),
                               [index](const auto& s) { return s->plug_index == index; });
        if (it == text_plugs.end()) return 0;
        StringConversion& s = **it;
        const char* text = reinterpret_cast<const char*>(value);
        size_t n = 0;
        if (text)
            while (n < TLP_MAX_TEXT_LENGTH && text[n] != '\0') ++n;
        // memmove, because the library may pass back its own pointer, which can point into this
        // same copy. At most 999 characters are taken, so the terminator always fits in the
        // 1000-byte array; a null text becomes the empty text.
        if (n > 0) std::memmove(s.copy.data(), text, n);
        s.copy[n] = '\0';
        s.text.assign(s.copy.data(), n);  // within the reserved room
        if (s.target) *s.target = s.copy.data();
        return 0;
    }
    // Only the low 32 bits go out; PluginFullTime restores the rest when the library sends a time
    // back.
    case TLP_HOST_CLOCK: return intptr_t(uint32_t(clock));
    case TLP_HOST_SEND_MIDI: {
        UPlug* plug = GetPlug(index);
        UMidiBuffer* ring = plug ? plug->midi_buffer() : nullptr;
        if (ring == nullptr) return Refuse(opcode);
        // Not before the clock: readers take the ring in time order.
        const SampleTime time =
            std::max(clock, PluginFullTime(clock, uint32_t(reinterpret_cast<uintptr_t>(pointer))));
        // The message is in the ring before its receivers are woken.
        ring->Write(time, uint32_t(value));
        WakeReceivers(plug);
        return 0;
    }
    case TLP_HOST_SAMPLE_BUFFER: {
        UPlug* plug = GetPlug(index);
        if (plug == nullptr || plug->datatype != DT_FSAMPLE || plug->IsMultiInput()) return Refuse(opcode);
        return reinterpret_cast<intptr_t>(SampleBuffer(plug));
    }
    case TLP_HOST_BLOCK_START: return intptr_t(uint32_t(BlockStart()));
    case TLP_HOST_TIME_INFO: {
        const Transport* t = master->GetTimeInfo(int32_t(value));
        if (t == nullptr) return 0;
        // Copied into a member so that the address stays valid after this call returns. The next
        // time request overwrites it.
        time_info_ = vst2::VstTimeInfo{t->sample_pos,         t->sample_rate,          t->nano_seconds,
                                 t->ppq_pos,            t->tempo,                t->bar_start_pos,
                                 t->cycle_start_pos,    t->cycle_end_pos,        t->time_sig_numerator,
                                 t->time_sig_denominator, t->smpte_offset,       t->smpte_frame_rate,
                                 t->samples_to_next_clock, t->flags};
        return reinterpret_cast<intptr_t>(&time_info_);
    }
    case TLP_HOST_SLEEP: SleepUntilEvent(); return 1;
    case TLP_HOST_PROTOTYPE:
    case TLP_HOST_NEXT_CLONE: {
        if (pointer == nullptr) return Refuse(opcode);
        // A missing module, or one without a library object, is reported as a null object with the
        // answer still 1.
        const ug_plugin* other = opcode == TLP_HOST_PROTOTYPE ? prototype : dynamic_cast<ug_plugin*>(next_clone);
        *static_cast<plugin_object**>(pointer) = other ? other->library_object : nullptr;
        return 1;
    }
    default: return 0;
    }
}

}  // namespace tl
