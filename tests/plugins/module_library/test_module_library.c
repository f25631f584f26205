/* Module libraries for the module library suite, one per TLP_KIND:
 *   TLP_GAIN      "TlGain": audio in x "Gain" to audio out
 *   TLP_VOICE     "TlVoice": a sine at the pitch of the last MIDI note,
 *                 "Level" loud, placed by the events' times; echoes notes on
 *                 "MIDI Out" (asking for a time before the clock); asks the
 *                 host for its prototype and next clone when opened
 *   TLP_FALLBACK  answers no info record: named through opcodes 5 and 4
 *   TLP_HOSTILE   null texts, bad plugs, and host calls with bad plugs,
 *                 null pointers and objects that are not its own
 *   TLP_ENDLESS   never ends its plug listing
 *   TLP_BAD_MAGIC, TLP_NULL_MAIN, TLP_NO_MAIN: unacceptable entries
 * Every library keeps a log of what the host did, read by the suite through
 * tlp_log_size and tlp_log_at. */
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "plugins/module_library/module_library_abi.h"

/* TLP_KIND is compared with these in the #if lines. The preprocessor takes an undefined name as 0,
   so no kind may have that number: a build without TLP_KIND would silently match it. */
#define TLP_GAIN 1
#define TLP_VOICE 2
#define TLP_FALLBACK 3
#define TLP_HOSTILE 4
#define TLP_ENDLESS 5
#define TLP_BAD_MAGIC 6
#define TLP_NULL_MAIN 7
#define TLP_NO_MAIN 8

/* The entry is exported as "main": by a .def file on Windows (the i686
 * linker will not export an assembler name there), by its assembler name
 * elsewhere. */
#if defined(_WIN32)
#define TLP_EXPORT
#define TLP_MAIN_NAME
#else
#define TLP_EXPORT __attribute__((visibility("default")))
/* Gives the symbol the name "main" while the C name stays tlp_entry, so the compiler does not
   apply its rules for a program's main to the signature. */
#define TLP_MAIN_NAME __asm__("main")
#endif

/* Log entries: what the host did to an object. */
enum { LOG_DISPATCH = 0, LOG_EVENT = 1, LOG_HOST_ANSWER = 2, LOG_TEXT_SET = 3, LOG_MAIN_CALL = 4, LOG_LINK = 5 };
/* For LOG_DISPATCH, a, b and c are opcode, index and value; for LOG_HOST_ANSWER, a is the host
   call and b its answer. The suite reads these entries through a struct of its own with the same
   layout. */
struct tlp_log_entry {
    int32_t object;
    int32_t what;
    int32_t a, b, c, d, e;
};
#define LOG_CAPACITY 8192
static struct tlp_log_entry log_entries[LOG_CAPACITY];
static int log_count = 0;

/* Writes into a fixed array, so logging allocates nothing even while the suite counts allocations.
   Once the array is full, further entries are dropped without a sign. */
static void Log(int32_t object, int32_t what, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    if (log_count >= LOG_CAPACITY) return;
    struct tlp_log_entry* x = &log_entries[log_count++];
    x->object = object;
    x->what = what;
    x->a = a;
    x->b = b;
    x->c = c;
    x->d = d;
    x->e = e;
}

TLP_EXPORT int tlp_log_size(void) { return log_count; }
/* An index outside the entries gives null. The pointer leads into the static array, so after a
   clear the entry may be overwritten. */
TLP_EXPORT const struct tlp_log_entry* tlp_log_at(int i) { return i >= 0 && i < log_count ? &log_entries[i] : 0; }
TLP_EXPORT void tlp_log_clear(void) { log_count = 0; }

struct pending_event {
    uint32_t time;
    int32_t kind, param1, param2, payload;
};

/* base has to stay the first member: the host holds a plugin_object pointer, and the functions
   here cast it straight back to test_object. */
struct test_object {
    struct plugin_object base;
    int32_t serial;
    tlp_host_fn host;
    /* These three are never set here. Their addresses go out with the plug listing, and the host
       puts the buffers in; until then they are null. */
    float* in;
    float* out;
    float* gate;
    float gain;
    float level;
    float knob;
    char* label;
    float sample_rate;
    double frequency, phase, amplitude;
    int32_t processed;
    struct pending_event pending[64];
    int32_t pending_count;
};

