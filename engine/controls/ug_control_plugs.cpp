#include "engine/controls/ug_control_plugs.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_control_plugs::ListInterface(InterfaceList& list) {
    // A template only: the document creates the plugs (bare, value from the
    // document, named after what they connect to).
    list.Add(kTemplate, BarePlug(DR_OUT, DT_FSAMPLE, "hide this!", "0", "", IO_BARE | IO_VALUE_FROM_DOCUMENT | IO_COPIES_NAMES));
}

void ug_control_plugs::Open() {
    ug_base::Open();
    int32_t count = 0;
    for (const auto& p : plugs)
        if (p->datatype == DT_FSAMPLE && p->direction == DR_IN) ++count;
    watched_ = std::vector<Watched>(size_t(count));
    size_t i = 0;
    for (auto p = plugs.rbegin(); p != plugs.rend(); ++p) {
        if ((*p)->datatype != DT_FSAMPLE || (*p)->direction != DR_IN) continue;
        watched_[i].plug = p->get();
        watched_[i].samples = SampleBuffer(p->get());
        ++i;
    }
    SetRoutine(&ug_control_plugs::AverageRoutine);
    ScheduleRoutine(clock + ReportInterval(), static_cast<EventRoutine>(&ug_control_plugs::Report));
}

SampleTime ug_control_plugs::ReportInterval() const {
    return SampleTime(int32_t(master->sample_rate()) / kPollRate);
}

void ug_control_plugs::AverageRoutine(int32_t offset, int32_t count) {
    // Spans longer than the average (very large blocks) count only their
    // last kAverageLength samples, so the average stays a weighted mean.
    const int32_t used = std::min(count, kAverageLength);
    const int32_t first = offset + count - used;
    for (Watched& w : watched_) {
        float sum = 0.0f;
        for (int32_t i = 0; i < used; ++i) sum += w.samples[first + i];
        w.average = (sum + float(kAverageLength - used) * w.average) * 0.001f;
    }
}

void ug_control_plugs::Report() {
    bool changed = false;
    for (Watched& w : watched_) {
        if (std::fabs(w.reported.load() - w.average) < kReportThreshold) continue;
        w.reported.store(w.average);
        changed = true;
    }
    if (changed) master->QueueDocumentRefresh(this);
    ScheduleRoutine(clock + ReportInterval(), static_cast<EventRoutine>(&ug_control_plugs::Report));
}

}  // namespace tl
