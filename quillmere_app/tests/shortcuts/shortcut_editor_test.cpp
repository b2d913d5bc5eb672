// The shortcut editor: turning a frame's input into a captured binding, what
// the dialog does with it (stored, refused, a conflict to confirm), resets,
// the filters, counts and search, and the dialog's buttons.
#include "quillmere_app/shortcuts/shortcut_editor.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "quillmere_app/shortcuts/dialogs.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// The binding table and the interface language are global, so each test sets both before it
// starts. TearDown puts back the table but not the language, so a test here that switches to
// French switches back itself.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_shortcuts({});
        text::set_ui_language(text::Language::English);
    }
    void TearDown() override { install_shortcuts({}); }
};

// Sets ctrl and command together, so code that reads either flag sees the same chord.
ui::Modifiers mods(bool ctrl, bool shift, bool alt = false) {
    ui::Modifiers m;
    m.ctrl = m.command = ctrl;
    m.shift = shift;
    m.alt = alt;
    return m;
}

// The physical key follows the logical one unless given, as on a layout where the two agree. The
// case of 5 on another layout passes Unknown as the key and Num5 as its place.
ui::InputEvent press(ui::Key key, ui::Modifiers m = {}, ui::Key physical = ui::Key::Unknown, bool repeat = false) {
    ui::KeyEvent e;
    e.key = key;
    e.physical = physical == ui::Key::Unknown ? key : physical;
    e.modifiers = m;
    e.repeat = repeat;
    return e;
}

// Typed text is an event of its own, beside the key press that caused it, so a frame may hold a
// press, a text or both.
ui::InputEvent typed(std::string text) { return ui::TextEvent{std::move(text)}; }

