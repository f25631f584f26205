/*
 * Turns a text of points such as "(0.1,10)S(0.5,5)(1,0)" into envelope segments, each a target
 * level with the rate that leads to it. ReadPoints collects points up to the first that does not
 * parse, SegmentsFromPointsText turns the differences between them into rates, and LayoutOf finds
 * the sustain and end segments in the finished table.
 */
#include "dsp/envelopes/envelope_segment_list.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace tl::dsp {

namespace {

struct Point {
    double time;
    double level;
    bool sustain;
};

// Reads "(t,l)" at text[pos]; false when it is not there.
bool ReadPoint(const std::string& text, size_t& pos, Point& point) {
    auto skip_spaces = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    };
    auto number = [&](double& value) {
        const char* start = text.c_str() + pos;
        char* end = nullptr;
        value = std::strtod(start, &end);
        // strtod also accepts "inf" and "nan"; a point holding either ends the list just as a
        // syntax error does.
        if (end == start || !std::isfinite(value)) return false;
        pos += size_t(end - start);
        return true;
    };
    auto expect = [&](char c) {
        skip_spaces();
        if (pos >= text.size() || text[pos] != c) return false;
        ++pos;
        return true;
    };
    point.sustain = false;
    skip_spaces();
    if (pos < text.size() && (text[pos] == 'S' || text[pos] == 's')) {
        point.sustain = true;
        ++pos;
    }
    return expect('(') && number(point.time) && expect(',') && number(point.level) && expect(')');
}

std::vector<Point> ReadPoints(std::string_view text) {
    const std::string copy(text);  // strtod needs a terminated string
    std::vector<Point> points;
    size_t pos = 0;
    Point p{};
    while (ReadPoint(copy, pos, p)) points.push_back(p);
    return points;
}

}  // namespace

EnvelopeSegments SegmentsFromPointsText(std::string_view text) {
    std::vector<Point> points = ReadPoints(text);
    // The default points step in only when the very first point fails; a later failure keeps those
    // already read.
    if (points.empty()) points = ReadPoints(kDefaultEnvelopePoints);
    EnvelopeSegments table;
    table.reserve(points.size() + 1);
    double time = 0.0;
    double level = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        EnvelopeSegment s;
        s.level = float(p.level);
        // From (0.1,10) to (0.5,5) the rate is 5 / 0.4 = 12.5. The 0.0001 floor prevents a
        // division by zero when two points share a time.
        s.rate = float(std::fabs(p.level - level) / std::fmax(std::fabs(p.time - time), 0.0001));
        s.kind = p.sustain ? kSegmentSustain : i + 1 == points.size() ? kSegmentEnd : kSegmentOrdinary;
        table.push_back(s);
        time = p.time;
        level = p.level;
    }
    // Ensures the table has an end segment even when the last point is a sustain and was marked as
    // that instead.
    table.push_back({0.0f, 10.0f, kSegmentEnd});
    return table;
}

SegmentLayout LayoutOf(const EnvelopeSegments& segments) {
    SegmentLayout layout;
    layout.end = int32_t(segments.size()) - 1;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].kind == kSegmentEnd) {
            layout.end = int32_t(i);
            break;
        }
    }
    // Having no break, this loop keeps the last sustain, whereas the one above stops at the first
    // end.
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].kind == kSegmentSustain) layout.sustain = int32_t(i);
    // Without a sustain point, both indexes name the end segment.
    if (layout.sustain < 0) layout.sustain = layout.end;
    return layout;
}

}  // namespace tl::dsp
