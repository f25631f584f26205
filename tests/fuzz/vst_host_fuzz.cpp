// libFuzzer target: a hosted VST 2 plug-in whose every answer comes from the
// input. The plug-in lives in this process (its entry function handed to the
// wrapper, no library loaded): its effect record (magic, entry points,
// counts, flags), its text answers (any bytes, terminated or not, up to the
// host's buffer), its chunk (size and pointer), parameter values, program
// answers, editor rectangle, and the MIDI it sends back while processing
// (counts past the host's limit, null entries, other event types, wild
// offsets) are the input's, and so is a script of host calls it makes (its
// own record, a foreign one, null). The host loads it as a patch's "VST
// Plugin" module does, runs a few blocks with MIDI in, reads its parameters
// and programs, takes its stored form and gives it back.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/model/document_factories.h"
#include "document/model/module_classes.h"
#include "engine/module_factory.h"
#include "platform/messages.h"
#include "plugins/vst_host/ug_vst_plugin.h"
#include "plugins/vst_host/vst_host_app.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "tests/fuzz/fuzz_engine_support.h"
#include "tests/support/engine_rig.h"

namespace {


constexpr int32_t kHostBlock = 64;
constexpr int32_t kSamples = 5 * kHostBlock;
constexpr size_t kTextRoom = tl::vst_host::VST_Wrapper::kTextBuffer;
constexpr int32_t kEventRecords = 8;
constexpr int32_t kEventSlots = 600;  // past the host's limit of 512

struct TextAnswer {
    std::vector<char> bytes;  // written as they are: terminated or not
};

struct HostCallStep {
    int32_t opcode = 0, index = 0;
    intptr_t value = 0;
    uint8_t pointer_kind = 0, effect_kind = 0;
};

// The plug-in: its record and every answer, taken from the input.
struct Plugin {
    vst2::AEffect effect{};
    std::vector<TextAnswer> texts;
    intptr_t indexed_name_answer = 0, vst_version = 0, can_do = 0, can_automate = 0;
    bool wild_program = false;
    int32_t program_answer = 0, program = 0;
    // effGetChunk: 0 no pointer, 1 the chunk, 2 the chunk with a size past
    // what a host stores, 3 a size of 0 or below.
    uint8_t chunk_kind = 0;
    intptr_t chunk_size_answer = 0;
    std::vector<uint8_t> chunk;
    bool give_rect = false;
    std::array<int16_t, 4> rect{};
    std::vector<float> parameter_values;
    int32_t event_count = 0;  // numEvents of the outgoing list
    std::array<vst2::VstMidiEvent, kEventRecords> event_records{};
    std::vector<HostCallStep> steps;
    bool call_host_in_entry = false;
    float output_level = 0.f;