// capture_binding gets just the frame's events and whether the app runs inside a web page, so the
// cases need no editor state and leave the binding table alone.
TEST_F(EditorTest, CaptureTurnsTheFramesInputIntoAnAnswer) {
    using R = CaptureResult;
    const auto key = [](KeyCode k, bool ctrl = false, bool shift = false) {
        return R::of(Binding::key_binding(k, ctrl, shift));
    };
    struct Case {
        const char* what;
        // A press and its text stand in one frame, and which of them wins depends on the case. H
        // with "h" gives the key H, Shift+comma with "<" gives the character "<", and an unknown
        // key at the place of 5 gives the digit 5 although "(" was typed.
        std::vector<ui::InputEvent> events;
        // Inside a page the keys the browser keeps are refused: F11, Ctrl+N and Ctrl+Shift+S among
        // them. Ctrl+S is still accepted there, and the desktop accepts F11.
        bool in_page;
        CaptureResult expected;
    };
    // Escape cancels with Shift or Ctrl held as well, but Backspace removes only when bare; with a
    // modifier it is a key like others. AltGr arrives as Ctrl+Alt, so Ctrl+Alt+0 with the text "@"
    // binds that character, while Alt+B is refused even though "b" was typed. A repeated press
    // gives no key, so the held A counts only through its text and becomes the character "a", not
    // the key A.
    const std::vector<Case> cases = {
        {"nothing", {}, false, R::nothing()},
        {"escape", {press(ui::Key::Escape)}, false, R::cancel()},
        {"shift+escape cancels too", {press(ui::Key::Escape, mods(false, true))}, false, R::cancel()},
        {"ctrl+escape cancels too", {press(ui::Key::Escape, mods(true, false))}, false, R::cancel()},
        {"backspace removes", {press(ui::Key::Backspace)}, false, R::remove()},
        {"shift+backspace is a key", {press(ui::Key::Backspace, mods(false, true))}, false,
         key(KeyCode::Backspace, false, true)},
        {"ctrl+backspace is a key", {press(ui::Key::Backspace, mods(true, false))}, false,
         key(KeyCode::Backspace, true, false)},
        {"alt+b", {press(ui::Key::B, mods(false, false, true)), typed("b")}, false, R::refused(Refusal::Alt)},
        {"altgr types the at sign", {press(ui::Key::Num0, mods(true, false, true)), typed("@")}, false,
         R::of(Binding::char_binding(U'@'))},
        {"tab", {press(ui::Key::Tab)}, false, R::refused(Refusal::Tab)},
        {"shift+tab", {press(ui::Key::Tab, mods(false, true))}, false, R::refused(Refusal::Tab)},
        {"ctrl+tab", {press(ui::Key::Tab, mods(true, false))}, false, R::refused(Refusal::Tab)},
        {"5 is the digit", {press(ui::Key::Num5), typed("5")}, false, R::of(Binding::digit_binding(5))},
        {"5 by its place on another layout", {press(ui::Key::Unknown, {}, ui::Key::Num5), typed("(")}, false,
         R::of(Binding::digit_binding(5))},
        {"ctrl+5 is the key", {press(ui::Key::Num5, mods(true, false))}, false, key(KeyCode::Num5, true)},
        {"shift+comma types <", {press(ui::Key::Comma, mods(false, true)), typed("<")}, false,
         R::of(Binding::char_binding(U'<'))},
        {"minus alone is its character", {press(ui::Key::Minus)}, false, R::of(Binding::char_binding(U'-'))},
        {"a letter", {press(ui::Key::H), typed("h")}, false, key(KeyCode::H)},
        {"an arrow repeat types nothing", {press(ui::Key::Left, {}, ui::Key::Unknown, true)}, false, R::nothing()},
        {"a repeat that types", {press(ui::Key::A, {}, ui::Key::Unknown, true), typed("a")}, false,
         R::of(Binding::char_binding(U'a'))},
        {"a blank is no character", {typed(" ")}, false, R::nothing()},
        {"two characters are none", {typed("ab")}, false, R::nothing()},
        {"page: f11", {press(ui::Key::F11)}, true, R::refused(Refusal::Browser)},
        {"page: ctrl+n", {press(ui::Key::N, mods(true, false))}, true, R::refused(Refusal::Browser)},
        {"page: ctrl+t", {press(ui::Key::T, mods(true, false))}, true, R::refused(Refusal::Browser)},
        {"page: ctrl+w", {press(ui::Key::W, mods(true, false))}, true, R::refused(Refusal::Browser)},
        {"page: ctrl+shift+s", {press(ui::Key::S, mods(true, true))}, true, R::refused(Refusal::Browser)},
        {"page: ctrl+shift+delete", {press(ui::Key::Delete, mods(true, true))}, true, R::refused(Refusal::Browser)},
        {"page: ctrl+s is fine", {press(ui::Key::S, mods(true, false))}, true, key(KeyCode::S, true)},
        {"desktop: f11 is fine", {press(ui::Key::F11)}, false, key(KeyCode::F11)},
    };
    // The case's description is printed on a failure, since the events themselves would not tell
    // which case it was.
    for (const Case& c : cases) EXPECT_EQ(capture_binding(c.events, c.in_page), c.expected) << c.what;
}

// One frame of the editor's key handling, without drawing.
ui::Tick frame_of(std::vector<ui::InputEvent> events) {
    ui::Tick f;
    // The order given here is the index is_consumed takes later: in {press, typed} the press is 0
    // and the text is 1.
    f.input.events = std::move(events);
    return f;
}

