// The status bar: its texts for the Session's states as a table, the hover
// cell and the swatch-usage count, and the view controls through a headless
// ImGui context.
#include <gtest/gtest.h>

#include <functional>

#include "quillmere_app/main_window/status_bar.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_app/tests/headless_ui.hpp"

namespace quillmere::app {
namespace {

using core::Tool;

// Every test starts from this 20 by 10 document in a new session. The table below relies on its
// defaults: with nothing changed, the bar has no items to show.
core::Session drawing() { return core::new_session(*core::new_document(20, 10, io::default_builtin_font())); }

// Sets all three write flags at once, so a case states the whole combination and doesn't depend on
// the session's defaults.
void channels(core::Session& s, bool glyph, bool colour, bool background) {
    s.write_glyph = glyph;
    s.write_colour = colour;
    s.write_background = background;
}

// Builds the note from the session's present edit count, layer, frame and both tools. The status
// bar shows the note while the session still matches that snapshot, so a case can make it stale by
// changing one of those values afterwards. The channels are set first because the note belongs to
// writing colour alone.
void colour_alone_note(core::Session& s) {
    channels(s, false, true, false);
    s.erase_notice = core::EraseNotice{s.edit_count, s.current_layer, s.current_frame, s.tool, s.right_click_tool,
                                       true, false};
}

StatusItem plain(std::string text) { return {std::move(text), StatusTone::Plain}; }
StatusItem red(std::string text) { return {std::move(text), StatusTone::Red}; }

// Each case changes a fresh session and its inputs through `set`, then lists the exact items
// expected. The comparison is between vectors, so text, tone and order all count, and an empty
// list means the bar stays silent.
TEST(StatusBar, TextsForTheSessionsStates) {
    struct Case {
        const char* name;
        std::function<void(core::Session&, StatusInputs&)> set;
        std::vector<StatusItem> items;
    };
    const Case cases[] = {
        {"all channels, pencil", [](core::Session&, StatusInputs&) {}, {}},
        {"glyph only", [](core::Session& s, StatusInputs&) { channels(s, true, false, false); },
         {plain("Writes: Glyph only")}},
        {"glyph and colour", [](core::Session& s, StatusInputs&) { channels(s, true, true, false); },
         {plain("Writes: Glyph and Color")}},
        {"colour and background", [](core::Session& s, StatusInputs&) { channels(s, false, true, true); },
         {plain("Writes: Color and Background")}},
        {"colour alone", [](core::Session& s, StatusInputs&) { channels(s, false, true, false); },
         {plain("Writes: Color only")}},
        {"colour alone with its note", [](core::Session& s, StatusInputs&) { colour_alone_note(s); },
         {plain("Color alone erases nothing: turn on Glyph or Background")}},
        {"the note after a tool change",
         [](core::Session& s, StatusInputs&) {
             // The note was taken with the pencil current. Switching to Fill breaks the match, so
             // the bar falls back to the ordinary text for the channels.
             colour_alone_note(s);
             s.tool = Tool::Fill;
         },
         {plain("Writes: Color only")}},
        {"the note after an edit",
         [](core::Session& s, StatusInputs&) {
             colour_alone_note(s);
             // The session is now one edit ahead of the count stored in the note, which retires it
             // in the same way as a tool change.
             ++s.edit_count;
         },
         {plain("Writes: Color only")}},
        {"fill everywhere in every frame, fill on the right button",
         [](core::Session& s, StatusInputs&) {
             // Fill sits only on the right button here, with the pencil current. That is enough
             // for the fill text to appear; the later case with no fill tool shows that the flag
             // alone is not.
             s.fill_everywhere = s.fill_all_frames = true;
             s.tool = Tool::Pencil;
             s.right_click_tool = Tool::Fill;
         },
         {plain("Fill: everywhere in every frame")}},
        {"fill everywhere in this frame",
         [](core::Session& s, StatusInputs&) {
             s.fill_everywhere = true;
             s.tool = Tool::Fill;
         },
         {plain("Fill: everywhere in this frame")}},
        {"fill everywhere, no fill tool", [](core::Session& s, StatusInputs&) { s.fill_everywhere = true; }, {}},
        {"pasted with two missing and cut",
         [](core::Session& s, StatusInputs&) { s.text_notice = core::TextNote{true, 2}; },
         {plain("2 characters not in the font: left empty \u00B7 Cut to 1024 \u00D7 1024")}},
        {"pasted with one missing", [](core::Session& s, StatusInputs&) { s.text_notice = core::TextNote{false, 1}; },
         {plain("1 character not in the font: left empty")}},
        {"pasted whole", [](core::Session& s, StatusInputs&) { s.text_notice = core::TextNote{false, 0}; }, {}},
        {"nothing to paste", [](core::Session& s, StatusInputs&) { s.text_notice = core::NothingToPaste{}; },
         {plain("Nothing to paste from this text")}},
        {"a current notice", [](core::Session& s, StatusInputs&) { core::raise_notice(s, core::NoticeKind::LayerLocked); },
         {red("Layer locked: unlock it to type")}},
        {"a notice on another frame",
         [](core::Session& s, StatusInputs&) {
             core::raise_notice(s, core::NoticeKind::LayerLocked);
             // The notice keeps the frame it was raised on. Moving that number on by one makes it
             // belong to a frame other than the current one, so it is not shown.
             s.notice->frame += 1;
         },
         {}},
        {"a crop, undo without a key",
         [](core::Session& s, StatusInputs& in) { in.crop = CropNotice{true, s.edit_count}; },
         {plain("Cropped \u00B7  restores")}},
        {"a crop since changed",
         [](core::Session& s, StatusInputs& in) { in.crop = CropNotice{true, s.edit_count + 1}; }, {}},
        {"backup failure and swatch usage in their colours",
         [](core::Session&, StatusInputs& in) {
             // The inputs are filled in the order the bar lists them: the usage count in amber
             // first, then the failure in red.
             in.swatch_usage = "0 cells use this swatch";
             in.backup_failure = "Automatic backup failed: disk full";
         },
         {{"0 cells use this swatch", StatusTone::Amber}, red("Automatic backup failed: disk full")}},
        {"in their order",
         [](core::Session& s, StatusInputs&) {
             // Four sources are active at once, which fixes their order: channels, fill, text
             // note, then the raised notice.
             channels(s, true, false, true);
             s.fill_everywhere = true;
             s.tool = Tool::Fill;
             s.text_notice = core::NothingToPaste{};
             core::raise_notice(s, core::NoticeKind::ApplyFontTrial);
         },
         {plain("Writes: Glyph and Background"), plain("Fill: everywhere in this frame"),
          plain("Nothing to paste from this text"), red("Fonts are being tried: apply or cancel the font first")}},
    };
    // The expected texts are English and the language is set globally, so it must be chosen before
    // any text is built.
    text::set_ui_language(text::Language::English);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::Session s = drawing();
        StatusInputs in;
        c.set(s, in);
        EXPECT_EQ(status_items(s, in), c.items);
    }
}

TEST(StatusBar, CropTextNamesTheFirstUndoKey) {
    text::set_ui_language(text::Language::English);
    core::Session s = drawing();
    ShortcutLabels keys;
    keys.first_key[action_code(Action::Undo)] = "Ctrl+Z";
    StatusInputs in;
    in.crop = CropNotice{true, s.edit_count};
    // The inputs hold a pointer to the labels, so `keys` has to outlive the calls that read it.
    in.keys = &keys;
    EXPECT_EQ(status_items(s, in), std::vector{plain("Cropped \u00B7 Ctrl+Z restores")});
    // The edit count still matches, so the empty result comes from this flag alone.
    in.crop->cropped = false;
    EXPECT_TRUE(status_items(s, in).empty());
}

TEST(StatusBar, HoverCellText) {
    // Both axes accept -1024 to 1024 inclusive. One step beyond on either axis, as in -1025 or
    // 1025, gives an empty text, just as no hovered cell does.
    const std::pair<std::optional<core::CellPos>, const char*> cases[] = {
        {core::CellPos{12, 7}, "12, 7"},       {std::nullopt, ""},
        {core::CellPos{-1025, 3}, ""},         {core::CellPos{3, 1025}, ""},
        {core::CellPos{1024, -1024}, "1024, -1024"},
    };
    for (const auto& [cell, text] : cases) EXPECT_EQ(hover_cell_text(cell), text);
    EXPECT_EQ(widest_hover_text(), "-1024, -1024");
}

TEST(StatusBar, SwatchUsageCountsEachCellOnceAndKeepsTheCount) {
    text::set_ui_language(text::Language::English);
    core::Session s = drawing();
    // Holds the cached count between calls, so the same object must be passed each time for the
    // caching to be seen.
    ColorColumnState column;
    // The count, after the family's lead-in about editing a shared swatch.
    auto usage = [&]() -> std::string {
        const std::optional<std::string> text = swatch_usage_text(column, s);
        if (!text) return "(none)";
        // Keeps what follows the last separator. The middle dot takes two bytes in UTF-8 and the
        // space one, hence the 3.
        return text->substr(text->rfind("\u00B7 ") + 3);
    };
    EXPECT_EQ(swatch_usage_text(column, s), std::nullopt);

    core::Grid& cel = s.document.cels[0];
    // The first three cells use swatch 3 as glyph colour, as background and as both. The third
    // must count once, giving 3 rather than 4.
    core::set_grid_cell(cel, 0, 0, core::Cell(core::CellGlyph{1, 3}, std::nullopt));
    core::set_grid_cell(cel, 1, 0, core::Cell(std::nullopt, core::ColorId{3}));
    core::set_grid_cell(cel, 2, 0, core::Cell(core::CellGlyph{1, 3}, core::ColorId{3}));  // once
    core::set_grid_cell(cel, 3, 0, core::Cell(core::CellGlyph{1, 4}, core::ColorId{5}));
    s.pending_palette_edit = core::PendingPaletteEdit{3, s.document.palette[3]};
    EXPECT_EQ(usage(), "3 cells use this swatch");
    // The same index is not counted again.
    core::set_grid_cell(cel, 4, 0, core::Cell(core::CellGlyph{1, 3}, std::nullopt));
    // Four cells now use swatch 3, but the count stored for this index is returned unchanged.
    EXPECT_EQ(usage(), "3 cells use this swatch");
    s.pending_palette_edit->index = 4;
    EXPECT_EQ(usage(), "1 cell uses this swatch");
    s.pending_palette_edit->index = 9;
    EXPECT_EQ(usage(), "0 cells use this swatch");
    // Without an edit the cache goes; the next edit counts afresh.
    s.pending_palette_edit.reset();
    // This call is what drops the cache, so it has to run before the check on the column below.
    EXPECT_EQ(swatch_usage_text(column, s), std::nullopt);
    EXPECT_FALSE(column.swatch_usage.has_value());
    s.pending_palette_edit = core::PendingPaletteEdit{3, s.document.palette[3]};
    // The fresh count now includes the cell added while the old count was cached.
    EXPECT_EQ(usage(), "4 cells use this swatch");
}

TEST(StatusBar, TextsWidthLeavesRoomForTheControls) {
    // 1000 - 188 - 12 leaves 800 for the texts. At a width of 150 the same sum is -50, which is
    // clamped to 0.
    EXPECT_FLOAT_EQ(status_texts_width(1000, 12, 30), 1000 - (72 + 110 + 6) - 12);
    EXPECT_FLOAT_EQ(status_texts_width(150, 12, 30), 0);
}

// Draws the bar in a headless context and keeps the state it works on between passes. `last` holds
// the layout of the latest pass, which is where clicks find their targets.
struct Row {
    testing::HeadlessUi ui;
    core::Session session = drawing();
    CanvasView canvas;
    CanvasState view;
    ColorColumnState column;
    ShortcutLabels keys;
    StatusBarPass last;