/* Counts up for as long as the library is loaded and is not reset with the log, so tests must take
   serials from the log and not expect them to begin at 0. */
static int32_t next_serial = 0;

/* Plug numbers. */
enum { GAIN_IN = 0, GAIN_GAIN = 1, GAIN_OUT = 2 };
enum { VOICE_MIDI_IN = 0, VOICE_MIDI_IN_2 = 1, VOICE_GATE = 2, VOICE_LEVEL = 3, VOICE_OUT = 4, VOICE_MIDI_OUT = 5, VOICE_LABEL = 6 };

static intptr_t Host(struct test_object* o, int32_t opcode, int32_t index, intptr_t value, void* pointer) {
    return o->host((struct plugin_object*)o, opcode, index, value, pointer, 0.0f);
}

/* -1 stands for "no object" and cannot be mistaken for a serial, as these begin at 0. The cast
   holds only for objects made by this library. */
static inline int32_t SerialOf(struct plugin_object* object) {
    return object ? ((struct test_object*)object)->serial : -1;
}

static void Plug(struct plugin_plug_record* r, void* value, int32_t direction, int32_t datatype, const char* name,
                 const char* def, const char* range, int32_t flags) {
    r->value = value;
    r->direction = direction;
    r->datatype = datatype;
    r->name = name;
    r->default_value = def;
    r->range_or_list = range;
    r->flags = flags;
}

/* Answers 1 when the record was filled in and 0 when there is no plug of that index, which ends
   the host's listing. The variables whose addresses are handed out live in the object itself. */
static intptr_t ListPlug(struct test_object* o, int32_t index, struct plugin_plug_record* r) {
#if TLP_KIND == TLP_GAIN
    switch (index) {
    case GAIN_IN: Plug(r, &o->in, 0, 5, "Signal In", "0", "", 0); return 1;
    case GAIN_GAIN: Plug(r, &o->gain, 0, 6, "Gain", "0.5", "", 0); return 1;
    case GAIN_OUT: Plug(r, &o->out, 1, 5, "Signal Out", "0", "", 0); return 1;
    }
#elif TLP_KIND == TLP_VOICE
    switch (index) {
    case VOICE_MIDI_IN: Plug(r, 0, 0, 2, "MIDI In", "", "", 0); return 1;
    case VOICE_MIDI_IN_2: Plug(r, 0, 0, 2, "MIDI In 2", "", "", 0); return 1;
    case VOICE_GATE: Plug(r, &o->gate, 0, 5, "Gate", "0", "", 0); return 1;
    case VOICE_LEVEL: Plug(r, &o->level, 0, 6, "Level", "0.5", "", 0); return 1;
    case VOICE_OUT: Plug(r, &o->out, 1, 5, "Audio Out", "0", "", 0); return 1;
    case VOICE_MIDI_OUT: Plug(r, 0, 1, 2, "MIDI Out", "", "", 0); return 1;
    case VOICE_LABEL: Plug(r, &o->label, 3, 1, "Label", "voice", "", 0); return 1;
    }
#elif TLP_KIND == TLP_FALLBACK
    if (index == 0) {
        Plug(r, &o->out, 1, 5, "Out", "0", "", 0);
        return 1;
    }
#elif TLP_KIND == TLP_HOSTILE
    switch (index) {
    case 0: Plug(r, 0, 1, 5, 0, 0, 0, 0); return 1;
    case 1: Plug(r, &o->knob, 0, 6, "Knob", "1", 0, 0x80 | 0x40 | 0x8); return 1;
    case 2: Plug(r, &o->knob, 0, 9, "Bad", "0", 0, 0); return 1;
    }
#elif TLP_KIND == TLP_ENDLESS
    Plug(r, &o->knob, 3, 6, "P", "0", "", 0);
    return 1;
#endif
    (void)o;
    (void)r;
    return 0;
}

