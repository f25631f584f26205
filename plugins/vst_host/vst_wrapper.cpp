/*
 * Loads a plug-in, checks the record its entry returns, and turns later requests into calls on
 * that record. Both LoadEffect forms unload first and meet in OpenEffect, which publishes effect_
 * only once the checks pass. Dispatch and the parameter calls read that pointer, so they do
 * nothing or answer zero while no plug-in is loaded. Program names are read at load and kept in
 * program_names. UnloadEffect takes things down in a fixed order, with the library last.
 */
#include "plugins/vst_host/vst_wrapper.h"

#include <algorithm>
#include <cstring>

#include "plugins/vst_host/vst_wrapper_list.h"

namespace tl::vst_host {

namespace {

// The editor rectangle a plug-in answers effEditGetRect with.
struct VstEditorRect {
    // The plug-in fills this record itself, so the order and the 16-bit size of the fields belong
    // to the interface and must stay.
    int16_t top, left, bottom, right;
};

}  // namespace

VST_Wrapper::~VST_Wrapper() { UnloadEffect(); }

bool VST_Wrapper::LoadEffect(const std::filesystem::path& path, std::string* error) {
    // The old plug-in must be closed first: assigning library_ below would drop its code while
    // effect_ still pointed into it.
    UnloadEffect();
    std::string why;
    library_ = platform::DynamicLibrary::Open(path, &why);
    if (!library_) {
        if (error) *error = "Can't load VST Plugin(" + why + "). (" + path.string() + ").";
        return false;
    }
    auto entry = reinterpret_cast<vst2::EntryProc>(library_->Symbol("main"));
    // Libraries built for Linux export the entry under its later name only.
    if (!entry) entry = reinterpret_cast<vst2::EntryProc>(library_->Symbol("VSTPluginMain"));
    // A null entry is passed on as it is; OpenEffect makes the failure text and releases the
    // library.
    return OpenEffect(entry, path, error);
}

bool VST_Wrapper::LoadEffect(vst2::EntryProc entry, const std::filesystem::path& path, std::string* error) {
    UnloadEffect();
    return OpenEffect(entry, path, error);
}

bool VST_Wrapper::OpenEffect(vst2::EntryProc entry, const std::filesystem::path& path, std::string* error) {
    const std::string shown = path.string();
    // Refusals from every stage end here, so each step must also work when its counterpart was
    // never reached, such as removing a wrapper that was not listed.
    auto fail = [&](const std::string& text) {
        VST_Wrapper_List::SetLoading(nullptr);
        VST_Wrapper_List::Remove(this);
        effect_.store(nullptr, std::memory_order_release);
        library_.reset();
        if (error) *error = text;
        return false;
    };
    if (!entry) return fail("Can't open VST Plugin. (Plugin Entrypoint call failed). (" + shown + ").");
    // Taking the slot before the entry runs means a full list is refused without running the
    // plug-in's entry.
    if (!VST_Wrapper_List::Add(this)) return fail("Can't open VST Plugin. (too many plugins loaded). (" + shown + ").");
    // The entry may call AudioMaster before it returns, when no record can be matched yet; this
    // mark lets Find answer with this wrapper.
    VST_Wrapper_List::SetLoading(this);
    vst2::AEffect* fx = entry(&VST_Wrapper_List::AudioMaster);
    VST_Wrapper_List::SetLoading(nullptr);
    if (!fx || fx->magic != vst2::kEffectMagic) return fail("Can't open VST Plugin. (not a vst plugin). (" + shown + ").");
    // A record we would have to trust with array sizes or call through null
    // pointers is refused before any call but effClose.
    const char* damage = nullptr;
    // The dispatcher is tested first because the effClose below needs it. The limits are
    // inclusive: 64 pins pass, 65 are refused.
    if (!fx->dispatcher)
        damage = "no dispatcher";
    else if (!fx->getParameter || !fx->setParameter || (!fx->process && !fx->processReplacing))
        damage = "missing entry points";
    else if (fx->numInputs < 0 || fx->numInputs > kMaxPins || fx->numOutputs < 0 || fx->numOutputs > kMaxPins)
        damage = "bad number of audio pins";
    else if (fx->numParams < 0 || fx->numParams > kMaxParameters)
        damage = "bad number of parameters";
    else if (fx->numPrograms < 0 || fx->numPrograms > kMaxPrograms)
        damage = "bad number of programs";
    if (damage) {
        // Called on the record directly, since effect_ is still null and Dispatch would do
        // nothing.
        if (fx->dispatcher) fx->dispatcher(fx, vst2::effClose, 0, 0, nullptr, 0.f);
        return fail(std::string("Can't open VST Plugin. (") + damage + "). (" + shown + ").");
    }
    // Must come before effOpen: Dispatch reads effect_, and callbacks made during the opening are
    // matched by it.
    effect_.store(fx, std::memory_order_release);
    path_ = path;
    Dispatch(vst2::effOpen);
    const int32_t count = ProgramCount();
    const int32_t remembered = GetProgram();
    const bool indexed = GetVstVersion() > 1;
    program_names.clear();
    for (int32_t i = 0; i < count; ++i) {
        char name[kTextBuffer] = {};
        // Asking by index leaves the current program alone. A plug-in that does not answer 1 has
        // each program selected in turn instead, which is why the current one was remembered: with
        // 3 programs and 1 current, the loop ends on 2 and the call after it goes back to 1.
        if (indexed && Dispatch(vst2::effGetProgramNameIndexed, i, -1, name) == 1) {
            name[kTextBuffer - 1] = 0;
            program_names.emplace_back(name);
        } else {
            SetProgram(i);
            program_names.push_back(GetProgramName());
        }
    }
    if (count > 0) SetProgram(remembered);
    return true;
}

void VST_Wrapper::UnloadEffect() {
    vst2::AEffect* fx = effect();
    if (!fx) {
        library_.reset();
        return;
    }
    // EditClose works through Dispatch, so it has to run while effect_ is still set.
    if (editor_open) EditClose();
    fx->dispatcher(fx, vst2::effClose, 0, 0, nullptr, 0.f);
    // Only after effClose, so that callbacks the plug-in makes while closing still find this
    // wrapper.
    VST_Wrapper_List::Remove(this);
    effect_.store(nullptr, std::memory_order_release);
    program_names.clear();
    library_.reset();
}

intptr_t VST_Wrapper::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    vst2::AEffect* fx = effect();
    return fx ? fx->dispatcher(fx, opcode, index, value, ptr, opt) : 0;
}

