// Owner of a time-ordered event queue: base of the scheduler and of every
// module. The queue is an intrusive list of pool records.
#pragma once

#include <cstdint>

#include "engine/engine_types.h"
#include "engine/ug_event.h"

namespace tl {

class TlAudioMaster;

class EventProcessor {
public:
    EventProcessor() = default;
    EventProcessor(const EventProcessor&) = delete;
    EventProcessor& operator=(const EventProcessor&) = delete;
    // Returns queued events to the master's pool.
    virtual ~EventProcessor();

    // Audio thread: a cross-thread notification (code, value) arrived.
    virtual void OnUiNotify(int32_t code, int32_t value) {}
    // Audio thread: handle one event (the caller frees it afterwards).
    virtual void HandleEvent(ug_event* e) {}

    // Audio thread (or construction): insert after every event with a time
    // less than or equal to e's, so equal times keep their order.
    void AddEvent(ug_event* e);
    // Audio thread (or construction): free every queued event.
    void ClearEvents();

    bool HasEvents() const { return events_head_ != nullptr; }
    ug_event* FirstEvent() const { return events_head_; }
    ug_event* LastEvent() const { return events_tail_; }
    // Unlinks e from the queue (the caller owns it afterwards).
    void RemoveEvent(ug_event* e);

    uint32_t flags = 0;
    SampleTime clock = 0;  // the time up to which this processor has run
    TlAudioMaster* master = nullptr;

private:
    ug_event* events_head_ = nullptr;
    ug_event* events_tail_ = nullptr;
};

}  // namespace tl
