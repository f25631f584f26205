/*
 * Loads a VST 2 library, drives the effect it creates and answers the effect's calls back. Load
 * finds the entry, checks the returned record and opens the effect; calls into the plug-in are
 * then noted in LastCallFile before they are made, so the file names the one in progress if the
 * process dies. Callback finds the HostedPlugin behind a record and passes the request to Answer,
 * which replies from its fields and collects MIDI and messages there. MidiEventList builds the
 * event block that an effect receives.
 */
#include "vst/vst2_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tl::vsthost {

namespace {
// The effect calls back from inside its entry, before we know its record.
thread_local HostedPlugin* t_loading = nullptr;

// For log text only. An opcode without a name gives the word "opcode", which Dispatch follows with
// the number, so 58 is logged as "opcode 58".
const char* OpcodeName(int32_t opcode) {
    // Indexed by opcode, so the order must follow EffectOpcode without gaps from 0 to 53; a
    // missing entry would shift each later name.
    static const char* const kNames[] = {
        "effOpen", "effClose", "effSetProgram", "effGetProgram", "effSetProgramName", "effGetProgramName",
        "effGetParamLabel", "effGetParamDisplay", "effGetParamName", "effGetVu", "effSetSampleRate",
        "effSetBlockSize", "effMainsChanged", "effEditGetRect", "effEditOpen", "effEditClose", "effEditDraw",
        "effEditMouse", "effEditKey", "effEditIdle", "effEditTop", "effEditSleep", "effIdentify", "effGetChunk",
        "effSetChunk", "effProcessEvents", "effCanBeAutomated", "effString2Parameter",
        "effGetNumProgramCategories", "effGetProgramNameIndexed", "effCopyProgram", "effConnectInput",
        "effConnectOutput", "effGetInputProperties", "effGetOutputProperties", "effGetPlugCategory",
        "effGetCurrentPosition", "effGetDestinationBuffer", "effOfflineNotify", "effOfflinePrepare",
        "effOfflineRun", "effProcessVarIo", "effSetSpeakerArrangement", "effSetBlockSizeAndSampleRate",
        "effSetBypass", "effGetEffectName", "effGetErrorText", "effGetVendorString", "effGetProductString",
        "effGetVendorVersion", "effVendorSpecific", "effCanDo", "effGetTailSize", "effIdle"};
    if (opcode >= 0 && size_t(opcode) < std::size(kNames)) return kNames[opcode];
    switch (opcode) {
        case vst2::effStartProcess: return "effStartProcess";
        case vst2::effStopProcess: return "effStopProcess";
        default: return "opcode";
    }
}

// The file named by TL_HOST_LAST_CALL, holding the latest call only: each
// record is written at its start, padded to a fixed width so nothing of a
// longer one before is left behind, and flushed before the call is made.
class LastCallFile {
public:
    // Created on first use and shared by all plug-ins, so the environment variable is read once
    // per process.
    static LastCallFile& Get() {
        static LastCallFile file;
        return file;
    }

    // Does nothing when no file is open. Text beyond 199 characters is cut, and the result is
    // padded with spaces to 200. The arguments must match the printf format.
    void Record(const HostedPlugin* plugin, const char* format, ...) {
        if (file_ == nullptr) return;
        char text[200];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // Plug-ins may be called from several threads; the lock keeps the count, the rewind and
        // the write together as one record.
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        std::rewind(file_);
        std::fprintf(file_, "call %llu into plug-in %p: %-200s\n", (unsigned long long)count_,
                     static_cast<const void*>(plugin), text);
        // Hands the text to the operating system now; left in the C library's buffer, it would be
        // lost if the plug-in crashed the process.
        std::fflush(file_);
    }

private:
    LastCallFile() {
        const char* path = std::getenv("TL_HOST_LAST_CALL");
        // Opening with "wb" empties what an earlier run left. An unset or empty variable, or a
        // failed open, leaves file_ null and recording off.
        if (path != nullptr && *path != '\0') file_ = std::fopen(path, "wb");
    }

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    unsigned long long count_ = 0;
};

}  // namespace

