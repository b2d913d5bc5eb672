/*
 * Drives the fonts window through headless frames and checks what it leaves in the session, the
 * view and the library folder. The fixture's frame() puts key events and a time in a ui::Tick,
 * runs the window once and keeps the Tick, so a test can look up consumed events and repaint
 * requests afterwards. Opening the window starts a font trial: the document shows the tried font
 * while the drawing's own is kept aside, until Enter applies it or Escape gives it back. The
 * outline tests add a clock moved by hand and poll frames until a conversion job has ended.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <imgui_internal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "quillmere_app/fonts/body.hpp"
#include "quillmere_app/fonts/fonts.hpp"
#include "quillmere_app/fonts/import.hpp"
#include "quillmere_app/fonts/list.hpp"
#include "quillmere_app/fonts/operations.hpp"
#include "quillmere_app/fonts/settings.hpp"
#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/tests/recording_textures.hpp"
#include "quillmere_app/tests/app_fixture.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"

namespace quillmere::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t vga_8x16 = 7;  // a built-in font of 8 x 16 cells

// Logical and physical key are set alike, so the event means the same whichever of the two a
// handler compares.
ui::KeyEvent press(ui::Key key) {
    ui::KeyEvent event;
    event.key = key;
    event.physical = key;
    return event;
}

// The child window named id inside any window ("parent/id_XXXXXXXX").
ImGuiWindow* child_window(std::string_view id) {
    // ImGui keeps windows in this list after they stop being drawn, so a match shows that the
    // child was created at some time, not that it is visible in the current frame.
    for (ImGuiWindow* window : GImGui->Windows) {
        const std::string_view name = window->Name;
        // ImGui joins the names of nested children with slashes; searching from the right compares
        // the innermost one.
        const std::size_t slash = name.rfind('/');
        if (slash == std::string_view::npos) continue;
        const std::string_view last = name.substr(slash + 1);
        // ImGui appends an underscore and eight hex digits, nine characters in all. For
        // "font_list" the last part must therefore be 18 characters long, which keeps a longer id
        // with the same beginning from matching.
        if (last.size() == id.size() + 9 && last.starts_with(id) && last[id.size()] == '_') return window;
    }
    return nullptr;
}

// Where down the middle of the window the item is under the pointer, one
// frame a step.
template <class Pass>
std::optional<ImVec2> find_item(testing::HeadlessUi& ui, const ImGuiWindow* window, ImGuiID item, Pass&& pass) {
    const float x = window->Pos.x + window->Size.x / 2;
    // A window at y 40 with height 10 is probed at 41, 43, 45, 47 and 49, so an item at least two
    // points tall that crosses the middle is not stepped over.
    for (float y = window->Pos.y + 1; y < window->Pos.y + window->Size.y; y += 2) {
        ui.pointer(x, y);
        // ImGui works out HoveredId while items are submitted, so each pointer position needs a
        // frame of its own before the id can be compared.
        pass();
        if (GImGui->HoveredId == item) return ImVec2(x, y);
    }
    return std::nullopt;
}

// The id of library row i in the list.
ImGuiID library_row_id(const ImGuiWindow* list, int i) {
    // Rebuilds ImGui's id stack from outside, innermost call first: the index as raw int bytes
    // seeded with the list's id, then "library", then "row". The order must be the one in which
    // the list pushes its ids, or find_item finds no row.
    return ImHashStr("row", 0, ImHashStr("library", 0, ImHashData(&i, sizeof(int), list->ID)));
}

// ImGui sorts its windows back to front, so a larger index is drawn over a smaller one. A window
// that is not in the list yields the list's size, which ranks above them all.
std::ptrdiff_t display_order(const ImGuiWindow* window) {
    const ImVector<ImGuiWindow*>& windows = GImGui->Windows;
    return std::find(windows.begin(), windows.end(), window) - windows.begin();
}

// An App with the fonts window's area known, drawn in a headless toolkit.
class FontsWindowTest : public testing::AppTest {
protected:
    // The library uses the folder that write() fills. The area is set by hand because frame() runs
    // fonts_window alone, without the shell's update; its left edge, 500, is the value the view's
    // right_bound takes once the window is open.
    void SetUp() override {
        app.textures = std::make_unique<testing::RecordingTextures>();
        app.fonts.folder = folder;
        app.fonts.area = ui::Rect{{500, 40}, {800, 580}};
    }

    // One frame of the window with these key presses; its request.
    FontsRequest frame(std::vector<ui::InputEvent> events = {}, double time = 0) {
        ui::Tick f;
        f.input.time = time;
        f.input.events = std::move(events);
        FontsRequest request;
        ui.frame([&] { request = fonts_window(app.fonts, f, app); });
        // The Tick is kept after the frame so that a test can ask is_consumed by event index or
        // read repaint_after. The next call to frame() replaces it.
        last = std::move(f);
        return request;
    }
    // The frame after the action completes the opening: from here on the trial runs and the
    // entries are listed. Tests that need files in the list write them before this call.
    void open() {
        run_action(app, Action::Fonts);
        frame();
    }
    core::Session& session() { return app.editor.session; }
    // The temporary stream closes at the end of the statement, so the text is complete in the file
    // before the next line reads it or scans the folder. Binary mode keeps line ends as given.
    void write(std::string_view name, std::string_view text) { std::ofstream(folder / name, std::ios::binary) << text; }

    testing::HeadlessUi ui;
    ui::Tick last;
};

TEST_F(FontsWindowTest, ASelectedFontIsTriedAndEscapeGivesTheViewBack) {
    app.editor.view.pan = {12, -7};
    app.editor.view.zoom = 3;
    app.editor.view.fit_request = false;
    // Taken before the window opens, this handle is the reference by which shares_with later tells
    // the drawing's own font from a tried one.
    const core::FontHandle own = session().document.font;
    open();
    EXPECT_TRUE(app.fonts.open);
    EXPECT_TRUE(any_window_open(app));
    EXPECT_EQ(app.editor.view.right_bound, 500.0f);
    ASSERT_TRUE(session().font_trial);  // the drawing stays in a trial while the window is open

    select_font(app.fonts, {FontSourceKind::BuiltIn, vga_8x16}, session());
    // Cleared once more so that the true value checked below can only come from the following
    // frame, which meets the 16 high cells.
    app.editor.view.fit_request = false;
    frame();
    EXPECT_EQ(session().document.font->cell_height, 16u);
    EXPECT_TRUE(app.editor.view.fit_request);  // another cell size refits the canvas
    // Two fonts are in play during a trial: document.font is the tried one, while drawing_font
    // still gives the drawing's own. Code that needs the lasting font has to ask for the latter.
    EXPECT_TRUE(core::drawing_font(session()).shares_with(own));
    EXPECT_TRUE(session().undo.empty());

    // Something else ends the trial: the window starts it again.
    core::end_font_trial(session());
    frame();
    EXPECT_EQ(session().document.font->cell_height, 16u);

    frame({press(ui::Key::Escape)});
    EXPECT_FALSE(app.fonts.open);
    EXPECT_FALSE(session().font_trial);
    EXPECT_TRUE(session().document.font.shares_with(own));
    // Pan, zoom and the fit flag are back at the values set before open(), so a refit asked for
    // during the trial does not outlive Escape.
    EXPECT_EQ(app.editor.view.pan, (ui::Point{12, -7}));
    EXPECT_EQ(app.editor.view.zoom, 3.0f);
    EXPECT_FALSE(app.editor.view.fit_request);
    EXPECT_FALSE(app.editor.view.right_bound);
    EXPECT_TRUE(session().undo.empty());
    EXPECT_EQ(frame().kind, FontsRequest::Kind::None);  // closed: nothing more happens
}

TEST_F(FontsWindowTest, ApplyKeepsTheTriedFontAsOneUndoStep) {
    open();
    select_font(app.fonts, {FontSourceKind::BuiltIn, vga_8x16}, session());
    frame();
    const std::uint64_t identity = app.editor.number;
    // Counted while the trial is running, so the difference after Enter is the step made by Apply
    // alone.
    const std::size_t steps = session().undo.size();
    frame({press(ui::Key::Enter)});  // Enter outside a text field is Apply
    EXPECT_FALSE(app.fonts.open);
    EXPECT_FALSE(session().font_trial);
    EXPECT_EQ(session().document.font->cell_height, 16u);
    EXPECT_EQ(session().undo.size(), steps + 1);
    EXPECT_NE(app.editor.number, identity);
    EXPECT_TRUE(app.editor.view.fit_request);
    // One undo leads from 16 back to 8 high cells: the step recorded the drawing's own font as its
    // earlier state, not a font from the trial.
    core::undo_step(session());
    EXPECT_EQ(session().document.font->cell_height, 8u);
}

TEST_F(FontsWindowTest, ApplyWithTheDrawingsOwnFontChangesNothing) {
    open();
    const std::uint64_t identity = app.editor.number;
    // No other font was selected, so Apply finds nothing to change. It closes the window without
    // an undo step and leaves the editor's number as it was, where a real change gives a new one.
    frame({press(ui::Key::Enter)});
    EXPECT_FALSE(app.fonts.open);
    EXPECT_TRUE(session().undo.empty());
    EXPECT_EQ(app.editor.number, identity);
}

TEST_F(FontsWindowTest, ArrowKeysMoveTheChoiceAndSkipFontsThatFailedToLoad) {
    std::string good = io::write_font_text(*io::default_builtin_font());
    write("a.quillface", good);
    // The first line is a proper header and the second does not parse. The file still gets an
    // entry, as the count of three below shows, but no font, which gives the arrow keys a row to
    // skip.
    write("b.quillface", "quillface 1\nbroken\n");
    write("c.quillface", good);
    open();
    ASSERT_EQ(app.fonts.entries.size(), 3u);
    // The choice starts on the drawing's own font, the top row, so Up has nowhere to go and does
    // not wrap to the end.
    frame({press(ui::Key::Up)});
    EXPECT_EQ(app.fonts.selected.kind, FontSourceKind::Document);
    // From the drawing's font the keys lead to built-in 0, 1, 2 and back to 1. All four come in
    // one frame, so each must act on the choice left by the one before.
    frame({press(ui::Key::Down), press(ui::Key::Down), press(ui::Key::Down), press(ui::Key::Up)});
    EXPECT_EQ(app.fonts.selected, (FontSource{FontSourceKind::BuiltIn, 1}));
    EXPECT_TRUE(last.is_consumed(0));
    select_font(app.fonts, {FontSourceKind::Library, 0}, session());
    // Entry 1 is the broken file, so a single Down leads from 0 to 2.
    frame({press(ui::Key::Down)});
    EXPECT_EQ(app.fonts.selected, (FontSource{FontSourceKind::Library, 2}));
    // Entry 2 is the last row; another Down stays there.
    frame({press(ui::Key::Down)});
    EXPECT_EQ(app.fonts.selected, (FontSource{FontSourceKind::Library, 2}));
    // F2 opens the rename field on the selected library entry, filled with its file name without
    // the extension.
    frame({press(ui::Key::F2)});
    ASSERT_TRUE(app.fonts.rename);
    EXPECT_EQ(app.fonts.rename->text, "c");
}

TEST_F(FontsWindowTest, DeletingAsksFirstAndEscapeWithdrawsTheQuestion) {
    write("Doomed.quillface", io::write_font_text(*io::default_builtin_font()));
    open();
    ASSERT_EQ(app.fonts.entries.size(), 1u);
    // Requests that have to be passed on are put in this slot, as Export does further down; the
    // effect of Delete is read from delete_confirm instead.
    FontsRequest slot;
    carry_out_list_request(app.fonts, app.editor, {FontListRequest::Kind::Delete, 0, {}}, slot);
    // delete_confirm holds an entry's index, and 0 is a real entry. No question pending is the
    // empty optional, so a test against zero would miss the first row.
    EXPECT_EQ(app.fonts.delete_confirm, 0u);
    // Escape undoes one layer at a time: with a question pending it withdraws only that, and
    // without one it closes the window.
    frame({press(ui::Key::Escape)});
    EXPECT_TRUE(app.fonts.open);
    EXPECT_FALSE(app.fonts.delete_confirm);
    EXPECT_TRUE(fs::exists(folder / "Doomed.quillface"));

    // The question has to be asked again because Escape emptied delete_confirm, which is where
    // delete_confirmed finds the entry to remove.
    carry_out_list_request(app.fonts, app.editor, {FontListRequest::Kind::Delete, 0, {}}, slot);
    delete_confirmed(app.fonts, session());
    EXPECT_FALSE(fs::exists(folder / "Doomed.quillface"));
    EXPECT_TRUE(app.fonts.entries.empty());
    EXPECT_FALSE(app.fonts.message);
}

TEST_F(FontsWindowTest, AFontDeletedByAnotherProgramJustLeavesTheList) {
    write("Gone.quillface", io::write_font_text(*io::default_builtin_font()));
    open();
    fs::remove(folder / "Gone.quillface");
    // Set directly, as if the question had been asked before the file went. A file that is already
    // missing counts as deleted: the entry leaves the list and no message appears.
    app.fonts.delete_confirm = 0;
    delete_confirmed(app.fonts, session());
    EXPECT_TRUE(app.fonts.entries.empty());
    EXPECT_FALSE(app.fonts.message);
}

TEST_F(FontsWindowTest, RenamingMovesTheFileAndRefusesTakenNames) {
    const std::string text = io::write_font_text(*io::default_builtin_font());
    write("Alpha.quillface", text);
    write("Beta.quillface", text);
    open();
    // The fields are the typed text, the entry's index and whether the field has the focus.
    // Entries are sorted by name, so 0 is Alpha, and its new name collides with Beta.
    app.fonts.rename = RenameState{"Beta", 0, true};
    carry_out_rename(app.fonts, RenameOutcome::Commit, session());
    EXPECT_EQ(app.fonts.message, "Choose a different name for this font.");
    ASSERT_TRUE(app.fonts.rename);
    EXPECT_FALSE(app.fonts.rename->focused);  // the field takes the focus again

    // Outer spaces are trimmed and the inner one stays. The new name sorts after Beta, so the
    // entry moves from index 0 to 1 and an index held from before the rename would now point at
    // Beta.
    app.fonts.rename = RenameState{"  Zeta one  ", 0, true};
    carry_out_rename(app.fonts, RenameOutcome::Commit, session());
    EXPECT_FALSE(app.fonts.rename);
    EXPECT_FALSE(app.fonts.message);
    EXPECT_FALSE(fs::exists(folder / "Alpha.quillface"));
    EXPECT_TRUE(fs::exists(folder / "Zeta one.quillface"));
    EXPECT_EQ(app.fonts.entries[1].name, "Zeta one");  // sorted after Beta
    EXPECT_EQ(app.fonts.entries[1].file, folder / "Zeta one.quillface");

    // A slash separates folders in a path and cannot be part of a file name. The refusal leaves
    // the field open, and Cancel then drops the typed text with the entry unchanged.
    app.fonts.rename = RenameState{"bad/name", 1, true};
    carry_out_rename(app.fonts, RenameOutcome::Commit, session());
    EXPECT_EQ(app.fonts.message, "Use a short font name with letters, numbers, spaces, dashes or underscores.");
    carry_out_rename(app.fonts, RenameOutcome::Cancel, session());
    EXPECT_FALSE(app.fonts.rename);
    EXPECT_EQ(app.fonts.entries[1].name, "Zeta one");
}

TEST_F(FontsWindowTest, KeepingTheDrawingsFontTwiceGivesTwoNamesOpenForRenaming) {
    open();
    select_font(app.fonts, {FontSourceKind::BuiltIn, vga_8x16}, session());
    frame();
    FontsRequest slot;
    // The second request finds "My font" taken and adds a number. It ends with the newest entry
    // selected, its rename field open and a scroll to it asked for.
    for (int i = 0; i < 2; ++i) carry_out_list_request(app.fonts, app.editor, {FontListRequest::Kind::KeepDocumentFont, 0, {}}, slot);
    ASSERT_EQ(app.fonts.entries.size(), 2u);
    EXPECT_EQ(app.fonts.entries[0].name, "My font");
    EXPECT_EQ(app.fonts.entries[1].name, "My font 2");
    EXPECT_EQ(app.fonts.selected, (FontSource{FontSourceKind::Library, 1}));
    ASSERT_TRUE(app.fonts.rename);
    EXPECT_EQ(app.fonts.rename->entry, 1u);
    EXPECT_TRUE(app.fonts.scroll_to_selected);
    // The drawing's own font was kept, not the one being tried.
    EXPECT_EQ((*app.fonts.entries[0].loaded())->cell_height, 8u);
    EXPECT_TRUE(fs::exists(folder / "My font 2.quillface"));
}

TEST_F(FontsWindowTest, ExportingTheDrawingsFontDuringATrialTakesItsOwnFont) {
    open();
    select_font(app.fonts, {FontSourceKind::BuiltIn, vga_8x16}, session());
    frame();
    FontsRequest slot;
    // A default FontSource means the drawing's font. The trial shows cells 16 high at this moment,
    // yet the request in the slot carries the 8 high font, with the name used for a drawing that
    // has none.
    carry_out_list_request(app.fonts, app.editor, {FontListRequest::Kind::Export, 0, FontSource{}}, slot);
    EXPECT_EQ(slot.kind, FontsRequest::Kind::ExportFont);
    EXPECT_EQ(slot.name, "Untitled");
    EXPECT_EQ(slot.font->cell_height, 8u);
}

TEST_F(FontsWindowTest, APictureExportedWhileAFontIsTriedShowsTheDrawingsOwnFont) {
    open();
    select_font(app.fonts, {FontSourceKind::BuiltIn, vga_8x16}, session());
    frame();
    run_action(app, Action::Export);
    ASSERT_TRUE(app.shown_dialog);
    const auto* exporting = std::get_if<ExportDialog>(&*app.shown_dialog);
    ASSERT_TRUE(exporting);
    // 25 rows of 8 pixels make 200. Had the dialog measured the tried font, the height would be
    // 400.
    EXPECT_EQ(exporting->height_px, 25u * 8u);
    frame();  // the trial comes back under the dialog
    EXPECT_EQ(session().document.font->cell_height, 16u);
    // Saving in the middle of a trial also has to avoid the tried font: document_to_save gives the
    // document with its own font while session().document still shows the other.
    EXPECT_EQ(core::document_to_save(session()).font->cell_height, 8u);
}

TEST_F(FontsWindowTest, TheReplaceChoiceRecomputesTheTrial) {
    // A drawing using a character the tried font lacks.
    core::FontHandle own = io::default_builtin_font();
    open();
    core::FontHandle tried = *core::new_font(8, 8);
    // A bitmap holds one value per pixel, so its size must be cell width times height: 64 for 8 x
    // 8 here, 128 for the 8 x 16 font further down.
    ASSERT_TRUE(core::insert_font_glyph(tried, 1, U'A', core::Bitmap(64, 1)));
    ASSERT_TRUE(core::try_font(session(), tried));
    EXPECT_EQ(trial_coverage(session()).glyphs, 0u);  // an empty drawing uses nothing
    // Changing the choice must leave a trial running, since the flag is read through
    // session().font_trial straight after, in both directions.
    change_replace_choice(app.fonts, session(), true);
    EXPECT_TRUE(session().font_trial->replace);
    change_replace_choice(app.fonts, session(), false);
    EXPECT_FALSE(session().font_trial->replace);
}

TEST_F(FontsWindowTest, ARowsMenuShowsOverTheWindowAndItsEntriesAct) {
    write("Doomed.quillface", io::write_font_text(*io::default_builtin_font()));
    open();
    ASSERT_EQ(app.fonts.entries.size(), 1u);
    select_font(app.fonts, {FontSourceKind::Library, 0}, session());
    // find_item probes only the area of the list window, so the row has to be scrolled into view
    // first.
    app.fonts.scroll_to_selected = true;
    // ImGui applies a scroll target when the window is next begun, so a second frame is needed
    // before the row is at its final place.
    frame();
    frame();
    const ImGuiWindow* list = child_window("font_list");
    ASSERT_TRUE(list);
    const auto pass = [&] {
        frame();
        return false;
    };
    const auto row = find_item(ui, list, library_row_id(list, 0), pass);
    ASSERT_TRUE(row);
    // Button 1 is the right one in ImGui. The single popup on the stack afterwards is the row's
    // menu.
    testing::click_at(ui, row->x, row->y, pass, 1);
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
    ASSERT_TRUE(menu);
    const ImGuiWindow* fonts = ImGui::FindWindowByName("fonts");
    frame();
    frame();
    EXPECT_GT(display_order(menu), display_order(fonts)) << "the menu stays over the window";
    // A menu entry's id is its label hashed with the menu window's id as seed, so the label is
    // taken from the same text table that the menu uses. Hovering it also proves that the fonts
    // window beneath does not catch the pointer.
    const auto entry = find_item(ui, menu, ImHashStr(text::current_text(text::FontTextKind::Delete).c_str(), 0, menu->ID), pass);
    ASSERT_TRUE(entry) << "the menu takes the pointer";
    // The state report names the row, selected, and the menu's entries where they are.
    std::vector<ui::ReportedWidget> reported;
    // Collecting is on for exactly one frame. The pointer leads to a local vector, so it has to be
    // withdrawn before the test returns.
    ui::collect_reported_widgets(&reported);
    frame();
    ui::collect_reported_widgets(nullptr);
    const auto named = [&reported](std::string_view name) {
        // The search runs from the back, so if a name is reported more than once the latest report
        // counts.
        const auto it = std::find_if(reported.rbegin(), reported.rend(),
                                     [&](const ui::ReportedWidget& w) { return w.name == name; });
        return it == reported.rend() ? std::optional<ui::ReportedWidget>() : *it;
    };
    const auto doomed = named("Doomed");
    ASSERT_TRUE(doomed);
    EXPECT_EQ(doomed->value, "selected");
    // The reported rectangle must contain the point at which the row was hovered, with the left
    // and top edges counted in and the right and bottom ones left out.
    EXPECT_TRUE(doomed->x <= row->x && row->x < doomed->x + doomed->width && doomed->y <= row->y &&
                row->y < doomed->y + doomed->height);
    const auto reported_delete = named(text::current_text(text::FontTextKind::Delete));
    ASSERT_TRUE(reported_delete);
    EXPECT_EQ(reported_delete->value, "enabled");
    EXPECT_TRUE(reported_delete->x <= entry->x && entry->x < reported_delete->x + reported_delete->width &&
                reported_delete->y <= entry->y && entry->y < reported_delete->y + reported_delete->height);
    // Choosing Delete in the menu raises the question for entry 0 and closes the menu; the
    // deletion itself waits for the answer.
    testing::click_at(ui, entry->x, entry->y, pass);
    EXPECT_EQ(app.fonts.delete_confirm, 0u);
    EXPECT_EQ(g.OpenPopupStack.Size, 0);
}

TEST_F(FontsWindowTest, EnterUnderADialogAnswersTheDialogOnly) {
    open();
    const core::FontHandle own = session().document.font;
    select_font(app.fonts, {FontSourceKind::BuiltIn, vga_8x16}, session());
    frame();
    show_error(app, "The font could not be written.");
    // The window and the dialog host, in the order of the per-frame update.
    const auto both = [&](std::vector<ui::InputEvent> events) {
        ui::Tick f;
        f.input.events = std::move(events);
        ui.frame([&] {
            // The window sees the events before the dialog host does and shares its Tick. It
            // therefore has to leave Enter alone while a dialog is shown, or the key would not
            // reach the dialog.
            fonts_window(app.fonts, f, app);
            std::optional<DialogCommand> command;
            show_dialog_host(command, f, app.shown_dialog);
            if (command) run_dialog_command(app, std::move(*command));
        });
    };
    both({});
    both({});
    ASSERT_TRUE(app.shown_dialog);
    both({press(ui::Key::Enter)});
    EXPECT_FALSE(app.shown_dialog) << "Enter answered the dialog";
    // One more frame without input. Had Enter counted as Apply too, the window would be closed,
    // the trial over and an undo step recorded.
    both({});
    EXPECT_TRUE(app.fonts.open);
    ASSERT_TRUE(session().font_trial);
    EXPECT_TRUE(core::drawing_font(session()).shares_with(own));
    EXPECT_TRUE(session().undo.empty());
    // With the dialog gone, Enter is Apply again.
    both({press(ui::Key::Enter)});
    EXPECT_FALSE(app.fonts.open);
    EXPECT_EQ(session().document.font->cell_height, 16u);
}

TEST_F(FontsWindowTest, TheClosestCheckBoxShowsItsWholeLabel) {
    for (const text::Language language : {text::Language::English, text::Language::French}) {
        SCOPED_TRACE(language == text::Language::French ? "French" : "English");
        text::set_ui_language(language);
        open();
        // ImGui works out a window's ContentSize from the frame before, so the label needs further
        // frames before its height can be read.
        frame();
        frame();
        const ImGuiWindow* toggle = child_window("closest_toggle");
        ASSERT_TRUE(toggle);
        // Content at least two font sizes high means that the label took two lines, and content no
        // higher than the child itself means that no line is clipped.
        EXPECT_GE(toggle->ContentSize.y, 2 * ImGui::GetFontSize()) << "the label wraps in this width";
        EXPECT_LE(toggle->ContentSize.y, toggle->Size.y);
    }
    // The language is state shared by the whole process; left at French, it would change the
    // labels that later tests look up.
    text::set_ui_language(text::Language::English);
}

// A library font's name in glyphs only when the font has them all; else as text.
TEST(FontRowNames, TheNameIsDrawnInGlyphsOnlyWhenTheFontHasThemAll) {
    const core::FontHandle latin = io::default_builtin_font();
    core::FontHandle none_latin = *core::new_font(8, 16);
    ASSERT_TRUE(core::insert_font_glyph(none_latin, 0x10000, U'\U00010000', core::Bitmap(128, 1)));
    GlyphCache cache;
    // The result is the cache passed in if the font has every character of the name, otherwise
    // null. One missing character is enough: "Upper" passes with the Latin font, but fails once
    // U+10000 is added. Without a font the result is null as well.
    EXPECT_EQ(name_glyphs("Upper", &latin, cache), &cache);
    EXPECT_EQ(name_glyphs("Upper", &none_latin, cache), nullptr);
    EXPECT_EQ(name_glyphs("Upper \U00010000", &latin, cache), nullptr);
    EXPECT_EQ(name_glyphs("\U00010000", &none_latin, cache), &cache);
    EXPECT_EQ(name_glyphs("Upper", nullptr, cache), nullptr);
}

// ---- Converting the kept outline source again -----------------------------------

class OutlineAgain : public FontsWindowTest {
protected:
    // Conversion runs as a job, so the entry can be counted only after the wait. A failed ASSERT
    // in this helper returns from the helper alone; the calling test goes on.
    void import_outline() {
        open();
        import_font_from_path(app.fonts, QUILLMERE_MONO_FONT);
        ASSERT_TRUE(app.fonts.convert_job);
        wait_for_job();
        ASSERT_EQ(app.fonts.entries.size(), 1u);
        ASSERT_TRUE(app.fonts.last_outline);
    }
    void wait_for_job() {
        // At 5 ms a turn, 2000 turns allow about ten seconds before the assertion fails. Sleeping
        // alone is not enough, because the finished font is taken over during a frame. The clock
        // stands still here, so no wait for a settings edit can run out meanwhile.
        for (int i = 0; i < 2000 && app.fonts.convert_job; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            frame({}, time);
        }
        ASSERT_FALSE(app.fonts.convert_job);
    }
    // Changes the width and stamps the edit with the test's clock; the half second is counted from
    // the latest stamp.
    void edit_cell_width(std::uint32_t width) {
        app.fonts.edit_settings.cell_width = width;
        note_settings_edit(app.fonts, time);
    }
    std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Seconds, moved by hand, so the waits cost no real time. Frames have to be given this value,
    // since frame() falls back to 0 and would turn the clock back.
    double time = 10;
};

TEST_F(OutlineAgain, AnEditConvertsOnceAfterHalfASecond) {
    import_outline();
    EXPECT_TRUE(settings_editor_shown(app.fonts));
    edit_cell_width(9);
    time += 0.2;
    edit_cell_width(10);
    time += 0.4;
    // The clock reads 10.6: that is 0.6 after the first edit but only 0.4 after the second. At
    // 10.8 the second is 0.6 old and the job starts, with width 10; width 9 is never converted.
    frame({}, time);
    EXPECT_FALSE(app.fonts.convert_job);  // the second edit restarted the wait
    time += 0.2;
    frame({}, time);
    ASSERT_TRUE(app.fonts.convert_job);
    EXPECT_EQ(app.fonts.convert_job->settings.cell_width, 10u);
    wait_for_job();
    EXPECT_EQ((*app.fonts.entries[0].loaded())->cell_width, 10u);
    EXPECT_EQ(app.fonts.last_outline->applied.cell_width, 10u);
    EXPECT_EQ(app.fonts.font->get()->cell_width, 10u);  // the selected entry is tried anew

    // Changed and changed back: once the wait is over, nothing converts.
    edit_cell_width(11);
    edit_cell_width(10);
    // When the wait runs out, the settings are compared with those last applied. Both have width
    // 10, so the pending edit is dropped without a job.
    time += 1;
    frame({}, time);
    EXPECT_FALSE(app.fonts.pending_settings);
    EXPECT_FALSE(app.fonts.convert_job);
}

TEST_F(OutlineAgain, TheConvertedFontReplacesOnlyTheFileThatWasRead) {
    import_outline();
    const fs::path file = *app.fonts.entries[0].file;
    edit_cell_width(9);
    time += 1;
    frame({}, time);
    wait_for_job();
    EXPECT_TRUE(read(file).starts_with("quillface 1\nfont 9 16 "));

    // Another program writes that file meanwhile: it is kept, the font goes beside it.
    write(file.filename().string(), "quillface 1\nsomeone else's\n");
    // A time five seconds ahead makes the change visible in the file's time stamp even where the
    // file system records times too coarsely to tell two quick writes apart.
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    edit_cell_width(7);
    time += 1;
    frame({}, time);
    wait_for_job();
    EXPECT_EQ(read(file), "quillface 1\nsomeone else's\n");
    ASSERT_TRUE(app.fonts.entries[0].file);
    // The entry now points to the new file, so later conversions are written there and the other
    // program's text stays untouched.
    EXPECT_NE(*app.fonts.entries[0].file, file);
    EXPECT_TRUE(read(*app.fonts.entries[0].file).starts_with("quillface 1\nfont 7 16 "));
    EXPECT_FALSE(app.fonts.message);

    // And a file that is gone is said so.
    fs::remove(*app.fonts.entries[0].file);
    edit_cell_width(6);
    time += 1;
    frame({}, time);
    wait_for_job();
    // Only the writing fails. The entry still takes the converted font, 6 wide, in memory, and the
    // same message is shown in the window and kept with the outline.
    ASSERT_TRUE(app.fonts.message);
    EXPECT_EQ(*app.fonts.message, folder.string() + ": This font is no longer in the library.");
    EXPECT_EQ(app.fonts.last_outline->message, app.fonts.message);
    EXPECT_EQ((*app.fonts.entries[0].loaded())->cell_width, 6u);
}

TEST_F(OutlineAgain, TheFrameAConvertedFontArrivesInAsksForTheNext) {
    import_outline();
    edit_cell_width(9);
    time += 1;
    frame({}, time);
    wait_for_job();  // its last frame is the one the font arrived in
    EXPECT_EQ(session().document.font->cell_width, 9u);
    // The canvas was drawn before the font was tried: it is drawn again at once.
    EXPECT_EQ(last.output.repaint_after, 0.0);
    // An empty repaint_after asks for no frame at all, unlike 0, which asks for one immediately.
    // If the request stayed, an idle window would redraw without end.
    frame({}, time);
    EXPECT_FALSE(last.output.repaint_after) << "then the window rests";
}

TEST_F(OutlineAgain, AFontWrittenUnderANewNameTakesItsPlaceInTheList) {
    import_outline();
    // This entry exists in the list alone, with no file in the folder. It occupies the first
    // numbered name, so the font that may not overwrite its changed file has to become number 2.
    app.fonts.entries.push_back(LibraryEntry{"DejaVuSansMono 1", io::default_builtin_font(), std::nullopt, GlyphCache{}, std::nullopt});
    const fs::path file = *app.fonts.entries[0].file;
    write(file.filename().string(), "quillface 1\nsomeone else's\n");
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    edit_cell_width(9);
    time += 1;
    frame({}, time);
    wait_for_job();
    ASSERT_EQ(app.fonts.entries.size(), 2u);
    EXPECT_EQ(app.fonts.entries[0].name, "DejaVuSansMono 1");
    EXPECT_EQ(app.fonts.entries[1].name, "DejaVuSansMono 2");
    // The font moved from index 0 to 1 behind the added entry. The outline's entry index and the
    // selection must move with it, or the next edit would be converted into the wrong entry.
    EXPECT_EQ(app.fonts.last_outline->entry, 1u);
    EXPECT_EQ(app.fonts.selected, (FontSource{FontSourceKind::Library, 1}));
    EXPECT_TRUE(settings_editor_shown(app.fonts));
}

TEST_F(OutlineAgain, OneClickOnACellFieldStartsTyping) {
    import_outline();
    frame({}, time);
    const ImGuiWindow* field = child_window("cell_width");
    ASSERT_TRUE(field);
    const auto pass = [&] {
        frame({}, time);
        return false;
    };
    testing::click_at(ui, field->Pos.x + field->Size.x / 2, field->Pos.y + field->Size.y / 2, pass);
    ui.type("12");
    pass();
    // These keys go to ImGui and the Tick carries no events, so Enter finishes the number field
    // here. Press and release get a frame each, so ImGui sees them as separate changes.
    ui.key(ImGuiKey_Enter, true);
    pass();
    ui.key(ImGuiKey_Enter, false);
    pass();
    EXPECT_EQ(app.fonts.edit_settings.cell_width, 12u) << "the click selected the number, so typing replaced it";
    // The clock has not moved since the edit, so the new width is still waiting and no conversion
    // has begun.
    EXPECT_TRUE(app.fonts.pending_settings);
    EXPECT_TRUE(app.fonts.open);
}

}  // namespace
}  // namespace quillmere::app
