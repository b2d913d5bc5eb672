// Opening the workshop: placement, labels, the engine's refusals, and the
// settings read from and written back to the preferences.
#include <gtest/gtest.h>

#include "quillmere_app/shell/jobs.hpp"
#include "quillmere_app/shell/preferences/convert.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_app/tests/workshop/fixture.hpp"
#include "quillmere_core/session/reference.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using testing::file_source;
using testing::gradient_picture;
using testing::WorkshopHarness;

// Each expected placement is left, top, width and height in pixels. The grid is 80 x 25 cells of 8
// x 16 pixels, so 640 x 400. The smaller of the two scales wins and the room left over is halved:
// 100 x 50 could grow 6.4 times across and 8 times down, takes 6.4 to become 640 x 320, and the 80
// pixels left give a top of 40.
TEST(WorkshopPlacementTest, FitsThePictureCentredKeepingItsProportions) {
    struct Case {
        bool square;
        std::uint32_t pw, ph;
        convert::Placement expected;
    };
    // The other rows go the same way. 50 x 100 takes scale 4 and becomes 200 x 400, which leaves
    // 440 pixels across and a left of 220. With square cells 100 x 50 takes scale 8, and (1280 -
    // 800) / 2 is 240. The 1 x 1 picture grows 400 times and starts at (640 - 400) / 2 = 120.
    const Case cases[] = {
        {false, 100, 50, {0, 40, 640, 320}},
        {false, 50, 100, {220, 0, 200, 400}},
        // Square cells count the 8 x 16 font as 16 x 16: 1280 x 400 pixels.
        {true, 100, 50, {240, 0, 800, 400}},
        // A picture of no size counts as 1 x 1.
        {false, 0, 0, {120, 0, 400, 400}},
    };
    for (const Case& c : cases) {
        const convert::Placement p = fit_placement(8, 16, c.square, 80, 25, c.pw, c.ph);
        EXPECT_EQ(p, c.expected) << c.pw << "x" << c.ph << (c.square ? " square" : "");
    }
}

TEST(WorkshopLabelTest, NamesTheSource) {
    struct Case {
        const char* path;
        const char* label;
    };
    // Only the last extension goes, so photo.tar.gz keeps its .tar. A leading dot alone starts no
    // extension, which leaves .hidden whole, and a path that ends in .. has no usable file name
    // and is shown in full.
    const Case cases[] = {{"/a/a.b.png", "a.b"}, {"/a/photo.tar.gz", "photo.tar"}, {"/a/.hidden", ".hidden"},
                          {"/a/plain", "plain"}, {"/a/..", "/a/.."}};
    for (const Case& c : cases)
        EXPECT_EQ(source_label(WorkshopSource{WorkshopSource::Kind::PictureFile, c.path, {}, {}}), c.label) << c.path;
    EXPECT_EQ(source_label(WorkshopSource{WorkshopSource::Kind::ReferencePicture, {}, {}, {}}), "Reference");
    // The language is set through a free function and so outlives this test. It is put back to
    // English below because other tests compare English messages, and EXPECT rather than ASSERT
    // makes sure that line is reached even when the French label is wrong.
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(source_label(WorkshopSource{WorkshopSource::Kind::PastedImage, {}, {}, {}}), "Image collée");
    text::set_ui_language(text::Language::English);
    EXPECT_EQ(source_label(WorkshopSource{WorkshopSource::Kind::PastedImage, {}, {}, {}}), "Pasted image");
}

TEST_F(WorkshopHarness, OpensOnAFileWithItsFirstPreviewQueued) {
    // The stem is 70 characters long on purpose: the label shows all of it, while the layer name
    // is cut to 64.
    open_workshop(app, file_source({gradient_picture(64, 32)}, std::string(70, 'x') + ".png"), app.convert_settings);
    ASSERT_TRUE(app.workshop.workshop);
    EXPECT_TRUE(app.workshop.open);
    EXPECT_TRUE(any_window_open(app));
    const Workshop& w = workshop();
    EXPECT_FALSE(w.failed);
    EXPECT_TRUE(w.engine);
    EXPECT_EQ(w.label, std::string(70, 'x'));
    EXPECT_EQ(w.layer_name, std::string(64, 'x'));
    EXPECT_EQ(w.picture_width, 64u);
    EXPECT_EQ(w.frames.size(), 1u);
    ASSERT_TRUE(w.next_request);
    // The request is an optional around a variant. The ASSERT before this makes the dereference
    // valid, and get_if gives null when another kind of request waits.
    const auto* preview = std::get_if<PreviewRequest>(&*w.next_request);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->settings.fine);
    // The first preview converts a single frame, number 0, and not the whole animation.
    EXPECT_EQ(preview->settings.target, convert::ConvertTarget::one_frame(0));
    EXPECT_TRUE(w.just_opened);
}

