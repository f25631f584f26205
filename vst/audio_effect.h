// Our plug-in side of the VST 2 interface: the effect base classes whose
// dispatcher turns host operation codes into virtual calls, with default
// answers for everything a subclass does not override, and the calls an
// effect makes on its host.
//
// Threads: the host's audio thread calls process, processReplacing and
// processEvents; its user-interface thread calls everything else.
#pragma once

#include <cstdint>

#include "vst/vst2_abi.h"

namespace vstkit {

// Declared ahead because the editor points to its effect and the effect to its editor.
class AudioEffect;

struct ERect {
    // The host reads this record directly, so the field order, top before left, and the 16-bit
    // width must stay.
    int16_t top, left, bottom, right;
};

// The plug-in's editor window; an effect without one has none.
class AEffEditor {
public:
    // The pointer back to the effect does not own it; ownership runs the other way, through
    // AudioEffect::setEditor.
    explicit AEffEditor(AudioEffect* effect) : effect_(effect) {}
    virtual ~AEffEditor() = default;
    // The caller receives the address of a rectangle, not a copy, so an override must point it at
    // storage that outlives the call. The dispatcher has already ruled out a null rect.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // isOpen depends on the window stored here and cleared in close. An override that does not
    // call the base version must maintain system_window_ itself.
    virtual bool open(void* parent_window) {
        system_window_ = parent_window;
        return true;
    }
    virtual void close() { system_window_ = nullptr; }
    virtual void idle() {}
    bool isOpen() const { return system_window_ != nullptr; }

protected:
    AudioEffect* effect_;
    void* system_window_ = nullptr;
};

// Base of an effect, with a default for each virtual. It holds the AEffect record by value, so
// object and record live and die together.
class AudioEffect {
public:
    AudioEffect(vst2::HostCallback host, int32_t num_programs, int32_t num_params);
    virtual ~AudioEffect();
    // A copy would carry a record whose object pointer still names the original, and both would
    // delete the same editor.
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // This is the pointer to hand to the host. It points into the object and is valid until
    // effClose has been handled.
    vst2::AEffect* getAeffect() { return &effect_; }

    // Host to plug-in.
    virtual void open() {}
    virtual void close() {}
    virtual void setParameter(int32_t index, float value) {}
    virtual float getParameter(int32_t index) { return 0.f; }
    virtual void process(float** inputs, float** outputs, int32_t frames) {}
    // The default leaves the output buffers untouched; it does not write silence.
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) {}
    // The number is stored as given, so a subclass that indexes with it has to bound it first.
    virtual void setProgram(int32_t program) { cur_program_ = program; }
    virtual int32_t getProgram() { return cur_program_; }
    virtual void setProgramName(char* name) {}
    // Overrides must fit the host's buffer, terminator included: kVstMaxProgNameLen for this one,
    // kVstMaxParamStrLen for the three parameter texts below.
    virtual void getProgramName(char* name) { *name = '\0'; }
    virtual void getParameterLabel(int32_t index, char* label) { *label = '\0'; }
    virtual void getParameterDisplay(int32_t index, char* text) { *text = '\0'; }
    virtual void getParameterName(int32_t index, char* text) { *text = '\0'; }
    virtual void setSampleRate(float rate) { sample_rate_ = rate; }
    virtual void setBlockSize(int32_t frames) { block_size_ = frames; }
    virtual void suspend() {}
    virtual void resume() {}
    // An override sets *data to memory it owns and returns the length in bytes. The host reads it
    // after the call returns, so the memory must stay valid beyond that. 0 means there is no
    // chunk.
    virtual int32_t getChunk(void** data, bool is_preset) { return 0; }
    virtual int32_t setChunk(void* data, int32_t size, bool is_preset) { return 0; }

    // Plug-in to host.
    intptr_t getMasterVersion();
    // Sets the value and tells the host, which records it as automation.
    virtual void setParameterAutomated(int32_t index, float value);

