/*
 * Parses the two line-based text formats of a skin folder. Both readers split the text into lines
 * and the lines into tokens, take the first token as the key and skip keys they do not know or
 * that lack values. Descriptor lines write straight into the image, so a later line overrides an
 * earlier one. Font lines write to the category opened last, which makes their order in the file
 * matter. Numbers in both go through one forgiving reader that does not fail.
 */
#include "editor/skin/skin_descriptor.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace tl::editor {

namespace {

// Counting '\r' as a separator keeps it off the last token of lines that end in "\r\n".
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // The test is <= so that the text after a final newline still counts as a line: "a\nb\n" gives
    // "a", "b" and an empty one, which the readers skip.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Descriptor tokens: split at spaces and commas; a token starting with ";"
// ends the line.
std::vector<std::string_view> DescriptorTokens(std::string_view line) {
    // The tokens are views into the caller's text and are valid as long as it is. A ";" ends the
    // line just at the start of a token, so "a;b" stays one token.
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        if (i >= line.size() || line[i] == ';') break;
        const size_t start = i;
        while (i < line.size() && !IsSeparator(line[i])) ++i;
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// "global.txt" tokens: as above, but a token opening with a quote runs to
// the matching quote and keeps its spaces and commas.
std::vector<std::string> QuotedTokens(std::string_view line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        if (i >= line.size() || line[i] == ';') break;
        std::string token;
        if (line[i] == '"' || line[i] == '\'') {
            const char quote = line[i];
            const size_t close = line.find(quote, i + 1);
            // An unclosed quote takes the rest of the line, and the trimming below then drops a
            // '\r' caught in it.
            const size_t end = close == std::string_view::npos ? line.size() : close;
            token = std::string(line.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            const size_t start = i;
            while (i < line.size() && !IsSeparator(line[i])) ++i;
            token = std::string(line.substr(start, i - start));
        }
        while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// A decimal number as the C library's atoi reads it, saturating instead of
// overflowing: optional sign, digits, anything after them ignored.
int32_t Number(std::string_view s, int base = 10) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = char(std::tolower(static_cast<unsigned char>(s[i])));
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else break;
        // Capping at each digit keeps the product far inside 64 bits. Decimal 5000000000 stops at
        // 4294967295 here and ends as 2147483647 after the clamp below.
        v = std::min<int64_t>(v * base + digit, int64_t(UINT32_MAX));
    }
    // Hexadecimal keeps all 32 bits and ignores a sign: FFFFFFFF comes back as -1, which the
    // colour code casts back to unsigned.
    if (base == 16) return int32_t(uint32_t(v));
    v = negative ? -v : v;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Must run after width and height are set, since they become the frame size, and before
// ApplyDescriptor, whose results it would overwrite.
void SetDescriptorDefaults(doc::CAnimBitmap& image) {
    image.segment_count = 5;
    image.mode_letter = 0;
    image.range_high = 50;
    image.range_low = 0;
    image.handle_rect = {0, 0, 10, 10};
    image.frame_size = {image.width, image.height};
    image.last_frame = 0;
    image.control_type = 1;
}

DescriptorExtras ApplyDescriptor(std::string_view text, doc::CAnimBitmap& image) {
    DescriptorExtras extras;
    for (std::string_view line : Lines(text)) {
        const std::vector<std::string_view> t = DescriptorTokens(line);
        if (t.empty()) continue;
        // Keys and type words are compared exactly, case included. An unknown type word leaves
        // control_type as it was.
        const std::string_view key = t[0];
        const size_t values = t.size() - 1;
        if (key == "type" && values >= 1) {
            if (t[1] == "slider") image.control_type = 0;
            else if (t[1] == "knob" || t[1] == "animated") image.control_type = 1;
            else if (t[1] == "button") image.control_type = 2;
            else if (t[1] == "bargraph") image.control_type = 3;
        }
        if (key == "frame_size" && values >= 2) {
            const int32_t w = Number(t[1]), h = Number(t[2]);
            // A frame of no size would leave nothing to draw and no frame count.
            if (w > 0 && h > 0) {
                image.frame_size = {w, h};
                // An image 320 high with frames of 32 has the last frame 320 / 32 - 1 = 9. A
                // remainder too short for a frame is not counted.
                image.last_frame = std::max(image.height / h - 1, 0);
                extras.frame_size_given = true;
            }
        }
        if (key == "handle_rect" && values >= 4)
            image.handle_rect = {Number(t[1]), Number(t[2]), Number(t[3]), Number(t[4])};
        // Both keys fill the same two fields, low value first, so the later line wins if a file
        // has both.
        if ((key == "handle_range" || key == "segment") && values >= 2) {
            image.range_low = Number(t[1]);
            image.range_high = Number(t[2]);
        }
        if ((key == "orientation" || key == "tiled" || key == "mouse_response") && values >= 1 && !t[1].empty()) {
            // The first letter alone decides: a word starting with f or h gives 1. The three keys
            // share one field, so the last such line counts.
            switch (t[1][0]) {
                case 'f': image.mode_letter = 1; break;
                case 't': image.mode_letter = 0; break;
                case 'h': image.mode_letter = 1; break;
                case 'c': image.mode_letter = 2; break;
                case 's': image.mode_letter = 4; break;
                case 'r': image.mode_letter = 3; break;
                default: break;
            }
        }
        if ((key == "line_end_length" || key == "segment_count") && values >= 1) image.segment_count = Number(t[1]);
        if (key == "transparent_pixel" && values >= 2) extras.transparent_pixel = Point{Number(t[1]), Number(t[2])};
    }
    return extras;
}

std::vector<std::unique_ptr<doc::SkinFontInfo>> ReadFontCategories(std::string_view text,
                                                                   const std::vector<std::string>& installed_families) {
    std::vector<std::unique_ptr<doc::SkinFontInfo>> categories;
    doc::SkinFontInfo scratch;  // takes the lines before the first category
    doc::SkinFontInfo* current = &scratch;
    for (std::string_view line : Lines(text)) {
        const std::vector<std::string> t = QuotedTokens(line);
        // A key without a value is skipped, so t[1] exists in the branches below.
        if (t.size() < 2) continue;
        const std::string& key = t[0];
        if (key == "FONT_CATEGORY") {
            auto category = std::make_unique<doc::SkinFontInfo>();
            category->category = t[1];
            for (char& c : category->category) c = char(std::tolower(static_cast<unsigned char>(c)));
            category->face = "Arial";
            category->size = 12;
            category->colour = 7368959;
            // The pointer is taken before the move empties category. It stays valid as the vector
            // grows, because the vector moves the owners and not the objects.
            current = category.get();
            categories.push_back(std::move(category));
        } else if (key == "font-family") {
            // When none of the faces is installed, the category keeps the face it had, "Arial"
            // unless an earlier line changed it. A match is stored as the file spells it.
            for (size_t i = 1; i < t.size(); ++i) {
                const auto installed = std::find_if(installed_families.begin(), installed_families.end(),
                                                    [&](const std::string& f) { return SameIgnoringCase(f, t[i]); });
                if (installed != installed_families.end()) {
                    current->face = t[i];
                    break;
                }
            }
        } else if (key == "font-size") {
            // Trailing text is ignored, so "12px" gives 12.
            current->size = Number(t[1]);
        } else if (key == "font-color") {
            // A quoted empty value is a token of no length, hence the test before t[1][0].
            // "#FF0000" is read as hexadecimal after the sign, while a value without "#" is
            // decimal.
            current->colour = !t[1].empty() && t[1][0] == '#' ? uint32_t(Number(std::string_view(t[1]).substr(1), 16))
                                             : uint32_t(Number(t[1]));
        }
    }
    return categories;
}

}  // namespace tl::editor
