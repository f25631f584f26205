/*
 * Joins the host's calls to the sound engine and the patch document. Construction loads the
 * document and takes from it the counts, flags and ID the host reads; resume builds the engine and
 * suspend takes it down. In each block the MIDI collected by processEvents goes into the engine,
 * the engine runs on the host's buffers, and its own MIDI goes back with offsets inside the block.
 * Two atomic flags keep suspend and resume apart from a running block, while the document lock
 * guards the patch, the parameters and the headless panel.
 */
#include "shell/tl_vst.h"

#include <algorithm>
#include <cstring>
#include <thread>

#if defined(__SSE__) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
#define TL_HAS_MXCSR 1
#endif

#include "engine/hostio/ug_vst_in.h"
#include "engine/hostio/ug_vst_out.h"
#include "document/model/module.h"
#include "document/model/state_chunk.h"
#include "engine/construction/engine_builder.h"
#include "editor/view/panel_session.h"
#include "editor/view/panel_view.h"
#include "shell/host_message_sink.h"
#include "shell/tl_vst_editor.h"

namespace tl::shell {

namespace {

// Denormal numbers are flushed to zero while a block runs (a decaying filter
// would otherwise cost many times its normal price), and the host's own
// setting is restored afterwards.
class DenormalGuard {
public:
#if TL_HAS_MXCSR
    // FTZ (0x8000) turns denormal results into zero and DAZ (0x0040) reads denormal operands as
    // zero. Or-ing them in keeps the host's rounding mode and exception masks for the block.
    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }  // FTZ | DAZ
    ~DenormalGuard() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
#endif
};

// Hosts give parameter texts 8 characters by the letter of the interface and
// 32 in practice (programs: 24 and a terminator).
constexpr size_t kParameterTextCapacity = 32;
constexpr size_t kProgramNameCapacity = 25;

// Cuts the text to capacity - 1 bytes and ends it with a zero. Capacity must be at least 1: with 0
// the subtraction would wrap and nothing would be cut.
void CopyText(char* destination, const std::string& text, size_t capacity) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

int32_t UniqueIdFrom(const std::string& text) {
    // Four blanks guarantee four characters to read, even from an empty text: "AB" gives
    // 0x41422020.
    const std::string padded = text + "    ";
    uint32_t id = 0;
    // Each character passes through a signed byte, so one from 0x80 up also takes 1 from the byte
    // above it: 0x01 followed by 0x80 gives 0x0080, not 0x0180. Hosts find a plug-in again by this
    // ID, so the arithmetic must stay as it is.
    for (int i = 0; i < 4; ++i) id = id * 256u + uint32_t(int32_t(int8_t(padded[size_t(i)])));
    return int32_t(id);
}

}  // namespace

// The 16 programs and 0 parameters are only starting values, replaced below once the document is
// known. A failure sets *failed and returns normally, so the destructor still runs, possibly
// without a patch.
TlVst::TlVst(vst2::HostCallback host, const std::filesystem::path& library_path, bool* failed)
    : AudioEffectX(host, 16, 0) {
    *failed = false;
    // Until now messages were routed with a null effect; from here they carry this instance's
    // record, until ForgetEffect in the destructor.
    RouteMessagesTo(host, getAeffect());
    app_.SetEffect(this);
    // All MIDI storage gets its full size here, so the audio thread only writes by index and never
    // allocates.
    incoming_.resize(size_t(kIncomingCapacity));
    outgoing_records_.resize(size_t(kOutgoingCapacity));
    // The two extra pointer slots hold the list's count and reserved fields, which come before the
    // event pointers.
    outgoing_list_.assign(size_t(kOutgoingCapacity) + 2, nullptr);

    if (!app_.InitInstance(library_path)) {
        *failed = true;
        return;
    }
    const doc::CTonelatheDocVST& document = *app_.GetDocument();
    patch_ = document.patch_container();
    if (!patch_) {
        platform::Messages().Show(app_.library_stem() + ": the patch this plug-in carries holds no container",
                                  platform::MessageIcon::Exclamation);
        *failed = true;
        return;
    }
    patch_->set_current_program(0);
    // The count comes from the file: hosts walk that many programs, and a
    // patch holds 128 at most.
    setNumPrograms(patch_->holds_patch_select() ? std::clamp(document.header.program_count, 1, doc::kProgramCount) : 1);
    app_.AddHostIoModules();
    parameters_.Build(*patch_);
    setNumParams(parameters_.size());
    programsAreChunks(true);
    setNumInputs(CountPatchPlugs(DR_IN, DT_FSAMPLE));
    setNumOutputs(CountPatchPlugs(DR_OUT, DT_FSAMPLE));
    canMono(document.header.can_mono);
    canProcessReplacing(true);
    hasVu(false);
    hasClip(false);
    // Bit 0 of the flags marks an instrument; bit 1 is read in getOutputProperties.
    isSynth((document.header.plugin_flags & 1) != 0);
    needIdle();
    setUniqueID(UniqueIdFrom(document.header.unique_id));
    const PointPair panel = document.header.panel_size;
    // Hosts receive the editor's size as a rectangle of 16-bit numbers, so a panel that is empty
    // or exceeds 32767 on a side gets no editor.
    if (panel.x > 0 && panel.y > 0 && panel.x <= INT16_MAX && panel.y <= INT16_MAX)
        setEditor(new TlVstEditor(this, {panel.x, panel.y}));
}