TEST_F(WorkshopHarness, WithoutAPictureTheWorkshopFailsAndQueuesNothing) {
    // The drawing has no reference picture, and an empty file source has none either.
    for (WorkshopSource source : {WorkshopSource{WorkshopSource::Kind::ReferencePicture, {}, {}, {}}, file_source({})}) {
        // The second round opens over the workshop that failed in the first, so a failed one must
        // not stand in the way of the next opening.
        open_workshop(app, source, app.convert_settings);
        const Workshop& w = workshop();
        EXPECT_TRUE(w.failed);
        EXPECT_EQ(w.message, "The image holds no picture.");
        // No picture means no label either. A picture that is there but cannot be read does keep
        // its label, as ABadPictureOrATooLargeDrawingIsRefused checks.
        EXPECT_TRUE(w.label.empty());
        EXPECT_FALSE(w.next_request);
        // A frame is where a waiting request would become a job. The failure has to outlast it,
        // with no job started and the message unchanged.
        frame();
        EXPECT_FALSE(workshop().running_job);
        EXPECT_EQ(workshop().message, "The image holds no picture.");
    }
}

// Lists made ready while the picture was decoded go to the engine's first
// sampling when they fit its sample grid (16 x 8 cells of 8 x 8 samples);
// lists for another grid are let go with the opening.
TEST_F(WorkshopHarness, ListsMadeReadyDuringTheDecodingGoToTheEngineWhenTheyFit) {
    const std::uint64_t samples = conversion_samples(app.editor.session.document);
    ASSERT_EQ(samples, 16u * 8 * 64);
    // The first round makes 16 x 8 x 64 = 8192 entries, which fit the drawing. The second makes
    // 8256, one cell of 64 samples too many, and must leave the engine's spare lists empty.
    for (const std::uint64_t made : {samples, samples + 64}) {
        WorkshopSource source = file_source({gradient_picture(32, 16)});
        source.lists = std::make_shared<convert::GridLists>(convert::ready_grid_lists(made, nullptr));
        // Taken before the source is moved away. A weak pointer does not keep the lists alive, so
        // a lock that fails later proves that the last owner let go of them, in the round that
        // used them as well as in the one that did not.
        const std::weak_ptr<convert::GridLists> held = source.lists;
        open_workshop(app, std::move(source), app.convert_settings);
        ASSERT_TRUE(workshop().engine);
        EXPECT_FALSE(held.lock()) << "the workshop keeps no hold on the lists";
        EXPECT_EQ(workshop().engine->spare.colours.size(), made == samples ? samples : 0) << made;
        EXPECT_EQ(workshop().engine->spare.adjusted.size(), made == samples ? samples : 0) << made;
    }
}