static void Describe(struct plugin_info_record* info) {
#if TLP_KIND == TLP_GAIN
    info->name = "Test Gain";
    info->identifier = "TlGain";
    info->help = "Multiplies its input by Gain";
#elif TLP_KIND == TLP_VOICE
    info->name = "Test Voice";
    info->identifier = "TlVoice";
    info->help = "A sine at the last note's pitch";
    info->engine_flags = 0x200;
#elif TLP_KIND == TLP_HOSTILE
    info->name = 0;
    info->identifier = "TlHostile";
    info->help = 0;
    info->engine_flags = -1;
#elif TLP_KIND == TLP_ENDLESS
    info->name = "Endless";
    info->identifier = "BI3"; /* a built-in type's */
#else
    (void)info;
#endif
}

#if TLP_KIND == TLP_HOSTILE
/* Calls a hostile library makes: each must be answered 0 (or refused). */
static void HostileCalls(struct test_object* o) {
    struct test_object forged = *o;  /* same handle, another address */
    struct test_object stranger = *o;
    stranger.base.host_handle = (void*)(intptr_t)5;
    Log(o->serial, LOG_HOST_ANSWER, 0, (int32_t)Host(o, TLP_HOST_SEND_STATUS, 99, 2, 0), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 0, (int32_t)Host(o, TLP_HOST_SEND_STATUS, 0, 7, 0), 0, 0, 0);
    /* The answer is a pointer, so it is reduced to 0 or 1 first. Cut to 32 bits, a valid address
       could come out as 0 and pass for a refusal. */
    Log(o->serial, LOG_HOST_ANSWER, 7, (int32_t)(Host(o, TLP_HOST_SAMPLE_BUFFER, -1, 0, 0) != 0), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 7, (int32_t)(Host(o, TLP_HOST_SAMPLE_BUFFER, 1, 0, 0) != 0), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 4, (int32_t)Host(o, TLP_HOST_SEND_MIDI, 0, 0x90, 0), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 2, (int32_t)Host(o, TLP_HOST_SET_TEXT, 0, 0, 0), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 11, (int32_t)Host(o, TLP_HOST_VENDOR, 0, 0, 0), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 12, (int32_t)Host(o, TLP_HOST_PROTOTYPE, 0, 0, 0), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 14,
        (int32_t)forged.host((struct plugin_object*)&forged, TLP_HOST_PLUG_COUNT, 0, 0, 0, 0.0f), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 14,
        (int32_t)stranger.host((struct plugin_object*)&stranger, TLP_HOST_PLUG_COUNT, 0, 0, 0, 0.0f), 0, 0, 0);
    Log(o->serial, LOG_HOST_ANSWER, 14, (int32_t)o->host(0, TLP_HOST_PLUG_COUNT, 0, 0, 0, 0.0f), 0, 0, 0);
}
#endif