// Follows one capture of a free key, stored at once, and one of a key in use, which must leave the
// table alone until answer_conflict is called.
TEST_F(EditorTest, CapturedKeyIsStoredOrWaitsForConfirmation) {
    ShortcutEditorState state;
    start_capture(state, {Action::ZoomFit, slot_b});
    // F5 decides the answer although the frame also holds the text "x". Both events must be
    // consumed, or the "x" could still reach whatever reads the input after the capture.
    ui::Tick f5 = frame_of({press(ui::Key::F5), typed("x")});
    run_capture(f5, state, false);
    EXPECT_EQ(table_bindings(Action::ZoomFit)[slot_b], Binding::key_binding(KeyCode::F5));
    EXPECT_FALSE(state.capture);
    EXPECT_TRUE(f5.is_consumed(0) && f5.is_consumed(1));  // nothing later sees the captured key

    // Ctrl+D belongs to deselect's slot B: nothing changes until confirmed.
    start_capture(state, {Action::SelectAll, slot_b});
    ui::Tick ctrl_d = frame_of({press(ui::Key::D, mods(true, false))});
    run_capture(ctrl_d, state, false);
    ASSERT_TRUE(state.pending_conflict);
    // The holder names the slot as well as the action, because only that slot has to give up the
    // key.
    EXPECT_EQ(state.pending_conflict->holders, (std::vector<BindingHolder>{{slot_b, Action::Deselect, false}}));
    EXPECT_TRUE(state.focus_use_it_here);
    EXPECT_TRUE(has_default_bindings(Action::SelectAll));

    // The question is copied so that both answers start from the same state. The table is shared
    // by the two copies, so Cancel has to go first: it changes no binding, while UseItHere does.
    ShortcutEditorState cancelled = state;
    answer_conflict(cancelled, ConflictAnswer::Cancel);
    EXPECT_FALSE(cancelled.pending_conflict);
    // Either answer sends the focus back to the slot that was being captured, as the question's
    // buttons go away with it.
    EXPECT_EQ(cancelled.focus_target, (SlotRef{Action::SelectAll, slot_b}));
    EXPECT_TRUE(has_default_bindings(Action::Deselect));

    answer_conflict(state, ConflictAnswer::UseItHere);
    EXPECT_FALSE(state.pending_conflict);
    EXPECT_EQ(state.focus_target, (SlotRef{Action::SelectAll, slot_b}));
    EXPECT_EQ(table_bindings(Action::SelectAll)[slot_b], Binding::key_binding(KeyCode::D, true));
    // Deselect loses only the slot that held Ctrl+D and keeps Escape in its first slot.
    EXPECT_EQ(table_bindings(Action::Deselect),
              (BindingPair{Binding::key_binding(KeyCode::Escape), Binding::none()}));
}

// A cursor action answers to its key with Shift too, so binding H to it claims both H and Shift+H.
// These belong to two different actions by default, and one confirmation takes the key from both.
TEST_F(EditorTest, PlainKeyOnACursorActionMeetsBothHolders) {
    ShortcutEditorState state;
    start_capture(state, {Action::CursorLeft, slot_b});
    ui::Tick h = frame_of({press(ui::Key::H), typed("h")});
    run_capture(h, state, false);
    ASSERT_TRUE(state.pending_conflict);
    EXPECT_EQ(state.pending_conflict->holders.size(), 2u);
    answer_conflict(state, ConflictAnswer::UseItHere);
    // An empty pair means no key in either slot: H and Shift+H were the only keys these two
    // actions had.
    EXPECT_EQ(table_bindings(Action::ToggleReference), (BindingPair{}));
    EXPECT_EQ(table_bindings(Action::FlipHorizontal), (BindingPair{}));
    EXPECT_EQ(table_bindings(Action::CursorLeft)[slot_b], Binding::key_binding(KeyCode::H));
}

// Builds the notes straight from binding_conflicts, without a capture. The first argument of
// conflict_messages chooses the Mac labels, which is why the French note at the end says "Cmd+D".
TEST_F(EditorTest, ConflictNotesNameTheHolderAndTheShiftRule) {
    const Binding ctrl_d = Binding::key_binding(KeyCode::D, true);
    EXPECT_EQ(conflict_messages(false, ctrl_d, binding_conflicts(Action::SelectAll, slot_b, ctrl_d)),
              std::vector<std::string>{"Ctrl+D is used by Deselect."});
    const Binding shift_left = Binding::key_binding(KeyCode::Left, false, true);
    // The Shift rule seen from the other side. Nobody holds Shift+← itself; it comes with the
    // plain arrow of Cursor left, so taking it costs that action the arrow, and the note has to
    // say so.
    EXPECT_EQ(conflict_messages(false, shift_left, binding_conflicts(Action::ZoomFit, slot_a, shift_left)),
              std::vector<std::string>{
                  "Shift+← comes with Cursor left (←). Using it here removes ← from Cursor left."});
    const Binding h = Binding::key_binding(KeyCode::H);
    // One note for each holder, the plain key before its Shift form.
    EXPECT_EQ(conflict_messages(false, h, binding_conflicts(Action::CursorLeft, slot_b, h)),
              (std::vector<std::string>{"H is used by Show or hide the reference.",
                                        "Shift+H is used by Flip horizontally."}));
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(conflict_messages(true, ctrl_d, binding_conflicts(Action::SelectAll, slot_b, ctrl_d)).front(),
              "Cmd+D est déjà prise par Désélectionner.");
    text::set_ui_language(text::Language::English);
}

