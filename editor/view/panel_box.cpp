#include "editor/view/panel_box.h"

#include <algorithm>

#include "editor/skin/skin.h"
#include "editor/skin/skin_files.h"
#include "editor/visual/stored_rect.h"

namespace tl::editor {

CPanelBoxWnd::CPanelBoxWnd(doc::CPanelBox2& box) : box_(box) { rect_ = StoredRect(box, kViewPanel).value_or(rect_); }

void CPanelBoxWnd::open() {
    if (is_open()) return;
    lines_ = get_bitmap(get_skin(), "lines", kImageColour);
    if (lines_ == nullptr) return;
    set_rect(StoredRect(box_, kViewPanel).value_or(rect_));
    CPaintObject::open();
}

// The image "lines": its first frame (W by H) holds the four corners, each
// W/2 by H/2 (the right ones from W/2 + 1, the lower ones from H/2 + 1);
// the strip below it (T rows) holds a horizontal line with ends of E
// pixels, the strip right of it (T columns) a vertical line with ends of E
// pixels, T being the image's width less W and E its segment count.
void CPanelBoxWnd::draw_self(Canvas& canvas) {
    if (lines_ == nullptr) return;
    const auto* anim = dynamic_cast<const doc::CAnimBitmap*>(lines_);
    // Sizes from a document may be anything: each is held to the image.
    const int32_t W = std::clamp(anim ? anim->frame_size.x : lines_->width, 0, lines_->width);
    const int32_t H = std::clamp(anim ? anim->frame_size.y : lines_->height, 0, lines_->height);
    const int32_t T = lines_->width - W;
    if (W <= 0 || H <= 0 || T <= 0) return;
    const int32_t E = std::clamp(anim ? anim->segment_count : 0, 0, W / 2);
    const int32_t hw = W / 2, hh = H / 2;
    const doc::SkinInfo* skin = get_skin();
    const int32_t C = get_char_size(get_font_info(skin, "panel_group")).y;
    const Rect client = get_client_rect();
    // The outer edge of the frame: the top line runs through the middle of
    // the title's line of text.
    const Rect o{client.left, client.top + C / 2, client.right, client.bottom};
    const doc::CSkinBitmap& image = *lines_;

    canvas.push_clip(client);
    const Rect clip = canvas.clip_box();
    // Pieces repeated from `from` to `to`, only those the clip shows.
    auto pieces = [](int32_t from, int32_t to, int32_t piece, int32_t clip_from, int32_t clip_to, auto&& each) {
        if (piece <= 0) return;
        int32_t at = from;
        if (clip_from > from) at = from + (clip_from - from) / piece * piece;
        for (const int32_t end = std::min(to, clip_to); at < end; at += piece) each(at, std::min(piece, to - at));
    };
    auto across = [&](int32_t x0, int32_t x1, int32_t y) {
        pieces(x0, x1, W - 2 * E, clip.left, clip.right,
               [&](int32_t x, int32_t n) { draw(image, canvas, x, y, n, T, E, H); });
    };
    auto down = [&](int32_t x, int32_t y0, int32_t y1) {
        pieces(y0, y1, H - 2 * E, clip.top, clip.bottom,
               [&](int32_t y, int32_t n) { draw(image, canvas, x, y, T, n, W, E); });
    };

    draw(image, canvas, o.left, o.top, hw, hh, 0, 0);
    draw(image, canvas, o.right - hw, o.top, hw, hh, hw + 1, 0);
    draw(image, canvas, o.left, o.bottom - hh, hw, hh, 0, hh + 1);
    draw(image, canvas, o.right - hw, o.bottom - hh, hw, hh, hw + 1, hh + 1);

    int32_t top_from = o.left + hw;
    if (!box_.caption.empty()) {
        draw(image, canvas, top_from, o.top, E, T, W - E, H);  // the line ends before the title
        const TextState saved = begin_text(skin, canvas, "panel_group", kAlignLeft | kAlignTop);
        const int32_t text_x = o.left + hw + 2 * E;
        canvas.text_out(text_x, o.top + T / 2 - C / 2, box_.caption);
        const int32_t text_width = canvas.text_extent(box_.caption).x;
        end_text(canvas, saved);
        top_from = std::min(text_x + text_width + E, o.right - hw - E);
        draw(image, canvas, top_from, o.top, E, T, 0, H);  // and starts again after it
        top_from += E;
    }
    across(top_from, o.right - hw, o.top);
    across(o.left + hw, o.right - hw, o.bottom - T);
    down(o.left, o.top + hh, o.bottom - hh);
    down(o.right - T, o.top + hh, o.bottom - hh);
    canvas.pop_clip();
}

}  // namespace tl::editor
