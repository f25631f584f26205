// libFuzzer target: an external module library whose every answer comes
// from the input. The library lives in this process (its "main" handed to
// Module_Info_Plugin, no file loaded): its info record, names, plug listing
// (directions, datatypes, flags, texts that are null, unterminated at the
// reader's limit or overlong, missing variables, a listing that never ends)
// and the objects "main" gives (none, bad magic, no dispatcher, one another
// module holds) are the input's. The described type's module then runs a few
// blocks in an engine with MIDI and audio in, and while it runs the library
// calls the host from a script of the input: every opcode, plug indices in
// and out of range, texts, buffers, its own object, a foreign one with a
// copied or forged handle, and null. The host must refuse what is bad
// without crashing, leaking or reading outside what the library gave.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "plugins/module_library/module_info_plugin.h"
#include "plugins/module_library/ug_plugin.h"
#include "tests/fuzz/fuzz_engine_support.h"
#include "tests/support/engine_rig.h"

namespace {

using tl::Module_Info_Plugin;

constexpr int32_t kFakePlugs = 24;  // records the input describes
constexpr int32_t kObjects = 8;     // library objects "main" can give
constexpr int32_t kSteps = 24;      // host calls of the script
constexpr int32_t kHostBlock = 64;
constexpr int32_t kSamples = 6 * kHostBlock;

// A text the library hands over, in storage of its own so that an
// unterminated one ends exactly where the reader must stop.
struct FakeText {
    std::vector<char> bytes;
    bool null = true;
    const char* get() const { return null ? nullptr : bytes.data(); }
};

FakeText MakeText(FuzzedDataProvider& in, size_t limit) {
    FakeText t;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: break;  // null
    case 1: {       // terminated, short
        const std::string s = in.ConsumeRandomLengthString(24);
        t.bytes.assign(s.begin(), s.end());
        t.bytes.push_back('\0');
        t.null = false;
        break;
    }
    case 2:  // unterminated: exactly as long as the reader may read
        t.bytes.assign(limit, char('A' + in.ConsumeIntegralInRange<int>(0, 25)));
        t.null = false;
        break;
    default:  // terminated far past the limit
        t.bytes.assign(limit + 300, 'x');
        t.bytes.back() = '\0';
        t.null = false;
        break;
    }
    return t;
}

struct FakePlug {
    int32_t direction = 0, datatype = 0, flags = 0;
    bool has_variable = true;
    FakeText name, default_value, range;
};

struct HostCallStep {
    int32_t opcode = 0, index = 0;
    uint8_t value_kind = 0, pointer_kind = 0, object_kind = 0;
    int32_t raw = 0;
};

// The library's variable of one plug, wide enough for every datatype.
union PlugVariable {
    int16_t enum_value;
    char* text;
    double number;
    bool flag;
    float* buffer;
    float real;
};

struct FakeObject {
    plugin_object object{};  // first: the host's pointer is the whole record
    std::array<PlugVariable, Module_Info_Plugin::kMaxPlugs> variables{};
};

// What the library answers, taken from the input.
struct Library {
    std::vector<uint8_t> main_outcomes;  // per call of "main"; past the end: a fresh object
    bool call_host_in_main = false;
    bool info_without_identifier = false;
    FakeText info_name, info_identifier, info_help;
    int32_t info_engine_flags = 0;
    std::array<char, TLP_NAME_BUFFER_SIZE> name_answer{}, identifier_answer{};
    std::vector<FakePlug> plugs;
    bool endless_listing = false;
    intptr_t can_sleep = 0;
    std::vector<HostCallStep> steps;
    float output_level = 0.f;

    // State of this run.
    int32_t objects_given = 0;
    FakeObject* last_given = nullptr;  // by "main" in this run
    FakeObject foreign;
    std::array<char, TLP_MAX_TEXT_LENGTH> unterminated_text{};
    alignas(16) std::array<uint8_t, 256> scratch{};
    volatile float sink = 0.f;
};

Library g_library;
std::array<FakeObject, kObjects> g_objects;
tlp_host_fn g_host = nullptr;

FakeObject& Fake(plugin_object* object) { return *reinterpret_cast<FakeObject*>(object); }