// Four captures' worth of input on the pencil's first slot: a blank that gives no answer, a
// refused key, a cancel and a removal. Only the last may change the table.
TEST_F(EditorTest, EscapeBackspaceAndRefusalsDuringACapture) {
    ShortcutEditorState state;
    start_capture(state, {Action::Pencil, slot_a});
    ui::Tick nothing = frame_of({typed(" ")});
    run_capture(nothing, state, false);
    EXPECT_TRUE(state.capture);
    EXPECT_FALSE(nothing.is_consumed(0));  // no answer leaves the input as it was

    ui::Tick alt_k = frame_of({press(ui::Key::K, mods(false, false, true))});
    run_capture(alt_k, state, false);
    // The refusal is kept in the state so the dialog can show its text while the same slot goes on
    // waiting for another key.
    EXPECT_EQ(state.refusal, Refusal::Alt);
    EXPECT_TRUE(state.capture);  // the capture goes on
    EXPECT_EQ(refusal_text(*state.refusal), "Alt can't be used in shortcuts.");

    // Shift+Escape cancels just as Escape does, and the refusal left by Alt+K has to go with the
    // capture it belonged to.
    ui::Tick escape = frame_of({press(ui::Key::Escape, mods(false, true))});
    run_capture(escape, state, false);
    EXPECT_FALSE(state.capture);
    EXPECT_FALSE(state.refusal);
    EXPECT_TRUE(escape.is_consumed(0));  // the modal does not close on it
    EXPECT_TRUE(has_default_bindings(Action::Pencil));

    start_capture(state, {Action::Pencil, slot_a});
    ui::Tick backspace = frame_of({press(ui::Key::Backspace)});
    run_capture(backspace, state, false);
    // Backspace empties the slot at once, with no question, since no other action can be affected.
    EXPECT_TRUE(table_bindings(Action::Pencil)[slot_a].empty());
    EXPECT_FALSE(state.capture);
}

// run_escape is the step for frames without a capture. It takes Escape only while there is a
// question to drop; otherwise the event has to pass on, or the dialog could not be closed from the
// keyboard.
TEST_F(EditorTest, EscapeDropsTheNoteOrTheQuestionWhenNothingIsCaptured) {
    ShortcutEditorState state;
    start_capture(state, {Action::Pencil, slot_a});
    // E is the eraser's default key, so capturing it for the pencil ends in a question instead of
    // a stored key.
    ui::Tick e = frame_of({press(ui::Key::E), typed("e")});
    run_capture(e, state, false);
    ASSERT_TRUE(state.pending_conflict);
    // A modifier matters here, unlike in a capture, where Ctrl+Escape cancels like Escape.
    ui::Tick ctrl_escape = frame_of({press(ui::Key::Escape, mods(true, false))});
    run_escape(ctrl_escape, state);
    EXPECT_TRUE(state.pending_conflict);  // Ctrl+Escape is not the key
    ui::Tick escape = frame_of({press(ui::Key::Escape)});
    run_escape(escape, state);
    EXPECT_FALSE(state.pending_conflict);
    EXPECT_EQ(state.focus_target, (SlotRef{Action::Pencil, slot_a}));
    EXPECT_TRUE(escape.is_consumed(0));

    // The reset question is set by hand: run_escape must drop it in the same way as a conflict.
    state.confirm_reset = true;
    ui::Tick again = frame_of({press(ui::Key::Escape)});
    run_escape(again, state);
    EXPECT_FALSE(state.confirm_reset);

    // With nothing shown Escape is left for the modal, which closes.
    ui::Tick idle = frame_of({press(ui::Key::Escape)});
    run_escape(idle, state);
    EXPECT_FALSE(idle.is_consumed(0));
}

