// The shortcut sheet: its sections and rows from the live table (folds, key
// runs, shortened keys, rows listed only with a key), its search, its fitting
// to the window, and the Shortcuts dialog with its mouse page.
#include "quillmere_app/shortcuts/shortcut_sheet.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "quillmere_app/shortcuts/dialogs.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_text/dialog_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/letter_case.hpp"
#include "quillmere_app/shortcuts/search.hpp"

namespace quillmere::app {
namespace {

// Every test starts from the default table in English.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_shortcuts({});
        text::set_ui_language(text::Language::English);
    }
    // Restores the language as well as the table, so a test here may end in French without
    // touching the next one.
    void TearDown() override {
        install_shortcuts({});
        text::set_ui_language(text::Language::English);
    }
};

// "Name [cap] [cap]", a row without keys as "[-]".
std::string describe(const SheetRow& row) {
    // Caps are bracketed as they are, so the bracket keys look odd: the caps "[" and "]" print as
    // " [[] []]".
    std::string out = row.name;
    if (row.keys.empty()) out += " [-]";
    for (const std::string& k : row.keys) out += " [" + k + "]";
    return out;
}

std::vector<std::string> describe(const std::vector<SheetRow>& rows) {
    std::vector<std::string> out;
    for (const SheetRow& r : rows) out.push_back(describe(r));
    return out;
}

// Gives the first row with that name, or null. The pointer leads into the vector passed in, so a
// temporary vector will do only within the same expression; a row kept longer needs a vector kept
// longer.
const SheetRow* find_row(const std::vector<SheetRow>& rows, std::string_view name) {
    for (const SheetRow& r : rows) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

// Holds the whole default sheet in one place, so a change to a default key, a name or a fold shows
// up here first. The sizes are asserted before anything is indexed, since the sections below are
// reached by fixed positions.
TEST_F(SheetTest, DefaultTableReadsAsTheSheetOfTheDesktop) {
    const SheetColumns columns = sheet_columns(ShortcutContext{});
    ASSERT_EQ(columns[0].size(), 1u);
    ASSERT_EQ(columns[1].size(), 2u);
    ASSERT_EQ(columns[2].size(), 2u);
    ASSERT_EQ(columns[3].size(), 3u);
    // A cap stands for several keys in two ways. Three or more digits in a row become a run,
    // "1…9", and caps with a common prefix are joined after it, so Shift+H and Shift+V read
    // "Shift+H/V". Ctrl+J and Ctrl+Shift+J stay apart. "Big pixels" is listed although it has no
    // key, while other rows are left out when they have none.
    const std::vector<std::vector<std::string>> expected = {
        {"Pencil [B]", "Eraser [E]", "Rectangle [U]", "Box [K]", "Ellipse [O]", "Fill [G]", "Gradient [D]",
         "Color picker [I]", "Rectangle selection [M]", "Lasso [Q]", "Magic wand [W]", "Text [T]", "Big letters [J]",
         "Big pixels [-]", "Reference tool [P]", "Move layer [V]", "Screen picker [Ctrl+I]"},
        {"Pick a glyph [C]", "Glyph window [Shift+K]", "Glyph color 1 to 9 [1…9]", "Background 1 to 9 [Shift+1…9]",
         "No background [Shift+0]", "Previous, next color [<] [>]", "Swap colors [X]", "Color to glyph [Shift+C]",
         "Color to background [Shift+B]", "Reset colors [Shift+X]", "What tools write [F2] [F3] [F4]",
         "Brush size [[] []]"},
        {"Move the cursor [←] [→] [↑] [↓]", "Press and release [Enter]"},
        {"Select all [Ctrl+A]", "Deselect [Esc] [Ctrl+D]", "Delete selection [Delete]", "Cut [Ctrl+X]",
         "Copy [Ctrl+C]", "Paste [Ctrl+V]", "Flip across, down [Shift+H/V]", "Rotate right, left [Shift+R/L]",
         "Reselect, invert [Ctrl+Shift+D/I]", "Layer via copy, cut [Ctrl+J] [Ctrl+Shift+J]",
         "Selection menu [Shift+F10]"},
        {"Previous, next frame [,] [.]", "First, last frame [Home] [End]", "Play or pause [Shift+Space]",
         "Loop playback [Shift+P]", "Add frame [N]", "Duplicate frame [Shift+D]", "Delete frame [Shift+Delete]",
         "Frame left, right [Ctrl+Shift+←/→]", "Add layer [Shift+N]", "Delete layer [Ctrl+Shift+Delete]",
         "Layer up, down [Ctrl+]/[]", "Layer above, below [PgUp] [PgDn]", "Onion skin [Shift+O]",
         "Open or fold the timeline [A]"},
        {"New [Ctrl+N]", "Open [Ctrl+O]", "Save [Ctrl+S]", "Save as [Ctrl+Shift+S]", "Export… [Ctrl+E]",
         "Undo [Ctrl+Z]", "Redo [Ctrl+Y] [Ctrl+Shift+Z]"},
        {"Zoom in [=] [+]", "Zoom out [−]", "Fit to window [F]", "Grid [Shift+G]", "Transparency [Shift+T]",
         "Show the reference [H]", "Reference image [Shift+I]", "Fonts… [Ctrl+T]", "Filters [Shift+F]",
         "Help [F1]", "Settings [Ctrl+,]", "This window [?]", "Edit the keys [-]"},
        {"Zoom [Wheel]", "Pan [Space+drag]"},
    };
    // Puts the sections in reading order, column by column, to line up with the titles and
    // expected rows. The number given to sheet_section_rows in the other tests follows the same
    // order, so 1 is glyph and color and 5 is file and edit.
    const std::vector<const SheetSection*> sections = {&columns[0][0], &columns[1][0], &columns[1][1],
                                                       &columns[2][0], &columns[2][1], &columns[3][0],
                                                       &columns[3][1], &columns[3][2]};
    const std::vector<std::string> titles = {"Tools",     "Glyph and color", "Draw with keys", "Selection",
                                             "Animation", "File and edit",   "View",           "Mouse"};
    for (std::size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i]->title, titles[i]);
        EXPECT_EQ(describe(sections[i]->rows), expected[i]) << titles[i];
        // Only the tools section has a line below its rows.
        EXPECT_EQ(sections[i]->footer.has_value(), i == 0) << titles[i];
    }
    EXPECT_EQ(columns[0][0].footer, "Same key again: next variant");
    // Icons come from the first action of a row; the mouse rows have none.
    EXPECT_EQ(columns[0][0].rows[0].icon, Icon::Pencil);
    EXPECT_FALSE(columns[3][2].rows[0].icon);
}

