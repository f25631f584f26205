#include "engine/event_processor.h"

#include "engine/tl_audio_master.h"

namespace tl {

EventProcessor::~EventProcessor() { ClearEvents(); }

void EventProcessor::AddEvent(ug_event* e) {
    // Most events are dated at or after the last queued one: check the tail
    // first so a burst of MIDI appends in constant time.
    ug_event* after = events_tail_;
    while (after && after->time > e->time) after = after->prev;
    e->prev = after;
    e->next = after ? after->next : events_head_;
    if (e->next)
        e->next->prev = e;
    else
        events_tail_ = e;
    if (after)
        after->next = e;
    else
        events_head_ = e;
}

void EventProcessor::RemoveEvent(ug_event* e) {
    if (e->prev)
        e->prev->next = e->next;
    else
        events_head_ = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        events_tail_ = e->prev;
    e->prev = e->next = nullptr;
}

void EventProcessor::ClearEvents() {
    while (ug_event* e = events_head_) {
        RemoveEvent(e);
        // A module's master outlives it; the master clears its own queue
        // before its pool goes.
        if (master) master->FreeEvent(e);
    }
}

}  // namespace tl