TlVst::~TlVst() {
    // The order matters: the engine stops first, then the editor and the headless panel go, and
    // only then the document they work on.
    suspend();
    setEditor(nullptr);
    {
        auto lock = parameters_.LockDocument();
        panel_.reset();  // its controls watch the document's parameters
    }
    app_.DeleteDocument();  // the parameters hear that their controls went
    ForgetEffect(getAeffect());
}

// --- Audio thread ----------------------------------------------------------

// The entry the host calls decides, for that call alone, whether the output
// is written or added: hosts may use both on one instance.
void TlVst::process(float** inputs, float** outputs, int32_t frames) { Enter(inputs, outputs, frames, false); }

void TlVst::processReplacing(float** inputs, float** outputs, int32_t frames) {
    Enter(inputs, outputs, frames, true);
}

void TlVst::Enter(float** inputs, float** outputs, int32_t frames, bool replacing) {
    // Raised before resumed is read: suspend lowers resumed first and then
    // waits for this flag, so one of the two always sees the other.
    in_process_.store(true);
    // Both flags rely on the default sequentially consistent order. With weaker ordering this load
    // could overtake the store above, and a block could start while suspend believes none is
    // running.
    if (resumed_.load()) {
        // A plain field is enough: it is written here only while resumed_ is up, and resume writes
        // it only while resumed_ is down and no block runs.
        replacing_ = replacing;
        RunBlock(inputs, outputs, frames);
    } else {
        incoming_count_ = 0;  // MIDI for a block that does not run is gone with it
    }
    in_process_.store(false);
}

int32_t TlVst::processEvents(vst2::VstEvents* events) {
    if (!events) return 1;
    int64_t dropped = 0;
    vst2::VstEvent* const* slots = vst2::EventSlots(*events);
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const vst2::VstEvent* e = slots[i];
        // Empty slots and events other than short MIDI messages are passed over and do not count
        // as dropped.
        if (!e || e->type != vst2::kVstMidiType) continue;
        if (incoming_count_ >= kIncomingCapacity) {
            ++dropped;
            continue;
        }
        const auto* midi = reinterpret_cast<const vst2::VstMidiEvent*>(e);
        // A negative offset becomes 0. The bytes are made unsigned before they are shifted, or a
        // status from 0x80 up would fill the higher bits: note-on 0x90, key 60, velocity 100 packs
        // to 0x643C90.
        incoming_[size_t(incoming_count_++)] = {
            std::max(midi->deltaFrames, 0), uint32_t(uint8_t(midi->midiData[0])) |
                                                uint32_t(uint8_t(midi->midiData[1])) << 8 |
                                                uint32_t(uint8_t(midi->midiData[2])) << 16};
    }
    // fetch_add returns the total before this call, so only the first overflow of an instance can
    // report; later ones are just counted.
    if (dropped > 0 && dropped_midi_events_.fetch_add(dropped) == 0)
        if (TlAudioMaster* master = app_.audio_master())
            master->ReportError("Too many MIDI events in one block: some were dropped");
    return 1;
}