TEST_F(EditorTest, ResetAllAsksFirstAndEndsTheCaptureAndRefusal) {
    // assign_binding takes the key from whoever holds it, so the eraser is left without E and two
    // actions now differ from their defaults.
    assign_binding(Action::Pencil, slot_a, Binding::key_binding(KeyCode::E));
    ShortcutEditorState state;
    start_capture(state, {Action::Fill, slot_b});
    // Set by hand, so that the check below shows the refusal being cleared and not merely absent.
    state.refusal = Refusal::Tab;
    ask_reset_all(state);
    EXPECT_TRUE(state.confirm_reset);
    EXPECT_FALSE(state.capture);
    EXPECT_FALSE(state.refusal);
    EXPECT_FALSE(has_default_bindings(Action::Eraser));  // nothing reset yet

    // A click on a slot drops the question.
    start_capture(state, {Action::Fill, slot_b});
    EXPECT_FALSE(state.confirm_reset);

    ask_reset_all(state);
    // A reset of everything can give E back to the eraser, because the pencil returns to B in the
    // same step.
    confirm_reset_all(state);
    EXPECT_FALSE(state.confirm_reset);
    EXPECT_TRUE(has_default_bindings(Action::Pencil));
    EXPECT_TRUE(has_default_bindings(Action::Eraser));  // its key had been taken by the pencil

    // The line's reset gives back only the defaults nobody holds now.
    assign_binding(Action::Pencil, slot_a, Binding::key_binding(KeyCode::E));
    // A question about the very action being reset. It has to go, since a later answer would write
    // its key over the reset line.
    state.pending_conflict = PendingConflict{Binding::key_binding(KeyCode::X), slot_a, Action::Eraser, {}};
    reset_line(state, Action::Eraser);
    EXPECT_FALSE(state.pending_conflict);
    // The eraser's default E is held by the pencil again, so the line's reset leaves the eraser
    // with no key. It neither takes E back nor asks.
    EXPECT_EQ(table_bindings(Action::Eraser), (BindingPair{}));
}

TEST_F(EditorTest, CountsAndFiltersFollowTheTable) {
    // The first flag says the app runs inside a web page, the second asks for Mac labels.
    const ShortcutContext desktop{false, false}, page{true, false};
    // The first count is of changed actions, the second of actions without a key. The default
    // table has none changed and 6 without a key; in a page, fonts and delete-layer make it 8.
    EXPECT_EQ(filter_counts(desktop), (FilterCounts{0, 6}));
    // Inside a web page new and save-as are not counted; fonts (Ctrl+T) and
    // delete-layer (Ctrl+Shift+Delete) have only keys the browser keeps.
    EXPECT_EQ(filter_counts(page), (FilterCounts{0, 8}));

    ShortcutEditorState state;
    EXPECT_EQ(visible_actions(state, desktop).size(), 112u);
    // New and save-as are missing from the list inside a page, hence 112 - 2 = 110.
    EXPECT_EQ(visible_actions(state, page).size(), 110u);
    state.filter = ShortcutFilter::Changed;
    EXPECT_TRUE(visible_actions(state, desktop).empty());

    // Swapping redo's two keys counts as a change.
    const BindingPair redo = table_bindings(Action::Redo);
    // The order of the three steps keeps each key free when it is assigned. Slot A is emptied, its
    // old key then replaces the one in slot B, and that one, now held by nobody, goes into slot A.
    try_assign_binding(Action::Redo, slot_a, Binding::none());
    try_assign_binding(Action::Redo, slot_b, redo[slot_a]);
    try_assign_binding(Action::Redo, slot_a, redo[slot_b]);
    // Redo still has the same two keys, so a comparison that ignored the slots would count 0 here.
    EXPECT_EQ(filter_counts(desktop).changed, 1u);
    EXPECT_EQ(visible_actions(state, desktop), std::vector<Action>{Action::Redo});

    state.filter = ShortcutFilter::NoKey;
    // The filter follows the context and not just the table: Ctrl+T is still stored for fonts, but
    // in a page it counts as no key. On the desktop the same action is not in this list.
    const std::vector<Action> no_key = visible_actions(state, page);
    EXPECT_NE(std::find(no_key.begin(), no_key.end(), Action::Fonts), no_key.end());
    const std::vector<Action> desktop_no_key = visible_actions(state, desktop);
    EXPECT_EQ(std::find(desktop_no_key.begin(), desktop_no_key.end(), Action::Fonts), desktop_no_key.end());
    // The list must agree with the number on its chip, the 6 counted at the start.
    EXPECT_EQ(desktop_no_key.size(), 6u);
}

