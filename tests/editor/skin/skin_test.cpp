// Skins as visuals use them: images found in the skin or loaded from the
// skin folders with their fall-back, transparency from masks and colour
// keys, font categories and the font cache, and whole skin folders.
#include <gtest/gtest.h>

#include <random>

#include "document/model/skin_manager.h"
#include "editor/skin/skin.h"
#include "editor/skin/skin_files.h"
#include "platform/messages.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/skin/bmp_files.h"

namespace tl::editor {
namespace {

using test::ColourBmp;
using test::WriteFile;

// Checks how a skin's images and fonts are found, drawn and stored. Each test gets its own
// temporary skins folder, set on the skin manager before the test body runs; tests that need files
// write small bitmaps and texts there. Images are then asked for with get_bitmap and fonts with
// get_font_info or get_font, and the results are compared as pixels, pointers or captured
// messages. What a look-up loads stays with the skin, so the order of writes and look-ups matters.
// The golden tests at the end draw the example skin and are skipped when its folder is absent.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ForwardEditorMessages();
        std::random_device entropy;
        // The test's name plus a random number keeps runs at the same time apart.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tl-skin-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                   std::to_string(entropy() % 1000000));
        std::filesystem::create_directories(folder_);
        skins_->set_skins_folder(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Adds a skin with a name but no images, so that look-ups have to go to the folders. Ownership
    // moves to the manager; the returned pointer is what get_bitmap is given.
    const doc::SkinInfo* Register(const std::string& name) {
        auto skin = std::make_unique<doc::SkinInfo>();
        skin->name = name;
        return skins_->Register(std::move(skin));
    }

    doc::SkinManagerUse skins_;
    std::filesystem::path folder_;
};

TEST_F(SkinTest, AnImageTheSkinCarriesIsNeverLookedForOnDisk) {
    auto skin = std::make_unique<doc::SkinInfo>();
    skin->name = "default";
    auto image = std::make_unique<doc::CSkinBitmap>();
    image->name = "knob_sm";
    image->width = 1;
    image->height = 1;
    // Stored pixels hold the colour in the upper three bytes and the mask value in the low one; 0
    // there is opaque.
    image->pixels = {Rgb(1, 2, 3) << 8};
    // Taken before the move: the unique_ptr changes hands but the image keeps its address, so the
    // look-up can be compared by pointer.
    const doc::CSkinBitmap* carried = image.get();
    skin->bitmaps.push_back(std::move(image));
    const doc::SkinInfo* registered = skins_->Register(std::move(skin));
    // A file of that name that would differ, and one that cannot even be read.
    WriteFile(folder_ / "default" / "knob_sm.bmp", ColourBmp(1, 1, {Rgb(9, 9, 9)}));
    WriteFile(folder_ / "default" / "Knob_SM.bmp", std::string("damaged"));

    platform::CapturingMessageSink messages;
    EXPECT_EQ(get_bitmap(registered, "knob_sm", kImageColour), carried);
    EXPECT_EQ(get_bitmap(registered, "Knob_SM", kImageColour), nullptr);  // names match case and all
    // The skin's own folder is also the fall-back folder here, yet the damaged file is reported
    // just once.
    EXPECT_EQ(messages.Taken().size(), 2u);  // the damaged file, then the missing image
}

TEST_F(SkinTest, AMissingImageComesFromTheSkinFolderElseFromDefault) {
    const doc::SkinInfo* dark = Register("dark");
    WriteFile(folder_ / "dark" / "led.bmp", ColourBmp(1, 1, {Rgb(10, 0, 0)}));
    WriteFile(folder_ / "default" / "led.bmp", ColourBmp(1, 1, {Rgb(20, 0, 0)}));
    WriteFile(folder_ / "default" / "knob.bmp", ColourBmp(2, 1, {Rgb(30, 0, 0), Rgb(40, 0, 0)}));
    platform::CapturingMessageSink messages;

    const doc::CSkinBitmap* led = get_bitmap(dark, "led", kImageColour);
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->pixels, (std::vector<uint32_t>{Rgb(10, 0, 0) << 8}));
    const doc::CSkinBitmap* knob = get_bitmap(dark, "knob", kImageColour);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->width, 2);
    EXPECT_EQ(knob->buffer_flag, 0);
    // Loaded once: the skin keeps it, the files are no longer needed.
    std::filesystem::remove_all(folder_);
    // With the folders gone only the copy kept in the skin can answer, and it must be the same
    // object.
    EXPECT_EQ(get_bitmap(dark, "knob", kImageColour), knob);
    EXPECT_EQ(skins_->FindImage(*dark, "led"), led);
    EXPECT_TRUE(messages.Taken().empty());
}