// Returns null on failure, with the reason in error if one was given. effect_ is set only once the
// record has passed its check, so on the early returns the destructor sends no effClose.
std::unique_ptr<HostedPlugin> HostedPlugin::Load(const std::filesystem::path& library, std::string* error) {
    std::unique_ptr<HostedPlugin> plugin(new HostedPlugin());
    plugin->library_ = platform::DynamicLibrary::Open(library, error);
    if (!plugin->library_) return nullptr;
    auto entry = reinterpret_cast<vst2::EntryProc>(plugin->library_->Symbol("VSTPluginMain"));
    // Libraries that lack VSTPluginMain may export the entry under the older name main.
    if (entry == nullptr) entry = reinterpret_cast<vst2::EntryProc>(plugin->library_->Symbol("main"));
    if (entry == nullptr) {
        if (error) *error = "the library exports no VST 2 entry (VSTPluginMain or main)";
        return nullptr;
    }
    LastCallFile::Get().Record(plugin.get(), "the library's entry (creating the effect) of %s",
                               library.string().c_str());
    // While the entry runs, the new record has no user pointer yet, so Callback uses this to find
    // the plug-in. Being thread-local, it does not mix up loads running on different threads.
    t_loading = plugin.get();
    vst2::AEffect* effect = entry(&HostedPlugin::Callback);
    t_loading = nullptr;
    if (effect == nullptr) {
        // A plug-in that said why (our message call) is quoted.
        if (error) *error = plugin->messages.empty() ? "the plug-in refused to be created" : plugin->messages.back();
        return nullptr;
    }
    // Checked before other fields are used, since a library's main may be something else
    // altogether.
    if (effect->magic != vst2::kEffectMagic) {
        if (error) *error = "the entry returned a record without the VST 2 magic";
        return nullptr;
    }
    // Must come before effOpen: t_loading is null again by now, so calls the effect makes while
    // opening are matched through user alone.
    effect->user = plugin.get();
    plugin->effect_ = effect;
    plugin->Dispatch(vst2::effOpen);
    return plugin;
}

// The effect must be closed while its code is still loaded; library_ is released only after this
// body. The record may be freed by effClose, as AudioEffect does, so effect_ is cleared at once.
HostedPlugin::~HostedPlugin() {
    if (effect_ != nullptr) Dispatch(vst2::effClose);
    effect_ = nullptr;
    if (library_) LastCallFile::Get().Record(this, "unloading the library");
}

// Needs a loaded effect, since effect_ is not checked. The casts in the log call make the
// arguments fit their printf formats, as intptr_t differs in size between 32- and 64-bit builds.
intptr_t HostedPlugin::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    LastCallFile::Get().Record(this, "dispatcher(%s %d, index %d, value %lld, opt %g) at sample %.0f",
                               OpcodeName(opcode), opcode, index, (long long)value, double(opt),
                               time_info.samplePos);
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// With replacing the effect overwrites the outputs; without it the effect adds to them, so the
// caller must have filled them beforehand.
void HostedPlugin::Process(float** inputs, float** outputs, int32_t frames, bool replacing) {
    LastCallFile::Get().Record(this, "%s(%d frames) at sample %.0f", replacing ? "processReplacing" : "process",
                               frames, time_info.samplePos);
    (replacing ? effect_->processReplacing : effect_->process)(effect_, inputs, outputs, frames);
}

void HostedPlugin::SetParameter(int32_t index, float value) {
    LastCallFile::Get().Record(this, "setParameter(%d, %g) at sample %.0f", index, double(value), time_info.samplePos);
    effect_->setParameter(effect_, index, value);
}

float HostedPlugin::GetParameter(int32_t index) {
    LastCallFile::Get().Record(this, "getParameter(%d)", index);
    return effect_->getParameter(effect_, index);
}

// The buffer has one byte more than capacity and starts zeroed. An effect that writes nothing
// gives an empty string; with capacity 8, one that writes eight characters and no terminator is
// still ended at index 8.
std::string HostedPlugin::DispatchText(int32_t opcode, int32_t index, size_t capacity) {
    std::vector<char> buffer(capacity + 1, '\0');
    Dispatch(opcode, index, 0, buffer.data());
    buffer[capacity] = '\0';
    return std::string(buffer.data());
}

std::vector<uint8_t> HostedPlugin::GetChunk(bool preset) {
    void* data = nullptr;
    const intptr_t size = Dispatch(vst2::effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    // Copied at once because the memory belongs to the effect, which may reuse it on a later call.
    // An empty result stands both for an empty chunk and for no chunk support.
    return {static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size};
}

intptr_t TL_VST_CALL HostedPlugin::Callback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                            void* ptr, float opt) {
    HostedPlugin* self = (effect != nullptr && effect->user != nullptr)
                             ? static_cast<HostedPlugin*>(effect->user)
                             : t_loading;
    // Answered before the lookup, so an effect gets the version even when no plug-in can be
    // matched to the call.
    if (opcode == vst2::audioMasterVersion) return vst2::kVstVersion;
    if (self == nullptr) return 0;
    return self->Answer(opcode, index, value, ptr, opt);
}