void TlVst::RunBlock(float** inputs, float** outputs, int32_t frames) {
    // Taken and reset before any early return, so events never slip into a later block, where
    // their offsets would be wrong.
    const int32_t incoming = incoming_count_;
    incoming_count_ = 0;
    if (frames <= 0) return;
    TlAudioMaster* master = app_.audio_master();
    if (!master || !engine_out_) {
        // No engine (its build failed) or nothing feeds the host: silence,
        // never a touch of missing modules.
        if (replacing_) ClearOutputs(outputs, frames);
        return;
    }
    DenormalGuard denormals;
    // Set again for every block, since a host may pass different buffers each time.
    engine_out_->SetHostPointers(outputs, getAeffect()->numOutputs, replacing_);
    if (engine_in_) {
        engine_in_->SetHostPointers(inputs, getAeffect()->numInputs);
        if (incoming > 0) {
            // Events are stamped in absolute time: with the clock at 48000, an event 12 frames
            // into the block is written at 48012. The clock must be read before ProcessBlock moves
            // it on.
            const SampleTime block_start = master->SampleClock();
            UMidiBuffer* ring = engine_in_->MidiRing();
            for (int32_t i = 0; i < incoming; ++i)
                ring->Write(block_start + SampleTime(incoming_[size_t(i)].delta_frames), incoming_[size_t(i)].packed);
            engine_in_->WakeMidiReceivers();
        }
    }
    master->ProcessBlock(frames);
    if (!engine_out_->MidiReader().IsEmpty()) SendOutgoingMidi(frames);
}

// Used only for calls that replace the output. In an adding call the buffers already hold other
// sound, and leaving them alone is this effect's silence. A null array or channel is skipped.
void TlVst::ClearOutputs(float** outputs, int32_t frames) {
    if (!outputs) return;
    for (int32_t c = 0; c < getAeffect()->numOutputs; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, size_t(frames) * sizeof(float));
}

void TlVst::SendOutgoingMidi(int32_t frames) {
    midi_input& reader = engine_out_->MidiReader();
    const SampleTime clock = app_.audio_master()->SampleClock();
    // The clock already stands at the end of the block, so its start lies frames earlier. The
    // difference is signed because an event may be late: with the clock at 1512 after 512 frames
    // the start is 1000, an event at 1100 gets offset 100, one at 990 goes out at 0, and one at
    // 1512 waits.
    const int64_t block_start = int64_t(clock) - frames;
    auto* list = reinterpret_cast<vst2::VstEvents*>(outgoing_list_.data());
    int32_t count = 0;
    while (!reader.IsEmpty() && count < kOutgoingCapacity) {
        const MidiEvent& next = reader.Peek();
        const int64_t offset = int64_t(next.time) - block_start;
        if (offset >= frames) break;  // stays queued for a later block
        const MidiEvent e = reader.Pop();
        const uint8_t status = uint8_t(e.data & 0xFF);
        uint8_t data2 = uint8_t((e.data >> 16) & 0xFF);
        // Program change (0xC0) and channel pressure (0xD0) have a single data byte, so the third
        // byte is set to 0xFF whatever the event held.
        if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) data2 = 0xFF;
        vst2::VstMidiEvent& record = outgoing_records_[size_t(count)];
        // Records are reused from block to block, so fields not set below must be cleared of old
        // values.
        record = {};
        record.type = vst2::kVstMidiType;
        record.byteSize = int32_t(sizeof(vst2::VstMidiEvent));
        record.deltaFrames = offset < 0 ? 0 : int32_t(offset);  // a late event goes out at once
        record.midiData[0] = char(status);
        record.midiData[1] = char((e.data >> 8) & 0xFF);
        record.midiData[2] = char(data2);
        // The list points into outgoing_records_, which must therefore not be resized after
        // construction; the pointers stay good until the next block overwrites the records.
        vst2::EventSlots(*list)[count] = reinterpret_cast<vst2::VstEvent*>(&record);
        ++count;
    }
    list->numEvents = count;
    list->reserved = 0;
    sendVstEventsToHost(list);
}

