/* The machine-level interface between the plug-in and an external module
 * library (a "tlp" file): the library object, the records both sides
 * exchange, and the operation codes of the dispatcher and the host callback.
 * Plain C, so that libraries written in C can include it.
 *
 * Widths: the product is a 32-bit x86 library, and there every field,
 * argument and result below is 32 bits wide at the offsets the static
 * assertions pin (cdecl, the default convention of that target). On 64-bit
 * targets only what must carry an address widens: address fields of the
 * records and the object, the reserved words of the object, the `value`
 * argument and the result of both functions (intptr_t), because host call 2
 * passes a text address in `value` and host calls 7 and 9 answer addresses.
 * Opcode and index stay 32-bit integers. */
#ifndef TL_PLUGINS_MODULE_LIBRARY_ABI_H
#define TL_PLUGINS_MODULE_LIBRARY_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TLP_MAGIC 0x544C507Bu
#define TLP_MAGIC_OLD 0x4C504C83u

struct plugin_object;

typedef intptr_t (*tlp_dispatcher_fn)(struct plugin_object* object, int32_t opcode, int32_t index, intptr_t value,
                                      void* pointer, float option);
typedef void (*tlp_process_fn)(struct plugin_object* object, int32_t buffer_offset, int32_t sample_count);
/* host_callback has the dispatcher's shape. */
typedef intptr_t (*tlp_host_fn)(struct plugin_object* object, int32_t opcode, int32_t index, intptr_t value,
                                void* pointer, float option);
/* The library's exported "main". */
typedef struct plugin_object* (*tlp_main_fn)(tlp_host_fn host);

/* Created by the library, never freed by the host. The host reads magic,
 * dispatcher and process, and writes host_handle once it accepted the
 * object; the reserved words belong to the library. */
struct plugin_object {
    uint32_t magic;
    tlp_dispatcher_fn dispatcher;
    intptr_t reserved1[4];
    void* host_handle;
    intptr_t reserved2[4];
    tlp_process_fn process;
};

/* Dispatcher opcodes (host to library). */
enum {
    TLP_OPEN = 0,
    TLP_CLOSE = 1,
    TLP_SET_SAMPLE_RATE = 2,
    TLP_SET_BLOCK_SIZE = 3,
    TLP_GET_IDENTIFIER = 4, /* 100-byte buffer */
    TLP_GET_NAME = 5,       /* 100-byte buffer */
    TLP_LIST_PLUG = 6,
    TLP_EVENT = 7,
    TLP_WAKE = 8,
    TLP_GET_INFO = 9,
    TLP_CAN_SLEEP = 10
};

/* Host callback opcodes (library to host). */
enum {
    TLP_HOST_SEND_STATUS = 0,
    TLP_HOST_IS_CONNECTED = 1,
    TLP_HOST_SET_TEXT = 2,
    TLP_HOST_CLOCK = 3,
    TLP_HOST_SEND_MIDI = 4,
    TLP_HOST_AUDIO_INPUTS = 5,
    TLP_HOST_AUDIO_OUTPUTS = 6,
    TLP_HOST_SAMPLE_BUFFER = 7,
    TLP_HOST_BLOCK_START = 8,
    TLP_HOST_TIME_INFO = 9,
    TLP_HOST_SLEEP = 10,
    TLP_HOST_VENDOR = 11, /* 50-byte buffer */
    TLP_HOST_PROTOTYPE = 12,
    TLP_HOST_NEXT_CLONE = 13,
    TLP_HOST_PLUG_COUNT = 14
};

#define TLP_NAME_BUFFER_SIZE 100
#define TLP_VENDOR_BUFFER_SIZE 50
#define TLP_MAX_TEXT_LENGTH 999

/* Filled by the library for TLP_LIST_PLUG. */
struct plugin_plug_record {
    void* value;           /* the library's variable for the plug's value */
    int32_t direction;     /* 0 in, 1 out, 2 container io, 3 parameter */
    int32_t datatype;      /* 0 enum (int16), 1 text (char*), 2 MIDI, 3 double, 4 bool (byte), 5 audio (float*), 6 float */
    const char* name;
    const char* default_value;
    const char* range_or_list;
    int32_t flags;
    int32_t unused;
};

/* Filled by the library for TLP_GET_INFO. */
struct plugin_info_record {
    const char* name;
    const char* identifier; /* null: the host asks with TLP_GET_NAME and TLP_GET_IDENTIFIER */
    const char* help;
    int32_t engine_flags;
    int32_t unused;
};

/* Built by the host for TLP_EVENT. */
struct plugin_event_record {
    uint32_t time;
    int32_t kind;
    int32_t param1;
    int32_t param2;
    int32_t payload; /* a status change: the index of the input plug */
    int32_t zero;
};

#ifdef __cplusplus
}  /* extern "C" */

#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(plugin_object, dispatcher) == 4);
static_assert(offsetof(plugin_object, host_handle) == 24);
static_assert(offsetof(plugin_object, process) == 44);
static_assert(sizeof(plugin_plug_record) == 32);
static_assert(offsetof(plugin_plug_record, direction) == 4);
static_assert(offsetof(plugin_plug_record, datatype) == 8);
static_assert(offsetof(plugin_plug_record, name) == 12);
static_assert(offsetof(plugin_plug_record, default_value) == 16);
static_assert(offsetof(plugin_plug_record, range_or_list) == 20);
static_assert(offsetof(plugin_plug_record, flags) == 24);
static_assert(sizeof(plugin_info_record) == 20);
static_assert(offsetof(plugin_info_record, identifier) == 4);
static_assert(offsetof(plugin_info_record, help) == 8);
static_assert(offsetof(plugin_info_record, engine_flags) == 12);
#endif
static_assert(sizeof(plugin_event_record) == 24);
static_assert(offsetof(plugin_event_record, payload) == 16);
#endif

#endif