std::string VST_Wrapper::DispatchText(int32_t opcode, int32_t index, size_t limit) {
    char text[kTextBuffer] = {};
    Dispatch(opcode, index, 0, text);
    text[kTextBuffer - 1] = 0;
    std::string out(text);
    if (out.size() > limit) out.resize(limit);
    return out;
}

void VST_Wrapper::SetProgramName(const std::string& name) {
    if (!IsLoaded()) return;
    if (ProgramCount() > 0) {
        const int32_t current = GetProgram();
        // The index is the plug-in's own answer, so it is checked against the list before use.
        if (current >= 0 && size_t(current) < program_names.size()) program_names[size_t(current)] = name;
    }
    char text[kTextBuffer] = {};
    // At most 49 bytes go into the zeroed buffer, so a terminator always follows; a 60-byte name
    // reaches the plug-in as its first 49.
    std::memcpy(text, name.data(), std::min<size_t>(name.size(), 49));
    Dispatch(vst2::effSetProgramName, 0, 0, text);
}

std::vector<uint8_t> VST_Wrapper::GetChunk() {
    void* data = nullptr;
    const intptr_t size = Dispatch(vst2::effGetChunk, 0, 0, &data);
    // A size past what a document can store is taken for damage.
    if (!data || size <= 0 || size > intptr_t(1) << 30) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The block belongs to the plug-in, so the caller gets a copy that does not depend on it.
    return std::vector<uint8_t>(bytes, bytes + size);
}

