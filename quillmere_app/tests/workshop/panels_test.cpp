// The workshop's panels: the glyph sheet, the section headers, the footer,
// the shade panel and the settings column, through their plain functions
// and through a headless toolkit where the clicks matter.
#include <gtest/gtest.h>

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "quillmere_app/glyphs/glyph_grid.hpp"
#include "quillmere_app/shell/after_click.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/tests/recording_textures.hpp"
#include "quillmere_app/tests/workshop/fixture.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/workshop/footer.hpp"
#include "quillmere_app/workshop/glyph_sheet.hpp"
#include "quillmere_app/workshop/preview.hpp"
#include "quillmere_app/workshop/settings_side.hpp"
#include "quillmere_app/workshop/shade_panel.hpp"

namespace quillmere::app {
namespace {

using testing::file_source;
using testing::gradient_picture;
using testing::HeadlessUi;
using testing::WorkshopHarness;

// Glyph ids run from 1 and characters from 'a'. The low three bits of i choose the first three
// pixels and the fourth is always set: i = 5 gives {1, 0, 1, 1}. Shapes repeat after eight glyphs,
// ids do not.
core::FontHandle font_of(std::size_t glyphs) {
    auto font = core::new_font(2, 2);
    EXPECT_TRUE(font);
    for (std::size_t i = 0; i < glyphs; ++i)
        EXPECT_TRUE(core::insert_font_glyph(*font, static_cast<core::GlyphId>(i + 1), static_cast<char32_t>(U'a' + i),
                                            {static_cast<std::uint8_t>(i & 1), static_cast<std::uint8_t>((i >> 1) & 1),
                                             static_cast<std::uint8_t>((i >> 2) & 1), 1}));
    return *font;
}

TEST(GlyphSheetTest, AClickMovesAGlyphAlongItsCycle) {
    const core::FontHandle font = font_of(4);
    convert::ConvertSettings s;
    const convert::ConvertSettings before = s;
    const GlyphMark expected[] = {GlyphMark::Banned, GlyphMark::Favourite, GlyphMark::Allowed};
    // The cycle starts at allowed, so three clicks come back to it. The sets compared below must
    // then hold no leftover entry for glyph 2.
    for (const GlyphMark mark : expected) {
        click_sheet_glyph(s, *font, 2, false);
        EXPECT_EQ(glyph_mark(2, s, std::nullopt, false), mark);
    }
    EXPECT_EQ(s.banned, before.banned);
    EXPECT_EQ(s.favourite, before.favourite);
    EXPECT_EQ(glyph_mark(2, s, std::nullopt, true), GlyphMark::InRamp) << "no ramp holds every glyph";
}

// An unset ramp and an empty one differ: unset means every glyph is in, empty means none is.
TEST(GlyphSheetTest, TheRampStartsFromEveryGlyphAndGrowsAtItsEnd) {
    const core::FontHandle font = font_of(4);
    convert::ConvertSettings s;
    // With no ramp set, the click first writes out all four glyphs and then takes 2 away, leaving
    // {1, 3, 4}.
    click_sheet_glyph(s, *font, 2, true);
    EXPECT_EQ(s.ramp, (std::vector<core::GlyphId>{1, 3, 4}));
    click_sheet_glyph(s, *font, 2, true);
    EXPECT_EQ(s.ramp, (std::vector<core::GlyphId>{1, 3, 4, 2})) << "added again, it goes to the end";
    s.ramp = std::vector<core::GlyphId>{};
    EXPECT_EQ(glyph_mark(3, s, std::vector<core::GlyphId>{}, true), GlyphMark::OutOfRamp);
    // A ramp emptied on purpose is not filled up again: the click adds glyph 3 alone.
    click_sheet_glyph(s, *font, 3, true);
    EXPECT_EQ(s.ramp, (std::vector<core::GlyphId>{3}));
}

TEST(GlyphSheetTest, OnlyTheVisibleRowsAreBuilt) {
    // The pairs are a first row and an end row that is not included. The numbers fit rows of 30
    // points with one spare: 0 to 360 covers 12 rows, plus one makes 13.
    EXPECT_EQ(visible_rows(0, 360, 100), (std::pair<std::size_t, std::size_t>{0, 13}));
    // A range that starts inside a row includes that row: 45 / 30 rounds down to 1, 405 / 30
    // rounds up to 14, and the spare row makes 15.
    EXPECT_EQ(visible_rows(45, 405, 100), (std::pair<std::size_t, std::size_t>{1, 15}));
    // At the end the range keeps its length, moving back.
    EXPECT_EQ(visible_rows(2700, 3060, 100), (std::pair<std::size_t, std::size_t>{87, 100}));
    // With fewer rows than fit, the range is cut to what exists and still starts at 0.
    EXPECT_EQ(visible_rows(0, 360, 2), (std::pair<std::size_t, std::size_t>{0, 2}));
    EXPECT_EQ(visible_rows(0, 360, 0), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST(GlyphSheetTest, APrimaryClickOnAButtonChangesItsGlyphAndNothingElseDoes) {
    HeadlessUi ui;
    const core::FontHandle font = font_of(13);
    convert::ConvertSettings s;
    GlyphCache cache;
    testing::RecordingTextures textures;
    // Reports whether the sheet changed the settings in this frame, which is what the click checks
    // below expect back from click_at.
    auto pass = [&] {
        bool changed = false;
        ui.frame([&] { changed = show_glyph_sheet(font, s, std::nullopt, false, cache, GlyphPass{&textures, 1}); });
        return changed;
    };
    // Lays the sheet out once before the clicks, since ImGui finds the window under the pointer
    // from the frame before.
    pass();
    // The second glyph of the first row: 30 points from the first, the window's padding before it.
    const ImVec2 origin = ImGui::GetStyle().WindowPadding;
    EXPECT_FALSE(testing::click_at(ui, origin.x + 44, origin.y + 14, pass, 1)) << "the secondary button does nothing";
    EXPECT_TRUE(s.banned.empty());
    EXPECT_TRUE(testing::click_at(ui, origin.x + 44, origin.y + 14, pass));
    EXPECT_EQ(s.banned, convert::GlyphSet{2});
}

TEST(SectionHeaderTest, ThePadlockFlipsItsLock) {
    HeadlessUi ui;
    bool lock = false;
    // Filled by each pass with the header's rectangle, from which the padlock's place is worked
    // out.
    ui::Rect row;
    auto pass = [&] {
        const bool before = lock;
        ui.frame([&] { row = show_section_header(text::ConvertTextKind::MethodSection, &lock); });
        return before != lock;
    };
    pass();
    // The padlock sits at the right end of the header: 9 points in from the edge, at half the
    // height.
    const ui::Point padlock{row.max.x - 9, row.centre().y};
    EXPECT_TRUE(testing::click_at(ui, padlock.x, padlock.y, pass));
    EXPECT_TRUE(lock);
    EXPECT_TRUE(testing::click_at(ui, padlock.x, padlock.y, pass));
    EXPECT_FALSE(lock);
    // A header without a lock has nothing that reacts.
    auto plain = [&] {
        ui.frame([&] { row = show_section_header(text::ConvertTextKind::SizeSection, nullptr); });
        return false;
    };
    plain();
    testing::click_at(ui, padlock.x, padlock.y, plain);
    EXPECT_FALSE(lock);
}

TEST(WorkshopColumnsTest, SideColumnsKeepBetweenTheirBounds) {
    struct Case {
        float width, side, middle;
    };
    // The numbers fit a side of (width - 160) / 2 kept between 240 and 478: 900 gives 370, 1240
    // would give 540 and stops at 478. At 400 the sides stop at 240 each, together more than the
    // width, and the middle is 0 rather than negative.
    const Case cases[] = {{1240, 478, 284}, {1920, 478, 964}, {900, 370, 160}, {400, 240, 0}};
    for (const Case& c : cases) {
        const WorkshopColumns columns = split_columns({{0, 0}, {c.width, 500}});
        EXPECT_EQ(columns.left.width(), c.side) << c.width;
        EXPECT_EQ(columns.right.width(), c.side) << c.width;
        EXPECT_EQ(columns.middle.width(), c.middle) << c.width;
    }
}

TEST(SettingsSideTest, ShuffleDrawsAnotherSeed) {
    // Covers both ends of the 32-bit range, where a step up or down would wrap around.
    for (std::uint32_t seed : {0u, 1u, 0xFFFF'FFFFu}) EXPECT_NE(shuffle_seed(12.5, seed), seed);
}

TEST(SettingsSideTest, TheSummaryCountsTheFontsGlyphs) {
    const core::FontHandle font = font_of(5);
    std::optional<GlyphSummary> cache;
    convert::ConvertSettings s;
    s.banned = {1};
    s.favourite = {2, 3};
    refresh_glyph_summary(cache, false, s, *font);
    // Allowed is what remains of the five glyphs: 5 - 1 banned - 2 favourite = 2.
    EXPECT_EQ(cache->text, "2 allowed · 1 banned · 2 favourite");
    refresh_glyph_summary(cache, true, s, *font);
    EXPECT_EQ(cache->text, "5 glyphs in the ramp") << "no ramp holds every glyph";
    // The repeated 4 counts once and 99 is not in the font, so the text says 2. The member list is
    // sorted and free of repeats but keeps 99, so its size is not the number shown.
    s.ramp = std::vector<core::GlyphId>{4, 2, 4, 99};
    refresh_glyph_summary(cache, true, s, *font);
    EXPECT_EQ(cache->text, "2 glyphs in the ramp");
    EXPECT_EQ(cache->ramp_members, (std::vector<core::GlyphId>{2, 4, 99}));
    s.ramp = std::vector<core::GlyphId>{};
    refresh_glyph_summary(cache, true, s, *font);
    EXPECT_EQ(cache->text, "0 glyphs in the ramp");
}

TEST_F(WorkshopHarness, ADragSendsQuickPreviewsThenOneThoroughOne) {
    open_workshop(app, file_source({gradient_picture(32, 16)}), app.convert_settings);
    Workshop& w = workshop();
    // Needs a waiting request of the preview kind: the optional is dereferenced unchecked, and
    // std::get throws for another kind.
    const auto fine = [&] { return std::get<PreviewRequest>(*w.next_request).settings.fine; };
    w.request.settings.brightness = 10;
    // The two flags say that something changed and that the control is still held. The last two
    // arguments are the colour source and count to compare the request with, here its own, so no
    // switch is seen.
    settings_changed(w, nullptr, true, true, w.request.settings.colour_source, w.request.settings.colour_count);
    EXPECT_FALSE(fine());
    // Cleared so that a request found after the next call must come from that call.
    w.next_request.reset();
    settings_changed(w, nullptr, false, true, w.request.settings.colour_source, w.request.settings.colour_count);
    EXPECT_FALSE(w.next_request) << "nothing changed while still held";
    // Nothing changed in this call either, yet the release asks for a preview because the last one
    // sent was only the quick kind.
    settings_changed(w, nullptr, false, false, w.request.settings.colour_source, w.request.settings.colour_count);
    ASSERT_TRUE(w.next_request);
    EXPECT_TRUE(fine()) << "the release sends the thorough preview";

    // Another colour source empties the rules and the selection; other settings keep them.
    w.request.replacements.push_back({convert::background_shade(1), convert::background_shade(2)});
    w.selected_shade = convert::background_shade(1);
    settings_changed(w, nullptr, true, false, w.request.settings.colour_source, w.request.settings.colour_count);
    EXPECT_EQ(w.request.replacements.size(), 1u);
    // The request itself is untouched: passing a source other than its own is what makes this
    // count as a switch.
    settings_changed(w, nullptr, true, false, convert::ColourSource::Drawing, w.request.settings.colour_count);
    EXPECT_TRUE(w.request.replacements.empty());
    EXPECT_FALSE(w.selected_shade);
}

TEST_F(WorkshopHarness, TheFooterSaysWhatApplyWouldDo) {
    // Two pictures on purpose: with several images and colours taken from them, the preview alone
    // cannot give the number of added colours.
    open_workshop(app, file_source({gradient_picture(32, 16, 0), gradient_picture(32, 16, 1)}), app.convert_settings);
    Workshop& w = workshop();
    FooterTexts t = footer_texts(w, false);
    EXPECT_TRUE(t.result.empty()) << "no preview yet";
    EXPECT_FALSE(t.result_reserve.empty());
    EXPECT_TRUE(t.apply_enabled);
    w.preview = PreviewState{};
    w.preview->colours_added = 3;
    EXPECT_TRUE(footer_texts(w, false).result.empty()) << "several images from image colours wait for the count";
    // Keeps the request it was counted for beside the count of 5. The count is shown only while
    // that request matches the current one, so the new seed below hides it.
    w.prepared = PreparedResult{w.request, 5};
    EXPECT_EQ(footer_texts(w, false).result, "Result: a new layer “photo”, 5 colours added to the palette");
    w.request.settings.seed += 1;
    EXPECT_TRUE(footer_texts(w, false).result.empty()) << "a count for other settings is not shown";
    // With the drawing's own colours the preview's count of 3 is enough, even though the prepared
    // result no longer matches.
    w.request.settings.colour_source = convert::ColourSource::Drawing;
    EXPECT_EQ(footer_texts(w, false).result, "Result: a new layer “photo”, 3 colours added to the palette");
    EXPECT_FALSE(footer_texts(w, true).apply_enabled);
    w.selected_shade = convert::background_shade(0);
    w.shade_cell_count = 12;
    EXPECT_EQ(footer_texts(w, false).shade, "12 cells share this shade");

    frame();  // a preview job starts
    ASSERT_TRUE(w.running_job);
    // The worker may already have done some of the work: only the form is certain.
    EXPECT_EQ(footer_texts(w, false).progress.rfind("Converting… ", 0), 0u) << footer_texts(w, false).progress;
    EXPECT_NE(footer_texts(w, false).progress.find(" / "), std::string::npos) << footer_texts(w, false).progress;
    // Only the stored request is swapped while the runner stays as it was, so the kind of request
    // alone decides whether progress is shown.
    w.running_job->request = PrepareRequest{};
    EXPECT_TRUE(footer_texts(w, false).progress.empty()) << "the background preparation shows no progress";
    w.failed = true;
    EXPECT_FALSE(footer_texts(w, false).apply_enabled);
}

TEST_F(WorkshopHarness, TheShadePanelOffersGlyphsAndColours) {
    open_workshop(app, file_source({gradient_picture(32, 16)}), app.convert_settings);
    Workshop& w = workshop();
    EXPECT_TRUE(glyph_choices(w).empty()) << "no shade selected";
    w.selected_shade = convert::glyph_shade(5, 1, 2);
    w.request.settings.banned = {5, 7};
    w.request.settings.favourite = {9};
    // Each entry holds a glyph second, its ink fourth and its background fifth. Here 7 is banned,
    // 8 is new, the third entry has no glyph and 9 is already a favourite, so only 8 joins the
    // list.
    w.shade_candidates = {{1, 7, 0.1f, 3, 2}, {1, 8, 0.2f, 4, 2}, {0, 0, 0.3f, 0, 2}, {1, 9, 0.4f, 6, 2}};
    // Fills the remaining places: 8 is there already, 10 to 14 bring the list to eight, and 15 to
    // 17 are cut off.
    w.nearby_shapes = {8, 10, 11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(glyph_choices(w), (std::vector<core::GlyphId>{5, 9, 8, 10, 11, 12, 13, 14}))
        << "its own glyph even banned, then favourites, never a banned one, never twice, at most 8";

    // A shade without glyph takes the ink the engine paired with the glyph.
    const convert::Shade plain = convert::background_shade(2);
    // The ink 6 comes from the candidate entry for glyph 9, while the background 2 stays the
    // shade's own.
    EXPECT_EQ(glyph_choice_shade(w, plain, 9), convert::glyph_shade(9, 6, 2));
    // The flag chooses which colour is replaced: true the background, false the ink. The glyph and
    // the other colour stay.
    EXPECT_EQ(colour_choice_shade(plain, true, 4), convert::background_shade(4));
    EXPECT_EQ(colour_choice_shade(*w.selected_shade, false, 4), convert::glyph_shade(5, 4, 2));
    EXPECT_EQ(colour_hex(nullptr, 0), "??????");
    const core::Font& font = *app.editor.session.document.font;
    // An id the font does not hold is shown as its decimal number.
    EXPECT_EQ(glyph_label(font, 0xFFFF), "#65535");
}

TEST_F(WorkshopHarness, AClickOnThePreviewSelectsAShadeAndItsDetails) {
    // With ui_steps set, settle does not sleep between frames, so the result does not hang on a
    // worker's timing.
    app.workshop.work_mode.ui_steps = 200'000;
    auto recording = std::make_unique<testing::RecordingTextures>();
    // A plain pointer for looking at the recorded calls: the app takes ownership below, so it
    // holds only while app.textures is not replaced.
    testing::RecordingTextures* textures = recording.get();
    app.textures = std::move(recording);
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    settle();
    Workshop& w = workshop();
    ASSERT_TRUE(w.preview);
    ASSERT_TRUE(w.preview_texture);
    const auto created = [&](std::string_view name) {
        return std::count_if(textures->calls.begin(), textures->calls.end(), [&](const auto& c) {
            return c.kind == testing::RecordingTextures::Kind::Create && c.name == name;
        });
    };
    EXPECT_EQ(created("workshop-preview"), 1);

    const ui::Rect drawing{{100, 100}, {228, 164}};  // 16 x 8 cells of 8 points
    EXPECT_FALSE(preview_cell_at(drawing, 16, 8, {99, 120}, *w.preview)) << "outside the drawing";
    // The point (125, 117) lies 25 and 17 points into the drawing; divided by 8 and rounded down,
    // that is column 3, row 2.
    const auto cell = preview_cell_at(drawing, 16, 8, {100 + 8 * 3 + 1, 100 + 8 * 2 + 1}, *w.preview);
    ASSERT_TRUE(cell);
    EXPECT_EQ(*cell, (std::pair<std::uint32_t, std::uint32_t>{3, 2}));
    select_preview_cell(w, app, 3, 2);
    ASSERT_TRUE(w.selected_shade);
    // Shades are stored row by row, 16 to a row, so column 3 of row 2 is entry 35.
    EXPECT_EQ(*w.selected_shade, w.preview->selection.shades[2 * 16 + 3]);
    EXPECT_GE(w.shade_cell_count, 1u);
    EXPECT_EQ(w.shade_positions.size(), w.shade_cell_count);
    EXPECT_LE(w.nearby_shapes.size(), 8u);
    for (const core::GlyphId g : w.nearby_shapes) EXPECT_FALSE(w.request.settings.banned.contains(g));
    EXPECT_TRUE(w.shade_highlight);
    EXPECT_EQ(created("workshop-shade"), 1);

    // Another preview recomputes the details; the highlight is updated in place.
    reselect_preview(w, app);
    EXPECT_EQ(created("workshop-shade"), 1);
    EXPECT_EQ(created("workshop-preview"), 1) << "the preview texture is replaced in place";

    // A cell converted to nothing selects nothing.
    const convert::Shade kept = *w.selected_shade;
    w.preview->selection.shades[0] = convert::Shade{};
    select_preview_cell(w, app, 0, 0);
    EXPECT_EQ(w.selected_shade, kept);
    drop_workshop(app);
    const auto destroyed = std::count_if(textures->calls.begin(), textures->calls.end(), [](const auto& c) {
        return c.kind == testing::RecordingTextures::Kind::Destroy;
    });
    // At least two: the preview and the shade highlight.
    EXPECT_GE(destroyed, 2) << "the workshop's textures go with it";
}

TEST_F(WorkshopHarness, AnotherColourSourceReleasesTheSelectedShadesHighlight) {
    app.workshop.work_mode.ui_steps = 200'000;
    auto recording = std::make_unique<testing::RecordingTextures>();
    testing::RecordingTextures* textures = recording.get();
    app.textures = std::move(recording);
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    settle();
    Workshop& w = workshop();
    select_preview_cell(w, app, 3, 2);
    ASSERT_TRUE(w.shade_highlight);
    // Copied first, because the change of source empties the optional that holds it.
    const ui::TextureId highlight = *w.shade_highlight;
    // Picks whichever source the request does not have, so the test sees a switch whatever the
    // default settings are.
    const convert::ColourSource other = w.request.settings.colour_source == convert::ColourSource::Image
                                            ? convert::ColourSource::Drawing
                                            : convert::ColourSource::Image;
    // Takes the real texture store, unlike the drag test, because here there is a highlight to
    // destroy.
    settings_changed(w, app.textures.get(), true, false, other, w.request.settings.colour_count);
    EXPECT_FALSE(w.selected_shade);
    EXPECT_FALSE(w.shade_highlight);
    const auto destroyed = textures->of(testing::RecordingTextures::Kind::Destroy);
    EXPECT_TRUE(std::any_of(destroyed.begin(), destroyed.end(), [&](const auto& c) { return c.id == highlight; }))
        << "the highlight's texture is released, not dropped";
}

// The settings side drawn headless over 240 x 900 points, the pointer away.
struct SettingsPass {
    // Held by reference, so the toolkit, the workshop and the app must outlive the pass.
    HeadlessUi& ui;
    Workshop& workshop;
    App& app;
    std::optional<double> asked = std::nullopt;  // by the latest pass, for the next frame
    std::vector<ImDrawVert> operator()() {
        ui::Tick frame;
        // Keeps the pointer off every widget, so hover colours cannot make two passes differ.
        ui.pointer(-100, -100);
        ui.frame([&] { settings_side(frame, ImVec2(240, 900), workshop, app); });
        asked = frame.output.repaint_after;
        std::vector<ImDrawVert> vertices;
        // ImGui's draw data lasts only until the next frame begins, so the vertices are copied out
        // for later comparison.
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            vertices.insert(vertices.end(), list->VtxBuffer.begin(), list->VtxBuffer.end());
        }
        return vertices;
    }
};

TEST_F(WorkshopHarness, TheCurrentMethodsButtonIsPaintedInItsOwnColour) {
    HeadlessUi ui;
    open_workshop(app, file_source({gradient_picture(32, 16)}), app.convert_settings);
    Workshop& w = workshop();
    SettingsPass pass{ui, w, app};
    // Its vertices are dropped: this pass lets the layout settle before the two that are compared.
    pass();
    w.request.settings.method = convert::ConvertMethod::Shape;
    const std::vector<ImDrawVert> shape = pass();
    w.request.settings.method = convert::ConvertMethod::Density;
    const std::vector<ImDrawVert> density = pass();
    // Vertices are compared index by index below, which makes sense only when both passes drew the
    // same number.
    ASSERT_EQ(shape.size(), density.size()) << "the same widgets either way";
    // Only the two buttons that swapped their look are painted otherwise.
    const float slot = (240.0f - scroll_bar_room - 3 * ImGui::GetStyle().ItemSpacing.x) / 4;
    std::vector<int> slots_changed(4, 0);
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i].col == density[i].col) continue;
        // A button and the gap after it make one step, so dividing x by that gives the button's
        // index. The clamp keeps vertices at the outer edges within 0 to 3.
        const int at = static_cast<int>(shape[i].pos.x / (slot + ImGui::GetStyle().ItemSpacing.x));
        ++slots_changed[std::clamp(at, 0, 3)];
        EXPECT_EQ(density[i].pos.x, shape[i].pos.x);
    }
    EXPECT_GT(slots_changed[0], 0) << "Shape no longer looks chosen";
    EXPECT_GT(slots_changed[1], 0) << "Density looks chosen";
    EXPECT_EQ(slots_changed[2] + slots_changed[3], 0) << "Edges and Blocks look the same as before";
}

TEST_F(WorkshopHarness, TheGlyphSheetComesBackAfterAnApply) {
    HeadlessUi ui;
    app.textures = std::make_unique<testing::RecordingTextures>();
    open_workshop(app, file_source({gradient_picture(32, 16)}), app.convert_settings);
    Workshop& w = workshop();
    SettingsPass pass{ui, w, app};
    // sheet_open is the wish to have the sheet; sheet_shown tells whether it was really put up.
    // The two part while the area is disabled.
    w.sheet_open = true;
    pass();
    pass();
    ASSERT_TRUE(w.sheet_shown) << "the sheet is open";
    // An Apply waits: the settings area is disabled for a few frames.
    w.next_request = ApplyRequest{w.request};
    pass();
    pass();
    w.next_request.reset();
    // Without input, frames come only as they are asked for.
    pass();
    // Goes on only while the last pass asked for an immediate frame, at most five times. Should
    // the sheet need another frame without asking for it, the loop stops and the checks below
    // fail.
    for (int i = 0; i < 5 && pass.asked == 0.0; ++i) pass();
    EXPECT_TRUE(w.sheet_open);
    EXPECT_TRUE(w.sheet_shown) << "the sheet shows again once the area is enabled";
    const ImGuiContext& context = *ImGui::GetCurrentContext();
    ASSERT_EQ(context.OpenPopupStack.Size, 1);
    const ImGuiWindow* sheet = context.OpenPopupStack[0].Window;
    ASSERT_NE(sheet, nullptr);
    // ImGui may keep a window hidden in the frame where it appears, while it measures it, so an
    // entry on the popup stack alone does not prove the sheet is visible.
    EXPECT_FALSE(sheet->Hidden) << "the sheet is on screen in the last frame drawn";
}

// The settings side drawn headless over 240 x 900 points where the pointer
// is, and where its Seed field lies.
struct SeedPass {
    HeadlessUi& ui;
    Workshop& workshop;
    App& app;
    std::vector<ui::ReportedWidget> widgets;
    int operator()() {
        ui::Tick tick;
        // The list describes the latest frame only; without this, entries from earlier passes
        // would pile up.
        widgets.clear();
        ui.frame([&] {
            ui::collect_reported_widgets(&widgets);
            settings_side(tick, ImVec2(240, 900), workshop, app);
            // Collecting is switched off again so that nothing later writes through the pointer to
            // this list.
            ui::collect_reported_widgets(nullptr);
        });
        // A constant, so what click_at returns for this pass says nothing; the tests look at the
        // workshop instead.
        return 0;
    }
    // Runs a frame first, so the place it gives is fresh. Empty when no field of that name was
    // drawn.
    std::optional<ui::ReportedWidget> seed() {
        (*this)();
        for (const ui::ReportedWidget& r : widgets)
            if (r.name == "##seed") return r;
        return std::nullopt;
    }
};

// A value typed into a field, which keeps the keyboard until it is left, is
// no drag: its preview is the thorough kind, which the colour count follows.
TEST_F(WorkshopHarness, TypingIntoANumberFieldAsksForAThoroughPreview) {
    HeadlessUi ui;
    open_workshop(app, file_source({gradient_picture(32, 16)}), app.convert_settings);
    Workshop& w = workshop();
    SeedPass pass{ui, w, app, {}};
    const std::optional<ui::ReportedWidget> seed = pass.seed();
    ASSERT_TRUE(seed);
    click_at(ui, seed->x + seed->width / 2, seed->y + seed->height / 2, pass);
    ui.type("7");
    pass();
    pass();
    // The digit replaces the old value instead of being added to it, so the seed is exactly 7.
    ASSERT_EQ(w.request.settings.seed, 7u) << "one click, then the keys";
    EXPECT_FALSE(w.slider_held);
    ASSERT_TRUE(w.next_request);
    // get_if gives null for another kind of request, so a wrong kind fails the check below instead
    // of throwing.
    const auto* preview = std::get_if<PreviewRequest>(&*w.next_request);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->settings.fine);
}

// Under load a click on a field and the keys typed after it are read in one
// go; the field turns into a text field only in the frame that sees the
// button go up.
TEST_F(WorkshopHarness, KeysReadWithTheClickOnAFieldTypeIntoIt) {
    HeadlessUi ui;
    open_workshop(app, file_source({gradient_picture(32, 16)}), app.convert_settings);
    Workshop& w = workshop();
    SeedPass pass{ui, w, app, {}};
    const std::optional<ui::ReportedWidget> seed = pass.seed();
    ASSERT_TRUE(seed);
    // The pointer rests on the field for one frame before the press, so the field is already
    // hovered when the button goes down.
    ui.pointer(seed->x + seed->width / 2, seed->y + seed->height / 2);
    pass();
    AfterClick after;
    GivenButtons buttons;
    // The order is the one in which the inputs were read: press, release, '4', '2', then Enter
    // down and up. All of it is queued before any frame runs.
    for (const HeldInput& input :
         {HeldInput{HeldButton{0, true}}, HeldInput{HeldButton{0, false}}, HeldInput{HeldCharacter{'4'}},
          HeldInput{HeldCharacter{'2'}}, HeldInput{HeldKey{ImGuiKey_Enter, 0, 1, 0, true}},
          HeldInput{HeldKey{ImGuiKey_Enter, 0, 0, 0, false}}})
        after.add(input);
    // Each round feeds one frame with the inputs the queue lets out for it. The limit of 20 ends
    // the test should the queue never empty.
    for (int frame = 0; after.waiting() && frame < 20; ++frame) {
        const std::vector<HeldInput> inputs = after.frame();
        // Bit 0 is the primary button. Buttons are handled here as a state for the whole frame,
        // which is why the loop below looks only at keys and characters.
        ui.primary((buttons.frame(inputs) & 1) != 0);
        for (const HeldInput& input : inputs) {
            if (const auto* key = std::get_if<HeldKey>(&input)) ui.key(static_cast<ImGuiKey>(key->key), key->down);
            else if (const auto* c = std::get_if<HeldCharacter>(&input))
                ui.type(std::string(1, static_cast<char>(c->codepoint)).c_str());
        }
        pass();
    }
    pass();
    EXPECT_EQ(w.request.settings.seed, 42u) << "the keys read with the click reach the field";
    EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "Enter left the field";
}

TEST_F(WorkshopHarness, TheFooterButtonsAskForCancelAndApply) {
    HeadlessUi ui;
    open_workshop(app, file_source({gradient_picture(32, 16)}), app.convert_settings);
    std::optional<FooterAction> action;
    std::optional<WorkshopEdit> edit;
    ui::Tick frame;
    ImVec2 apply_min, apply_max;
    auto pass = [&] {
        // Cleared in each pass, so a result of true means this very frame asked for something.
        action.reset();
        ui.frame([&] {
            workshop_footer(frame, ImVec2(400, 560), workshop(), false, action, edit, app);
            // Apply is the footer's last item, Cancel the one before it.
            apply_min = ImGui::GetItemRectMin();
            apply_max = ImGui::GetItemRectMax();
        });
        return action.has_value();
    };
    pass();
    const float y = (apply_min.y + apply_max.y) / 2;
    EXPECT_GT(y, 500.0f) << "the buttons sit at the bottom";
    // Steps left from Apply over the gap between the items and 16 points more, which lands inside
    // Cancel.
    EXPECT_TRUE(testing::click_at(ui, apply_min.x - ImGui::GetStyle().ItemSpacing.x - 16, y, pass));
    EXPECT_EQ(action, FooterAction::Cancel);
    EXPECT_TRUE(testing::click_at(ui, (apply_min.x + apply_max.x) / 2, y, pass));
    EXPECT_EQ(action, FooterAction::Apply);
    // Enter applies while no text field has the keyboard.
    frame.input.events.push_back(ui::KeyEvent{ui::Key::Enter, ui::Key::Enter, true, false, {}});
    EXPECT_TRUE(pass());
    EXPECT_EQ(action, FooterAction::Apply);
}

}  // namespace
}  // namespace quillmere::app