TEST_F(SheetTest, MacAndFrenchLabelsComeFromTheBindingLabels) {
    // Only the context differs from the desktop's: the table still holds the same bindings, and
    // "Cmd+" appears when the label is made.
    const std::vector<SheetRow> mac = sheet_section_rows(ShortcutContext{.mac = true}, 5);
    EXPECT_EQ(describe(*find_row(mac, "Save as")), "Save as [Cmd+Shift+S]");
    EXPECT_EQ(describe(*find_row(mac, "Redo")), "Redo [Cmd+Y] [Cmd+Shift+Z]");

    text::set_ui_language(text::Language::French);
    const std::vector<SheetRow> rows = sheet_section_rows(ShortcutContext{}, 3);
    ASSERT_TRUE(find_row(rows, "Miroir horiz., vert."));
    // The joining works on the translated labels, so the common prefix here is "Maj+" and not
    // "Shift+".
    EXPECT_EQ(find_row(rows, "Miroir horiz., vert.")->keys, std::vector<std::string>{"Maj+H/V"});
    // The accented letter must change too, which a plain ASCII conversion would leave in lower
    // case.
    EXPECT_EQ(text::upper_case(section_title(3)), "SÉLECTION");
}

// Two rules meet inside a page. A key the browser keeps is read as no key, and what then becomes
// of the row depends on its action: New stays without caps, Cut disappears.
TEST_F(SheetTest, InsideAWebPageBrowserKeysAndSaveAsAreLeftOut) {
    const std::vector<SheetRow> file = sheet_section_rows(ShortcutContext{.in_page = true}, 5);
    EXPECT_FALSE(find_row(file, "Save as"));
    // New stays, with its browser-kept key read as none.
    ASSERT_TRUE(find_row(file, "New"));
    EXPECT_TRUE(find_row(file, "New")->keys.empty());

    // An action listed only with a key disappears when its only key is the browser's.
    assign_binding(Action::Cut, slot_a, Binding::key_binding(KeyCode::W, true));
    EXPECT_TRUE(find_row(sheet_section_rows(ShortcutContext{}, 3), "Cut"));
    EXPECT_FALSE(find_row(sheet_section_rows(ShortcutContext{.in_page = true}, 3), "Cut"));
}