intptr_t CallHost(plugin_object* own, const HostCallStep& step, int32_t offset) {
    Library& lib = g_library;
    intptr_t value = 0;
    // Host call 2 reads a text at value: the library gives null or a text.
    switch (step.value_kind % 4) {
    case 0: value = step.opcode == TLP_HOST_SET_TEXT ? 0 : step.raw; break;
    case 1: value = reinterpret_cast<intptr_t>("a text"); break;
    case 2: value = reinterpret_cast<intptr_t>(lib.unterminated_text.data()); break;
    default: value = 0; break;
    }
    void* pointer = nullptr;
    // Host calls 11, 12 and 13 write through the pointer: the library gives
    // null or room. The others read it as a sample time.
    const bool writes = step.opcode == TLP_HOST_VENDOR || step.opcode == TLP_HOST_PROTOTYPE ||
                        step.opcode == TLP_HOST_NEXT_CLONE;
    switch (step.pointer_kind % 3) {
    case 0: pointer = nullptr; break;
    case 1: pointer = lib.scratch.data(); break;
    default:
        pointer = writes ? lib.scratch.data()
                         : reinterpret_cast<void*>(uintptr_t(uint32_t(step.raw) + uint32_t(offset)));
        break;
    }
    plugin_object* object = own;
    switch (step.object_kind % 4) {
    case 0: break;
    case 1:  // another object wearing this one's handle
        lib.foreign.object.magic = TLP_MAGIC;
        lib.foreign.object.host_handle = own->host_handle;
        object = &lib.foreign.object;
        break;
    case 2: object = nullptr; break;
    default:  // a forged handle
        lib.foreign.object.magic = TLP_MAGIC;
        lib.foreign.object.host_handle = reinterpret_cast<void*>(intptr_t(step.raw));
        object = &lib.foreign.object;
        break;
    }
    lib.scratch.fill(0);
    const intptr_t answer = g_host(object, step.opcode, step.index, value, pointer, 0.f);
    // Use what came back the way a library would.
    if (answer != 0 && object == own) {
        if (step.opcode == TLP_HOST_SAMPLE_BUFFER) {
            const float* buffer = reinterpret_cast<const float*>(answer);
            lib.sink = lib.sink + buffer[offset];
        } else if (step.opcode == TLP_HOST_TIME_INFO) {
            lib.sink = lib.sink + float(reinterpret_cast<const vst2::VstTimeInfo*>(answer)->tempo);
        }
    }
    if (pointer == lib.scratch.data() && (step.opcode == TLP_HOST_PROTOTYPE || step.opcode == TLP_HOST_NEXT_CLONE)) {
        plugin_object* other = nullptr;
        std::memcpy(&other, lib.scratch.data(), sizeof other);
        if (other) lib.sink = lib.sink + float(other->magic & 1u);
    }
    return answer;
}

void FakeProcess(plugin_object* object, int32_t offset, int32_t count) {
    Library& lib = g_library;
    FakeObject& fake = Fake(object);
    for (const HostCallStep& step : lib.steps) CallHost(object, step, offset);
    const int32_t listed = int32_t(lib.plugs.size());
    for (int32_t i = 0; i < listed; ++i) {
        const FakePlug& plug = lib.plugs[size_t(i)];
        if (!plug.has_variable) continue;
        PlugVariable& v = fake.variables[size_t(i)];
        if (plug.datatype == tl::DT_FSAMPLE && v.buffer) {
            for (int32_t k = offset; k < offset + count; ++k) {
                if (plug.direction == tl::DR_OUT) v.buffer[k] = lib.output_level;
                else lib.sink = lib.sink + v.buffer[k];
            }
        } else if (plug.datatype == tl::DT_TEXT && v.text) {
            lib.sink = lib.sink + float(std::strlen(v.text));
        }
    }
}

