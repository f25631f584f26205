/*
 * Turns a value into a pixel offset within a skin image, and mouse or key input back into a value.
 * Input ends in set_value, which stores the value, hands it to Commit and lets UpdatePosition
 * derive position_; a bound parameter answers through on_value_changed, which overwrites the
 * value. draw_self works from position_ alone. The image is looked up on the first open or size
 * request, and until then the input handlers and drawing do nothing. Press sets kRedrawNow and
 * Release clears it, so changes during a mouse drag are painted at once.
 */
#include "editor/controls/bitmap_control.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/skin/skin.h"
#include "editor/skin/skin_files.h"

namespace tl::editor {

namespace {

// The value as a whole percent, 0 to 100.
int32_t WholePercent(float percent) {
    // Written as a negated test so that NaN, which compares false with everything, also gives 0
    // and never reaches lround.
    if (!(percent > 0.f)) return 0;
    return percent >= 100.f ? 100 : int32_t(std::lround(percent));
}

}  // namespace

CMyBmpCtrl::CMyBmpCtrl(std::string image_name, std::unique_ptr<control_mapper_bmc> binding, bool toggle)
    : toggle_(toggle), image_name_(std::move(image_name)), binding_(std::move(binding)) {
    flags_ |= kCentreInCell | kHasToolTip | kToolTipFromParent;
    // The mapper needs this pointer to report parameter changes; the destructor takes it back
    // before the control is gone.
    if (binding_) binding_->set_control(this);
}

// Leaves binding_ null, so the base Commit does nothing here and a derived class has to override
// it to pass values on. Setting full_ to 1 is what switches the other methods to the normalised
// rules.
CMyBmpCtrl::CMyBmpCtrl(std::string image_name, bool toggle, NormalisedValue)
    : toggle_(toggle), image_name_(std::move(image_name)), full_(1.f) {
    flags_ |= kCentreInCell | kHasToolTip | kToolTipFromParent;
}

// Drags and arrow keys limit their result here, because set_value itself does not check the range.
float CMyBmpCtrl::Clamp(float v) const { return std::clamp(v, 0.f, full_); }

const doc::CAnimBitmap* CMyBmpCtrl::FindImage(const std::string& name) {
    return dynamic_cast<const doc::CAnimBitmap*>(get_bitmap(get_skin(), name, kImageColour));
}

void CMyBmpCtrl::Commit(float value) {
    if (binding_) binding_->set_normalised(value * 0.01f);
}

void CMyBmpCtrl::DrawPart(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    draw(*image_, canvas, x, y, w, h, sx, sy);
}

CMyBmpCtrl::~CMyBmpCtrl() {
    // The mapper may still be told of changes while it goes.
    if (binding_) binding_->set_control(nullptr);
}

bool CMyBmpCtrl::LoadImage() {
    if (image_ == nullptr && !image_tried_) {
        // Set before the lookup so that a failed search is final: later calls return false without
        // searching the skin again.
        image_tried_ = true;
        image_ = FindImage(image_name_);
    }
    return image_ != nullptr;
}

// Whole percents select the frame on bound controls, the exact value on normalised ones. Adding 50
// before dividing by 100 rounds to nearest: value 50 with last_frame 31 gives (1550 + 50) / 100 =
// 16.
int32_t CMyBmpCtrl::FrameFor(float value) const {
    if (image_ == nullptr) return 0;
    if (full_ == 1.f) return int32_t(std::floor(image_->last_frame * std::clamp(double(value), 0.0, 1.0) + 0.5));
    return (WholePercent(value) * image_->last_frame + 50) / 100;
}

int32_t CMyBmpCtrl::frame() const {
    const int32_t h = image_ ? image_->frame_size.y : 0;
    // The height test avoids a division by zero when there is no image or its frames are empty.
    return h > 0 ? position_ / h : 0;
}

int32_t CMyBmpCtrl::PositionFor(float value) const {
    if (image_ == nullptr) return 0;
    const doc::CAnimBitmap& im = *image_;
    const bool normalised = full_ == 1.f;
    // The value as a fraction of its range, so the cases below work alike for 0 to 100 and 0 to 1.
    const double v = double(value) / full_;
    const int32_t p = WholePercent(float(v * 100));
    switch (im.control_type) {
        case kKnobImage: {
            if (wrap_scale_ == 0.f) return FrameFor(value) * im.frame_size.y;
            double g = v * wrap_scale_ + wrap_offset_;
            // One turn is added or taken off, then the clamp catches what is still outside. Value
            // 80 with scale 1 and offset 0.5 gives 1.3, which becomes 0.3; with last_frame 9 that
            // makes f 3.5 and selects frame 3.
            if (g < 0) g += 1;
            if (g > 1) g -= 1;
            g = std::clamp(g, 0.0, 1.0);
            const double f = g * (im.last_frame + 1) + 0.5;
            if (f > im.last_frame) return 0;
            // The normalised controls move between whole frames too.
            return normalised ? int32_t(f * im.frame_size.y + 0.5) : int32_t(f) * im.frame_size.y;
        }
        case kSliderImage: {
            // A vertical slider counts down from range_high because y grows downwards. With a
            // range of 10 to 60, 30 percent puts a horizontal handle at 25 and a vertical one at
            // 45.
            const double span = double(im.range_high) - im.range_low;
            return im.mode_letter != kDragVertical ? int32_t(im.range_low + p * span / 100.0)
                                                   : int32_t(im.range_high - p * span / 100.0);
        }
        case kBarGraphImage:
            if (normalised)
                return int32_t((im.segment_count + 1) * std::clamp(v, 0.0, 1.0) * im.range_high + im.range_low - 1 + 0.5);
            // The cast comes before the multiplication, so the bar grows by whole segments. With
            // 10 segments, range_high 4 and range_low 2, half the range gives int(5.5) * 4 + 2 - 1
            // = 21. The normalised branch above multiplies first and moves by single pixels,
            // giving 23.
            return int32_t((im.segment_count + 1) * std::clamp(v, 0.0, 1.0)) * im.range_high + im.range_low - 1;
        default:
            return int32_t(std::lround(value));
    }
}

void CMyBmpCtrl::UpdatePosition() {
    const int32_t position = PositionFor(value_);
    // Values that land on the same frame or handle place cost no redraw.
    if (position == position_) return;
    position_ = position;
    if (!is_open()) return;
    // While a press or key is being handled, the parent paints the control immediately instead of
    // waiting for the invalidated area to be repainted.
    if ((flags_ & kRedrawNow) && parent_ != nullptr)
        parent_->redraw_child_now(this);
    else
        invalidate(get_client_rect());
}

// The value is stored before Commit, so a binding that answers during that call can replace it and
// the final UpdatePosition works from the replacement. On a closed control the value is kept but
// not committed.
void CMyBmpCtrl::set_value(float value) {
    if (value == value_) return;
    value_ = value;
    // The binding's notification shows what the parameter made of it; a
    // binding whose parameter has gone leaves the control showing the user's value.
    if (is_open()) Commit(value);
    UpdatePosition();
}

void CMyBmpCtrl::on_value_changed() {
    if (!binding_) return;
    value_ = binding_->get_normalised() * 100.f;
    UpdatePosition();
}

void CMyBmpCtrl::show_normalised(float value) {
    value_ = value * 100.f;
    UpdatePosition();
}

Point CMyBmpCtrl::get_min_size() {
    // Loads the image here as well, so the size is right even when it is asked for before open().
    LoadImage();
    if (image_ == nullptr) return {20, 20};
    return {image_->frame_size.x, image_->frame_size.y};
}

std::string CMyBmpCtrl::get_tooltip_text() const { return binding_ ? binding_->get_tooltip_text() : std::string(); }

void CMyBmpCtrl::open() {
    if (is_open()) return;
    LoadImage();
    if (binding_) value_ = binding_->get_normalised() * 100.f;
    // A bar graph only shows: it is never hit and takes no input.
    if (image_ != nullptr && image_->control_type == kBarGraphImage) flags_ |= kHitChildren;
    CPaintObject::open();
    // Assigned directly, not through UpdatePosition, so opening asks for no redraw. It needs the
    // image and the value loaded above, since PositionFor gives 0 without an image.
    position_ = PositionFor(value_);
}

void CMyBmpCtrl::draw_self(Canvas& canvas) {
    if (!is_open() || image_ == nullptr) return;
    const doc::CAnimBitmap& im = *image_;
    const int32_t w = im.frame_size.x, h = im.frame_size.y;
    switch (im.control_type) {
        case kKnobImage:
            // Frames are stacked vertically in the image, so the position serves directly as the
            // source row.
            DrawPart(canvas, 0, 0, w, h, 0, position_);
            break;
        case kSliderImage: {
            // The first frame is the slider's background; the handle is then copied over it from
            // its own rectangle in the same image.
            DrawPart(canvas, 0, 0, w, h, 0, 0);
            const Rect& handle = im.handle_rect;
            const int32_t hw = handle.right - handle.left, hh = handle.bottom - handle.top;
            if (im.mode_letter != kDragVertical) {
                DrawPart(canvas, position_, handle.top, hw, hh, handle.left, handle.top);
            } else {
                // A handle above the top is cut there.
                const int32_t cut = std::max(0, -position_);
                // Destination, height and source move together: at position -3 the handle is drawn
                // from y 0, three rows shorter, starting at its fourth row.
                DrawPart(canvas, handle.left, position_ + cut, hw, hh - cut, handle.left, handle.top + cut);
            }
            break;
        }
        case kBarGraphImage: {
            // Lit frame above the unlit one: the bottom rows lit, the rest unlit.
            const int32_t lit = std::clamp(position_, 0, h);
            // With h 40 and 10 lit rows, rows 30 to 39 come from the same rows of the first frame,
            // and rows 0 to 29 from the second frame, which starts at source row 40.
            if (lit > 0) DrawPart(canvas, 0, h - lit, w, lit, 0, h - lit);
            if (h - lit > 0) DrawPart(canvas, 0, 0, w, h - lit, 0, h);
            break;
        }
        default:
            break;
    }
}

void CMyBmpCtrl::Press() {
    flags_ |= kRedrawNow;
    if (mode() == kPressRelease) {
        // A toggle that is on goes to 0; otherwise a press gives the full value, which Release
        // takes back unless the control is a toggle.
        set_value(toggle_ && value_ != 0.f ? 0.f : full_);
    } else if (mode() == kStepFrames) {
        // Advance to the next frame that shows, wrapping after the last; a
        // frame that whole percent steps cannot select is passed over, at
        // most once round.
        const int32_t last = image_->last_frame;
        // A single frame leaves nothing to step to, and the divisions by last below need it above
        // zero.
        if (last <= 0) {
            set_value(0.f);
        } else {
            const int32_t shown = FrameFor(value_);
            int32_t next = shown;
            float v = value_;
            for (int32_t i = 0; i <= last; ++i) {
                next = next >= last ? 0 : next + 1;
                // The percent form truncates: with last 200, next 1 gives 0 percent, which still
                // shows frame 0, so the loop goes on to next 2, whose 1 percent shows frame 2.
                v = full_ == 1.f ? float(next) / float(last) : float((next * 100) / last);
                if (FrameFor(v) != shown) break;
            }
            set_value(v);
        }
    }
}

void CMyBmpCtrl::Release() {
    // The flag is cleared only after this, so the return to 0 is painted at once too.
    if (mode() == kPressRelease && !toggle_ && value_ != 0.f) set_value(0.f);
    flags_ &= ~kRedrawNow;
}

void CMyBmpCtrl::handle_mouse_down(uint32_t flags, Point p) {
    if (image_ == nullptr || (flags_ & kDisplayOnly)) return;
    // The move and up handlers ignore the control unless it holds the capture, so this is what
    // starts a drag.
    capture_mouse();
    Press();
    last_point_ = p;
    drag_vote_ = 0.f;
    set_focus();
}

void CMyBmpCtrl::handle_mouse_up(uint32_t flags, Point p) {
    if (capturing() != this) return;
    CPaintObject::handle_mouse_up(flags, p);
    Release();
}

void CMyBmpCtrl::handle_mouse_move(uint32_t flags, Point p) {
    if (capturing() != this || image_ == nullptr) return;
    const float dx = float(p.x - last_point_.x), dy = float(p.y - last_point_.y);
    const bool fine = (flags & kMouseControl) != 0;
    float v = value_;
    switch (mode()) {
        case kDragVertical:
        case kDragHorizontal: {
            // 200 pixels sweep the range, 1000 with Control.
            const float sensitivity = (fine ? 0.001f : 0.005f) * full_;
            // Moving up lowers y, hence the minus sign. Forty pixels change a percent value by 40
            // * 0.005 * 100 = 20.
            v = Clamp(mode() == kDragHorizontal ? value_ + sensitivity * dx : value_ - sensitivity * dy);
            break;
        }
        case kDragRotary: {
            // Circular movement around the centre or straight vertical
            // movement, whichever the recent moves vote for.
            const Rect r = get_client_rect();
            const float cx = r.width() * 0.5f, cy = r.height() * 0.5f;
            const float x = p.x - cx, y = p.y - cy, x0 = last_point_.x - cx, y0 = last_point_.y - cy;
            float a = std::atan2(y, x) - std::atan2(y0, x0);
            // Crossing the left side makes atan2 jump by a full turn; going from 179 to -179
            // degrees gives -358, which this pair of tests turns into +2.
            if (a > std::numbers::pi_v<float>) a -= 2 * std::numbers::pi_v<float>;
            if (a < -std::numbers::pi_v<float>) a += 2 * std::numbers::pi_v<float>;
            // Near the centre a small move makes a large angle, so the turn is weighted by the
            // distance from it, reaching full weight towards the edge. There a whole turn gives u
            // about 126, a little more than the percent range.
            const float w = std::min(2 * (std::fabs(x) + std::fabs(y)) / float(r.width() + r.height()), 1.f);
            const float u = a * w * 20;
            // Discounts vertical movement away from the centre column: 0.6 at 4 pixels to the side
            // and 0 from 10 pixels on, where any turn wins the vote.
            const float q = std::max(1 - std::min(std::fabs(x), 10.f) * 0.1f, 0.f);
            if (full_ == 1.f) {
                // Normalised controls hold on to a decision longer, and the
                // Control key makes both kinds of move fine.
                drag_vote_ = std::fabs(u) > std::fabs(q * dy) ? drag_vote_ * 0.9f + 0.1f : drag_vote_ * 0.9f - 0.1f;
                const float step = drag_vote_ > 0 ? u : -dy;
                v = Clamp(value_ + step * (fine ? 0.1f : 1.f) * 0.01f);
                break;
            }
            // The vote stays between -1 and 1, and its sign picks the kind of move. From 1, three
            // opposing moves flip it here (0.5, 0.125, -0.156); the 0.9 weighting above takes
            // seven.
            drag_vote_ = std::fabs(u) > std::fabs(q * dy) ? drag_vote_ * 0.75f + 0.25f : drag_vote_ * 0.75f - 0.25f;
            v = Clamp(drag_vote_ > 0 ? value_ + u : value_ - (fine ? 0.1f * dy : dy));
            break;
        }
        default:
            break;
    }
    if (v != value_) set_value(v);
    // Kept for each move, so the next one measures from here and not from where the button went
    // down.
    last_point_ = p;
}

void CMyBmpCtrl::handle_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    CPaintObject::handle_key_down(key, repeat, flags);
    if (image_ == nullptr) return;
    if (mode() == kPressRelease && key == kKeySpace) {
        Press();
        return;
    }
    // Stepping controls ignore the arrow keys; their frames advance only through Press.
    if (mode() == kStepFrames) return;
    flags_ |= kRedrawNow;
    if (key == kKeyUp || key == kKeyRight) set_value(Clamp(value_ + full_ * 0.01f));
    if (key == kKeyDown || key == kKeyLeft) set_value(Clamp(value_ - full_ * 0.01f));
    flags_ &= ~kRedrawNow;
}

void CMyBmpCtrl::handle_key_up(int32_t key, int32_t repeat, uint32_t flags) {
    CPaintObject::handle_key_up(key, repeat, flags);
    if (image_ != nullptr && mode() == kPressRelease && key == kKeySpace) Release();
}

}  // namespace tl::editor