TEST_F(EditorTest, SearchFindsNamesAndEitherKeyLabel) {
    const ShortcutContext desktop{false, false};
    ShortcutEditorState state;
    struct Case {
        const char* query;
        std::vector<Action> found;
    };
    // Queries and labels lose their case and blanks before they are compared, so "Ctrl + Z" equals
    // "ctrl+z". That query does not find redo, because "ctrl+shift+z" does not contain it.
    const std::vector<Case> cases = {
        {"ctrl+z", {Action::Undo}},
        {"Ctrl + Z", {Action::Undo}},
        {"redo", {Action::Redo}},
        {"ctrl+shift+z", {Action::Redo}},  // slot B's label
        {"xyzzy", {}},
    };
    for (const Case& c : cases) {
        state.query = c.query;
        EXPECT_EQ(visible_actions(state, desktop), c.found) << c.query;
    }
    // Blanks alone fold to an empty query, which hides nothing.
    state.query = "   ";
    EXPECT_EQ(visible_actions(state, desktop).size(), 112u);
    // The labels are those shown: "Cmd+" on a Mac, "Maj+" in French.
    state.query = "cmd+z";
    EXPECT_EQ(visible_actions(state, ShortcutContext{false, true}), std::vector<Action>{Action::Undo});
    text::set_ui_language(text::Language::French);
    state.query = "maj+f10";
    // Shift+F10 reads "Maj+F10" once the language is French, so the search has to build its labels
    // at the time of the call.
    EXPECT_EQ(visible_actions(state, desktop), std::vector<Action>{Action::SelectionMenu});
    text::set_ui_language(text::Language::English);
}

TEST_F(EditorTest, SlotAndChipDescriptions) {
    const SlotAccessibleText a = slot_accessible_text(Action::Pencil, slot_a, "B");
    // The description joins the action's name and the slot's role, "Key" for slot A and "Other
    // key" for slot B. The binding itself goes into the value.
    EXPECT_EQ(a.description, "Pencil: Key");
    EXPECT_EQ(a.value, "B");
    EXPECT_EQ(slot_accessible_text(Action::Redo, slot_b, "").description, "Redo: Other key");
    const ChipInfo chip = filter_chip_info("No key", true, 6);
    EXPECT_TRUE(chip.selected);
    EXPECT_EQ(chip.value, "6");
    // Without a count the chip has no value at all, which differs from a count of 0.
    EXPECT_FALSE(filter_chip_info("All", false, std::nullopt).value);
}

// The editor in its dialog arm over a headless toolkit.
struct EditorFrame {
    testing::HeadlessUi ui;
    dialog::CustomizeShortcuts payload;
    ImVec2 footer;  // the footer's top left: the body's last item

    // A fixed display size keeps the dialog in one place, so that positions worked out from one
    // frame hold for the next.
    EditorFrame() { ImGui::GetIO().DisplaySize = ImVec2(1000, 800); }
    std::optional<DialogCommand> run(std::vector<ui::InputEvent> events = {}) {
        std::optional<DialogCommand> command;
        ui.frame([&] {
            ui::Tick frame;
            frame.input.events = std::move(events);
            customize_shortcuts_dialog(command, payload, frame);
            // Has to be read right after the dialog is drawn and inside the frame, because ImGui
            // reports the rectangle of the last item submitted.
            footer = ImGui::GetItemRectMin();
        });
        return command;
    }
    // Takes three frames: one with the pointer over the spot, one with the button down and one
    // with it up. ImGui compares the button's state between frames, so a press and release within
    // one would not make this click. A command may come with either of the last two frames, hence
    // both results are looked at.
    std::optional<DialogCommand> click(float x, float y) {
        ui.pointer(x, y);
        run();
        ui.primary(true);
        auto pressed = run();
        ui.primary(false);
        auto released = run();
        return pressed ? pressed : released;
    }
    // The middle of a slot of the first line (the pencil's), from the list frame's place.
    ImVec2 pencil_slot(std::size_t slot) const {
        // Works upwards from the footer with the dialog's own measures, so a change of its layout
        // has to be repeated here. The sum is footer.y - 325, and the point returned lies 45 below
        // that, at footer.y - 280.
        const float list_top = footer.y - 6 - 346 + 1 + 26;
        const float w = editor_width - 2 - ImGui::GetStyle().ScrollbarSize;
        const float right = footer.x + 1 + w;
        // The two points are 178 apart, right - 364 for slot A and right - 186 for slot B. Both
        // are measured from the right edge, which already leaves out the border and the scroll
        // bar.
        const float x = slot == slot_a ? right - 384 + 20 : right - 206 + 20;
        return ImVec2(x, list_top + 30 + 15);
    }
};