    // State of this run.
    vst2::AEffect foreign{};
    std::vector<intptr_t> events_block;  // a VstEvents record of kEventSlots pointers
    alignas(16) std::array<uint8_t, 256> scratch{};
    std::vector<uint8_t> chunk_copy;
    volatile float sink = 0.f;
};

Plugin g_plugin;
vst2::HostCallback g_host = nullptr;

intptr_t CallHost(vst2::AEffect* own, const HostCallStep& step) {
    Plugin& fx = g_plugin;
    void* pointer = nullptr;
    if (step.opcode == vst2::audioMasterProcessEvents) {
        pointer = step.pointer_kind % 4 == 0 ? nullptr : fx.events_block.data();
    } else if (step.pointer_kind % 2) {
        pointer = fx.scratch.data();  // room for the host's text answers
    }
    vst2::AEffect* effect = own;
    switch (step.effect_kind % 3) {
    case 0: break;
    case 1: effect = &fx.foreign; break;
    default: effect = nullptr; break;
    }
    const intptr_t answer = g_host(effect, step.opcode, step.index, step.value, pointer, 0.f);
    if (answer != 0 && step.opcode == vst2::audioMasterGetTime)
        fx.sink = fx.sink + float(reinterpret_cast<const vst2::VstTimeInfo*>(answer)->samplePos);
    return answer;
}

void RunScript(vst2::AEffect* effect) {
    for (const HostCallStep& step : g_plugin.steps) CallHost(effect, step);
}

void Render(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames, bool add) {
    Plugin& fx = g_plugin;
    for (int32_t i = 0; i < effect->numInputs; ++i)
        for (int32_t k = 0; k < frames; ++k) fx.sink = fx.sink + inputs[i][k];
    for (int32_t o = 0; o < effect->numOutputs; ++o)
        for (int32_t k = 0; k < frames; ++k) outputs[o][k] = (add ? outputs[o][k] : 0.f) + fx.output_level;
    RunScript(effect);
}

void TL_VST_CALL FakeProcess(vst2::AEffect* e, float** in, float** out, int32_t frames) { Render(e, in, out, frames, true); }
void TL_VST_CALL FakeReplacing(vst2::AEffect* e, float** in, float** out, int32_t frames) {
    Render(e, in, out, frames, false);
}

float TL_VST_CALL FakeGetParameter(vst2::AEffect*, int32_t index) {
    const auto& values = g_plugin.parameter_values;
    return values.empty() ? 0.f : values[size_t(index) % values.size()];
}
void TL_VST_CALL FakeSetParameter(vst2::AEffect*, int32_t, float value) { g_plugin.sink = g_plugin.sink + value; }

void WriteText(void* ptr, int32_t opcode, int32_t index) {
    const auto& texts = g_plugin.texts;
    if (ptr == nullptr || texts.empty()) return;
    const TextAnswer& t = texts[size_t(uint32_t(opcode) + uint32_t(index)) % texts.size()];
    if (!t.bytes.empty()) std::memcpy(ptr, t.bytes.data(), t.bytes.size());
}

intptr_t TL_VST_CALL FakeDispatcher(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float) {
    Plugin& fx = g_plugin;
    switch (opcode) {
    case vst2::effGetProgramName:
    case vst2::effGetParamLabel:
    case vst2::effGetParamDisplay:
    case vst2::effGetParamName:
    case vst2::effGetEffectName:
    case vst2::effGetVendorString:
    case vst2::effGetProductString: WriteText(ptr, opcode, index); return 1;
    case vst2::effGetProgramNameIndexed: WriteText(ptr, opcode, index); return fx.indexed_name_answer;
    case vst2::effSetProgram: fx.program = int32_t(value); return 0;
    case vst2::effGetProgram: return fx.wild_program ? fx.program_answer : fx.program;
    case vst2::effSetProgramName: fx.sink = fx.sink + float(std::strlen(static_cast<const char*>(ptr))); return 0;
    case vst2::effGetVstVersion: return fx.vst_version;
    case vst2::effCanDo: return fx.can_do;
    case vst2::effCanBeAutomated: return fx.can_automate;
    case vst2::effGetChunk: {
        void** data = static_cast<void**>(ptr);
        switch (fx.chunk_kind % 4) {
        case 0: *data = nullptr; return fx.chunk_size_answer;
        case 1: *data = fx.chunk.data(); return intptr_t(fx.chunk.size());
        case 2: *data = fx.chunk.data(); return (intptr_t(1) << 30) + 1 + (fx.chunk_size_answer & 0xFFFF);
        default: *data = fx.chunk.data(); return -std::abs(fx.chunk_size_answer % 1000);
        }
    }
    case vst2::effSetChunk: {
        const auto* bytes = static_cast<const uint8_t*>(ptr);
        fx.chunk_copy.assign(bytes, bytes + value);
        return 1;
    }
    case vst2::effEditGetRect:
        *static_cast<void**>(ptr) = fx.give_rect ? fx.rect.data() : nullptr;
        return fx.give_rect ? 1 : 0;
    default: return 0;
    }
}

vst2::AEffect* TL_VST_CALL FakeEntry(vst2::HostCallback host) {
    g_host = host;
    if (g_plugin.call_host_in_entry) RunScript(nullptr);
    return &g_plugin.effect;
}

void ReadPlugin(FuzzedDataProvider& in) {
    Plugin& fx = g_plugin;
    fx = Plugin{};
    vst2::AEffect& e = fx.effect;
    e.magic = in.ConsumeIntegralInRange<int>(0, 31) == 0 ? in.ConsumeIntegral<int32_t>() : vst2::kEffectMagic;
    const uint8_t missing = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<uint8_t>() : 0;
    e.dispatcher = (missing & 1) ? nullptr : &FakeDispatcher;
    e.getParameter = (missing & 2) ? nullptr : &FakeGetParameter;
    e.setParameter = (missing & 4) ? nullptr : &FakeSetParameter;
    e.process = (missing & 8) ? nullptr : &FakeProcess;
    e.processReplacing = (missing & 16) ? nullptr : &FakeReplacing;
    // Mostly usable counts; now and then one past the limits (or below 0).
    auto count = [&](int32_t usual, int32_t limit) {
        if (in.ConsumeIntegralInRange<int>(0, 15) != 0) return in.ConsumeIntegralInRange<int32_t>(0, usual);
        return in.ConsumeBool() ? limit + in.ConsumeIntegralInRange<int32_t>(1, 1000)
                                : -in.ConsumeIntegralInRange<int32_t>(1, 1000);
    };
    e.numInputs = count(6, tl::vst_host::VST_Wrapper::kMaxPins);
    e.numOutputs = count(6, tl::vst_host::VST_Wrapper::kMaxPins);
    e.numParams = count(64, tl::vst_host::VST_Wrapper::kMaxParameters);
    e.numPrograms = count(16, tl::vst_host::VST_Wrapper::kMaxPrograms);
    e.flags = in.ConsumeIntegral<int32_t>();
    e.uniqueID = in.ConsumeIntegral<int32_t>();
    fx.call_host_in_entry = in.ConsumeBool();
    fx.indexed_name_answer = in.ConsumeIntegralInRange<intptr_t>(-1, 2);
    fx.vst_version = in.ConsumeBool() ? 2400 : in.ConsumeIntegralInRange<intptr_t>(-1, 3);
    fx.can_do = in.ConsumeIntegralInRange<intptr_t>(-1, 2);
    fx.can_automate = in.ConsumeIntegralInRange<intptr_t>(0, 1);
    fx.wild_program = in.ConsumeIntegralInRange<int>(0, 3) == 0;
    fx.program_answer = in.ConsumeIntegral<int32_t>();
    fx.chunk_kind = in.ConsumeIntegral<uint8_t>();
    fx.chunk_size_answer = in.ConsumeIntegral<int32_t>();
    fx.chunk = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
    fx.give_rect = in.ConsumeBool();
    for (int16_t& v : fx.rect) v = in.ConsumeIntegral<int16_t>();
    fx.output_level = float(in.ConsumeIntegralInRange<int>(-100, 100)) / 100.f;
    const int32_t texts = in.ConsumeIntegralInRange<int32_t>(0, 6);
    for (int32_t i = 0; i < texts; ++i) {
        TextAnswer t;
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {  // a short terminated text, any bytes
            const std::string s = in.ConsumeRandomLengthString(40);
            t.bytes.assign(s.begin(), s.end());
            t.bytes.push_back('\0');
            break;
        }
        case 1: t.bytes.assign(kTextRoom, char(in.ConsumeIntegral<uint8_t>())); break;  // fills the room, unterminated
        default: t.bytes.assign(in.ConsumeIntegralInRange<size_t>(0, kTextRoom), char(in.ConsumeIntegral<uint8_t>()));
        }
        fx.texts.push_back(std::move(t));
    }
    const int32_t values = in.ConsumeIntegralInRange<int32_t>(0, 4);
    for (int32_t i = 0; i < values; ++i) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: fx.parameter_values.push_back(std::nanf("")); break;
        case 1: fx.parameter_values.push_back(in.ConsumeBool() ? INFINITY : -INFINITY); break;
        case 2: fx.parameter_values.push_back(in.ConsumeFloatingPoint<float>()); break;
        default: fx.parameter_values.push_back(in.ConsumeProbability<float>()); break;
        }
    }
    // The outgoing MIDI: records of any type, offset and bytes; slots that
    // are null or point at them; a count up to past the host's limit.
    for (vst2::VstMidiEvent& m : fx.event_records) {
        m.type = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? vst2::kVstSysExType : vst2::kVstMidiType;
        m.byteSize = int32_t(sizeof m) - 8;
        m.deltaFrames = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(0, kSamples)
                                         : in.ConsumeIntegral<int32_t>();
        for (char& c : m.midiData) c = char(in.ConsumeIntegral<uint8_t>());
    }
    fx.event_count = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? in.ConsumeIntegralInRange<int32_t>(-5, kEventSlots)
                                                               : in.ConsumeIntegralInRange<int32_t>(0, kEventRecords);
    std::vector<uint8_t> kinds = in.ConsumeBytes<uint8_t>(kEventSlots);
    kinds.resize(kEventSlots);
    fx.events_block.assign(2 + kEventSlots, 0);
    fx.events_block[0] = fx.event_count;
    for (int32_t i = 0; i < kEventSlots; ++i) {
        const uint8_t kind = kinds[size_t(i)];
        fx.events_block[size_t(2 + i)] =
            kind % 9 == 8 ? 0 : reinterpret_cast<intptr_t>(&fx.event_records[size_t(kind % 9) % kEventRecords]);
    }
    const int32_t steps = in.ConsumeIntegralInRange<int32_t>(0, 12);
    for (int32_t i = 0; i < steps; ++i) {
        HostCallStep s;
        s.opcode = in.ConsumeIntegralInRange<int32_t>(0, 45);
        s.index = in.ConsumeIntegralInRange<int32_t>(-2, 70);
        s.value = in.ConsumeIntegralInRange<intptr_t>(-2, 0x10000);
        s.pointer_kind = in.ConsumeIntegral<uint8_t>();
        s.effect_kind = in.ConsumeIntegralInRange<uint8_t>(0, 5);
        fx.steps.push_back(s);
    }
    fx.foreign.magic = vst2::kEffectMagic;
}

