/*
 * Runs a hosted plug-in inside the engine's slices. Open sizes the buffers and picks a routine;
 * Process then sorts incoming MIDI into automation events and the pending_ queue before the base
 * class takes over. The chosen routine turns due pending_ entries into an event list with
 * BuildEvents and enters the plug-in through CallPlugin, which marks the calling thread so that
 * requests for MIDI output and time are honoured only during that call. Automation events return
 * through HandleEvent to Automate, which finds its parameters in the lists made by
 * RebuildControllerLists.
 */
#include "plugins/vst_host/ug_vst_plugin.h"

#include <algorithm>
#include <cstring>

#include "engine/tl_audio_master.h"
#include "engine/transport.h"
#include "plugins/vst_host/parameter_vst.h"
#include "plugins/vst_host/vst_host_app.h"
#include "plugins/vst_host/vst_wrapper.h"

namespace tl::vst_host {

namespace {

// TimeInfo copies the transport over the time record byte for byte, which needs equal sizes.
static_assert(sizeof(Transport) == sizeof(vst2::VstTimeInfo), "the transport is handed over as the time record");

bool IsAudioPlug(const UPlug& plug) { return plug.datatype == DT_FSAMPLE; }

// Rounds up to a multiple of 16 bytes: an address ending in 0x4 moves on to 0x10. From a
// float-aligned start this skips at most 3 floats, which the 4 spare floats in stage_storage_
// cover.
float* AlignedTo16(float* p) {
    const auto bits = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<float*>((bits + 15) & ~uintptr_t(15));
}

}  // namespace

ug_vst_plugin::ug_vst_plugin() = default;

ug_vst_plugin::~ug_vst_plugin() {
    // Another engine module may have registered with the same plug-in since, and its registration
    // must stay. app_ still holds the plug-in here, so wrapper_ is valid.
    if (wrapper_ && wrapper_->engine_side() == this) wrapper_->SetEngineSide(nullptr);
}

void ug_vst_plugin::ListInterface(InterfaceList& list) {
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", "", "", 0, "MIDI Input Plug"));
    list.Add(kChannel, ValuePlug(&channel_, DR_IN, DT_ENUM, "Channel", "0",
                                 "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 3, "MIDI Channel"));
    list.Add(kMidiOut, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", "", "", 0, "MIDI Output Plug"));
    list.Add(kSignalIn, BarePlug(DR_IN, DT_FSAMPLE, "Signal in", "0", "", IO_BARE | IO_AUTO_AUDIO_IN));
    list.Add(kSignalOut, BarePlug(DR_OUT, DT_FSAMPLE, "Signal Out", "", "", IO_BARE));
    list.Add(kReplacingFix,
             ValuePlug(&replacing_fix_, DR_PARAMETER, DT_BOOL, "ProcessReplacing Fix", "0", "", 0,
                       "Some Plugins malfunction in 'ProcessReplacing' mode. This works around the 'bug'"));
    list.Add(kAlignmentFix, ValuePlug(&alignment_fix_, DR_PARAMETER, DT_BOOL, "Data Alignment Fix", "0", "", 0,
                                      "Some Plugins expect audio aligned in memory. This fixes the problem (with some "
                                      "performance overhead)"));
    list.Add(kMidiAutomation, ValuePlug(&midi_automation_, DR_PARAMETER, DT_BOOL, "MIDI Automation", "0", "", 0,
                                        "Enables Automation of incoming MIDI to plugin's paramters"));
}

void ug_vst_plugin::TakeStoredValues(const StoredValues& values) {
    // An attachment of another class, or none, leaves app_ null, and Open then picks the idle
    // routine. Shared ownership keeps the app and its wrapper alive as long as this module needs
    // them.
    app_ = std::dynamic_pointer_cast<VST_HostApp>(
        std::static_pointer_cast<doc::HostedPluginState>(values.attachment));
}

void ug_vst_plugin::Open() {
    ug_base::Open();
    wrapper_ = app_ ? &app_->wrapper() : nullptr;
    effect_ = wrapper_ ? wrapper_->effect() : nullptr;
    module_in_.clear();
    module_out_.clear();
    for (auto& p : plugs) {
        if (!IsAudioPlug(*p)) continue;
        if (p->IsInput())
            module_in_.push_back(SampleBuffer(p.get()));
        else
            module_out_.push_back(SampleBuffer(p.get()));
    }
    if (!effect_) {
        // No plug-in: nothing is written, the outputs stay silent.
        SetRoutine(&ug_vst_plugin::IdleRoutine);
        return;
    }
    const int32_t block = BlockSize();
    pin_inputs_ = effect_->numInputs;
    pin_outputs_ = effect_->numOutputs;
    // Pins without a plug read silence and write into a scratch buffer.
    scratch_storage_.assign(size_t(std::max(block, kStage)) * 2, 0.f);
    // Sized for the larger of pins and plugs, plus a last entry that the filling loops skip so
    // that it stays null.
    call_in_.assign(size_t(std::max(pin_inputs_, int32_t(module_in_.size()))) + 1, nullptr);
    call_out_.assign(size_t(std::max(pin_outputs_, int32_t(module_out_.size()))) + 1, nullptr);
    const size_t stage_pins = size_t(pin_inputs_ + pin_outputs_);
    // Two inputs and two outputs take 4 * 32 + 4 = 132 floats. One stage is 128 bytes, so once the
    // first is aligned to 16 the rest are too.
    stage_storage_.assign(stage_pins * kStage + 4, 0.f);
    stage_in_.clear();
    stage_out_.clear();
    float* stage = AlignedTo16(stage_storage_.data());
    for (int32_t i = 0; i < pin_inputs_; ++i, stage += kStage) stage_in_.push_back(stage);
    for (int32_t i = 0; i < pin_outputs_; ++i, stage += kStage) stage_out_.push_back(stage);
    stage_fill_ = 0;
    events_.assign(kMaxEvents, vst2::VstMidiEvent{});
    events_block_.assign(2 + kMaxEvents, 0);
    pending_count_ = 0;
    // RebuildControllerLists puts a parameter in at most 4 lists, so reserving 4 per slot here
    // lets it run on the audio thread without allocating.
    size_t entries = 0;
    for (const auto& slot : app_->slots()) entries += slot ? 4 : 0;
    list_entries_.assign(entries, nullptr);
    current_rpn_ = current_nrpn_ = -1;

    for (int pass = 0; pass < 2; ++pass) {
        wrapper_->SetSampleRate(master->sample_rate());
        wrapper_->SetBlockSize(block);
        if (pass == 0) wrapper_->MainsOn();
    }
    // Registered before the lists are built, so a binding changed from here on posts a rebuild
    // instead of being missed.
    wrapper_->SetEngineSide(this);
    for (auto& p : plugs)
        if (IsAudioPlug(*p) && !p->IsInput()) SendStatus(p.get(), clock, ST_RUN);
    ChooseRoutine();
    RebuildControllerLists();
}

void ug_vst_plugin::Close() {
    if (wrapper_) {
        if (wrapper_->engine_side() == this) wrapper_->SetEngineSide(nullptr);
        if (effect_) wrapper_->MainsOff();
    }
    ug_base::Close();
}

void ug_vst_plugin::ChooseRoutine() {
    if (!effect_) return;
    // processReplacing overwrites the outputs, while process adds to them. Replacing is chosen
    // when the plug-in offers it and the fix is off; a plug-in without process gets it whatever
    // the fix says.
    replacing_ = (effect_->flags & vst2::effFlagsCanReplacing) && effect_->processReplacing && !replacing_fix_;
    if (!effect_->process) replacing_ = true;
    if (alignment_fix_) {
        for (size_t i = 0; i < call_in_.size() - 1; ++i)
            call_in_[i] = i < stage_in_.size() ? stage_in_[i] : scratch_storage_.data();
        for (size_t i = 0; i < call_out_.size() - 1; ++i)
            call_out_[i] = i < stage_out_.size() ? stage_out_[i] : scratch_storage_.data() + scratch_storage_.size() / 2;
        // Cleared so that the first 32 output samples, sent before the plug-in has run, are
        // silent.
        std::fill(stage_storage_.begin(), stage_storage_.end(), 0.f);
        stage_fill_ = 0;
        SetRoutine(&ug_vst_plugin::StagedRoutine);
    } else {
        SetRoutine(&ug_vst_plugin::DirectRoutine);
    }
}

void ug_vst_plugin::Process(int32_t count) {
    // Take the slice's MIDI: filter by channel, hand controllers bound to
    // parameters to automation, keep the rest for the plug-in's calls.
    const SampleTime end = master->SliceEnd();
    // When pending_ is full, the remaining events stay in midi_in_ for a later slice.
    while (effect_ && !midi_in_.IsEmpty() && midi_in_.Peek().time < end && pending_count_ < kMaxEvents) {
        const MidiEvent e = midi_in_.Pop();
        const uint32_t status = e.data & 0xFF;
        if (status >= 0xF0 || status < 0x80) continue;
        if (channel_ != -1 && int32_t(status & 0x0F) != channel_) continue;
        // With one channel chosen the channel bits are cleared, so 0x93 reaches the plug-in as
        // 0x90; with -1 they are kept.
        const uint32_t passed = channel_ == -1 ? status : (status & 0xF0);
        const int32_t controller = int32_t((e.data >> 8) & 0x7F);
        if (midi_automation_ && passed == 0xB0 && list_start_[controller + 1] > list_start_[controller]) {
            const SampleTime when = e.time + (alignment_fix_ ? kStage : 0);
            AddEventWaking(NewEvent(when, kAutomationEvent, controller, int32_t((e.data >> 16) & 0x7F)));
            continue;
        }
        pending_[pending_count_++] = {e.time, (e.data & 0xFFFF00) | passed};
    }
    if (!effect_) midi_in_.SkipAll();
    midi_written_ = false;
    ug_base::Process(count);
    if (midi_written_) WakeReceivers(GetPlug(kMidiOut));
}

// Events that are not due yet move to the front of pending_ in their old order; kept never passes
// i, so no unread entry is overwritten. At most kMaxEvents can wait, which is what events_ has
// room for.
int32_t ug_vst_plugin::BuildEvents(SampleTime start, int32_t length) {
    int32_t n = 0, kept = 0;
    for (int32_t i = 0; i < pending_count_; ++i) {
        const MidiEvent& e = pending_[i];
        const int64_t d = int64_t(e.time) - int64_t(start);
        if (d >= length) {
            pending_[kept++] = e;
            continue;
        }
        vst2::VstMidiEvent& v = events_[size_t(n)];
        v = vst2::VstMidiEvent{};
        v.type = vst2::kVstMidiType;
        v.byteSize = 24;
        // With start 1000 and length 32, an event at 1010 gets 10, one at 1040 keeps waiting, and
        // one dated before 1000 gets 0.
        v.deltaFrames = int32_t(std::max<int64_t>(d, 0));
        const uint32_t status = e.data & 0xFF;
        v.midiData[0] = char(status);
        v.midiData[1] = char((e.data >> 8) & 0x7F);
        // Program change and channel pressure carry a single data byte; the unused one is sent as
        // 0xFF.
        v.midiData[2] = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? char(0xFF) : char((e.data >> 16) & 0x7F);
        v.midiData[3] = 0;
        ++n;
    }
    pending_count_ = kept;
    if (n > 0) {
        // The list and its records live in members, so the pointers handed over here still hold
        // during the process call that follows.
        auto* list = reinterpret_cast<vst2::VstEvents*>(events_block_.data());
        list->numEvents = n;
        list->reserved = 0;
        vst2::VstEvent** slots = vst2::EventSlots(*list);
        for (int32_t i = 0; i < n; ++i) slots[i] = reinterpret_cast<vst2::VstEvent*>(&events_[size_t(i)]);
        effect_->dispatcher(effect_, vst2::effProcessEvents, 0, 0, list, 0.f);
    }
    return n;
}

void ug_vst_plugin::CallPlugin(float** inputs, float** outputs, int32_t frames, SampleTime midi_out_start) {
    call_start_ = midi_out_start;
    // The thread id is stored first and published by the release store to in_call_; OnAudioThread
    // reads the two in the opposite order.
    call_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    in_call_.store(true, std::memory_order_release);
    if (replacing_) {
        effect_->processReplacing(effect_, inputs, outputs, frames);
    } else {
        // process adds to what the buffers hold, so old samples would be heard again without this.
        for (int32_t i = 0; i < pin_outputs_; ++i) std::fill(outputs[i], outputs[i] + frames, 0.f);
        effect_->process(effect_, inputs, outputs, frames);
    }
    in_call_.store(false, std::memory_order_release);
}

void ug_vst_plugin::DirectRoutine(int32_t offset, int32_t count) {
    const SampleTime start = clock;
    BuildEvents(start, count);
    float* scratch_in = scratch_storage_.data();
    float* scratch_out = scratch_storage_.data() + scratch_storage_.size() / 2;
    // Silenced on each call, because the previous one handed this buffer to the plug-in, which may
    // have written to it.
    std::fill(scratch_in, scratch_in + count, 0.f);
    for (size_t i = 0; i + 1 < call_in_.size(); ++i)
        call_in_[i] = i < module_in_.size() ? module_in_[i] + offset : scratch_in;
    for (size_t i = 0; i + 1 < call_out_.size(); ++i)
        call_out_[i] = i < module_out_.size() ? module_out_[i] + offset : scratch_out;
    CallPlugin(call_in_.data(), call_out_.data(), count, start);
    // Plugs the plug-in has no pin for stay silent.
    for (size_t i = size_t(pin_outputs_); i < module_out_.size(); ++i)
        std::fill(module_out_[i] + offset, module_out_[i] + offset + count, 0.f);
}

void ug_vst_plugin::StagedRoutine(int32_t offset, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        // Runs need not line up with stages. With 20 samples staged and a count of 50, the pieces
        // are 12, 32 and 6: the plug-in is called after the first two, and 6 samples stay staged
        // for the next run.
        const int32_t n = std::min(kStage - stage_fill_, count - done);
        for (int32_t i = 0; i < pin_inputs_; ++i) {
            const float* from = size_t(i) < module_in_.size() ? module_in_[size_t(i)] + offset + done : nullptr;
            float* to = stage_in_[size_t(i)] + stage_fill_;
            if (from)
                std::copy(from, from + n, to);
            else
                std::fill(to, to + n, 0.f);
        }
        // What the plug-in made of the previous 32 samples leaves now.
        for (size_t i = 0; i < module_out_.size(); ++i) {
            float* to = module_out_[i] + offset + done;
            if (i < stage_out_.size())
                std::copy(stage_out_[i] + stage_fill_, stage_out_[i] + stage_fill_ + n, to);
            else
                std::fill(to, to + n, 0.f);
        }
        stage_fill_ += n;
        done += n;
        if (stage_fill_ == kStage) {
            // The stage may have begun in an earlier run: with 20 samples already staged, the
            // first call has done = 12 and starts at clock - 20.
            const SampleTime start = clock + done - kStage;
            BuildEvents(start, kStage);
            // Its MIDI output is dated like its audio: 32 samples late.
            CallPlugin(call_in_.data(), call_out_.data(), kStage, start + kStage);
            stage_fill_ = 0;
        }
    }
}

void ug_vst_plugin::HandleEvent(ug_event* e) {
    if (e->kind == kAutomationEvent) return Automate(e->param1, e->param2);
    ug_base::HandleEvent(e);
}

void ug_vst_plugin::OnUiNotify(int32_t code, int32_t value) {
    if (code == kNotifyBindings) return RebuildControllerLists();
    ug_base::OnUiNotify(code, value);
}

void ug_vst_plugin::RebuildControllerLists() {
    std::fill(std::begin(list_start_), std::end(list_start_), 0);
    if (!app_) return;
    // Which lists a binding puts a parameter in: its controller, the fine
    // part of a coarse one, and for NRPN/RPN bindings the number selectors
    // and data entry.
    auto lists_of = [](int32_t k, int32_t out[4]) {
        int32_t n = 0;
        if (k < 0 || k > 127) return 0;
        out[n++] = k;
        if (k < 32) out[n++] = k + 32;
        // Being listed also makes Process withhold these selector and data entry controllers from
        // the plug-in and send them to Automate, which tracks the selected number.
        if (k == parameter_vst::kBoundToNrpn) {
            out[n++] = 98;
            out[n++] = 6;
            out[n++] = 38;
        } else if (k == parameter_vst::kBoundToRpn) {
            out[n++] = 100;
            out[n++] = 6;
            out[n++] = 38;
        }
        return n;
    };
    // Counting sort into the flat array: sizes, starts, then entries.
    int32_t count[128] = {};
    int32_t total = 0;
    for (const auto& slot : app_->slots()) {
        if (!slot) continue;
        int32_t lists[4];
        const int32_t n = lists_of(slot->controller(), lists);
        // The limit keeps the total within the entries reserved at Open.
        for (int32_t j = 0; j < n && total < int32_t(list_entries_.size()); ++j, ++total) ++count[lists[j]];
    }
    // A single parameter bound to 7 is counted in lists 7 and 39. Starts 8 to 39 become 1 and
    // later ones 2, so list 7 holds entry 0 and list 39 holds entry 1.
    for (int32_t k = 0; k < 128; ++k) list_start_[k + 1] = list_start_[k] + count[k];
    int32_t fill[128];
    std::copy(list_start_, list_start_ + 128, fill);
    int32_t placed = 0;
    for (const auto& slot : app_->slots()) {
        if (!slot) continue;
        int32_t lists[4];
        const int32_t n = lists_of(slot->controller(), lists);
        for (int32_t j = 0; j < n && placed < total; ++j, ++placed) list_entries_[size_t(fill[lists[j]]++)] = slot.get();
    }
}

void ug_vst_plugin::Automate(int32_t c, int32_t value) {
    if (c < 0 || c > 127 || !wrapper_) return;
    switch (c) {
    // Each selector sets one half of a 14-bit number and keeps the other: 99 with value 1, then 98
    // with value 5, select 1 * 128 + 5 = 133. The max turns -1, nothing selected, into 0 before
    // the masking. Selecting an NRPN cancels the RPN, and the reverse.
    case 98: current_nrpn_ = (std::max(current_nrpn_, 0) & 0x3F80) | value; current_rpn_ = -1; return;
    case 99: current_nrpn_ = (std::max(current_nrpn_, 0) & 0x7F) | (value << 7); current_rpn_ = -1; return;
    case 100: current_rpn_ = (std::max(current_rpn_, 0) & 0x3F80) | value; current_nrpn_ = -1; return;
    case 101: current_rpn_ = (std::max(current_rpn_, 0) & 0x7F) | (value << 7); current_nrpn_ = -1; return;
    default: break;
    }
    for (int32_t i = list_start_[c]; i < list_start_[c + 1]; ++i) {
        parameter_vst* p = list_entries_[size_t(i)];
        // A parameter bound to an NRPN or RPN answers data entry, controllers 6 and 38, only while
        // its own number is selected; otherwise neither branch below matches and it is skipped.
        int32_t effective = p->controller();
        if ((effective == parameter_vst::kBoundToNrpn && p->number() == current_nrpn_) ||
            (effective == parameter_vst::kBoundToRpn && p->number() == current_rpn_))
            effective = 6;
        uint16_t v = p->midi_value();
        if (c == effective)
            v = uint16_t((v & 0x7F) | (value << 7));
        else if (effective < 32 && c == effective + 32)
            v = uint16_t((v & 0x3F80) | value);
        else
            continue;
        p->set_midi_value(v);
        // 16256 is 127 * 128, so a coarse 127 with a fine part of 0 gives exactly 1.0. The wrapper
        // is called directly because SetNormalised notifies watchers, which belongs on the
        // user-interface thread; MarkChanged leaves that to Idle.
        wrapper_->SetParameter(p->index(), float(v) / 16256.f);
        p->MarkChanged();
    }
}

bool ug_vst_plugin::OnAudioThread() const {
    // Calls the plug-in makes outside its process call fail this test even on the same thread, for
    // instance while it is being handed its event list.
    return in_call_.load(std::memory_order_acquire) &&
           call_thread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void ug_vst_plugin::OnPluginEvents(const vst2::VstEvents& events) {
    if (!OnAudioThread() || !midi_out_) return;
    // The list comes from the plug-in: a count past any sensible block, null
    // entries and records of other types are skipped.
    const int32_t n = std::clamp(events.numEvents, 0, kMaxEvents);
    vst2::VstEvent* const* slots = vst2::EventSlots(events);
    for (int32_t i = 0; i < n; ++i) {
        const vst2::VstEvent* e = slots[i];
        if (!e || e->type != vst2::kVstMidiType) continue;
        const auto* m = reinterpret_cast<const vst2::VstMidiEvent*>(e);
        const auto status = uint32_t(uint8_t(m->midiData[0]));
        if (status < 0x80) continue;
        const auto delta = SampleTime(std::clamp<int32_t>(m->deltaFrames, 0, kMaxEvents * 16));
        const uint32_t data = status | uint32_t(uint8_t(m->midiData[1]) & 0x7F) << 8 |
                              uint32_t(uint8_t(m->midiData[2]) & 0x7F) << 16;
        // call_start_ already includes the 32-sample delay of the staged routine. Receivers are
        // woken by Process, once per slice, and only if a write succeeded.
        if (midi_out_->Write(call_start_ + delta, data)) midi_written_ = true;
    }
}

const vst2::VstTimeInfo* ug_vst_plugin::TimeInfo(int32_t flags) {
    if (!OnAudioThread()) return nullptr;
    const Transport* t = master->GetTimeInfo(flags);
    if (!t) return nullptr;
    // Copied to a member so that the returned pointer stays valid after this call; the next
    // request overwrites the record.
    std::memcpy(&time_info_, t, sizeof time_info_);
    return &time_info_;
}

float ug_vst_plugin::SampleRate() const { return master->sample_rate(); }

}  // namespace tl::vst_host