static intptr_t Dispatcher(struct plugin_object* object, int32_t opcode, int32_t index, intptr_t value,
                           void* pointer, float option) {
    struct test_object* o = (struct test_object*)object;
    (void)option;
    /* Events get an entry of their own, and the wake and sleep calls are left out so that the
       suite can compare the remaining opcodes as a fixed sequence. */
    if (opcode != TLP_EVENT && opcode != TLP_WAKE && opcode != TLP_CAN_SLEEP)
        Log(o->serial, LOG_DISPATCH, opcode, index, (int32_t)value, 0, 0);
    switch (opcode) {
    case TLP_SET_SAMPLE_RATE: o->sample_rate = option; return 0;
    case TLP_OPEN: {
        uint32_t now = (uint32_t)Host(o, TLP_HOST_CLOCK, 0, 0, 0);
#if TLP_KIND == TLP_GAIN
        Host(o, TLP_HOST_SEND_STATUS, GAIN_OUT, 2, (void*)(uintptr_t)now);
#elif TLP_KIND == TLP_VOICE
        struct plugin_object* other = 0;
        Host(o, TLP_HOST_SEND_STATUS, VOICE_OUT, 2, (void*)(uintptr_t)now);
        Host(o, TLP_HOST_PROTOTYPE, 0, 0, &other);
        Log(o->serial, LOG_LINK, TLP_HOST_PROTOTYPE, SerialOf(other), 0, 0, 0);
        /* Preset to the object itself, so that "no next clone" shows up only if the host really
           writes null. If it left the pointer alone, the log would hold the object's own serial
           instead of -1. */
        other = (struct plugin_object*)o;
        Host(o, TLP_HOST_NEXT_CLONE, 0, 0, &other);
        Log(o->serial, LOG_LINK, TLP_HOST_NEXT_CLONE, SerialOf(other), 0, 0, 0);
        Host(o, TLP_HOST_SET_TEXT, VOICE_LABEL, (intptr_t) "opened", 0);
        /* Read right after the call, so the entry is 1 only if the host has already changed the
           label by the time it returns. */
        Log(o->serial, LOG_TEXT_SET, o->label && strcmp(o->label, "opened") == 0, 0, 0, 0, 0);
#elif TLP_KIND == TLP_HOSTILE
        HostileCalls(o);
#endif
        (void)now;
        return 0;
    }
    case TLP_CLOSE:
        /* Expects the host to have set the label to null before this call. The 1 in b sets the
           entry apart from the one made at opening. */
        Log(o->serial, LOG_TEXT_SET, o->label == 0, 1, 0, 0, 0);
        return 0;
    case TLP_GET_IDENTIFIER: strcpy((char*)pointer, "TlFallback"); return 0;
    case TLP_GET_NAME: strcpy((char*)pointer, "Fallback Voice"); return 0;
    case TLP_LIST_PLUG: return ListPlug(o, index, (struct plugin_plug_record*)pointer);
    case TLP_EVENT: {
        const struct plugin_event_record* r = (const struct plugin_event_record*)pointer;
        Log(o->serial, LOG_EVENT, (int32_t)r->time, r->kind, r->param1, r->param2, r->payload);
        /* The event is copied and waits for the next Process call, which applies it at its own
           sample. With 64 waiting, further ones are still logged but no longer applied. */
        if (o->pending_count < 64) {
            struct pending_event* p = &o->pending[o->pending_count++];
            p->time = r->time;
            p->kind = r->kind;
            p->param1 = r->param1;
            p->param2 = r->param2;
            p->payload = r->payload;
        }
        return 0;
    }
    case TLP_GET_INFO: Describe((struct plugin_info_record*)pointer); return 0;
    case TLP_CAN_SLEEP: return 0;
    default: return 0;
    }
}

static void Apply(struct test_object* o, const struct pending_event* e) {
    if (e->kind == 0) { /* status change: the new value word */
        float v;
        /* The float travels as the bits of an integer, and copying them gives the value back
           without a conversion: 0x3F000000 becomes 0.5. */
        memcpy(&v, &e->param2, sizeof v);
#if TLP_KIND == TLP_GAIN
        if (e->payload == GAIN_GAIN) o->gain = v;
#elif TLP_KIND == TLP_VOICE
        if (e->payload == VOICE_LEVEL) o->level = v;
#endif
    } else if (e->kind == 2) { /* MIDI */
        /* For 0x7F4590 this gives status 0x90, note 69 and velocity 127. The low four bits, the
           channel, are ignored. */
        const int32_t status = e->param1 & 0xF0, note = (e->param1 >> 8) & 0x7F, velocity = (e->param1 >> 16) & 0x7F;
        if (status == 0x90 && velocity > 0) {
            o->frequency = 440.0 * pow(2.0, (note - 69) / 12.0);
            /* Level is taken over when a note starts, so a change during a note is heard only from
               the next one. */
            o->amplitude = o->level;
#if TLP_KIND == TLP_VOICE
            /* Asks for a time before the clock: the host may not go back. */
            Host(o, TLP_HOST_SEND_MIDI, VOICE_MIDI_OUT, e->param1, (void*)(uintptr_t)(e->time - 10));
            Host(o, TLP_HOST_SET_TEXT, VOICE_LABEL, (intptr_t) "playing a note whose name is longer than short", 0);
#endif
        } else if (status == 0x80 || status == 0x90) {
            /* A note-on with velocity 0 also ends the note. The note number is not compared, so
               the end of one note silences whichever is sounding. */
            o->amplitude = 0;
        }
    }
}