void PlayInEngine(tl::ModuleRegistry& registry, const std::shared_ptr<tl::vst_host::VST_HostApp>& app,
                  const std::multimap<tl::SampleTime, uint32_t>& events, uint8_t fixes) {
    using tl::test::EngineRig;
    using tl::vst_host::ug_vst_plugin;
    EngineRig rig(registry, kHostBlock, 44100.f, 2048);
    // Adopted rather than added: the rig would set the fixes back to their
    // defaults at Start.
    tl::ug_base* m = rig.Adopt(tl::CreateModuleByName(registry, "VST Plugin"));
    const vst2::AEffect* effect = app->wrapper().effect();
    for (int32_t i = 0; i < effect->numInputs; ++i) rig.AddDuplicate(m, int32_t(ug_vst_plugin::kSignalIn));
    for (int32_t i = 0; i < effect->numOutputs; ++i) rig.AddDuplicate(m, int32_t(ug_vst_plugin::kSignalOut));
    tl::StoredValues stored;
    stored.attachment = std::shared_ptr<tl::doc::HostedPluginState>(app);
    m->TakeStoredValues(stored);
    auto* midi = rig.Make<tl::test::MidiSource>(EngineRig::kSourceSort);
    // The bare pin descriptions make no plugs of their own: the three fixes
    // are plugs 3 to 5, the pins' plugs come after them.
    EngineRig::Wire(midi, 0, m, "MIDI In");
    rig.ListenMidi(m, "MIDI Out");
    EngineRig::Set(m, "Channel", "-1");
    EngineRig::Set(m, 3, (fixes & 1) ? "1" : "0");
    EngineRig::Set(m, 4, (fixes & 2) ? "1" : "0");
    EngineRig::Set(m, 5, (fixes & 4) ? "1" : "0");
    const int32_t plugs = int32_t(m->plugs.size());
    for (int32_t i = 0; i < plugs; ++i) {
        tl::UPlug* p = m->GetPlug(i);
        if (p == nullptr || p->datatype != tl::DT_FSAMPLE) continue;
        if (p->IsInput()) rig.Stream(m, i, rig.SineSamples(220.0, 0.5f, kSamples));
        else rig.Listen(m, i);
    }
    tl::fuzz::PlayAndDropMessages(rig, kSamples, kHostBlock, midi, events);
}