// --- UI thread ---------------------------------------------------------------

void TlVst::WaitForBlockEnd() {
    while (in_process_.load()) std::this_thread::yield();
}

void TlVst::suspend() {
    // Lowered before the wait: a block already running is waited for, and later ones find the flag
    // down and leave the engine alone.
    resumed_.store(false);
    WaitForBlockEnd();
    auto lock = parameters_.LockDocument();
    // Changes are taken while the engine is still attached, and the parameters let go of it before
    // StopSound ends it.
    parameters_.TakeEngineChanges();
    parameters_.DetachEngine();
    app_.StopSound();
}

void TlVst::resume() {
    // Shuts the audio thread out itself instead of relying on a suspend before it, because the
    // engine is replaced below.
    resumed_.store(false);
    WaitForBlockEnd();
    app_.SetSampleRate(getSampleRate());
    if (CountPatchPlugs(DR_IN, DT_MIDI) > 0) wantEvents(1);
    {
        auto lock = parameters_.LockDocument();
        parameters_.DetachEngine();
        // If the engine does not start, the parameters stay detached but the effect still resumes,
        // and RunBlock then delivers silence.
        if (app_.StartSound(getBlockSize())) parameters_.AttachEngine(*app_.engine());
    }
    needIdle();
    replacing_ = true;
    // Must come last: a block may enter as soon as this is up, so the engine, the parameters and
    // replacing_ have to be ready.
    resumed_.store(true);
}

void TlVst::setSampleRate(float rate) {
    if (rate == getSampleRate()) return;
    AudioEffectX::setSampleRate(rate);
    // A running engine gets the new rate by being rebuilt. While suspended, storing the rate is
    // enough, since resume reads it.
    if (resumed_.load()) {
        suspend();
        resume();
    }
}

// Clears the link only if this module still holds it, so an old module that goes after a new one
// was attached does not cut the new one off. DetachOutput keeps the same rule.
void TlVst::DetachInput(ug_vst_in* module) {
    if (engine_in_ == module) engine_in_ = nullptr;
}

void TlVst::DetachOutput(ug_vst_out* module) {
    if (engine_out_ == module) engine_out_ = nullptr;
}

bool TlVst::getOutputProperties(int32_t index, vst2::VstPinProperties* properties) {
    // Cleared before the index is tested, so a refused index leaves an empty record and not stale
    // memory.
    std::memset(properties, 0, sizeof *properties);
    const doc::CPlug2* plug = PatchAudioOutput(index);
    if (!plug) return false;
    const int32_t outputs = getAeffect()->numOutputs;
    // Pairing is decided for all outputs at once: bit 1 of the flags must be set and the count
    // even. With 4 outputs each pin is marked stereo, with 3 none is.
    const bool stereo = outputs >= 2 && outputs % 2 == 0 && (app_.GetDocument()->header.plugin_flags & 2) != 0;
    properties->flags = stereo ? (vst2::kVstPinIsActive | vst2::kVstPinIsStereo) : vst2::kVstPinIsActive;
    const std::string name = plug->name();
    CopyText(properties->label, name, vst2::kVstMaxLabelLen);
    CopyText(properties->shortLabel, name, vst2::kVstMaxShortLabelLen);
    return true;
}

// Without a patch the name is empty but the answer is still true; the vendor and product texts do
// the same without a document.
bool TlVst::getEffectName(char* name) {
    CopyText(name, patch_ ? patch_->title() : std::string(), vst2::kVstMaxEffectNameLen);
    return true;
}

bool TlVst::getVendorString(char* text) {
    CopyText(text, app_.GetDocument() ? app_.GetDocument()->header.vendor_text : std::string(),
             vst2::kVstMaxVendorStrLen);
    return true;
}

bool TlVst::getProductString(char* text) {
    CopyText(text, app_.GetDocument() ? app_.GetDocument()->header.product_text : std::string(),
             vst2::kVstMaxProductStrLen);
    return true;
}