intptr_t FakeDispatcher(plugin_object* object, int32_t opcode, int32_t index, intptr_t, void* pointer, float) {
    Library& lib = g_library;
    FakeObject& fake = Fake(object);
    switch (opcode) {
    case TLP_GET_INFO: {
        auto* info = static_cast<plugin_info_record*>(pointer);
        info->name = lib.info_name.get();
        info->identifier = lib.info_without_identifier ? nullptr : lib.info_identifier.get();
        info->help = lib.info_help.get();
        info->engine_flags = lib.info_engine_flags;
        return 1;
    }
    // Exactly a buffer's worth, terminated or not as the input says.
    case TLP_GET_NAME: std::memcpy(pointer, lib.name_answer.data(), TLP_NAME_BUFFER_SIZE); return 1;
    case TLP_GET_IDENTIFIER: std::memcpy(pointer, lib.identifier_answer.data(), TLP_NAME_BUFFER_SIZE); return 1;
    case TLP_LIST_PLUG: {
        auto* record = static_cast<plugin_plug_record*>(pointer);
        if (index == 0 && !lib.steps.empty()) CallHost(object, lib.steps.front(), 0);
        if (index < 0 || index >= Module_Info_Plugin::kMaxPlugs) return 0;
        PlugVariable* variable = &fake.variables[size_t(index)];
        if (index < int32_t(lib.plugs.size())) {
            const FakePlug& plug = lib.plugs[size_t(index)];
            record->value = plug.has_variable ? variable : nullptr;
            record->direction = plug.direction;
            record->datatype = plug.datatype;
            record->name = plug.name.get();
            record->default_value = plug.default_value.get();
            record->range_or_list = plug.range.get();
            record->flags = plug.flags;
            return 1;
        }
        if (!lib.endless_listing) return 0;
        record->value = variable;
        record->direction = tl::DR_PARAMETER;
        record->datatype = tl::DT_FLOAT;
        record->name = "More";
        return 1;
    }
    case TLP_EVENT: {
        const auto* e = static_cast<const plugin_event_record*>(pointer);
        lib.sink = lib.sink + float(e->time + uint32_t(e->kind + e->param1 + e->param2 + e->payload));
        return 0;
    }
    case TLP_CAN_SLEEP: return lib.can_sleep;
    default: return 0;
    }
}

plugin_object* FakeMain(tlp_host_fn host) {
    Library& lib = g_library;
    g_host = host;
    const int32_t call = lib.objects_given++;
    const uint8_t outcome = size_t(call) < lib.main_outcomes.size() ? lib.main_outcomes[size_t(call)] % 5 : 0;
    if (outcome == 1 || call >= kObjects) return nullptr;
    // Outcome 4: the object given last time, which a module may still hold.
    // Only one given in this run: an earlier run's object holds variables
    // the host filled for plugs of another type (a sample block where this
    // run lists a text), which the fake would read as its own.
    if (outcome == 4 && lib.last_given) return &lib.last_given->object;
    FakeObject& fake = g_objects[size_t(call)];
    fake = FakeObject{};
    lib.last_given = &fake;
    fake.object.magic = outcome == 2 ? 0x12345678u : (call & 1) ? TLP_MAGIC_OLD : TLP_MAGIC;
    fake.object.dispatcher = outcome == 3 ? nullptr : &FakeDispatcher;
    fake.object.process = &FakeProcess;
    if (lib.call_host_in_main && !lib.steps.empty()) CallHost(&fake.object, lib.steps.front(), 0);
    return &fake.object;
}