class QuietSink final : public tl::platform::MessageSink {
public:
    void Show(std::string_view, tl::platform::MessageIcon) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietSink quiet;
    static tl::ModuleRegistry* registry = [] {
        tl::platform::SetMessageSink(&quiet);
        tl::AcquireRegistry("", "", &tl::CreateModuleRegistry);
        return tl::CurrentRegistry();
    }();
    static const tl::Module_Info* vst_type = registry->Entry(registry->FindIdByName("VST Plugin"));

    FuzzedDataProvider in(data, size);
    ReadPlugin(in);
    const uint8_t fixes = in.ConsumeIntegral<uint8_t>();
    std::multimap<tl::SampleTime, uint32_t> events;
    for (int i = 0; i < 8 && in.remaining_bytes() >= 4; ++i)
        events.emplace(in.ConsumeIntegralInRange<tl::SampleTime>(0, kSamples - 1), in.ConsumeIntegral<uint32_t>());

    std::unique_ptr<tl::doc::CUG> made = tl::doc::CreateModuleOfType(*vst_type);
    auto* module = dynamic_cast<tl::doc::Ctl_VST_Plugin*>(made.get());
    if (module == nullptr) __builtin_trap();
    auto app = std::make_shared<tl::vst_host::VST_HostApp>(*module);
    std::string error;
    if (!app->LoadLibraryFile("fuzz.dll", &error, &FakeEntry)) return 0;
    app->FirstSetup();
    module->hosted = app;

    // What the editor shows: every parameter's texts and value, the
    // program list, the editor's size.
    for (tl::doc::generic_parameter* p : app->Parameters()) {
        (void)p->name();
        (void)p->ValueText();
        (void)p->DisplayText();
        (void)p->UnitLabel();
        p->SetNormalised(p->GetNormalised());
    }
    int32_t width = 0, height = 0;
    app->EditorSize(&width, &height);
    app->Idle();

    PlayInEngine(*registry, app, events, fixes);

    // The stored form, and the same given back as a document read would.
    tl::doc::VstStoredState state;
    app->Capture(state);
    app->ApplyStored(state);
    module->hosted.reset();
    return 0;
}