TEST_F(SkinTest, AnImageFoundNowhereIsToldAndNull) {
    const doc::SkinInfo* skin = Register("dark");
    WriteFile(folder_ / "dark" / "led.bmp", std::string("BMnot really"));
    // A valid bitmap that "../secret" from the dark folder leads to, so a null for that name below
    // can only come from refusing it, not from a missing file.
    WriteFile(folder_ / "secret.bmp", ColourBmp(1, 1, {Rgb(1, 1, 1)}));
    platform::CapturingMessageSink messages;
    EXPECT_EQ(get_bitmap(skin, "led", kImageColour), nullptr);
    std::vector<platform::ShownMessage> shown = messages.Taken();
    // The damaged file in the skin's folder is told first; the search goes on to default, and the
    // last message names the path tried there.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].text.find("led.bmp: "), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[1].text, "Error Loading Standard Skin.  You may need to check this file exists: " +
                                 (folder_ / "default" / "led.bmp").string());
    // Names that are paths are not looked up: a document cannot make the
    // panel read files outside the skin folders.
    EXPECT_EQ(get_bitmap(skin, "../secret", kImageColour), nullptr);
    EXPECT_EQ(get_bitmap(skin, folder_.string() + "/secret", kImageColour), nullptr);
    EXPECT_EQ(messages.Taken().size(), 2u);
    // Without a skins folder nothing is read from disk at all.
    skins_->set_skins_folder({});
    // An empty skins folder joined with "default/led.bmp" would give this very path in the working
    // directory, so a look-up that still tried the disk would find it. It lies outside folder_, so
    // TearDown would not remove it.
    WriteFile(std::filesystem::path("default") / "led.bmp", ColourBmp(1, 1, {Rgb(1, 1, 1)}));
    EXPECT_EQ(get_bitmap(skin, "led", kImageColour), nullptr);
    std::filesystem::remove_all("default");
}

TEST_F(SkinTest, MaskAndColourKeyGiveThePixelsTheirTransparency) {
    const doc::SkinInfo* skin = Register("default");
    const Colour a = Rgb(200, 100, 50), b = Rgb(10, 20, 30), key = Rgb(255, 0, 255);
    WriteFile(folder_ / "default" / "masked.bmp", ColourBmp(3, 1, {a, b, a}));
    WriteFile(folder_ / "default" / "masked_mask.bmp", ColourBmp(3, 1, {Rgb(0, 0, 0), Rgb(128, 0, 0), Rgb(255, 255, 255)}));
    WriteFile(folder_ / "default" / "keyed.bmp", ColourBmp(3, 1, {key, b, key}));
    // Names pixel (2, 0), whose colour becomes the key; the pixel at (0, 0) has the same colour
    // and turns transparent too.
    WriteFile(folder_ / "default" / "keyed.txt", std::string("transparent_pixel 2, 0\n"));
    const doc::CSkinBitmap* masked = get_bitmap(skin, "masked", kImageColour);
    const doc::CSkinBitmap* keyed = get_bitmap(skin, "keyed", kImageColour);
    ASSERT_TRUE(masked && keyed);
    EXPECT_EQ(masked->buffer_flag, 1);
    // Each component times (256 - m) / 256, then m in the low byte.
    EXPECT_EQ(masked->pixels[0], a << 8);
    // m = 128: 10 * 128 / 256 = 5, and likewise 10 and 15. With m = 255 even 200 * 1 / 256 comes
    // to 0.
    EXPECT_EQ(masked->pixels[1], Rgb(5, 10, 15) << 8 | 128);
    EXPECT_EQ(masked->pixels[2], Rgb(0, 0, 0) << 8 | 255);

    const Colour under = Rgb(100, 100, 100);
    PixelSurface surface(3, 2, under);
    Canvas canvas(surface.view(), nullptr);
    draw(*masked, canvas, 0, 0, 3, 1, 0, 0);
    draw(*keyed, canvas, 0, 1, 3, 1, 0, 0);
    EXPECT_EQ(surface.at(0, 0), a);
    // The stored colour is already scaled, so drawing only adds the ground's share: 100 * 128 /
    // 256 = 50.
    EXPECT_EQ(surface.at(1, 0), Rgb(5 + 50, 10 + 50, 15 + 50));
    // 100 * 255 / 256 would truncate to 99, but a mask of 255 has to leave the ground exactly as
    // it was.
    EXPECT_EQ(surface.at(2, 0), under);
    EXPECT_EQ(surface.at(0, 1), under);
    EXPECT_EQ(surface.at(1, 1), b);
    EXPECT_EQ(surface.at(2, 1), under);
    // Asked for as a tint shape, an image keeps its plain colours: the mask
    // does not apply.
    const doc::SkinInfo* other = Register("other");
    // A second skin is needed because the first already keeps the masked version under this name;
    // "other" has no folder and falls back to default.
    EXPECT_EQ(get_bitmap(other, "masked", kImageTintShape)->buffer_flag, 0);
}

