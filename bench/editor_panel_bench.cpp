// Panel drawing: a full repaint of an 800 by 600 panel holding 50 skin images
// (knob frames with transparency) and 50 text labels over the tiled
// background, and the repaint of one 40 by 40 area of it, as a window does
// after a control changed. Run by hand; figures in bench/RESULTS.md.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "document/model/skin_manager.h"
#include "editor/skin/skin.h"
#include "editor/skin/skin_files.h"
#include "editor/text/text_renderer.h"
#include "editor/view/text_label.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {
namespace {

const doc::SkinInfo* DefaultSkin() {
    static doc::SkinManagerUse registry;
    static const doc::SkinInfo* skin = [] {
        std::string error;
        const std::filesystem::path folder = std::filesystem::path(TL_SOURCE_DIR) / "examples" / "skins" / "default";
        return registry->Register(ReadSkinFolder(folder, "default", &error));
    }();
    return skin;
}

// One frame of a knob image.
class KnobImage final : public CPaintObject {
public:
    KnobImage(const doc::CAnimBitmap& image, int32_t frame) : image_(image), frame_(frame) {}
    void draw_self(Canvas& canvas) override {
        const int32_t h = image_.frame_size.y;
        draw(image_, canvas, 0, 0, image_.frame_size.x, h, 0, frame_ * h);
    }

private:
    const doc::CAnimBitmap& image_;
    int32_t frame_;
};

// The window: the background tiled over the clip, then the children.
class BenchPanel final : public CWndOb {
public:
    BenchPanel() {
        rect_ = {0, 0, 800, 600};
        background_ = get_bitmap(DefaultSkin(), "background", kImageColour);
        const auto* knob = dynamic_cast<const doc::CAnimBitmap*>(get_bitmap(DefaultSkin(), "knob_med", kImageColour));
        for (int i = 0; i < 50; ++i) {
            const int32_t x = 20 + (i % 10) * 76, y = 20 + (i / 10) * 112;
            auto* image = new KnobImage(*knob, (i * 7) % (knob->last_frame + 1));
            image->set_rect({x, y, x + 48, y + 48});
            image->set_flags(kOwnedByParent);
            add_child(image, false);
            auto* label = new CMyTextLabel("Knob " + std::to_string(i + 1), "control_label",
                                           CMyTextLabel::kTransparent | CMyTextLabel::kCentred);
            label->set_rect({x - 10, y + 52, x + 58, y + 66});
            label->set_flags(kOwnedByParent);
            add_child(label, false);
        }
        open();
    }
    ~BenchPanel() override { DestroyChildren(children_); }
    const doc::SkinInfo* get_skin() const override { return DefaultSkin(); }
    int32_t get_view_kind() const override { return kViewPanel; }
    std::unique_ptr<GenericIterator> create_child_iterator() override { return std::make_unique<it_visual_ob_list>(children_); }
    void draw_background(Canvas& canvas) override {
        const Rect clip = canvas.clip_box();
        const int32_t w = background_->width, h = background_->height;
        for (int32_t y = clip.top / h * h; y < clip.bottom; y += h)
            for (int32_t x = clip.left / w * w; x < clip.right; x += w) draw_opaque(*background_, canvas, x, y, w, h, 0, 0);
    }

private:
    std::vector<CVisualOb*> children_;
    const doc::CSkinBitmap* background_;
};

void BM_FullRepaint800x600(benchmark::State& state) {
    BenchPanel panel;
    PixelSurface surface(800, 600);
    for (auto _ : state) {
        Canvas canvas(surface.view(), &DefaultTextRenderer());
        panel.paint_window(canvas);
        benchmark::DoNotOptimize(surface.pixels().data());
    }
}
BENCHMARK(BM_FullRepaint800x600)->Unit(benchmark::kMicrosecond);

void BM_DirtyRect40x40(benchmark::State& state) {
    BenchPanel panel;
    PixelSurface surface(800, 600);
    for (auto _ : state) {
        // The area of one knob and the top of its label.
        Canvas canvas(surface.view(), &DefaultTextRenderer());
        canvas.push_clip({324, 244, 364, 284});
        panel.paint_window(canvas);
        benchmark::DoNotOptimize(surface.pixels().data());
    }
}
BENCHMARK(BM_DirtyRect40x40)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tl::editor