// Answers 1 for yes, -1 for no and 0 for don't know. The MIDI answers follow the patch: without a
// MIDI plug in that direction the answer is no.
int32_t TlVst::canDo(char* text) {
    if (std::strcmp(text, "receiveVstMidiEvent") == 0)
        return CountPatchPlugs(DR_IN, DT_MIDI) > 0 ? 1 : -1;
    if (std::strcmp(text, "sendVstMidiEvent") == 0)
        return CountPatchPlugs(DR_OUT, DT_MIDI) > 0 ? 1 : -1;
    return 0;
}

intptr_t TlVst::vendorSpecific(int32_t index, intptr_t, void*, float) {
    if (index != vst2::kTonelatheStopQuery) return 0;
    const TlAudioMaster* master = app_.audio_master();
    return master && master->StopRequested() ? 1 : 0;
}

int32_t TlVst::fxIdle() {
    // Without an open editor window nobody else drains the queues.
    if (!getEditor() || !getEditor()->isOpen()) IdleWork();
    // A nonzero answer asks the host to go on calling; 0 would end the idle calls requested by
    // needIdle.
    return 1;
}

void TlVst::IdleWork() {
    std::vector<std::string> texts;
    {
        auto lock = parameters_.LockDocument();
        parameters_.TakeEngineChanges();
        texts = app_.IdleWork();
    }
    // Shown after the lock is released, since an open message box would otherwise block each
    // thread that wants the document.
    CTonelatheAppBase::ShowMessages(texts);
}

ug_base* TlVst::EngineModule(const doc::CDocOb& module) {
    SoundEngine* engine = app_.engine();
    // Document objects of other kinds have no engine module, so the cast failing leads to null
    // just as a stopped engine does.
    const auto* placed = dynamic_cast<const doc::CUG*>(&module);
    return engine != nullptr && placed != nullptr ? engine->builder().EngineModuleOf(placed) : nullptr;
}

bool TlVst::NotifyEngine(const doc::CDocOb& module, int32_t code, int32_t value) {
    ug_base* built = EngineModule(module);
    // Every voice's copy hears it.
    for (ug_base* m = built; m != nullptr; m = m->next_clone) m->PostUiNotify(code, value);
    // False means no engine module was there to receive the notice.
    return built != nullptr;
}

bool TlVst::EngineRunning() const { return app_.engine() != nullptr; }

// --- Host parameters -----------------------------------------------------------

void TlVst::setParameter(int32_t index, float value) { parameters_.Set(index, value); }

float TlVst::getParameter(int32_t index) { return parameters_.Get(index); }

void TlVst::getParameterLabel(int32_t index, char* label) {
    auto lock = parameters_.LockDocument();
    // An index without an entry, or an entry without a parameter, gives an empty text. The lock is
    // held until the text is copied, because the parameter belongs to the document; the display,
    // name and automation queries work alike.
    const param_info* p = parameters_.at(index);
    CopyText(label, p && p->parameter ? p->parameter->UnitLabel() : std::string(), kParameterTextCapacity);
}

void TlVst::getParameterDisplay(int32_t index, char* text) {
    auto lock = parameters_.LockDocument();
    const param_info* p = parameters_.at(index);
    CopyText(text, p && p->parameter ? p->parameter->DisplayText() : std::string(), kParameterTextCapacity);
}

void TlVst::getParameterName(int32_t index, char* text) {
    auto lock = parameters_.LockDocument();
    const param_info* p = parameters_.at(index);
    CopyText(text, p && p->parameter ? p->parameter->name() : std::string(), kParameterTextCapacity);
}

bool TlVst::canParameterBeAutomated(int32_t index) {
    auto lock = parameters_.LockDocument();
    const param_info* p = parameters_.at(index);
    return p && p->parameter && p->parameter->automatable();
}

// --- Programs and state ----------------------------------------------------------

void TlVst::setProgram(int32_t program) {
    // Checked against the count told to the host, which is 1 for a patch without program
    // selection. The indexed name and copy calls below accept the full kProgramCount.
    if (!patch_ || program < 0 || program >= getAeffect()->numPrograms) return;
    auto lock = parameters_.LockDocument();
    AudioEffectX::setProgram(program);
    patch_->SetCurrentProgram(program);
}