    std::optional<Action> pass() {
        // Starts empty on each pass, so an Action reported earlier cannot show up again.
        std::optional<Action> slot;
        ui.frame([&] {
            last = show_status_bar(slot, session, canvas, view, column, std::nullopt, keys, std::nullopt);
        });
        return slot;
    }
    std::optional<Action> click(StatusControl control) {
        // Control positions are known only after the bar has been drawn, so a zero width means a
        // pass must run first.
        if (last.rect(control).width() == 0) pass();
        const ui::Point c = last.rect(control).centre();
        return testing::click_at(ui, c.x, c.y, [&] { return pass(); });
    }
};

TEST(StatusBar, ViewControlsFlipTheCanvasFlagsAndReportZoom) {
    Row row;
    EXPECT_EQ(row.click(StatusControl::ZoomIn), Action::ZoomIn);
    EXPECT_EQ(row.click(StatusControl::ZoomOut), Action::ZoomOut);
    // Grid and transparency flip their canvas flags directly and report no Action, unlike the zoom
    // buttons. The same row is used throughout, so the second Grid click turns the flag off again.
    EXPECT_EQ(row.click(StatusControl::Grid), std::nullopt);
    EXPECT_TRUE(row.canvas.grid);
    EXPECT_FALSE(row.canvas.transparency);
    EXPECT_EQ(row.click(StatusControl::Transparency), std::nullopt);
    EXPECT_TRUE(row.canvas.transparency);
    EXPECT_EQ(row.click(StatusControl::Grid), std::nullopt);
    EXPECT_FALSE(row.canvas.grid);
}

TEST(StatusBar, ControlsKeepTheirPlaceWhateverTheZoomAndWidth) {
    Row row;
    row.pass();
    // A copy, because the next pass overwrites `last`.
    const StatusBarPass at_one = row.last;
    const StatusControl order[] = {StatusControl::Grid, StatusControl::Transparency, StatusControl::ZoomOut,
                                   StatusControl::ZoomLabel, StatusControl::ZoomIn};
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_GT(at_one.rect(order[i]).min.x, at_one.rect(order[i - 1]).max.x);
    // Compares whole rectangles at another zoom, so neither the position nor the size of a control
    // may depend on it.
    row.view.zoom = 0.25f;
    row.pass();
    for (const StatusControl c : order) EXPECT_EQ(row.last.rect(c), at_one.rect(c));

    // A very narrow window: no room for the texts, the controls keep their size.
    ImGui::GetIO().DisplaySize = ImVec2(150, 600);
    // Gives the bar a hover text to show, so the zero width below comes from the narrow window and
    // not from a lack of text.
    row.view.hover = core::CellPos{3, 4};
    row.pass();
    EXPECT_EQ(row.last.texts_width, 0);
    EXPECT_EQ(row.last.rect(StatusControl::ZoomIn).width(), status_button_side);
    EXPECT_EQ(row.last.rect(StatusControl::Grid).width(), status_button_side);
}

}  // namespace
}  // namespace quillmere::app