// A 0 reply also means "not supported": audioMasterWantMidi and audioMasterNeedIdle end in the
// default, so wantEvents and needIdle return false under this host.
intptr_t HostedPlugin::Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
        case vst2::audioMasterAutomate:
            // The parameter number comes in index and its new value in opt; the handler is
            // optional.
            if (on_automate) on_automate(index, opt);
            return 0;
        case vst2::audioMasterGetSampleRate: return intptr_t(sample_rate);
        case vst2::audioMasterGetBlockSize: return block_size;
        case vst2::audioMasterGetTime:
            // Refreshed on each request so that the record agrees with sample_rate. The effect
            // gets the address of the member itself, not a copy, so later changes to time_info
            // show through it.
            time_info.sampleRate = sample_rate;
            return reinterpret_cast<intptr_t>(&time_info);
        case vst2::audioMasterProcessEvents: {
            auto* list = static_cast<vst2::VstEvents*>(ptr);
            if (list == nullptr) return 0;
            vst2::VstEvent* const* slots = list->events;
            for (int32_t i = 0; i < list->numEvents; ++i) {
                const vst2::VstEvent* ev = slots[i];
                // Other types, such as SysEx, are skipped; the cast below is valid only for MIDI
                // records.
                if (ev == nullptr || ev->type != vst2::kVstMidiType) continue;
                const auto* midi = reinterpret_cast<const vst2::VstMidiEvent*>(ev);
                // Copies the bytes, so the effect may reuse its events after the call. The casts
                // undo a signed char: status 0x90 may read as -112 and becomes 144 again.
                midi_out.push_back({midi->deltaFrames,
                                    {uint8_t(midi->midiData[0]), uint8_t(midi->midiData[1]),
                                     uint8_t(midi->midiData[2])}});
            }
            return 1;
        }
        case vst2::audioMasterGetVendorString:
            if (ptr) std::strcpy(static_cast<char*>(ptr), "Tonelathe");
            return 1;
        case vst2::audioMasterGetProductString:
            if (ptr) std::strcpy(static_cast<char*>(ptr), "tonelathe host");
            return 1;
        case vst2::audioMasterGetVendorVersion: return 1;
        case vst2::audioMasterVendorSpecific:
            if (index != vst2::kTonelatheMessageCall || ptr == nullptr) return 0;
            // The text is copied, and Load quotes the latest message when the entry returns no
            // effect. Echoing the call number tells the plug-in that it need not show the text
            // itself.
            messages.emplace_back(static_cast<const char*>(ptr));
            return vst2::kTonelatheMessageCall;
        case vst2::audioMasterGetCurrentProcessLevel: return 0;
        case vst2::audioMasterWillReplaceOrAccumulate: return vst2::kVstReplace;
        case vst2::audioMasterCanDo: {
            const char* text = static_cast<const char*>(ptr);
            if (text == nullptr) return 0;
            // The whole string must match, including case; anything not listed gets 0, just like a
            // null text.
            for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                                    "receiveVstMidiEvent", "sendVstTimeInfo", "sizeWindow"})
                if (std::strcmp(text, yes) == 0) return 1;
            return 0;
        }
        default: return 0;
    }
}

// Fields not set here, the fourth MIDI byte among them, stay zero. Events keep the order in which
// they are added; nothing sorts them by delta_frames.
void MidiEventList::Add(int32_t delta_frames, uint8_t status, uint8_t data1, uint8_t data2) {
    vst2::VstMidiEvent ev{};
    ev.type = vst2::kVstMidiType;
    ev.byteSize = sizeof(vst2::VstMidiEvent);
    ev.deltaFrames = delta_frames;
    ev.midiData[0] = char(status);
    ev.midiData[1] = char(data1);
    ev.midiData[2] = char(data2);
    events_.push_back(ev);
}

void MidiEventList::Clear() { events_.clear(); }

// Rebuilds the block on each call, because adding events can move the ones already stored. The
// result belongs to this list and must not be used after the next Add, Clear or get.
vst2::VstEvents* MidiEventList::get() {
    // The record declares two pointers; the real list is as long as it needs.
    size_t n = events_.size();
    // Never smaller than the declared record. On a 64-bit build 0 to 2 events take 16 + 2 * 8 = 32
    // bytes, and 5 events take 16 + 5 * 8 = 56.
    size_t bytes = offsetof(vst2::VstEvents, events) + sizeof(vst2::VstEvent*) * (n < 2 ? 2 : n);
    // Zero filling leaves reserved at 0 and the slots without an event null.
    block_.assign(bytes, 0);
    auto* list = reinterpret_cast<vst2::VstEvents*>(block_.data());
    list->numEvents = int32_t(n);
    vst2::VstEvent** slots = list->events;
    for (size_t i = 0; i < n; ++i) slots[i] = reinterpret_cast<vst2::VstEvent*>(&events_[i]);
    return list;
}

}  // namespace tl::vsthost