void TlVst::setProgramName(char* name) {
    auto lock = parameters_.LockDocument();
    // The search ends after 24 characters, so a name without a terminator is cut there and nothing
    // beyond is read.
    if (patch_) patch_->RenameCurrentProgram(std::string(name, std::find(name, name + kProgramNameCapacity - 1, '\0')));
}

void TlVst::getProgramName(char* name) {
    auto lock = parameters_.LockDocument();
    CopyText(name, patch_ ? patch_->program_name(patch_->current_program()) : std::string(), kProgramNameCapacity);
}

bool TlVst::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (!patch_ || index < 0 || index >= doc::kProgramCount) {
        *text = '\0';
        return false;
    }
    auto lock = parameters_.LockDocument();
    CopyText(text, patch_->program_name(index), kProgramNameCapacity);
    return true;
}

bool TlVst::copyProgram(int32_t destination) {
    if (!patch_ || destination < 0 || destination >= doc::kProgramCount) return false;
    auto lock = parameters_.LockDocument();
    patch_->CopyCurrentProgram(destination, destination);
    // The copy is made in the document; this passes the resulting values on to the engine.
    parameters_.CopyValuesToEngine();
    return true;
}

int32_t TlVst::getChunk(void** data, bool is_preset) {
    if (!patch_) return 0;
    auto lock = parameters_.LockDocument();
    // Kept in a member because the host reads the bytes after the call returns. The next getChunk
    // replaces them, which ends the life of the earlier pointer.
    chunk_ = doc::WriteStateChunk(*patch_, parameters_.Controls(), is_preset);
    *data = chunk_.data();
    return int32_t(chunk_.size());
}

int32_t TlVst::setChunk(void* data, int32_t size, bool is_preset) {
    auto lock = parameters_.LockDocument();
    // The host's own state: nothing it changes is reported back to it.
    parameters_.SetHostChangeInProgress(true);
    // Null or empty data changes nothing in the document; the steps after it still run and 0 is
    // returned all the same.
    if (patch_ && data && size > 0)
        doc::ReadStateChunk(*patch_, parameters_.Controls(), static_cast<const uint8_t*>(data), size_t(size),
                            is_preset);
    parameters_.SetHostChangeInProgress(false);
    // The state was read into the document alone, so the engine has to be brought in line with it.
    parameters_.CopyValuesToEngine();
    return 0;
}

intptr_t TlVst::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    // The two panel calls are caught here, ahead of the base class, because vendorSpecific answers
    // 0 to every index but the stop query.
    if (opcode == vst2::effVendorSpecific && index == vst2::kTonelathePanelCall)
        return DrawPanel(static_cast<vst2::TonelathePanelSnapshot*>(ptr));
    if (opcode == vst2::effVendorSpecific && index == vst2::kTonelathePanelInputCall)
        return PanelInput(static_cast<const vst2::TonelathePanelInput*>(ptr));
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

int32_t TlVst::DrawPanel(vst2::TonelathePanelSnapshot* snapshot) {
    const doc::CTonelatheDocVST* document = app_.GetDocument();
    // The size field shows which layout the caller was built with; a different one is refused
    // before anything is written to the record.
    if (snapshot == nullptr || snapshot->size != int32_t(sizeof *snapshot) || document == nullptr) return 0;
    const PointPair size = document->header.panel_size;
    if (size.x <= 0 || size.y <= 0) return 0;
    snapshot->width = size.x;
    snapshot->height = size.y;
    // Allows a call in two steps: with null pixels only width and height are filled in, then the
    // caller provides a buffer of that size and calls again.
    if (snapshot->pixels == nullptr) return 1;
    // The stride counts in the same unit as the width; a smaller one would make rows overlap.
    if (snapshot->stride < size.x) return 0;
    // Host threads may write parameters meanwhile: the panel reads the document under their lock.
    auto lock = parameters_.LockDocument();
    editor::PanelSession* panel = HeadlessPanel();
    return panel && panel->paint({snapshot->pixels, size.x, size.y, snapshot->stride}) ? 1 : 0;
}

