// The software canvas: blend and tint arithmetic, clipping of every blit to
// the source image, the clip and the surface, the viewport origin, shapes,
// and PNG files that decoders read.
#include <gtest/gtest.h>

#include <vector>

#include "editor/canvas/canvas.h"
#include "editor/canvas/png_image.h"

namespace tl::editor {
namespace {

// The surface colour under the blend and tint cases. Its channels all differ, so a swapped or
// misplaced channel changes the result, and both tables of expected values are worked from these
// three numbers.
constexpr Colour kGrey = Rgb(100, 150, 200);

// A skin pixel: colour (already premultiplied) and transparency.
constexpr uint32_t SkinPixel(Colour c, uint32_t t) { return c << 8 | t; }

// The two ends of the byte are exact. At 255 the surface stays untouched, where the formula alone
// would give red 10 + 99 = 109. In between, each channel truncates before the sum: at 64, green is
// 200 + (150 * 64 >> 8) = 200 + 37 = 237. At 200, red would reach 250 + 78 = 328 and stops at 255
// instead of carrying into the next channel.
TEST(CanvasTest, BlendUsesTheTransparencyByteExactly) {
    struct Case {
        uint32_t t;
        // Already premultiplied, so it is added as it stands and only the surface is scaled.
        Colour stored;
        Colour expected;
    };
    // Over a surface of 100, 150, 200: stored + surface * t / 256.
    const Case cases[] = {
        {0, Rgb(10, 20, 30), Rgb(10, 20, 30)},
        {255, Rgb(10, 20, 30), kGrey},
        {128, Rgb(10, 20, 30), Rgb(10 + 50, 20 + 75, 30 + 100)},
        {1, Rgb(0, 0, 0), Rgb(0, 0, 0)},             // 100 * 1 / 256 rounds down
        {64, Rgb(200, 200, 200), Rgb(225, 237, 250)},
        {200, Rgb(250, 250, 250), Rgb(255, 255, 255)},  // a damaged pixel saturates
    };
    for (const Case& c : cases) {
        PixelSurface surface(1, 1, kGrey);
        Canvas canvas(surface.view(), nullptr);
        const uint32_t pixel = SkinPixel(c.stored, c.t);
        canvas.blend_pixels({&pixel, 1, 1}, {0, 0, 1, 1}, {0, 0});
        EXPECT_EQ(surface.at(0, 0), c.expected) << "t " << c.t;
    }
}

// Full coverage is exact too: 255 gives the colour itself, where the formula would leave red at
// (65025 + 100) >> 8 = 254. At 128, red is (32640 + 12800) >> 8 = 177.
TEST(CanvasTest, TintWeighsTheColourByCoverage) {
    struct Case {
        uint8_t u;
        Colour expected;
    };
    // Colour 255, 0, 100 over 100, 150, 200: (u * c + (256 - u) * surface) / 256.
    const Case cases[] = {
        {255, Rgb(255, 0, 100)},
        {0, kGrey},
        {128, Rgb((128 * 255 + 128 * 100) >> 8, (128 * 150) >> 8, (128 * 100 + 128 * 200) >> 8)},
        {1, Rgb((255 + 255 * 100) >> 8, (255 * 150) >> 8, (100 + 255 * 200) >> 8)},
    };
    for (const Case& c : cases) {
        PixelSurface surface(1, 1, kGrey);
        Canvas canvas(surface.view(), nullptr);
        canvas.tint_coverage({&c.u, 1, 1, 1}, {0, 0, 1, 1}, {0, 0}, Rgb(255, 0, 100));
        EXPECT_EQ(surface.at(0, 0), c.expected) << "u " << int(c.u);
    }
}

// A 3 by 3 image whose pixel (x, y) has red 10 * (x + 1) and green 10 * (y + 1).
std::vector<uint32_t> Numbered() {
    // Rows go in top to bottom. Numbering from 10 rather than 0 keeps each pixel distinct and none
    // black, so a copied pixel can't be mistaken for bare surface.
    std::vector<uint32_t> p;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x) p.push_back(SkinPixel(Rgb(10 * (x + 1), 10 * (y + 1), 0), 0));
    return p;
}

// Cutting the source at its top left must shift the destination by the same amount: a source
// starting at -2, -2 and drawn at 0, 0 puts image pixel (0, 0) at surface (2, 2).
TEST(CanvasTest, BlitsClipTheSourceAndTheDestination) {
    const std::vector<uint32_t> image = Numbered();
    struct Case {
        const char* what;
        Rect source;
        Point dest;
        Point origin;
        Rect clip;  // logical, pushed when not empty
        // Surface pixel (x, y) expected to show image pixel (sx, sy); the
        // rest stays black.
        std::vector<std::pair<Point, Point>> shown;
    };
    const Case cases[] = {
        {"whole image", {0, 0, 3, 3}, {1, 1}, {}, {}, {{{1, 1}, {0, 0}}, {{3, 3}, {2, 2}}}},
        {"source larger than the image", {-2, -2, 10, 10}, {0, 0}, {}, {}, {{{2, 2}, {0, 0}}, {{4, 4}, {2, 2}}}},
        {"destination off the top left", {0, 0, 3, 3}, {-2, -1}, {}, {}, {{{0, 0}, {2, 1}}, {{0, 1}, {2, 2}}}},
        {"destination past the surface", {0, 0, 3, 3}, {4, 4}, {}, {}, {{{4, 4}, {0, 0}}}},
        {"origin moves the destination", {1, 1, 3, 3}, {0, 0}, {2, 0}, {}, {{{2, 0}, {1, 1}}, {{3, 1}, {2, 2}}}},
        {"clip cuts a corner", {0, 0, 3, 3}, {0, 0}, {}, {1, 1, 2, 2}, {{{1, 1}, {1, 1}}}},
        {"source entirely outside", {5, 5, 8, 8}, {0, 0}, {}, {}, {}},
        {"empty source", {2, 2, 2, 2}, {0, 0}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        PixelSurface surface(5, 5);
        Canvas canvas(surface.view(), nullptr);
        canvas.set_origin(c.origin);
        if (!IsEmpty(c.clip)) canvas.push_clip(c.clip);
        canvas.copy_pixels({image.data(), 3, 3}, c.source, c.dest);
        int lit = 0;
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x) lit += surface.at(x, y) != 0;
        for (const auto& [at, from] : c.shown)
            EXPECT_EQ(surface.at(at.x, at.y), Rgb(10 * (from.x + 1), 10 * (from.y + 1), 0)) << c.what;
        // Lists of two name only sample pixels (the whole image lights nine), so the count is
        // checked only where the list is complete: one pixel or none.
        if (c.shown.size() <= 1) {
            EXPECT_EQ(lit, int(c.shown.size())) << c.what;
        }
    }
}

TEST(CanvasTest, ClipStackNarrowsAndRestores) {
    PixelSurface surface(6, 6);
    Canvas canvas(surface.view(), nullptr);
    canvas.push_clip({1, 1, 5, 5});
    canvas.set_origin({1, 1});
    canvas.push_clip({0, 0, 2, 10});  // device 1..3 across, within the outer clip
    // The box comes back in logical coordinates: device 1..3 by 1..5, less the origin of 1, 1.
    EXPECT_EQ(canvas.clip_box(), (Rect{0, 0, 2, 4}));
    EXPECT_TRUE(canvas.rect_visible({1, 3, 9, 9}));
    // Right edges are exclusive, so a rectangle starting at x = 2 only touches the clip.
    EXPECT_FALSE(canvas.rect_visible({2, 0, 9, 9}));
    canvas.fill_rect({-5, -5, 50, 50}, Rgb(255, 0, 0));
    canvas.pop_clip();
    // With the inner clip gone, this starts at device 4, 4, and the outer clip ending at 5 leaves
    // a single pixel.
    canvas.fill_rect({3, 3, 50, 50}, Rgb(0, 255, 0));
    canvas.pop_clip();
    canvas.pop_clip();  // one too many does nothing
    canvas.set_origin({});
    // Outside both earlier clips, so it shows only if the stack is really empty.
    canvas.set_pixel(0, 0, Rgb(0, 0, 255));
    EXPECT_EQ(surface.at(0, 0), Rgb(0, 0, 255));
    EXPECT_EQ(surface.at(1, 1), Rgb(255, 0, 0));
    EXPECT_EQ(surface.at(2, 4), Rgb(255, 0, 0));
    EXPECT_EQ(surface.at(3, 1), 0u);
    EXPECT_EQ(surface.at(4, 4), Rgb(0, 255, 0));
    EXPECT_EQ(surface.at(5, 5), 0u);
}

// Counts pixels that are not black, so a pixel drawn twice counts once.
int CountLit(const PixelSurface& s) {
    int n = 0;
    for (uint32_t p : s.pixels()) n += p != 0;
    return n;
}

TEST(CanvasTest, LinesLeaveOutTheirEndPoint) {
    PixelSurface surface(8, 8);
    Canvas canvas(surface.view(), nullptr);
    const Point joint[] = {{0, 0}, {4, 0}, {4, 4}};
    canvas.polyline(joint, 3, Rgb(255, 255, 255));
    EXPECT_EQ(CountLit(surface), 8);  // 4 across, 4 down, the joint once
    EXPECT_NE(surface.at(4, 0), 0u);
    EXPECT_EQ(surface.at(4, 4), 0u);
    canvas.line({7, 7}, {7, 7}, Rgb(255, 255, 255));
    EXPECT_EQ(surface.at(7, 7), 0u);
    canvas.line({0, 7}, {7, 0}, Rgb(255, 0, 0));  // a diagonal: one pixel a column
    for (int x = 0; x < 7; ++x) EXPECT_EQ(surface.at(x, 7 - x), Rgb(255, 0, 0)) << x;
}

// The first line is 4,000,000,000 wide, more than an int32_t difference can hold. The second lies
// wholly to the left and must add nothing.
TEST(CanvasTest, AHugeLineFromOutsideIsCutToTheClip) {
    PixelSurface surface(10, 10);
    Canvas canvas(surface.view(), nullptr);
    canvas.line({-2000000000, 5}, {2000000000, 5}, Rgb(255, 255, 255));
    EXPECT_EQ(CountLit(surface), 10);
    canvas.line({-2000000000, -2000000000}, {-1999999000, 2000000000}, Rgb(255, 255, 255));
    EXPECT_EQ(CountLit(surface), 10);
}

TEST(CanvasTest, ShapesFillTheirPixelCentres) {
    PixelSurface surface(10, 10);
    Canvas canvas(surface.view(), nullptr);
    canvas.frame_rect({1, 1, 5, 4}, Rgb(255, 255, 255));
    EXPECT_EQ(CountLit(surface), 10);  // 4 + 4 + 1 + 1
    EXPECT_EQ(surface.at(2, 2), 0u);
    PixelSurface tri(10, 10);
    Canvas t(tri.view(), nullptr);
    const Point corners[] = {{0, 0}, {8, 0}, {0, 8}};
    t.fill_polygon(corners, 3, Rgb(0, 255, 0));
    // A centre exactly on the slanted edge is left out: in row 0 the edge is at 7.5, so x = 0 to 6
    // fill. Counting such centres would give 36 pixels instead of 28.
    EXPECT_EQ(CountLit(tri), 7 + 6 + 5 + 4 + 3 + 2 + 1);  // row y: the centres left of x = 7.5 - y
    EXPECT_NE(tri.at(0, 0), 0u);
    EXPECT_EQ(tri.at(7, 7), 0u);
}

// Each row is a filter byte plus 450 colour bytes, and a stored block holds at most 65,535.
TEST(CanvasTest, PngRoundTripsAndSpansSeveralStoredBlocks) {
    // 150 x 150 RGB is 67,650 bytes of rows: two stored blocks.
    PixelSurface surface(150, 150);
    Canvas canvas(surface.view(), nullptr);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 150; ++x) canvas.set_pixel(x, y, Rgb(x, y, (x * y) & 255));
    const std::vector<uint8_t> png = EncodePng(surface.view());
    ASSERT_GT(png.size(), 67650u);
    // The first chunk's type follows the 8-byte signature and a 4-byte length.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    // Starts empty, so the decoder has to size it from the file.
    PixelSurface back(0, 0);
    std::string error;
    ASSERT_TRUE(DecodePng(png, &back, &error)) << error;
    EXPECT_EQ(back.pixels(), surface.pixels());

    std::vector<uint8_t> damaged = png;
    damaged[45] ^= 1;  // inside the image data: its chunk checksum no longer holds
    EXPECT_FALSE(DecodePng(damaged, &back, &error));
    EXPECT_FALSE(DecodePng({png.begin(), png.begin() + 50}, &back, &error));
}

}  // namespace
}  // namespace tl::editor