// Both rows fold nine actions into a few caps. A run breaks at a member with another key or with
// none, and the missing one is shown as "-". Bindings are compared through the keys themselves,
// where a "-" inside a fold is a cap of its own.
TEST_F(SheetTest, DigitFoldsCompressRunsOfThreeOrMore) {
    struct Case {
        const char* what;
        // Applied to the default table, so each case states only what differs from it.
        std::function<void()> change;
        std::vector<std::string> glyph;
        std::vector<std::string> background;
    };
    const auto unbind = [](Action a) { try_assign_binding(a, slot_a, Binding::none()); };
    // With 5 moved to Y the run splits into 1…4, Y and 6…9. When just 1 and 2 are left they stay
    // single caps, as two are too few for a run, followed by seven dashes. A fold in which no
    // member has a key gives no caps at all instead of nine dashes. Giving Shift+4 to glyph color
    // 4 changes both rows, because the fourth background loses that key.
    const std::vector<Case> cases = {
        {"glyph color 5 on Y",
         [] { try_assign_binding(Action::GlyphColor5, slot_a, Binding::key_binding(KeyCode::Y)); },
         {"1…4", "Y", "6…9"}, {"Shift+1…9"}},
        {"glyph color 5 without a key", [&] { unbind(Action::GlyphColor5); }, {"1…4", "-", "6…9"}, {"Shift+1…9"}},
        {"every glyph color unbound",
         [&] {
             // Codes 19 to 27 are the nine glyph colors in order.
             for (int c = 19; c <= 27; ++c) unbind(action_of_code(c));
         },
         {}, {"Shift+1…9"}},
        {"only 1 and 2 bound",
         [&] {
             // Starting at 21 leaves the first two colors, codes 19 and 20, with their keys.
             for (int c = 21; c <= 27; ++c) unbind(action_of_code(c));
         },
         {"1", "2", "-", "-", "-", "-", "-", "-", "-"}, {"Shift+1…9"}},
        {"glyph color 2 unbound", [&] { unbind(Action::GlyphColor2); }, {"1", "-", "3…9"}, {"Shift+1…9"}},
        {"glyph color 4 takes Shift+4",
         [] { assign_binding(Action::GlyphColor4, slot_a, Binding::digit_binding(4, true)); },
         {"1…3", "Shift+4", "5…9"}, {"Shift+1…3", "-", "Shift+5…9"}},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so each case has to start again from the default
        // table.
        install_shortcuts({});
        c.change();
        const std::vector<SheetRow> rows = sheet_section_rows(ShortcutContext{}, 1);
        EXPECT_EQ(find_row(rows, "Glyph color 1 to 9")->keys, c.glyph) << c.what;
        EXPECT_EQ(find_row(rows, "Background 1 to 9")->keys, c.background) << c.what;
    }
}

TEST_F(SheetTest, FoldsMergeACommonPrefixOnlyWhenEveryCapSharesIt) {
    // The second cap becomes "-", which does not begin with "Ctrl+Shift+", so the first keeps its
    // full label instead of being joined.
    try_assign_binding(Action::MoveFrameRight, slot_a, Binding::none());
    assign_binding(Action::LayerAbove, slot_a, Binding::key_binding(KeyCode::PageUp, false, true));
    const std::vector<SheetRow> animation = sheet_section_rows(ShortcutContext{}, 4);
    EXPECT_EQ(find_row(animation, "Frame left, right")->keys, (std::vector<std::string>{"Ctrl+Shift+←", "-"}));
    // Only the bare Page Up and Page Down are shortened.
    EXPECT_EQ(find_row(animation, "Layer above, below")->keys, (std::vector<std::string>{"Shift+Page Up", "PgDn"}));

    // A first cap ending in "+" is never merged.
    try_assign_binding(Action::MoveLayerUp, slot_a, Binding::key_binding(KeyCode::Plus, true));
    try_assign_binding(Action::MoveLayerDown, slot_a, Binding::key_binding(KeyCode::Minus, true));
    EXPECT_EQ(find_row(sheet_section_rows(ShortcutContext{}, 4), "Layer up, down")->keys,
              (std::vector<std::string>{"Ctrl++", "Ctrl+−"}));

    // The first member alone decides whether a fold is listed.
    try_assign_binding(Action::FlipHorizontal, slot_a, Binding::none());
    EXPECT_FALSE(find_row(sheet_section_rows(ShortcutContext{}, 3), "Flip across, down"));
}