// The caller must hold the document lock. The panel is built on first use and kept even when it is
// not valid, so a failed build is not repeated at each call.
editor::PanelSession* TlVst::HeadlessPanel() {
    const doc::CTonelatheDocVST* document = app_.GetDocument();
    if (document == nullptr) return nullptr;
    if (!panel_) panel_ = std::make_unique<editor::PanelSession>(*document, this);
    return panel_->valid() ? panel_.get() : nullptr;
}

int32_t TlVst::PanelInput(const vst2::TonelathePanelInput* input) {
    if (input == nullptr || input->size != int32_t(sizeof *input)) return 0;
    // The controls change parameters: automation goes out once the lock is released.
    auto lock = parameters_.LockDocument();
    editor::PanelSession* panel = HeadlessPanel();
    if (panel == nullptr) return 0;
    // Tested before the number becomes an enum value; the static_assert below ties both ends of
    // this range to the panel's own numbering.
    if (input->kind < vst2::kPanelPress || input->kind > vst2::kPanelChar) return 0;
    return panel->input({editor::PanelEvent::Kind(input->kind), {input->x, input->y}, input->key, input->flags}) ? 1
                                                                                                              : 0;
}

// The panel-input call numbers its kinds as the panel does.
static_assert(int{vst2::kPanelPress} == int{editor::PanelEvent::kPress} &&
              int{vst2::kPanelChar} == int{editor::PanelEvent::kChar});

// The engine's transport flags are the host record's bits, so they pass
// unchanged both ways.
static_assert(int{kTransportPlaying} == int{vst2::kVstTransportPlaying} &&
              int{kTimePpqPosValid} == int{vst2::kVstPpqPosValid} && int{kTimeTempoValid} == int{vst2::kVstTempoValid} &&
              int{kTimeBarsValid} == int{vst2::kVstBarsValid} && int{kTimeSigValid} == int{vst2::kVstTimeSigValid} &&
              int{kTimeClockValid} == int{vst2::kVstClockValid});

// Copies the host's record into transport_, so the engine never holds a host pointer. The result
// lasts until the next call overwrites it, and is null when the host offers no time information.
const Transport* TlVst::HostTransport(int32_t flags) {
    const auto* host = reinterpret_cast<const vst2::VstTimeInfo*>(CallHost(vst2::audioMasterGetTime, 0, flags));
    if (!host) return nullptr;
    transport_.sample_pos = host->samplePos;
    transport_.sample_rate = host->sampleRate;
    transport_.nano_seconds = host->nanoSeconds;
    transport_.ppq_pos = host->ppqPos;
    transport_.tempo = host->tempo;
    transport_.bar_start_pos = host->barStartPos;
    transport_.cycle_start_pos = host->cycleStartPos;
    transport_.cycle_end_pos = host->cycleEndPos;
    transport_.time_sig_numerator = host->timeSigNumerator;
    transport_.time_sig_denominator = host->timeSigDenominator;
    transport_.smpte_offset = host->smpteOffset;
    transport_.smpte_frame_rate = host->smpteFrameRate;
    transport_.samples_to_next_clock = host->samplesToNextClock;
    // Every field is copied whether or not the host filled it in, so a reader must test the
    // matching bit first, such as kTimeTempoValid before using tempo.
    transport_.flags = host->flags;
    return &transport_;
}

// Spare plugs do not count: two audio inputs and a spare one make 2.
int32_t TlVst::CountPatchPlugs(int32_t direction, int32_t datatype) const {
    if (!patch_) return 0;
    int32_t n = 0;
    for (const auto& plug : patch_->plugs())
        if (!plug->is_spare() && plug->direction() == direction && plug->datatype() == datatype) ++n;
    return n;
}

doc::CPlug2* TlVst::PatchAudioOutput(int32_t index) const {
    if (!patch_ || index < 0) return nullptr;
    // The index drops only when the tests before it hold, so it counts audio outputs alone: for
    // index 1 and the plugs audio out, MIDI out, audio out, the third is returned. The tests match
    // those of CountPatchPlugs, so each index below its count finds a plug.
    for (const auto& plug : patch_->plugs())
        if (!plug->is_spare() && plug->direction() == DR_OUT && plug->datatype() == DT_FSAMPLE &&
            index-- == 0)
            return plug.get();
    return nullptr;
}

}  // namespace tl::shell