    // Interface record.
    void setUniqueID(int32_t id) { effect_.uniqueID = id; }
    void setNumInputs(int32_t n) { effect_.numInputs = n; }
    void setNumOutputs(int32_t n) { effect_.numOutputs = n; }
    // Updates the member and the record together so they cannot disagree. The host is not told;
    // AudioEffectX::ioChanged sends such a notice.
    void setNumPrograms(int32_t n) { num_programs_ = effect_.numPrograms = n; }
    void setNumParams(int32_t n) { num_params_ = effect_.numParams = n; }
    void canProcessReplacing(bool on) { SetFlag(vst2::effFlagsCanReplacing, on); }
    // Only announces chunk support; the dispatcher calls getChunk and setChunk whatever this flag
    // says.
    void programsAreChunks(bool on) { SetFlag(vst2::effFlagsProgramChunks, on); }
    void hasVu(bool on) { SetFlag(vst2::effFlagsHasVu, on); }
    void hasClip(bool on) { SetFlag(vst2::effFlagsHasClip, on); }
    void canMono(bool on) { SetFlag(vst2::effFlagsCanMono, on); }
    void isSynth(bool on) { SetFlag(vst2::effFlagsIsSynth, on); }
    void setEditor(AEffEditor* editor);  // takes ownership
    AEffEditor* getEditor() const { return editor_; }
    float getSampleRate() const { return sample_rate_; }
    int32_t getBlockSize() const { return block_size_; }

protected:
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // Leaves the other bits alone: with flags 0x10, turning on 0x100 gives 0x110, and turning it
    // off gives 0x10 again.
    void SetFlag(int32_t flag, bool on) { effect_.flags = on ? (effect_.flags | flag) : (effect_.flags & ~flag); }
    intptr_t CallHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.f);

    vst2::HostCallback host_;
    AEffEditor* editor_ = nullptr;
    // Rate and block size hold these defaults until the host sends effSetSampleRate and
    // effSetBlockSize.
    float sample_rate_ = 44100.f;
    int32_t block_size_ = 1024;
    int32_t num_programs_;
    int32_t num_params_;
    int32_t cur_program_ = 0;

private:
    // Static because the record holds plain function pointers, which carry no object; their
    // signatures and calling convention must match the types in AEffect.
    static intptr_t TL_VST_CALL DispatchEntry(vst2::AEffect* e, int32_t opcode, int32_t index, intptr_t value,
                                              void* ptr, float opt);
    static void TL_VST_CALL ProcessEntry(vst2::AEffect* e, float** in, float** out, int32_t frames);
    static void TL_VST_CALL ProcessReplacingEntry(vst2::AEffect* e, float** in, float** out, int32_t frames);
    static void TL_VST_CALL SetParameterEntry(vst2::AEffect* e, int32_t index, float value);
    static float TL_VST_CALL GetParameterEntry(vst2::AEffect* e, int32_t index);

    // The host keeps this member's address, and each CallHost passes it to say which effect is
    // calling.
    vst2::AEffect effect_;
};

// The 2.x additions: events, pins, names, capabilities and idle.
class AudioEffectX : public AudioEffect {
public:
    using AudioEffect::AudioEffect;

    // Called through the dispatcher, with a list that is never null but may hold other event types
    // than MIDI, so check each type before casting.
    virtual int32_t processEvents(vst2::VstEvents* events) { return 0; }
    virtual bool canParameterBeAutomated(int32_t index) { return true; }
    virtual bool string2parameter(int32_t index, char* text) { return false; }
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) { return false; }
    virtual bool copyProgram(int32_t destination) { return false; }
    virtual bool getInputProperties(int32_t index, vst2::VstPinProperties* props) { return false; }
    virtual bool getOutputProperties(int32_t index, vst2::VstPinProperties* props) { return false; }
    virtual int32_t getPlugCategory();
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(char* text) { return 0; }
    virtual int32_t getTailSize() { return 0; }
    virtual int32_t fxIdle() { return 0; }
    virtual int32_t getVstVersion() { return 2; }
    // Private extensions arrive here, told apart by index; an override should return 0 for an
    // index it does not know.
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) { return 0; }

    // Plug-in to host.
    bool wantEvents(int32_t filter = 1);
    bool needIdle();
    bool sendVstEventsToHost(vst2::VstEvents* events);
    bool ioChanged();

protected:
    // Overrides that add opcodes should end by calling this version, or the 2.x and basic ones go
    // unanswered.
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
};

}  // namespace vstkit