static inline void Process(struct plugin_object* object, int32_t offset, int32_t count) {
    struct test_object* o = (struct test_object*)object;
    const uint32_t start = (uint32_t)Host(o, TLP_HOST_BLOCK_START, 0, 0, 0) + (uint32_t)offset;
    int32_t done = 0, next = 0;
#if TLP_KIND == TLP_VOICE
    /* True in the second call only, as the counter goes up once per call. With blocks of 256 the
       clock is then 256, so the stops are asked for at 255 and 259 and the new start at 260. */
    if (o->processed == 1) {
        uint32_t now = (uint32_t)Host(o, TLP_HOST_CLOCK, 0, 0, 0);
        Host(o, TLP_HOST_SEND_STATUS, VOICE_OUT, 0, (void*)(uintptr_t)(now - 1));  /* too late: nothing */
        Host(o, TLP_HOST_SEND_STATUS, VOICE_OUT, 0, (void*)(uintptr_t)(now + 3));
        Host(o, TLP_HOST_SEND_STATUS, VOICE_OUT, 2, (void*)(uintptr_t)(now + 4));
    }
#endif
    o->processed++;
    while (done < count) {
        int32_t until = count;
        /* Applies what is due, then stops at the first event still ahead, so the queue has to be
           in time order. That event's position becomes the end of the stretch to render. */
        while (next < o->pending_count) {
            /* The unsigned difference read as signed stays right when the clock wraps, and a late
               event comes out negative and is applied at once. With start 256 and time 260 it is
               4, so samples 0 to 3 still use the old settings. */
            int32_t at = (int32_t)(o->pending[next].time - start);
            if (at > done) {
                until = at < count ? at : count;
                break;
            }
            Apply(o, &o->pending[next++]);
        }
        for (int32_t i = done; i < until; ++i) {
#if TLP_KIND == TLP_GAIN
            if (o->out) o->out[offset + i] = (o->in ? o->in[offset + i] : 0.0f) * o->gain;
#else
            if (o->out) o->out[offset + i] = (float)(o->amplitude * sin(o->phase));
            o->phase += 6.283185307179586 * o->frequency / (o->sample_rate > 0 ? o->sample_rate : 44100.0);
            /* One subtraction is enough while the frequency is below the sample rate, since a step
               is then less than a full turn. */
            if (o->phase > 6.283185307179586) o->phase -= 6.283185307179586;
#endif
        }
        done = until;
    }
    o->pending_count = 0;
}

#if TLP_KIND != TLP_NO_MAIN
/* The name has to be attached to a declaration, because GCC does not accept it on a function
   definition. */
TLP_EXPORT struct plugin_object* tlp_entry(tlp_host_fn host) TLP_MAIN_NAME;
TLP_EXPORT struct plugin_object* tlp_entry(tlp_host_fn host) {
#if TLP_KIND == TLP_NULL_MAIN
    (void)host;
    return 0;
#else
    /* The host never hands an object back: they come from a static pool,
     * so none is left behind on the heap. */
    static struct test_object pool[1024];
    struct test_object* o;
    char vendor[TLP_VENDOR_BUFFER_SIZE];
    /* Slots are not used again, so after 1024 objects the entry gives null, the same answer as the
       TLP_NULL_MAIN library. */
    if (next_serial >= (int32_t)(sizeof pool / sizeof pool[0])) return 0;
    o = &pool[next_serial];
    memset(o, 0, sizeof *o);
    o->base.magic = TLP_KIND == TLP_BAD_MAGIC ? 0x12345678u : TLP_MAGIC;
    o->base.dispatcher = &Dispatcher;
    o->base.process = &Process;
    o->serial = next_serial++;
    /* Has to be set before the vendor call below, which goes through this pointer. The magic and
       the two functions are also in place by then, as the host is handed the object during that
       call. */
    o->host = host;
    o->gain = 1.0f;
    o->level = 0.5f;
    /* A call from inside "main": the module being created answers. */
    Log(o->serial, LOG_MAIN_CALL, (int32_t)Host(o, TLP_HOST_VENDOR, 0, 0, vendor), 0, 0, 0, 0);
    return (struct plugin_object*)o;
#endif
}
#endif