TEST_F(SkinTest, DrawingNeverReadsOutsideTheImage) {
    doc::CAnimBitmap empty;
    empty.name = "broken";
    empty.width = 4;
    empty.height = 4;  // and no pixels
    PixelSurface surface(4, 4, Rgb(7, 7, 7));
    Canvas canvas(surface.view(), nullptr);
    platform::CapturingMessageSink messages;
    draw(empty, canvas, 0, 0, 4, 4, 0, 0);
    draw(empty, canvas, 0, 0, 4, 4, 0, 0);
    draw_tinted(empty, canvas, 0, 0, 4, 4, 0, 0, Rgb(255, 0, 0));
    const std::vector<platform::ShownMessage> shown = messages.Taken();
    ASSERT_EQ(shown.size(), 1u);  // told once, not at every paint
    EXPECT_EQ(shown[0].text, "ERROR: trying to draw non initialised bmp");

    doc::CSkinBitmap image;
    image.width = 2;
    image.height = 2;
    image.pixels.assign(4, Rgb(255, 255, 255) << 8);
    // The source starts 500 pixels before the image, so its first pixel would land at (500, 500),
    // off the surface: nothing changes.
    draw(image, canvas, 0, 0, 1000, 1000, -500, -500);
    // From source (1, 1) just one pixel of the 2 by 2 image is left, so only surface (1, 1) takes
    // the tint.
    draw_tinted(image, canvas, 1, 1, 50, 50, 1, 1, Rgb(0, 0, 255));
    EXPECT_EQ(surface.at(0, 0), Rgb(7, 7, 7));
    EXPECT_EQ(surface.at(1, 1), Rgb(0, 0, 255));
    EXPECT_EQ(surface.at(2, 2), Rgb(7, 7, 7));
}

TEST_F(SkinTest, FontCategoriesFromTheSkinsFolderComeFirst) {
    auto skin = std::make_unique<doc::SkinInfo>();
    skin->name = "default";
    auto stored = std::make_unique<doc::SkinFontInfo>();
    stored->category = "control_label";
    stored->face = "DejaVu Sans";
    stored->size = 9;
    stored->colour = 1;
    skin->fonts.push_back(std::move(stored));
    auto tty = std::make_unique<doc::SkinFontInfo>();
    tty->category = "tty";
    tty->size = 10;
    skin->fonts.push_back(std::move(tty));
    const doc::SkinInfo* registered = skins_->Register(std::move(skin));
    // The same category as a stored entry of size 9: the file's 14 must win, while tty, absent
    // from the file, still comes from the skin.
    WriteFile(folder_ / "default" / "global.txt", std::string("FONT_CATEGORY control_label\nfont-size 14\n"));

    EXPECT_EQ(get_font_info(registered, "control_label").size, 14);
    EXPECT_EQ(get_font_info(registered, "tty").size, 10);
    const doc::SkinFontInfo& fallback = get_font_info(registered, "no_such_category");
    EXPECT_EQ(fallback.face, "System");
    EXPECT_EQ(fallback.size, 12);
    EXPECT_EQ(fallback.colour, 0xFFFFFFu);
    // Read once: a changed file is not read again.
    WriteFile(folder_ / "global.txt", std::string("FONT_CATEGORY tty\nfont-size 30\n"));
    EXPECT_EQ(get_font_info(registered, "tty").size, 10);
}