// Searches run on separate texts and not on the caps shown, because folding and shortening hide
// what a user may type. Glyph color 7 is found by its name or its "7" although the cap reads
// "1…9".
TEST_F(SheetTest, SearchTextsHoldEveryNameAndFullLabel) {
    const std::vector<SheetRow> glyph = sheet_section_rows(ShortcutContext{}, 1);
    const SheetRow& colors = *find_row(glyph, "Glyph color 1 to 9");
    EXPECT_EQ(colors.search_name,
              "Glyph color 1 to 9|Glyph color 1|Glyph color 2|Glyph color 3|Glyph color 4|Glyph color 5|"
              "Glyph color 6|Glyph color 7|Glyph color 8|Glyph color 9");
    EXPECT_EQ(colors.search_keys, "1|2|3|4|5|6|7|8|9");
    // The cap reads "PgUp", but the search text keeps the full "Page Up".
    EXPECT_EQ(find_row(sheet_section_rows(ShortcutContext{}, 4), "Layer above, below")->search_keys,
              "Page Up|Page Down");
    const std::vector<SheetRow> view = sheet_section_rows(ShortcutContext{}, 6);
    const SheetRow& this_window = *find_row(view, "This window");
    // The row's own name comes first, then the name of its action, so either wording finds it.
    EXPECT_EQ(this_window.search_name, "This window|Keyboard shortcuts");
}

TEST_F(SheetTest, SearchIgnoresCaseAndBlanksOnBothSides) {
    const SheetColumns columns = sheet_columns(ShortcutContext{});
    std::vector<std::string> found;
    for (const auto& column : columns)
        for (const SheetSection& s : column)
            for (const SheetRow& r : s.rows)
                if (sheet_row_matches("  Shift + F ", r)) found.push_back(r.name);
    // The query folds to "shift+f", which is also the beginning of Shift+F10, so the selection
    // menu is found too.
    EXPECT_EQ(found, (std::vector<std::string>{"Selection menu", "Filters"}));
    found.clear();
    for (const auto& column : columns)
        for (const SheetSection& s : column)
            for (const SheetRow& r : s.rows)
                if (sheet_row_matches("color 1", r)) found.push_back(r.name);
    // The name "Background 1 to 9" contains no "color", so this row is found only through the
    // names of the actions it folds.
    EXPECT_EQ(found, (std::vector<std::string>{"Glyph color 1 to 9", "Background 1 to 9"}));
    EXPECT_TRUE(any_sheet_row_matches("page", columns));
    // Only blanks are dropped, the plus sign is not: "shift f" becomes "shiftf", which no label
    // contains.
    EXPECT_FALSE(any_sheet_row_matches("shift f", columns));
}

// Text as wide as its characters at half the size (the key caps at 0.6).
SheetMeasure fixed_measure() {
    // Replaces the font, so sizes are exact and need no toolkit. The length is in bytes, so "←"
    // counts as three. At size 12 the 11 characters of "Shift+Space" measure 0.6 * 12 * 11 = 79.2.
    return SheetMeasure{
        [](std::string_view t, float size) { return 0.5f * size * static_cast<float>(t.size()); },
        [](std::string_view t, float size) { return ui::Point{0.6f * size * static_cast<float>(t.size()), size}; },
    };
}

TEST_F(SheetTest, FitPicksTheLargestSizeThatFitsTheWindow) {
    const SheetColumns columns = sheet_columns(ShortcutContext{});
    const SheetMeasure measure = fixed_measure();
    // With room to spare the size stops at 13 and does not grow with the window.
    EXPECT_EQ(fit_sheet(columns, measure, 4000, 3000).text_size, 13.0f);
    // Each window is made exactly as large as the sheet needs at that size, margins included, so
    // the next larger size no longer fits and this one has to be chosen. The height adds the top
    // bar and one more row to the tallest column.
    for (float size : {12.5f, 12.0f, 11.5f, 11.0f}) {
        const SheetMetrics m = sheet_metrics(columns, measure, size, "Shift+Space");
        const float width = m.total_width() + 24;
        const float height = m.column_height + sheet_top_bar_height + m.row_height + 24;
        EXPECT_EQ(fit_sheet(columns, measure, width, height).text_size, size);
    }
    // Too small even at 11 points: drawn at 11 and larger than the window.
    const SheetMetrics tiny = fit_sheet(columns, measure, 100, 100);
    EXPECT_EQ(tiny.text_size, 11.0f);
    // The key caps are set one point smaller than the names, 10 beside 11 here and 12 beside 13 in
    // the next test.
    EXPECT_EQ(tiny.key_text_size, 10.0f);
    EXPECT_GT(tiny.total_width(), 100.0f);
}