// The slots' texts stay inside them in both languages: the French "press a
// key" is set smaller, the English keeps the interface size.
TEST(EditorSlots, TheirTextsFitInBothLanguages) {
    // The texts can only be measured with a font loaded, hence the headless toolkit. The language
    // is passed to action_text, so the global one is not touched and no fixture is needed.
    testing::HeadlessUi ui;
    const float inner = slot_width - 2 * slot_text_margin;
    ui.frame([&] {
        for (const text::ActionTextKind kind :
             {text::ActionTextKind::PressAKey, text::ActionTextKind::NoKey, text::ActionTextKind::AddKey}) {
            for (const text::Language language : {text::Language::English, text::Language::French}) {
                const std::string t = text::action_text(kind, language).into_string();
                const float size = slot_label_size(t, inner);
                const float wide = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, t.c_str()).x;
                // The small allowance is for float rounding in the scaled width.
                EXPECT_LE(wide, inner + 0.01f) << t;
                if (language == text::Language::English) {
                    EXPECT_EQ(size, ImGui::GetFontSize()) << t;
                }
            }
        }
        const std::string press =
            text::action_text(text::ActionTextKind::PressAKey, text::Language::French).into_string();
        // Makes sure the shrinking is really exercised: if the French text fitted at full size,
        // the loop above would pass without testing it.
        EXPECT_LT(slot_label_size(press, inner), ImGui::GetFontSize()) << "the French text is the wide one";
    });
}

TEST_F(EditorTest, DialogCapturesFromAClickAndClosesOnDone) {
    EditorFrame editor;
    // The first frame also fills in the footer's position, which pencil_slot and the clicks below
    // depend on.
    EXPECT_FALSE(editor.run());
    EXPECT_FALSE(editor.payload.state.focus_search);  // the search field took the focus once

    const ImVec2 slot = editor.pencil_slot(slot_b);
    EXPECT_FALSE(editor.click(slot.x, slot.y));
    EXPECT_EQ(editor.payload.state.capture, (SlotRef{Action::Pencil, slot_b}));

    // The key arrives through the dialog itself here, not through a direct call of run_capture,
    // and F6 is free, so it is stored without a question.
    EXPECT_FALSE(editor.run({press(ui::Key::F6)}));
    EXPECT_FALSE(editor.payload.state.capture);
    EXPECT_EQ(table_bindings(Action::Pencil)[slot_b], Binding::key_binding(KeyCode::F6));

    // "Done" while a slot waits closes the dialog and the slot keeps its key.
    const ImVec2 slot_a_point = editor.pencil_slot(slot_a);
    editor.click(slot_a_point.x, slot_a_point.y);
    EXPECT_EQ(editor.payload.state.capture, (SlotRef{Action::Pencil, slot_a}));
    // A button is as wide as its text plus the frame padding on both sides. "Done" ends at the
    // dialog's right edge, so its middle lies half that width to the left of it.
    const float done_width = ImGui::CalcTextSize("Done").x + 2 * ImGui::GetStyle().FramePadding.x;
    const auto done = editor.click(editor.footer.x + editor_width - done_width / 2, editor.footer.y + 5);
    ASSERT_TRUE(done);
    // Kind 0 is the answer to closing, the same one Escape gives in the modal tests further down.
    EXPECT_EQ(command_kind(*done), 0);
    EXPECT_EQ(table_bindings(Action::Pencil)[slot_a], Binding::key_binding(KeyCode::B));
}

TEST_F(EditorTest, ChipsChooseTheFilterAndTypingSearches) {
    EditorFrame editor;
    editor.run();
    const float bar_height = standard_button_height();
    // The bar with the search field and the chips stands above the list, so its middle is found
    // from the footer upwards: 354 for the list and its gaps, then half a button's height.
    const float bar_middle = editor.footer.y - 6 - 346 - 2 - bar_height / 2;
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float all_left = editor.footer.x + 300 + gap;
    // A chip is taken as its text plus 28 wide. The first one starts after the search field's 300
    // and a gap, the second after the first and another gap.
    const float changed_left = all_left + ImGui::CalcTextSize("All").x + 28 + gap;
    editor.click(changed_left + 5, bar_middle);
    EXPECT_EQ(editor.payload.state.filter, ShortcutFilter::Changed);
    editor.click(all_left + 5, bar_middle);
    EXPECT_EQ(editor.payload.state.filter, ShortcutFilter::All);

    // The search field: a click, then typed text edits the query.
    editor.click(editor.footer.x + 20, bar_middle);
    editor.ui.type("undo");
    editor.run();
    EXPECT_EQ(editor.payload.state.query, "undo");
}