TEST_F(SkinTest, FontCacheKeepsElevenAndResolvesGenericNames) {
    doc::SkinFontInfo info;
    info.face = "monospace";
    // Twelve sizes for eleven places: whatever the cache held before is pushed out, and so is size
    // 1.
    for (int32_t size = 1; size <= 12; ++size) {
        info.size = size;
        get_font(info);
    }
    std::vector<FontSpec> cached = CachedFonts();
    ASSERT_EQ(cached.size(), 11u);
    EXPECT_EQ(cached.front(), (FontSpec{"Courier New", 12}));
    EXPECT_EQ(cached.back(), (FontSpec{"Courier New", 2}));  // size 1 went first
    info.size = 5;
    get_font(info);  // a hit changes nothing
    // Size 5 stays in its place, so the order is that of loading, not of last use.
    EXPECT_EQ(CachedFonts(), cached);

    info.face = "DejaVu Sans";
    info.size = 12;
    const Point size = get_char_size(info);
    EXPECT_GT(size.x, 4);
    EXPECT_LT(size.x, 12);
    EXPECT_GT(size.y, 10);
}

TEST_F(SkinTest, BeginTextSetsTheCategoryAndEndTextRestores) {
    auto skin = std::make_unique<doc::SkinInfo>();
    skin->name = "default";
    auto font = std::make_unique<doc::SkinFontInfo>();
    font->category = "panel_group";
    font->face = "sans-serif";
    font->size = 16;
    font->colour = Rgb(1, 2, 3);
    skin->fonts.push_back(std::move(font));
    const doc::SkinInfo* registered = skins_->Register(std::move(skin));
    PixelSurface surface(1, 1);
    Canvas canvas(surface.view(), nullptr);
    const TextState before = canvas.text_state();
    // begin_text hands back the state it replaced; the caller has to keep it and pass it to
    // end_text to get the old font back.
    const TextState saved = begin_text(registered, canvas, "panel_group", kAlignCentre);
    // The generic "sans-serif" is resolved to Arial on the canvas, while size and colour come
    // straight from the category.
    EXPECT_EQ(canvas.text_state().font, (FontSpec{"Arial", 16}));
    EXPECT_EQ(canvas.text_state().colour, Rgb(1, 2, 3));
    EXPECT_TRUE(canvas.text_state().transparent);
    EXPECT_EQ(canvas.text_state().align, uint32_t(kAlignCentre));
    end_text(canvas, saved);
    EXPECT_EQ(canvas.text_state().font, before.font);
    EXPECT_EQ(canvas.text_state().transparent, before.transparent);
}

TEST_F(SkinTest, ASkinFolderBecomesTheStoredSkin) {
    const std::filesystem::path dark = folder_ / "dark";
    // Written before a_led, yet expected after it: the images are stored in name order. Its height
    // of 4 in frames of 2 gives last_frame 4 / 2 - 1 = 1.
    WriteFile(dark / "b_knob.bmp", ColourBmp(2, 4, std::vector<Colour>(8, Rgb(1, 2, 3))));
    WriteFile(dark / "b_knob.txt", std::string("type knob\r\nframe_size 2, 2\r\n"));
    WriteFile(dark / "a_led.bmp", ColourBmp(1, 1, {Rgb(200, 0, 0)}));
    WriteFile(dark / "a_led_mask.bmp", ColourBmp(1, 1, {Rgb(255, 255, 255)}));
    WriteFile(dark / "notes.txt", std::string("not an image"));
    WriteFile(dark / "global.txt", std::string("FONT_CATEGORY tty\nfont-family \"DejaVu Sans Mono\"\n"));
    std::string error;
    auto skin = ReadSkinFolder(dark, "Dark", &error);
    ASSERT_NE(skin, nullptr) << error;
    EXPECT_EQ(skin->name, "Dark");
    // The mask is folded into a_led and the text files make no images of their own, which leaves
    // two.
    ASSERT_EQ(skin->bitmaps.size(), 2u);
    EXPECT_EQ(skin->bitmaps[0]->name, "a_led");
    EXPECT_EQ(skin->bitmaps[0]->buffer_flag, 1);
    EXPECT_EQ(skin->bitmaps[0]->pixels, (std::vector<uint32_t>{255}));
    const auto* knob = dynamic_cast<const doc::CAnimBitmap*>(skin->bitmaps[1].get());
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->last_frame, 1);
    EXPECT_EQ(knob->buffer_flag, 0);
    ASSERT_EQ(skin->fonts.size(), 1u);
    EXPECT_EQ(skin->fonts[0]->face, "DejaVu Sans Mono");

    // One unreadable bitmap fails the whole folder, with its file name in the error; the good
    // images are not returned.
    WriteFile(dark / "c_bad.bmp", std::string("BM"));
    EXPECT_EQ(ReadSkinFolder(dark, "Dark", &error), nullptr);
    EXPECT_NE(error.find("c_bad.bmp"), std::string::npos) << error;
    EXPECT_EQ(ReadSkinFolder(folder_ / "absent", "x", &error), nullptr);
}