void ReadLibrary(FuzzedDataProvider& in) {
    Library& lib = g_library;
    lib = Library{};
    lib.main_outcomes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4));
    lib.call_host_in_main = in.ConsumeBool();
    lib.info_without_identifier = in.ConsumeBool();
    lib.info_name = MakeText(in, TLP_NAME_BUFFER_SIZE);
    lib.info_identifier = MakeText(in, TLP_NAME_BUFFER_SIZE);
    lib.info_help = MakeText(in, TLP_MAX_TEXT_LENGTH);
    lib.info_engine_flags = in.ConsumeIntegral<int32_t>();
    const std::string name = in.ConsumeRandomLengthString(TLP_NAME_BUFFER_SIZE);
    std::memcpy(lib.name_answer.data(), name.data(), name.size());
    if (in.ConsumeBool()) lib.name_answer.fill('N');
    lib.identifier_answer.fill(in.ConsumeBool() ? 'I' : '\0');
    const std::string identifier = in.ConsumeRandomLengthString(TLP_NAME_BUFFER_SIZE);
    std::memcpy(lib.identifier_answer.data(), identifier.data(), identifier.size());
    lib.endless_listing = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    lib.can_sleep = in.ConsumeIntegralInRange<intptr_t>(-1, 2);
    lib.output_level = float(in.ConsumeIntegralInRange<int>(-100, 100)) / 100.f;
    lib.unterminated_text.fill('t');
    const int32_t plugs = in.ConsumeIntegralInRange<int32_t>(0, kFakePlugs);
    for (int32_t i = 0; i < plugs; ++i) {
        FakePlug p;
        // Mostly valid directions and datatypes, sometimes anything.
        p.direction = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegral<int32_t>()
                                                                  : in.ConsumeIntegralInRange<int32_t>(0, 3);
        p.datatype = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegral<int32_t>()
                                                                 : in.ConsumeIntegralInRange<int32_t>(0, 6);
        p.flags = in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int32_t>(0, 3);
        p.has_variable = in.ConsumeIntegralInRange<int>(0, 15) != 0;
        p.name = MakeText(in, TLP_NAME_BUFFER_SIZE);
        p.default_value = MakeText(in, TLP_MAX_TEXT_LENGTH);
        p.range = MakeText(in, TLP_MAX_TEXT_LENGTH);
        lib.plugs.push_back(std::move(p));
    }
    const int32_t steps = in.ConsumeIntegralInRange<int32_t>(0, kSteps);
    for (int32_t i = 0; i < steps; ++i) {
        HostCallStep s;
        s.opcode = in.ConsumeIntegralInRange<int32_t>(-1, 16);
        s.index = in.ConsumeIntegralInRange<int32_t>(-2, kFakePlugs + 2);
        s.value_kind = in.ConsumeIntegral<uint8_t>();
        s.pointer_kind = in.ConsumeIntegral<uint8_t>();
        s.object_kind = in.ConsumeIntegral<uint8_t>();
        s.raw = in.ConsumeIntegralInRange<int32_t>(-3, 80);
        lib.steps.push_back(s);
    }
}

void PlayModule(tl::ModuleRegistry& registry, std::unique_ptr<tl::ug_plugin> made,
                const std::multimap<tl::SampleTime, uint32_t>& events) {
    using tl::test::EngineRig;
    EngineRig rig(registry, kHostBlock, 44100.f, 2048);
    tl::ug_base* first = rig.Adopt(std::move(made));
    // A clone asks "main" for an object of its own; both run.
    tl::ug_base* clone = rig.Adopt(first->Clone());
    auto* midi = rig.Make<tl::test::MidiSource>(EngineRig::kSourceSort);
    for (tl::ug_base* m : {first, clone}) {
        tl::InterfaceList list;
        m->ListInterface(list);
        const int32_t count = int32_t(m->plugs.size());
        for (int32_t i = 0; i < count; ++i) {
            tl::UPlug* p = m->GetPlug(i);
            if (p == nullptr) continue;
            const bool input = p->direction == tl::DR_IN;
            if (p->datatype == tl::DT_MIDI && input)
                EngineRig::Wire(midi, 0, m, i);
            else if (p->datatype == tl::DT_MIDI && p->direction == tl::DR_OUT)
                rig.ListenMidi(m, i);
            else if (p->datatype == tl::DT_FSAMPLE && input && (i & 1))
                rig.Stream(m, i, rig.SineSamples(440.0, 0.5f, kSamples));
            else if (p->datatype == tl::DT_FSAMPLE && p->direction == tl::DR_OUT)
                rig.Listen(m, i);
            else if (p->IsInput() && p->links.empty() && size_t(i) < list.size())
                m->SetPlugValueFromText(p, list[size_t(i)].default_value);
        }
    }
    tl::fuzz::PlayAndDropMessages(rig, kSamples, kHostBlock, midi, events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<tl::ModuleRegistry> registry = tl::CreateModuleRegistry("", "");
    tl::platform::CapturingMessageSink messages;
    FuzzedDataProvider in(data, size);
    ReadLibrary(in);
    std::multimap<tl::SampleTime, uint32_t> events;
    for (int i = 0; i < 6 && in.remaining_bytes() >= 4; ++i)
        events.emplace(in.ConsumeIntegralInRange<tl::SampleTime>(0, kSamples - 1), in.ConsumeIntegral<uint32_t>());

    Module_Info_Plugin type(&FakeMain, "fuzz.tlp", 9000);
    (void)type.GetId();
    if (std::unique_ptr<tl::ug_plugin> module = type.CreatePluginModule())
        PlayModule(*registry, std::move(module), events);
    (void)messages.Taken();
    return 0;
}