TEST_F(EditorTest, ResetAllButtonsInTheFooter) {
    // Gives the reset something to undo: the pencil holds E and the eraser nothing.
    assign_binding(Action::Pencil, slot_a, Binding::key_binding(KeyCode::E));
    EditorFrame editor;
    editor.run();
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float pad = 2 * ImGui::GetStyle().FramePadding.x;
    const float done_width = ImGui::CalcTextSize("Done").x + pad;
    // The buttons left of "Done" are aligned to this edge. "Reset all" and later "Cancel" both end
    // here, so one point hits whichever of them is shown.
    const float area_right = editor.footer.x + editor_width - done_width - gap;
    const float y = editor.footer.y + 5;
    EXPECT_FALSE(editor.click(area_right - 5, y));  // "Reset all"
    EXPECT_TRUE(editor.payload.state.confirm_reset);
    EXPECT_FALSE(editor.click(area_right - 5, y));  // "Cancel" now stands there
    EXPECT_FALSE(editor.payload.state.confirm_reset);
    // Asking and then cancelling must leave the changed table as it was.
    EXPECT_FALSE(has_default_bindings(Action::Pencil));

    editor.click(area_right - 5, y);
    const float cancel_width = ImGui::CalcTextSize("Cancel").x + pad;
    // "Reset" stands left of "Cancel", so the point moves over by that button's width and one gap.
    EXPECT_FALSE(editor.click(area_right - cancel_width - gap - 5, y));  // "Reset"
    EXPECT_FALSE(editor.payload.state.confirm_reset);
    EXPECT_TRUE(has_default_bindings(Action::Pencil));
    EXPECT_TRUE(has_default_bindings(Action::Eraser));
}

}  // namespace
}  // namespace quillmere::app

namespace quillmere::app {
namespace {

// Both shortcut dialogs inside the host's "dialog" modal.
struct ModalHost {
    // Lives as long as the host, so a modal opened in one frame is still open in the next.
    testing::HeadlessUi ui;
    std::optional<DialogCommand> frame(std::optional<Dialog>& slot, std::vector<ui::InputEvent> events = {}) {
        ui::Tick f;
        f.input.events = std::move(events);
        std::optional<DialogCommand> command;
        ui.frame([&] { show_dialog_host(command, f, slot); });
        return command;
    }
};

// The capture has to see Escape before the modal does. The first Escape ends the capture and gives
// no command; only the second, with nothing left to drop, closes the dialog.
TEST_F(EditorTest, EscapeInTheModalCancelsACaptureBeforeItCloses) {
    ModalHost host;
    std::optional<Dialog> slot = Dialog(dialog::CustomizeShortcuts{});
    EXPECT_FALSE(host.frame(slot));
    // The reference reaches into the dialog held by the slot, so the host draws this capture in
    // its next frame.
    start_capture(std::get<dialog::CustomizeShortcuts>(*slot).state, {Action::Pencil, slot_a});
    EXPECT_FALSE(host.frame(slot, {press(ui::Key::Escape)}));
    EXPECT_FALSE(std::get<dialog::CustomizeShortcuts>(*slot).state.capture);
    const auto closed = host.frame(slot, {press(ui::Key::Escape)});
    ASSERT_TRUE(closed);
    EXPECT_EQ(command_kind(*closed), 0);
    EXPECT_TRUE(has_default_bindings(Action::Pencil));
}

TEST_F(EditorTest, EscapeClosesTheSheetAndItsMousePage) {
    for (bool mouse_page : {false, true}) {
        // A new host for each page, so that no modal or focus is carried over from the one before.
        ModalHost host;
        std::optional<Dialog> slot = Dialog(dialog::Shortcuts{"", true, mouse_page});
        EXPECT_FALSE(host.frame(slot));
        const auto closed = host.frame(slot, {press(ui::Key::Escape)});
        ASSERT_TRUE(closed) << mouse_page;
        EXPECT_EQ(command_kind(*closed), 0);
    }
}

}  // namespace
}  // namespace quillmere::app