void VST_Wrapper::SetChunk(const std::vector<uint8_t>& chunk) {
    if (chunk.empty()) return;
    // The plug-in may keep the pointer only for the call; it gets a copy it
    // may not write past.
    std::vector<uint8_t> copy = chunk;
    Dispatch(vst2::effSetChunk, 0, intptr_t(copy.size()), copy.data());
}

std::string VST_Wrapper::GetParamName(int32_t index) {
    char text[kTextBuffer] = {};
    Dispatch(vst2::effGetParamName, index, 0, text);
    // The cast matters where char is signed: byte 200 would read as -56 and pass the test against
    // 127.
    size_t n = 0;
    while (n < 20 && text[n] != 0 && static_cast<unsigned char>(text[n]) <= 127) ++n;
    return std::string(text, n);
}

bool VST_Wrapper::CanDo(const std::string& what) {
    vst2::AEffect* fx = effect();
    if (!fx) return false;
    if (what == "sendVstMidiEvent" && fx->uniqueID == ('R' << 24 | 'N' << 16 | 'B' << 8 | 'W')) return true;
    char text[kTextBuffer] = {};
    std::memcpy(text, what.data(), std::min<size_t>(what.size(), 49));
    // Only 1 counts as yes; the interface's 0 (don't know) and -1 (no) both give false.
    return Dispatch(vst2::effCanDo, 0, 0, text) == 1;
}

std::string VST_Wrapper::GetEffectName() {
    std::string name;
    if (GetVstVersion() > 1) name = DispatchText(vst2::effGetEffectName, 0, 99);
    if (name.empty()) name = path_.stem().string();
    return name;
}

// The names are compared whole, and a plug-in without a name is judged by its file name.
// GetParameter and SetParameter check against numParams instead, so an index left out of this
// count can still be read and set.
int32_t VST_Wrapper::ParameterCount() {
    vst2::AEffect* fx = effect();
    if (!fx) return 0;
    const std::string name = GetEffectName();
    if (name == "GakStoar Delta") return std::min(1000, fx->numParams);
    if (name == "SampleTank") return 0;
    return fx->numParams;
}

int32_t VST_Wrapper::ProgramCount() const {
    vst2::AEffect* fx = effect();
    return fx ? fx->numPrograms : 0;
}

// The pointer is read once, so the range check and the call use the same record.
float VST_Wrapper::GetParameter(int32_t index) const {
    vst2::AEffect* fx = effect();
    if (!fx || index < 0 || index >= fx->numParams) return 0.f;
    return fx->getParameter(fx, index);
}

void VST_Wrapper::SetParameter(int32_t index, float value) const {
    vst2::AEffect* fx = effect();
    if (!fx || index < 0 || index >= fx->numParams) return;
    fx->setParameter(fx, index, value);
}

void VST_Wrapper::EditGetRect(int32_t* width, int32_t* height) {
    *width = *height = 20;
    VstEditorRect* rect = nullptr;
    Dispatch(vst2::effEditGetRect, 0, 0, &rect);
    if (!rect) return;
    // The rectangle need not start at zero: left -100 and right 300 give 400. If either side is
    // out of range, both stay at 20.
    const int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w > 0 && h > 0 && w < 8192 && h < 8192) {
        *width = w;
        *height = h;
    }
}

bool VST_Wrapper::EditOpen(void* window) {
    vst2::AEffect* fx = effect();
    if (!fx || !(fx->flags & vst2::effFlagsHasEditor) || editor_open) return false;
    Dispatch(vst2::effEditOpen, 0, 0, window);
    editor_open = true;
    return true;
}

void VST_Wrapper::EditClose() {
    // Makes a second close do nothing, so UnloadEffect and the owner may both ask for it.
    if (!editor_open) return;
    Dispatch(vst2::effEditClose);
    editor_open = false;
}

}  // namespace tl::vst_host
