/*
 * Connects the host's C function table to C++ virtual methods. The constructor fills an AEffect
 * record with static entry functions and the object's own address; each entry recovers the object
 * from that record and calls the matching virtual. For an AudioEffectX, opcodes reach its own
 * dispatcher first, which hands those it does not list to AudioEffect's, where unknown ones get 0.
 * Calls the other way go through CallHost with the same record. Handling effClose destroys the
 * object and the record inside it, so it must be the last call.
 */
#include "vst/audio_effect.h"

#include <cstring>

namespace vstkit {

namespace {
// The constructor stores an AudioEffect pointer in object, so casting back to exactly that type
// gives the right address even when a subclass has several bases.
AudioEffect* Self(vst2::AEffect* e) { return static_cast<AudioEffect*>(e->object); }
}  // namespace

AudioEffect::AudioEffect(vst2::HostCallback host, int32_t num_programs, int32_t num_params)
    : host_(host), num_programs_(num_programs), num_params_(num_params) {
    // Zeroes the record first, so what is not set below has a defined value: no flags, no delay, a
    // null user pointer and a null processDoubleReplacing.
    std::memset(&effect_, 0, sizeof(effect_));
    effect_.magic = vst2::kEffectMagic;
    effect_.dispatcher = &DispatchEntry;
    effect_.process = &ProcessEntry;
    effect_.setParameter = &SetParameterEntry;
    effect_.getParameter = &GetParameterEntry;
    effect_.processReplacing = &ProcessReplacingEntry;
    effect_.numPrograms = num_programs;
    effect_.numParams = num_params;
    // One input and two outputs are only the starting point; a subclass changes them with
    // setNumInputs and setNumOutputs.
    effect_.numInputs = 1;
    effect_.numOutputs = 2;
    effect_.ioRatio = 1.f;
    effect_.object = this;
    effect_.uniqueID = vst2::FourCC('N', 'o', 'E', 'f');
    effect_.version = 1;
}

// Runs after the subclass's destructor, so an editor being destroyed here can no longer use the
// subclass part of its effect.
AudioEffect::~AudioEffect() { delete editor_; }

// The previous editor is destroyed before the new one is stored. Passing null removes the editor
// and clears the flag, which keeps the flag in step with editor_.
void AudioEffect::setEditor(AEffEditor* editor) {
    delete editor_;
    editor_ = editor;
    SetFlag(vst2::effFlagsHasEditor, editor != nullptr);
}

// Without a host callback the answer is 0, the same as from a host that ignores the opcode, so
// callers need no check of their own.
intptr_t AudioEffect::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return host_ ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

// A 0 answer, from no host or one that does not reply, is reported as version 1; a host answering
// 2400 gives 2400.
intptr_t AudioEffect::getMasterVersion() {
    intptr_t version = CallHost(vst2::audioMasterVersion);
    return version ? version : 1;
}

void AudioEffect::setParameterAutomated(int32_t index, float value) {
    // The value is applied before the host hears of it, so a host that reads the parameter back
    // from inside the callback gets the new one.
    setParameter(index, value);
    CallHost(vst2::audioMasterAutomate, index, 0, nullptr, value);
}

// Each opcode uses its own argument slots: parameter numbers come in index, program number and
// block size in value, the sample rate in opt. The text opcodes skip the virtual when ptr is null,
// so overrides may write to the buffer without checking.
intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
        case vst2::effOpen: open(); return 0;
        case vst2::effClose: close(); return 1;
        case vst2::effSetProgram: setProgram(int32_t(value)); return 0;
        case vst2::effGetProgram: return getProgram();
        case vst2::effSetProgramName: if (ptr) setProgramName(static_cast<char*>(ptr)); return 0;
        case vst2::effGetProgramName: if (ptr) getProgramName(static_cast<char*>(ptr)); return 0;
        case vst2::effGetParamLabel: if (ptr) getParameterLabel(index, static_cast<char*>(ptr)); return 0;
        case vst2::effGetParamDisplay: if (ptr) getParameterDisplay(index, static_cast<char*>(ptr)); return 0;
        case vst2::effGetParamName: if (ptr) getParameterName(index, static_cast<char*>(ptr)); return 0;
        case vst2::effSetSampleRate: setSampleRate(opt); return 0;
        case vst2::effSetBlockSize: setBlockSize(int32_t(value)); return 0;
        // Only zero or non-zero counts: 0 suspends, anything else resumes.
        case vst2::effMainsChanged: value ? resume() : suspend(); return 0;
        case vst2::effEditGetRect:
            if (editor_ && ptr) return editor_->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
            // With no editor the host's pointer is still set to null, so it is not left holding an
            // old value.
            if (ptr) *static_cast<ERect**>(ptr) = nullptr;
            return 0;
        case vst2::effEditOpen: return editor_ ? (editor_->open(ptr) ? 1 : 0) : 0;
        case vst2::effEditClose: if (editor_) editor_->close(); return 0;
        case vst2::effEditIdle: if (editor_) editor_->idle(); return 0;
        case vst2::effIdentify: return vst2::FourCC('N', 'v', 'E', 'f');
        case vst2::effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
        case vst2::effSetChunk: return setChunk(ptr, int32_t(value), index != 0);
        default: return 0;
    }
}