TEST_F(WorkshopHarness, APictureFileForTheWorkshopArrivesWithItsLists) {
    app.pool = std::make_shared<core::WorkerPool>(3);
    const SourcePicture p = gradient_picture(32, 16);
    PictureSource source;
    source.source = PicturePixels{32, 16, *p.pixels};
    spawn_picture_import_job(app, "photo.png", std::move(source), PictureDestination::Workshop);
    // The dialog stays up while the import runs, and each update_frame lets the job move on. The
    // cap of 2000 rounds turns an import that hangs into a failed assertion below.
    for (int i = 0; i < 2000 && app.shown_dialog; ++i) {
        ui::Tick f;
        update_frame(app, f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(app.workshop.workshop);
    ASSERT_TRUE(workshop().engine);
    // 8192 entries match the drawing's sample grid and not the picture, which has only 32 x 16 =
    // 512 pixels.
    EXPECT_EQ(workshop().engine->spare.colours.size(), 16u * 8 * 64);
}

TEST_F(WorkshopHarness, ABadPictureOrATooLargeDrawingIsRefused) {
    SourcePicture bad = gradient_picture(4, 4);
    // The size now claims 5 x 4 = 20 pixels where the bytes hold 16.
    bad.width = 5;  // the bytes no longer match the size
    open_workshop(app, file_source({bad}), app.convert_settings);
    EXPECT_TRUE(workshop().failed);
    EXPECT_EQ(workshop().message, "The image could not be read.");
    EXPECT_EQ(workshop().label, "photo") << "a failed workshop still says what it was converting";

    // 1,000 x 100 cells of a 64 x 64 font with one frame.
    auto font = core::new_font(64, 64);
    ASSERT_TRUE(font);
    // 100,000 cells are far above the 3640 that the message names as the most for this font.
    auto document = core::new_document(1000, 100, *font);
    ASSERT_TRUE(document);
    start_new_session(app, EditorState{core::new_session(std::move(*document)), {}, {}, {}, {}, next_number++});
    // Zero is the answer for a drawing that cannot be converted, so a caller can tell before any
    // list is made.
    EXPECT_EQ(conversion_samples(app.editor.session.document), 0u) << "no lists are made for a drawing too large";
    open_workshop(app, file_source({gradient_picture(8, 8)}), app.convert_settings);
    EXPECT_TRUE(workshop().failed);
    EXPECT_EQ(workshop().message, "This drawing is too large to convert (at most 3640 cells at this pitch).");
}

TEST_F(WorkshopHarness, OpensOnTheReferencePictureThroughItsWindowRequest) {
    core::Reference reference;
    const SourcePicture p = gradient_picture(40, 20);
    reference.pixels = p.pixels;
    reference.pixel_width = 40;
    reference.pixel_height = 20;
    // The reference is moved into the session, but p still shares its pixels and serves for the
    // comparison at the end.
    core::fit_reference(app.editor.session, std::move(reference));
    carry_out_reference_request(app, reference_request_convert_reference);
    ASSERT_TRUE(app.workshop.workshop);
    EXPECT_FALSE(workshop().failed);
    EXPECT_EQ(workshop().label, "Reference");
    // Two shared pointers are compared here, not the bytes behind them, so an equal copy would
    // fail.
    EXPECT_EQ(workshop().frames.front().pixels, p.pixels) << "the reference's pixels are shared, not copied";
}

TEST_F(WorkshopHarness, APastedImageGoesThroughThePictureImportToTheWorkshop) {
    auto& fake = *services;
    carry_out_reference_request(app, reference_request_convert_pasted);
    EXPECT_FALSE(app.workshop.workshop) << "an empty clipboard opens nothing";
    ASSERT_TRUE(app.shown_dialog);
    // The dialog about the empty clipboard is put away by hand. Left in place, it would be taken
    // for the import's own dialog by the loop below, which waits until none is shown.
    app.shown_dialog.reset();
    const SourcePicture p = gradient_picture(12, 6);
    fake.clipboard = io::Picture{12, 6, *p.pixels};
    carry_out_reference_request(app, reference_request_convert_pasted);
    for (int i = 0; i < 2000 && app.shown_dialog; ++i) {
        ui::Tick f;
        update_frame(app, f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(app.workshop.workshop);
    EXPECT_EQ(workshop().label, "Pasted image");
    ASSERT_EQ(workshop().frames.size(), 1u);
    // Unlike the reference picture, a pasted one passes through an import, so the bytes are
    // compared and not the pointers.
    EXPECT_EQ(*workshop().frames.front().pixels, *p.pixels);
}

TEST_F(WorkshopHarness, AnAnimatedPictureForTheWorkshopKeepsEveryFrame) {
    std::vector<io::PictureFrame> frames;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const SourcePicture p = gradient_picture(10, 10, i);
        // Each frame gets its own duration, 40, 41 and 42, so that a lost, doubled or reordered
        // frame shows in the list compared below.
        frames.push_back({p.pixels, 10, 10, 40 + i});
    }
    // The command is run directly, which tests the opening without the import job in front of it.
    run_command(app, command::WorkshopPictureReady{frames, std::filesystem::path("anim.gif"), nullptr});
    ASSERT_TRUE(app.workshop.workshop);
    EXPECT_EQ(workshop().label, "anim");
    EXPECT_EQ(workshop().durations, (std::vector<std::uint32_t>{40, 41, 42}));
}

TEST(WorkshopSettingsTest, PreferencesBecomeSettingsAndBack) {
    const core::FontHandle font = io::default_builtin_font();
    ConvertPreferences stored;
    // Of these three only a survives as banned: b is also a favourite, which wins, and the font
    // has no glyph for U+10FFFD.
    stored.banned = {U'a', U'b', U'\U0010FFFD'};
    stored.favourite = {U'b'};
    stored.method = 3;  // blocks
    stored.brightness = -100;
    stored.gamma = 50;
    stored.image_colours = 64;
    stored.count = 64;
    stored.lock_image = true;
    // The last argument says whether the font has block glyphs. It is false here, so the stored
    // method 3 cannot be kept.
    const WorkshopSettings s = settings_from_preferences(stored, *font, false);
    const convert::ConvertSettings& c = s.request.settings;
    EXPECT_EQ(c.method, convert::ConvertMethod::Shape) << "no block glyphs: Blocks becomes Shape";
    EXPECT_EQ(c.banned.size(), 1u) << "a character the font lacks is left out; one also favoured is a favourite";
    EXPECT_EQ(c.favourite.size(), 1u);
    // Preferences hold characters while the settings hold glyphs of one font, so the sets are
    // compared by glyph here and by character only after the way back.
    EXPECT_FALSE(c.banned.contains(*c.favourite.begin()));
    EXPECT_EQ(c.colour_source, convert::ColourSource::Image);
    EXPECT_EQ(c.colour_count, 64);
    EXPECT_TRUE(s.locks.image);
    EXPECT_FALSE(c.ramp);

    // The way back does not restore what the first step dropped. The missing character and the
    // double b are gone from the banned list, and method 3 has become 0, the number of Shape.
    ConvertPreferences back = settings_to_preferences(s, *font);
    EXPECT_EQ(back.banned, std::vector<char32_t>{U'a'});
    EXPECT_EQ(back.favourite, std::vector<char32_t>{U'b'});
    EXPECT_EQ(back.method, 0);
    EXPECT_EQ(back.image_colours, std::optional<std::uint8_t>(64));
    EXPECT_TRUE(back.lock_image);
}

TEST(WorkshopSettingsTest, RampsKeepWhatTheyMeanThroughTheFile) {
    const core::FontHandle font = io::default_builtin_font();
    ConvertPreferences stored;
    stored.ramp = std::vector<char32_t>{U'\U0010FFFD'};
    EXPECT_FALSE(settings_from_preferences(stored, *font, true).request.settings.ramp)
        << "a ramp whose characters are all missing is no ramp";

    // An empty ramp allows no glyph; it must not come back as every glyph.
    WorkshopSettings empty;
    // The optional is set and holds an empty list, which differs from an unset one. The text form
    // has to keep the two apart.
    empty.request.settings.ramp = std::vector<core::GlyphId>{};
    std::string text;
    write_convert_settings(settings_to_preferences(empty, *font), text);
    ConvertPreferences read;
    std::size_t start = 0;
    // Each line is a name, a blank and a value, and only the first blank divides them, so a value
    // may hold blanks of its own. The walk relies on a newline after each line, the last included,
    // since start moves to one past it.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const std::size_t blank = line.find(' ');
        read_convert_setting(read, line.substr(0, blank), line.substr(blank + 1));
        start = end + 1;
    }
    // The empty ramp is checked twice, first as read from the text and then as turned into glyphs,
    // because either step could lose it.
    ASSERT_TRUE(read.ramp);
    EXPECT_TRUE(read.ramp->empty());
    const auto ramp = settings_from_preferences(read, *font, true).request.settings.ramp;
    ASSERT_TRUE(ramp);
    EXPECT_TRUE(ramp->empty());
}

TEST(WorkshopSettingsTest, BlockGlyphsCountWhenNeitherEmptyNorFull) {
    const core::FontHandle font = io::default_builtin_font();
    EXPECT_TRUE(atlas_has_block_glyphs(convert::build_glyph_atlas(*font, false)));
    auto bare = core::new_font(2, 2);
    ASSERT_TRUE(bare);
    // The only glyph has all four pixels of its 2 x 2 cell set, so this font offers nothing
    // between empty and full.
    ASSERT_TRUE(core::insert_font_glyph(*bare, 1, U'█', {1, 1, 1, 1}));
    EXPECT_FALSE(atlas_has_block_glyphs(convert::build_glyph_atlas(**bare, false))) << "a full block does not count";
}

}  // namespace
}  // namespace quillmere::app