TEST_F(SheetTest, KeyAreaIsCappedAtTheShiftSpaceCap) {
    const SheetColumns columns = sheet_columns(ShortcutContext{});
    const SheetMeasure measure = fixed_measure();
    // The label is passed in, so the limit for the key area follows the language of whoever asks
    // for it.
    const SheetMetrics m = sheet_metrics(columns, measure, 13, "Shift+Space");
    // Animation holds Ctrl+Shift+Delete, wider than the cap of Shift+Space.
    EXPECT_EQ(m.key_width[2], key_cap_width(measure, 12, "Shift+Space"));
    // The key text of 12 plus 4 gives 16, equal to the least height, so a row is 16 + 2 = 18 high.
    EXPECT_EQ(m.row_height, std::ceil(std::max(12.0f + 4.0f, 16.0f)) + 2);
    text::set_ui_language(text::Language::French);
    // French measures against Maj+Espace: fit_sheet asks for the label in the current language.
    EXPECT_EQ(binding_label(false, Binding::key_binding(KeyCode::Space, false, true)), "Maj+Espace");
}

// The dialog arms drawn over a headless toolkit, in its full-screen window.
struct DialogFrame {
    testing::HeadlessUi ui;
    ImVec2 last_min, last_max;  // the last item the arm drew

    // The payload belongs to the test, so a changed page or search text carries over from one
    // frame to the next as it would in the app.
    std::optional<DialogCommand> run(dialog::Shortcuts& payload) {
        std::optional<DialogCommand> command;
        ui.frame([&] {
            ui::Tick frame;
            shortcuts_dialog(command, payload, frame);
            // Read inside the frame, straight after the arm, while ImGui still has its last item.
            // The tests work out the buttons' places from this rectangle.
            last_min = ImGui::GetItemRectMin();
            last_max = ImGui::GetItemRectMax();
        });
        return command;
    }
    // Pointer, press and release each get a frame of their own, since ImGui finds a click by
    // comparing frames. The answer may come with the press or the release.
    std::optional<DialogCommand> click(dialog::Shortcuts& payload, float x, float y) {
        ui.pointer(x, y);
        run(payload);
        ui.primary(true);
        auto pressed = run(payload);
        ui.primary(false);
        auto released = run(payload);
        return pressed ? pressed : released;
    }
};

TEST_F(SheetTest, SheetButtonsGiveTheirAnswers) {
    DialogFrame host;
    // A window large enough that the sheet does not have to shrink to fit.
    ImGui::GetIO().DisplaySize = ImVec2(1800, 1200);
    dialog::Shortcuts payload;
    EXPECT_FALSE(host.run(payload));
    EXPECT_FALSE(payload.focus_search);  // given once, in the first frame
    const ImVec2 origin = host.last_min;  // the sheet's whole area is its last item
    const float right = host.last_max.x;
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float middle = origin.y + sheet_top_bar_height / 2;

    // Right to left: close, "Mouse", "Customize…".
    const auto close = host.click(payload, right - 14, middle);
    ASSERT_TRUE(close);
    EXPECT_EQ(command_kind(*close), 0);

    const float mouse_width = ImGui::CalcTextSize("Mouse").x + 2 * ImGui::GetStyle().FramePadding.x;
    // Passes the close button and a gap, then half the width of "Mouse". The click turns the page
    // within the dialog, so no command comes back.
    EXPECT_FALSE(host.click(payload, right - 28 - gap - mouse_width / 2, middle));
    EXPECT_TRUE(payload.mouse_page);

    // Goes back by hand, or the next frame would draw the mouse page and the last button would not
    // be there.
    payload.mouse_page = false;
    // The point lies 10 inside the right edge of "Customize…", so that button's width need not be
    // known.
    const float customize_left = right - 28 - gap - mouse_width - gap - 10;
    const auto customize = host.click(payload, customize_left, middle);
    ASSERT_TRUE(customize);
    // A different command from the 0 of closing, so the caller can tell the two apart.
    EXPECT_EQ(command_kind(*customize), 3);
}