// Where ptr is tested, a null one yields 0 without reaching the virtual. Bool results are turned
// into 1 or 0.
intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
        case vst2::effProcessEvents: return ptr ? processEvents(static_cast<vst2::VstEvents*>(ptr)) : 0;
        case vst2::effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
        case vst2::effString2Parameter: return ptr && string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
        case vst2::effGetNumProgramCategories: return 1;
        case vst2::effGetProgramNameIndexed:
            // The category travels in value and the program number in index, hence the swapped
            // order of the arguments.
            return ptr && getProgramNameIndexed(int32_t(value), index, static_cast<char*>(ptr)) ? 1 : 0;
        case vst2::effCopyProgram: return copyProgram(index) ? 1 : 0;
        case vst2::effGetInputProperties:
            return ptr && getInputProperties(index, static_cast<vst2::VstPinProperties*>(ptr)) ? 1 : 0;
        case vst2::effGetOutputProperties:
            return ptr && getOutputProperties(index, static_cast<vst2::VstPinProperties*>(ptr)) ? 1 : 0;
        case vst2::effGetPlugCategory: return getPlugCategory();
        case vst2::effGetEffectName: return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
        case vst2::effGetVendorString: return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
        case vst2::effGetProductString: return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
        case vst2::effGetVendorVersion: return getVendorVersion();
        case vst2::effCanDo: return ptr ? canDo(static_cast<char*>(ptr)) : 0;
        case vst2::effGetTailSize: return getTailSize();
        case vst2::effIdle: return fxIdle();
        case vst2::effGetVstVersion: return getVstVersion();
        case vst2::effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// Derived from the flag set by isSynth: with it the answer is 2, without it 0. An effect that
// wants kPlugCategEffect has to override this.
int32_t AudioEffectX::getPlugCategory() {
    return (getAeffect()->flags & vst2::effFlagsIsSynth) ? vst2::kPlugCategSynth : vst2::kPlugCategUnknown;
}

// The filter goes in the value slot with index 0, so wantEvents() sends index 0 and value 1.
bool AudioEffectX::wantEvents(int32_t filter) { return CallHost(vst2::audioMasterWantMidi, 0, filter) != 0; }
bool AudioEffectX::needIdle() { return CallHost(vst2::audioMasterNeedIdle) != 0; }
bool AudioEffectX::sendVstEventsToHost(vst2::VstEvents* events) {
    return CallHost(vst2::audioMasterProcessEvents, 0, 0, events) != 0;
}
bool AudioEffectX::ioChanged() { return CallHost(vst2::audioMasterIOChanged) != 0; }

intptr_t TL_VST_CALL AudioEffect::DispatchEntry(vst2::AEffect* e, int32_t opcode, int32_t index, intptr_t value,
                                                void* ptr, float opt) {
    AudioEffect* self = Self(e);
    // The result is kept in a local because the object, and the record e points to, are gone after
    // the delete. That delete also means an effect must be created with new and have no other
    // owner.
    intptr_t result = self->dispatcher(opcode, index, value, ptr, opt);
    if (opcode == vst2::effClose) delete self;  // the host is done with this instance
    return result;
}

void TL_VST_CALL AudioEffect::ProcessEntry(vst2::AEffect* e, float** in, float** out, int32_t frames) {
    Self(e)->process(in, out, frames);
}

void TL_VST_CALL AudioEffect::ProcessReplacingEntry(vst2::AEffect* e, float** in, float** out, int32_t frames) {
    Self(e)->processReplacing(in, out, frames);
}

void TL_VST_CALL AudioEffect::SetParameterEntry(vst2::AEffect* e, int32_t index, float value) {
    Self(e)->setParameter(index, value);
}

float TL_VST_CALL AudioEffect::GetParameterEntry(vst2::AEffect* e, int32_t index) {
    return Self(e)->getParameter(index);
}

}  // namespace vstkit
