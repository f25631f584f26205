/*
 * Converts between the control's text and a list of points. Parsing is all or nothing: one bad
 * item drops the whole text in favour of the default.
 */
#include "editor/displays/envelope_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "dsp/shaping/decimal_text.h"

namespace tl::editor {

namespace {

// Reads an optional "S", then "(time,level)", until the text ends; every failed check gives
// nullopt, so no partial shape gets out.
std::optional<EnvelopeShape> ParseEnvelopeText(std::string_view text) {
    EnvelopeShape shape;
    const char* p = text.data();
    const char* end = p + text.size();
    auto skip = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    };
    auto number = [&](double* out) {
        const char* next;
        *out = dsp::ReadDecimal(p, end, &next);
        if (next == p || !std::isfinite(*out)) return false;
        p = next;
        return true;
    };
    skip();
    while (p < end) {
        bool sustain = false;
        if (*p == 'S' || *p == 's') {
            sustain = true;
            ++p;
            skip();
        }
        EnvelopePoint point;
        if (p == end || *p++ != '(' || !number(&point.time)) return std::nullopt;
        skip();
        if (p == end || *p++ != ',' || !number(&point.level)) return std::nullopt;
        skip();
        if (p == end || *p++ != ')') return std::nullopt;
        skip();
        // Equal times pass, which allows a vertical jump in level.
        if (point.time < 0.0 || (!shape.points.empty() && point.time < shape.points.back().time)) return std::nullopt;
        if (shape.points.size() == EnvelopeShape::kMaxPoints) return std::nullopt;
        point.level = std::clamp(point.level, -1.0, 1.0);
        // Taken before the push, so the size is the index this point will have; a later "S"
        // replaces an earlier one.
        if (sustain) shape.sustain = int32_t(shape.points.size());
        shape.points.push_back(point);
    }
    if (shape.points.empty()) return std::nullopt;
    return shape;
}

}  // namespace

EnvelopeShape EnvelopeShape::Parse(std::string_view text) {
    if (auto shape = ParseEnvelopeText(text)) return *shape;
    // Dereferenced unchecked, so kDefaultText must itself stay parseable.
    return *ParseEnvelopeText(kDefaultText);
}

std::string EnvelopeShape::Text() const {
    std::string text;
    char pair[96];
    for (size_t i = 0; i < points.size(); ++i) {
        if (int32_t(i) == sustain) text += 'S';
        // Writes six decimals, so finer differences are lost when the text is read back.
        std::snprintf(pair, sizeof pair, "(%f,%f)", points[i].time, points[i].level);
        text += pair;
    }
    return text;
}

}  // namespace tl::editor