// Starts on the mouse page with a search already typed. Closing is tried first: it only returns a
// command and leaves the payload as it is, so the same dialog can then be used for the Back
// button.
TEST_F(SheetTest, MousePageBackKeepsTheSearchAndCloseCloses) {
    DialogFrame host;
    dialog::Shortcuts payload{"zoom", false, true};
    EXPECT_FALSE(host.run(payload));
    // The last item is the Close button, the Back button is the first of its row.
    const ImVec2 close_min = host.last_min, close_max = host.last_max;
    const float row_middle = (close_min.y + close_max.y) / 2;
    const auto closed = host.click(payload, (close_min.x + close_max.x) / 2, row_middle);
    ASSERT_TRUE(closed);
    EXPECT_EQ(command_kind(*closed), 0);

    // Back starts at the window's left padding, and 5 further in is safely on it whatever its
    // text.
    const float back_x = ImGui::GetStyle().WindowPadding.x + 5;
    EXPECT_FALSE(host.click(payload, back_x, row_middle));
    EXPECT_FALSE(payload.mouse_page);
    EXPECT_EQ(payload.search, "zoom");
}

TEST_F(SheetTest, GesturesFilterByTheSearchText) {
    const GestureLists lists = mouse_gestures();
    EXPECT_EQ(lists.canvas.size(), 16u);
    EXPECT_EQ(lists.timeline.size(), 5u);
    // The query folds to "zoom" as it does on the sheet, and the filter keeps the matching rows of
    // the one list it is given.
    const auto zoom = matching_gestures("Z oom", lists.canvas);
    ASSERT_EQ(zoom.size(), 1u);
    EXPECT_EQ(zoom[0].name, "Zoom");
    EXPECT_EQ(zoom[0].text, "Wheel");
    EXPECT_TRUE(matching_gestures("Z oom", lists.timeline).empty());
    EXPECT_EQ(matching_gestures("ESC", lists.canvas).size(), 2u);
    // An empty query keeps every gesture, here all 5 of the timeline.
    EXPECT_EQ(matching_gestures("", lists.timeline).size(), 5u);

    text::set_ui_language(text::Language::French);
    // The lists carry finished texts, so they are asked for again after the language changes. Zoom
    // keeps its place at index 2.
    EXPECT_EQ(mouse_gestures().canvas[2].name, "Zoomer");
}

TEST_F(SheetTest, HelpRowsMatchOnlyANonEmptyQuery) {
    // An empty query shows the whole mouse page but must not light up its button, so this check
    // differs from the filter above.
    EXPECT_FALSE(help_rows_match(""));
    EXPECT_TRUE(help_rows_match("   "));  // blanks only: every row matches
    EXPECT_TRUE(help_rows_match("double-CLICK"));
    EXPECT_FALSE(help_rows_match("xyzzy"));
    // A gesture only: every sheet row is dimmed, yet the Mouse button lights up.
    EXPECT_FALSE(any_sheet_row_matches("middle drag", sheet_columns(ShortcutContext{})));
    // The query folds to "middledrag", a gesture found only on the mouse page, so the button is
    // the one hint that a match exists.
    EXPECT_TRUE(help_rows_match("middle drag"));
}


// The search hint shows whole: "Chercher un raccourci" is wider than the
// field's least width.
TEST(SheetSearch, TheFieldIsWideEnoughForItsHintInBothLanguages) {
    // Text can be measured only inside a frame with a font. The language is passed explicitly, so
    // the global one stays as it is.
    testing::HeadlessUi ui;
    ui.frame([&] {
        for (const text::Language language : {text::Language::English, text::Language::French}) {
            const std::string hint =
                text::dialog_text(text::DialogTextKind::SearchShortcuts, language).into_string();
            const float width = search_field_width(hint, 150);
            EXPECT_GE(width, 150.0f);
            // The field loses its frame padding on both sides, so the hint needs that much more
            // than its own width.
            EXPECT_GE(width, ImGui::CalcTextSize(hint.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x) << hint;
        }
        // Shows that the width really grows: if 150 were enough for the French hint, the loop
        // would pass even with a fixed width.
        EXPECT_GT(search_field_width("Chercher un raccourci", 150), 150.0f);
    });
}

}  // namespace
}  // namespace quillmere::app