// The default skin as the examples carry it.
std::filesystem::path DefaultSkinFolder() { return test::SourcePath("examples/skins/default"); }

std::filesystem::path Goldens() { return test::GoldenFolder("skin"); }

TEST_F(SkinTest, GoldenKnobFramesOverTheBackground) {
    if (!std::filesystem::is_directory(DefaultSkinFolder())) GTEST_SKIP() << "no skin at " << DefaultSkinFolder();
    std::string error;
    const doc::SkinInfo* skin = skins_->Register(ReadSkinFolder(DefaultSkinFolder(), "default", &error));
    ASSERT_NE(skin, nullptr) << error;
    const auto* background = get_bitmap(skin, "background", kImageColour);
    const auto* knob = dynamic_cast<const doc::CAnimBitmap*>(get_bitmap(skin, "knob_med", kImageColour));
    ASSERT_TRUE(background && knob);
    PixelSurface surface(176, 56);
    Canvas canvas(surface.view(), nullptr);
    // Tiles edge to edge: the step is the background's own width, which must be above zero for the
    // loop to end.
    for (int32_t x = 0; x < 176; x += background->width) draw_opaque(*background, canvas, x, 0, 176, 56, 0, 0);
    const int32_t h = knob->frame_size.y;
    for (int i = 0; i < 3; ++i) {
        // Multiplying before dividing keeps the last frame exact: with last_frame 31 the frames
        // are 0, 15 and 31.
        const int32_t frame = knob->last_frame * i / 2;  // empty, half, full
        // Frames lie one below the other in the image, so frame n starts at source row n * h.
        draw(*knob, canvas, 4 + 58 * i, 4, knob->frame_size.x, h, 0, frame * h);
    }
    test::ExpectMatchesGolden(surface, Goldens(), "knob_med_frames");
}

TEST_F(SkinTest, GoldenTintedShape) {
    if (!std::filesystem::is_directory(DefaultSkinFolder())) GTEST_SKIP() << "no skin at " << DefaultSkinFolder();
    std::string error;
    const doc::SkinInfo* skin = skins_->Register(ReadSkinFolder(DefaultSkinFolder(), "default", &error));
    ASSERT_NE(skin, nullptr) << error;
    const auto* shape = get_bitmap(skin, "circle_tint", kImageTintShape);
    ASSERT_NE(shape, nullptr);
    PixelSurface surface(96, 32, Rgb(27, 30, 35));
    Canvas canvas(surface.view(), nullptr);
    const Colour colours[] = {Rgb(255, 164, 38), Rgb(80, 200, 255), Rgb(120, 230, 140)};
    // One loaded shape serves all three colours, since the tint is given at drawing time; the
    // copies start at x 4, 36 and 68.
    for (int i = 0; i < 3; ++i) draw_tinted(*shape, canvas, 4 + 32 * i, 4, shape->width, shape->height, 0, 0, colours[i]);
    test::ExpectMatchesGolden(surface, Goldens(), "circle_tint_three_colours");
}

}  // namespace
}  // namespace tl::editor
