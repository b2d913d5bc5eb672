// The keyboard shortcuts: binding text forms, the live table and its edits,
// the matching of a frame's key events, and the labels built from the table.
#include <gtest/gtest.h>

#include <set>

#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using K = KeyCode;
using ui::Key;

// The two flags of key_binding are Ctrl and then Shift, and these four helpers cover their four
// combinations. Digit and character bindings are different kinds with constructors of their own,
// so key(K::Num5) is not the same binding as digit 5.
Binding key(K k) { return Binding::key_binding(k); }
Binding ctrl(K k) { return Binding::key_binding(k, true, false); }
Binding shift(K k) { return Binding::key_binding(k, false, true); }
Binding ctrl_shift(K k) { return Binding::key_binding(k, true, true); }

// Every test starts and ends with the default table: it belongs to the thread.
class Shortcuts : public ::testing::Test {
protected:
    // An empty override list puts the default table back, whatever a previous test on this thread
    // stored.
    void SetUp() override { install_shortcuts({}); }
    void TearDown() override {
        install_shortcuts({});
        // The language override also outlives a test. Clearing it here keeps French from leaking
        // into the next test when one ends with it set.
        text::language_override.reset();
    }
    // Returns the pair by value, so a result shows the table at the moment of the call. Index it
    // with slot_a or slot_b.
    static BindingPair slots(Action action) { return table_bindings(action); }
};

// Text forms ---------------------------------------------------------------

TEST(BindingText, EveryFormReadsBackAsTheSameBinding) {
    // Each row is checked in both directions, so a text here must be the exact spelling that
    // binding_text writes, not merely one that parses. Ctrl comes before Shift, and names are
    // lower case. Space and the bar are spelled as words after "char:", because the raw characters
    // are refused there.
    const struct {
        std::string_view text;
        Binding binding;
    } cases[] = {
        {"ctrl+shift+s", ctrl_shift(K::S)},
        {"shift+f10", shift(K::F10)},
        {"ctrl+closebracket", ctrl(K::CloseBracket)},
        {"left", key(K::Left)},
        {"pagedown", key(K::PageDown)},
        {"5", key(K::Num5)},  // the digit key, not the digit binding
        {"b", key(K::B)},
        {"ctrl+comma", ctrl(K::Comma)},
        {"digit:1", Binding::digit_binding(1)},
        {"shift+digit:5", Binding::digit_binding(5, true)},
        {"shift+digit:0", Binding::digit_binding(0, true)},
        {"char:<", Binding::char_binding(U'<')},
        {"char:space", Binding::char_binding(U' ')},
        {"char:bar", Binding::char_binding(U'|')},
        {"char:\u00e9", Binding::char_binding(U'\u00e9')},
        {"char:b", Binding::char_binding(U'b')},
        {"shiftleft", key(K::ShiftLeft)},
        {"browserback", key(K::BrowserBack)},
        {"intlbackslash", key(K::IntlBackslash)},
        {"ctrl+shift+f35", ctrl_shift(K::F35)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_binding(c.text), c.binding) << c.text;
        EXPECT_EQ(binding_text(c.binding), c.text) << c.text;
    }
    // Every key with every pair of flags, and every default, survive the trip.
    for (std::size_t code = 0; code < key_code_count; ++code)
        for (bool with_ctrl : {false, true})
            for (bool with_shift : {false, true}) {
                // The dereference relies on each code below key_code_count naming a key. The digit
                // keys are part of the sweep too, so their texts must stay apart from the "digit:"
                // forms even with Shift.
                const Binding b = Binding::key_binding(*key_of_code(code), with_ctrl, with_shift);
                EXPECT_EQ(parse_binding(binding_text(b)), b) << binding_text(b);
            }
    for (const BindingPair& pair : default_bindings())
        for (const Binding& b : pair)
            if (!b.empty()) {
                // Empty slots are skipped because the parser refuses the empty text, which leaves
                // them no round trip to make.
                EXPECT_EQ(parse_binding(binding_text(b)), b) << binding_text(b);
            }
}

// Parsing is strict, so near misses are not repaired. A digit is exactly one character from 0 to
// 9: "digit:05" is refused although its number would be 5. A character form holds one valid UTF-8
// character or a known lower-case name, and takes no modifier, while a digit form takes only
// Shift. Spaces are not trimmed, and Shift before Ctrl is refused.
TEST(BindingText, TextsThatNameNoBindingAreRefused) {
    for (std::string_view refused :
         {"", "char:", "char: ", "char:|", "char:ab", "char:Bar", "char:\xff", "ctrl+digit:1", "digit:10", "digit:05",
          "digit:+5", "digit:", "shift+digit:", "digit:a", "Ctrl+S", "ctrl+S", "F1", "ctrl+", "shift+", "ctrl+shift+",
          "shift+ctrl+s", "shift+shift+a", "shift+char:x", "ctrl+char:x", " b", "b ", "page down", "ctrl+alt+s"})
        EXPECT_EQ(parse_binding(refused), std::nullopt) << refused;
}

TEST(BindingText, EqualityLooksOnlyAtTheFieldsOfTheKind) {
    Binding a = Binding::digit_binding(3);
    Binding b = a;
    b.key = K::Z;  // not a field of a digit binding
    EXPECT_EQ(a, b);
    // The kind is compared as well: the key that carries a 3 and the digit 3 are two bindings,
    // although both concern the same key.
    EXPECT_NE(key(K::Num3), Binding::digit_binding(3));
    EXPECT_NE(key(K::A), shift(K::A));
    EXPECT_EQ(Binding::none(), Binding{});
}

// The table ----------------------------------------------------------------

TEST(DefaultBindings, HoldEveryBindingOnceAndLeaveTheCursorShiftFormsFree) {
    // Collects the bindings met so far. Each one is counted before it is added, so the first sight
    // gives 0 and a duplicate in any action or slot gives at least 1.
    std::vector<Binding> seen;
    for (const BindingPair& pair : default_bindings())
        for (const Binding& b : pair) {
            if (b.empty()) continue;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), b), 0) << binding_text(b);
            seen.push_back(b);
        }
    // A cursor action also answers to the Shift form of its plain keys. If a default slot held
    // Shift+Left, for example, it would collide with what cursor-left claims through Left. This
    // pass needs the complete list, so it runs after the loop above.
    for (Action cursor : {Action::CursorLeft, Action::CursorRight, Action::CursorUp, Action::CursorDown,
                          Action::PressRelease})
        for (const Binding& b : default_binding(cursor))
            if (const auto claimed = shift_form(b)) {
                EXPECT_EQ(std::count(seen.begin(), seen.end(), *claimed), 0) << binding_text(*claimed);
            }
    // The order within a pair matters: Ctrl+Y is in the first slot, which is the one that labels
    // show.
    EXPECT_TRUE(binding_pair_eq(default_binding(Action::Redo), BindingPair{ctrl(K::Y), ctrl_shift(K::Z)}));
}

// The last field of a BindingHolder tells how the binding is held: true when a cursor action
// claims it through the Shift form of a plain key, false when a slot stores it exactly.
TEST_F(Shortcuts, HolderPrefersAnExactSlotToACursorShiftForm) {
    EXPECT_EQ(binding_holder(shift(K::Left)), (BindingHolder{slot_a, Action::CursorLeft, true}));
    // Ctrl+Shift+Left is stored in a slot of its own, so the answer is that slot and not
    // cursor-left.
    EXPECT_EQ(binding_holder(ctrl_shift(K::Left)), (BindingHolder{slot_a, Action::MoveFrameLeft, false}));
    EXPECT_EQ(binding_holder(ctrl_shift(K::Z)), (BindingHolder{slot_b, Action::Redo, false}));
    EXPECT_EQ(binding_holder(shift(K::F2)), std::nullopt);
    // Many slots are empty, yet asking for the empty binding finds no holder. Otherwise emptying a
    // slot would look like a conflict.
    EXPECT_EQ(binding_holder(Binding::none()), std::nullopt);
}

// A returned holder means refusal, and std::nullopt means the binding was stored. The steps share
// one table, so later expectations depend on the assignments that succeeded before them.
TEST_F(Shortcuts, TryAssignRefusesHeldKeysAndStoresFreeOnes) {
    EXPECT_EQ(try_assign_binding(Action::Pencil, slot_a, key(K::E)), (BindingHolder{slot_a, Action::Eraser, false}));
    // A refusal leaves the table as it was; the pencil did not lose its own key either.
    EXPECT_TRUE(has_default_bindings(Action::Pencil));
    EXPECT_EQ(try_assign_binding(Action::ZoomFit, slot_a, shift(K::Up)),
              (BindingHolder{slot_a, Action::CursorUp, true}));
    // A cursor action's plain key claims its Shift form too.
    EXPECT_EQ(try_assign_binding(Action::CursorLeft, slot_b, key(K::A)),
              (BindingHolder{slot_a, Action::ToggleTimeline, false}));
    // Both Y and Shift+Y are free at this point, which is what a cursor action needs.
    EXPECT_EQ(try_assign_binding(Action::CursorLeft, slot_b, key(K::Y)), std::nullopt);
    EXPECT_EQ(slots(Action::CursorLeft)[slot_b], key(K::Y));
    // Storing the plain Y was enough to claim Shift+Y. The holder names slot_b, where the plain
    // key sits, and carries the Shift flag.
    EXPECT_EQ(binding_holder(shift(K::Y)), (BindingHolder{slot_b, Action::CursorLeft, true}));
    EXPECT_EQ(try_assign_binding(Action::Pencil, slot_b, shift(K::Y)),
              (BindingHolder{slot_b, Action::CursorLeft, true}));
    // A cursor action cannot take a plain key whose Shift form is held.
    EXPECT_EQ(binding_conflicts(Action::CursorUp, slot_b, key(K::K)),
              (std::vector<BindingHolder>{{slot_a, Action::Box, false}, {slot_a, Action::GlyphWindow, false}}));
    // A slot that holds the key and, through it, its Shift form is one holder.
    EXPECT_EQ(binding_conflicts(Action::CursorRight, slot_b, key(K::Left)),
              (std::vector<BindingHolder>{{slot_a, Action::CursorLeft, false}}));
    // Re-storing what the slot holds is no conflict; an empty binding empties.
    EXPECT_EQ(try_assign_binding(Action::Pencil, slot_a, key(K::B)), std::nullopt);
    // Emptying a slot goes through the same call and reports no holder.
    EXPECT_EQ(try_assign_binding(Action::Redo, slot_b, Binding::none()), std::nullopt);
    EXPECT_TRUE(slots(Action::Redo)[slot_b].empty());
}

TEST_F(Shortcuts, UseItHereTakesTheKeyAndResetGivesBackOnlyFreeDefaults) {
    // Unlike try_assign_binding, this call does not refuse a held key: it stores E for the pencil
    // and empties the slot that held it. The eraser had no second key, so both of its slots end up
    // empty.
    assign_binding(Action::Pencil, slot_a, key(K::E));
    EXPECT_TRUE(binding_pair_eq(slots(Action::Eraser), BindingPair{}));
    // An action that lost its key differs from its default as well, so the eraser is listed with
    // two empty slots. Without that entry, the list could not rebuild this table.
    EXPECT_EQ(customized_shortcuts(),
              (std::vector<ShortcutOverride>{{Action::Pencil, key(K::E), {}}, {Action::Eraser, {}, {}}}));
    reset_action_bindings(Action::Eraser);
    EXPECT_TRUE(binding_pair_eq(slots(Action::Eraser), BindingPair{}));  // E is still the pencil's
    // The order of the two resets matters. The pencil goes back to B first, which frees E, and
    // only then can the eraser get its default back.
    reset_action_bindings(Action::Pencil);
    reset_action_bindings(Action::Eraser);
    EXPECT_TRUE(customized_shortcuts().empty());

    // Taking Shift+Up for zoom-fit empties cursor-up's plain Up, which claimed it.
    assign_binding(Action::ZoomFit, slot_b, shift(K::Up));
    EXPECT_TRUE(slots(Action::CursorUp)[slot_a].empty());
    // Only slot_b was written, so the first key of zoom-fit stays.
    EXPECT_EQ(slots(Action::ZoomFit)[slot_a], key(K::F));

    // Starts again from the defaults, since the step above left cursor-up without its key.
    install_shortcuts({});
    // Redo starts as Ctrl+Y, Ctrl+Shift+Z. Writing its second key into the first slot and then
    // Ctrl+Y into the second must end in a clean swap, with neither key lost or held twice.
    assign_binding(Action::Redo, slot_a, ctrl_shift(K::Z));
    assign_binding(Action::Redo, slot_b, ctrl(K::Y));
    EXPECT_TRUE(binding_pair_eq(slots(Action::Redo), BindingPair{ctrl_shift(K::Z), ctrl(K::Y)}));
    EXPECT_FALSE(has_default_bindings(Action::Redo));  // swapped slots count as changed
}

// Keys that listed actions hold by default are free for the other entries, so a swap works in
// either order. A key of an unlisted action is not free: the pencil alone asking for E falls back
// to its default B. A later entry for the same action replaces the whole pair, so Y followed by an
// empty slot and Z leaves only Z. An entry that asks for a key twice, or for one that an earlier
// entry put in the other slot, leaves the action with its default.
TEST_F(Shortcuts, InstallAppliesOverridesInListOrder) {
    const ShortcutOverride pencil_e{Action::Pencil, key(K::E), {}};
    const ShortcutOverride eraser_b{Action::Eraser, key(K::B), {}};
    const struct {
        const char* what;
        std::vector<ShortcutOverride> list;
        BindingPair pencil;
        BindingPair eraser;
    } cases[] = {
        {"swap", {pencil_e, eraser_b}, {key(K::E), {}}, {key(K::B), {}}},
        {"swap, other order", {eraser_b, pencil_e}, {key(K::E), {}}, {key(K::B), {}}},
        {"E still the eraser's", {pencil_e}, {key(K::B), {}}, {key(K::E), {}}},
        {"one key twice", {{Action::Pencil, key(K::Y), key(K::Y)}}, {key(K::B), {}}, {key(K::E), {}}},
        {"emptied", {{Action::Pencil, {}, {}}}, {}, {key(K::E), {}}},
        {"listed twice",
         {{Action::Pencil, key(K::Y), {}}, {Action::Pencil, {}, key(K::Z)}},
         {Binding{}, key(K::Z)},
         {key(K::E), {}}},
        {"earlier key in the other slot", {{Action::Pencil, {}, key(K::Y)}, {Action::Pencil, key(K::Y), {}}},
         {key(K::B), {}}, {key(K::E), {}}},
    };
    for (const auto& c : cases) {
        // Each install builds on the defaults and not on the previous case, so the cases need no
        // reset between them.
        install_shortcuts(c.list);
        EXPECT_TRUE(binding_pair_eq(slots(Action::Pencil), c.pencil)) << c.what;
        EXPECT_TRUE(binding_pair_eq(slots(Action::Eraser), c.eraser)) << c.what;
    }
    // The last case listed Y twice and was turned back to the default, and no trace of Y may
    // remain in the table.
    EXPECT_EQ(binding_holder(key(K::Y)), std::nullopt);
}

TEST_F(Shortcuts, CustomizedListsOnlyChangedActionsInCodeOrderAndInstallsBack) {
    // The three changes are made in the reverse of the order expected below, which shows that the
    // list follows the action codes and not the order of the edits.
    assign_binding(Action::CustomizeShortcuts, slot_a, ctrl_shift(K::K));
    assign_binding(Action::Undo, slot_b, key(K::F5));
    assign_binding(Action::Pencil, slot_b, Binding::char_binding(U'|'));
    const std::vector<ShortcutOverride> changed = customized_shortcuts();
    // An ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0].action, Action::Pencil);
    // An override carries both slots, including the untouched Ctrl+Z, so installing it does not
    // depend on merging with the default pair.
    EXPECT_EQ(changed[1], (ShortcutOverride{Action::Undo, ctrl(K::Z), key(K::F5)}));
    EXPECT_EQ(changed[2].action, Action::CustomizeShortcuts);
    // A copy, which keeps its value while the live table is reset and rebuilt. The reset in
    // between ensures that the match comes from the list alone.
    const ShortcutTable before = shortcut_table();
    install_shortcuts({});
    install_shortcuts(changed);
    EXPECT_EQ(shortcut_table(), before);
    EXPECT_EQ(customized_shortcuts(), changed);
}

// Matching -----------------------------------------------------------------

ui::Modifiers mods(bool ctrl_held, bool shift_held, bool alt_held = false) {
    // The fields start with Alt, while the parameters end with it. The last field follows Ctrl
    // too, so an event with Ctrl held sets both.
    return {alt_held, ctrl_held, shift_held, false, ctrl_held};
}
// The physical key follows the logical one unless it is given. The keypad cases give it: there the
// key means Home while the physical key is Num7. Key::Unknown stands for "not given", so this
// helper cannot build an event with an unknown physical key.
ui::InputEvent press(Key k, ui::Modifiers m = {}, Key physical = Key::Unknown) {
    return ui::KeyEvent{k, physical == Key::Unknown ? k : physical, true, false, m};
}
ui::InputEvent typed(std::string_view t) { return ui::TextEvent{std::string(t)}; }

// One key press can arrive as a key event and a text event, and must give one hit at most. A
// letter answers on its key event and its text is then ignored, while Shift+Comma answers only on
// the "<" it typed. Alt stops the key event from matching but not the text, so "?" typed with
// AltGr still works. A release gives nothing, but a repeat counts as a press.
TEST_F(Shortcuts, FramesOfEventsGiveHitsInEventOrder) {
    const ui::Modifiers none{};
    const ui::Modifiers sh = mods(false, true);
    const ui::Modifiers ct = mods(true, false);
    const ui::InputEvent release = ui::KeyEvent{Key::B, Key::B, false, false, none};
    const ui::InputEvent repeat = ui::KeyEvent{Key::B, Key::B, true, true, none};
    const struct {
        const char* what;
        // Inside a page some combinations give no hit: Ctrl+S still saves there, while Ctrl+N and
        // Ctrl+Shift+S do not match.
        bool in_page;
        std::vector<ui::InputEvent> events;
        // Each hit holds the index of its event in the frame, the action, and whether a cursor
        // action was reached through its Shift form. The index shows which event answered: 0 for a
        // key and 1 for the text after it. In the last case the repeat is event 5, because
        // releases and texts are counted too.
        std::vector<ShortcutHit> hits;
    } cases[] = {
        {"a letter and the text it typed", false, {press(Key::B), typed("b")}, {{0, Action::Pencil, false}}},
        {"Shift+1 and its !", false, {press(Key::Num1, sh), typed("!")}, {{0, Action::BackgroundColor1, false}}},
        {"Shift+Comma types <", false, {press(Key::Comma, sh), typed("<")}, {{1, Action::PreviousColor, false}}},
        {"Alt+B", false, {press(Key::B, mods(false, false, true))}, {}},
        {"Ctrl+Alt+S", false, {press(Key::S, mods(true, false, true))}, {}},
        {"AltGr typing ?", false, {press(Key::M, mods(true, false, true)), typed("?")},
         {{1, Action::Shortcuts, false}}},
        {"Shift+Left", false, {press(Key::Left, sh)}, {{0, Action::CursorLeft, true}}},
        {"Ctrl+Shift+Left", false, {press(Key::Left, mods(true, true))}, {{0, Action::MoveFrameLeft, false}}},
        {"Shift+F2", false, {press(Key::F2, sh)}, {}},
        {"Shift+Enter", false, {press(Key::Enter, sh)}, {{0, Action::PressRelease, true}}},
        {"Backspace", false, {press(Key::Backspace)}, {{0, Action::Delete, false}}},
        {"Shift+Backspace", false, {press(Key::Backspace, sh)}, {}},
        {"a digit row typing another character", false, {press(Key::Num7), typed("\u00e8")},
         {{0, Action::GlyphColor7, false}}},
        {"Ctrl with a digit takes the key path", false, {press(Key::Num1, ct)}, {}},
        {"keypad Home", false, {press(Key::Home, none, Key::Num7)}, {{0, Action::FirstFrame, false}}},
        {"keypad Left", false, {press(Key::Left, none, Key::Num4)}, {{0, Action::CursorLeft, false}}},
        {"a composed text", false, {typed("<<")}, {}},
        {"a plain punctuation key without text", false, {press(Key::Comma)}, {{0, Action::PreviousFrame, false}}},
        {"a plain punctuation key with its text", false, {press(Key::LeftBracket), typed("[")},
         {{1, Action::SmallerBrush, false}}},
        {"Minus is a key binding", false, {press(Key::Minus), typed("-")}, {{0, Action::ZoomOut, false}}},
        {"Ctrl+S in a page", true, {press(Key::S, ct)}, {{0, Action::Save, false}}},
        {"Ctrl+Shift+S in a page", true, {press(Key::S, mods(true, true))}, {}},
        {"Ctrl+Shift+S on the desktop", false, {press(Key::S, mods(true, true))}, {{0, Action::SaveAs, false}}},
        {"Ctrl+N in a page", true, {press(Key::N, ct)}, {}},
        {"two presses, a release and a repeat", false,
         {press(Key::E), typed("e"), release, press(Key::X), typed("x"), repeat, typed("b")},
         {{0, Action::Eraser, false}, {3, Action::SwapColors, false}, {5, Action::Pencil, false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(match_shortcuts(c.in_page, c.events), c.hits) << c.what;
}

TEST_F(Shortcuts, MatchingFollowsTheLiveTable) {
    // A key binding of a digit key is never reached without Ctrl.
    assign_binding(Action::Pencil, slot_b, key(K::Num5));
    // The digit binding answers first, so the press still picks glyph color 5 and the pencil's new
    // key has no effect.
    EXPECT_EQ(match_shortcuts(false, std::vector{press(Key::Num5)}),
              (std::vector<ShortcutHit>{{0, Action::GlyphColor5, false}}));
    // F11 never matches inside a page.
    assign_binding(Action::Help, slot_b, key(K::F11));
    // The same table and the same event are matched twice, so only the page flag makes the
    // difference.
    EXPECT_EQ(match_shortcuts(true, std::vector{press(Key::F11)}), std::vector<ShortcutHit>{});
    EXPECT_EQ(match_shortcuts(false, std::vector{press(Key::F11)}),
              (std::vector<ShortcutHit>{{0, Action::Help, false}}));
    // A key of its own on Backspace wins over the Delete rule.
    assign_binding(Action::Undo, slot_b, key(K::Backspace));
    EXPECT_EQ(match_shortcuts(false, std::vector{press(Key::Backspace)}),
              (std::vector<ShortcutHit>{{0, Action::Undo, false}}));
    // A character binding answers the text whatever keys typed it.
    assign_binding(Action::Eraser, slot_b, Binding::char_binding(U'\u00e9'));
    // Alt keeps the Num2 press from picking a color, and the hit has index 1 because it comes from
    // the text.
    EXPECT_EQ(match_shortcuts(false, std::vector{press(Key::Num2, mods(false, false, true)), typed("\u00e9")}),
              (std::vector<ShortcutHit>{{1, Action::Eraser, false}}));
    // The byte 0xFF cannot occur in UTF-8, so there is no character to look up and the answer is
    // empty, not an error.
    EXPECT_EQ(action_for_char(false, "\xff"), std::nullopt);
}

TEST_F(Shortcuts, ConsumedEventsGiveNoHitButKeepTheirText) {
    ui::Tick frame;
    frame.input.events = {press(Key::Left), press(Key::B), typed("b"), press(Key::X), typed("x")};
    // Consumes the presses of Left and B but not the text "b" at index 2. That text still belongs
    // to the B press, so it gives no hit by itself. Indexes do not shift either: X keeps index 3.
    frame.consume(0);
    frame.consume(1);
    EXPECT_EQ(match_shortcuts(false, frame), (std::vector<ShortcutHit>{{3, Action::SwapColors, false}}));
}

// Labels -------------------------------------------------------------------

TEST_F(Shortcuts, BindingLabelsInBothLanguagesAndOnAMac) {
    // Labels are for reading and differ from the stored text forms: Minus is shown as the sign
    // U+2212, arrows as arrow characters, and digits without their prefix. On a Mac, Ctrl reads
    // Cmd in both languages. A character binding shows just its character.
    const struct {
        Binding binding;
        bool mac;
        std::string_view english;
        std::string_view french;
    } cases[] = {
        {ctrl_shift(K::S), false, "Ctrl+Shift+S", "Ctrl+Maj+S"},
        {shift(K::Delete), false, "Shift+Delete", "Maj+Suppr"},
        {ctrl(K::Z), true, "Cmd+Z", "Cmd+Z"},
        {shift(K::F10), false, "Shift+F10", "Maj+F10"},
        {ctrl(K::CloseBracket), false, "Ctrl+]", "Ctrl+]"},
        {shift(K::Space), false, "Shift+Space", "Maj+Espace"},
        {ctrl(K::Comma), false, "Ctrl+,", "Ctrl+,"},
        {key(K::Minus), false, "\u2212", "\u2212"},
        {key(K::PageDown), false, "Page Down", "Page suiv."},
        {key(K::Escape), false, "Esc", "\u00c9chap"},
        {key(K::Left), false, "\u2190", "\u2190"},
        {key(K::Quote), false, "Quote", "Quote"},
        {key(K::Backslash), false, "\\", "\\"},
        {Binding::digit_binding(1), false, "1", "1"},
        {Binding::digit_binding(0, true), false, "Shift+0", "Maj+0"},
        {Binding::char_binding(U'<'), true, "<", "<"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(binding_label(c.mac, c.binding), c.english);
        // The override stays until it is cleared, so the English check comes first and the reset
        // below must run before the next case.
        text::language_override = text::Language::French;
        EXPECT_EQ(binding_label(c.mac, c.binding), c.french);
        text::language_override.reset();
    }
}

// Only one key is shown, the first that works in the given context. Redo therefore reads Ctrl+Y
// until that slot is emptied, and then Ctrl+Shift+Z. An action without a usable key gets no
// parentheses at all.
TEST_F(Shortcuts, NamesAndTooltipsShowTheFirstLiveKey) {
    EXPECT_EQ(action_name_with_keys(ShortcutContext{}, Action::Pencil), "Pencil (B)");
    EXPECT_EQ(action_name_with_keys(ShortcutContext{}, Action::About), "About Quillmere");
    EXPECT_EQ(action_name_with_keys(ShortcutContext{}, Action::Redo), "Redo (Ctrl+Y)");
    EXPECT_EQ(action_name_with_keys(ShortcutContext{}, Action::Deselect), "Deselect (Esc)");
    EXPECT_EQ(action_name_with_keys(ShortcutContext{}, Action::ZoomIn), "Zoom in (=)");
    EXPECT_EQ(action_tooltip(ShortcutContext{}, Action::Pencil), "Pencil: paints the brush cell by cell (B)");
    EXPECT_EQ(action_tooltip(ShortcutContext{}, Action::BigPixels), "Big pixels: writes big letters made of blocks");
    // The name and the description come from the caller here; the action only supplies the key.
    EXPECT_EQ(keyed_tooltip(ShortcutContext{.mac = true}, Action::Undo, "U", "d"), "U: d (Cmd+Z)");
    EXPECT_EQ(pair_keys_label(ShortcutContext{}, Action::SmallerBrush, Action::LargerBrush), "[ / ]");
    // The browser keeps it.
    EXPECT_EQ(action_name_with_keys(ShortcutContext{.in_page = true}, Action::SaveAs), "Save as");
    // The same action with the same binding shows its key outside a page, so the labels follow the
    // rule that matching follows.
    EXPECT_EQ(action_name_with_keys(ShortcutContext{}, Action::SaveAs), "Save as (Ctrl+Shift+S)");

    try_assign_binding(Action::Redo, slot_a, Binding::none());
    EXPECT_EQ(action_name_with_keys(ShortcutContext{}, Action::Redo), "Redo (Ctrl+Shift+Z)");
    // A pair label needs a key on both sides. With one of them gone the whole label is absent, not
    // reduced to "[".
    try_assign_binding(Action::LargerBrush, slot_a, Binding::none());
    EXPECT_EQ(pair_keys_label(ShortcutContext{}, Action::SmallerBrush, Action::LargerBrush), std::nullopt);

    text::language_override = text::Language::French;
    // The separator belongs to the translation too: French has a space before the colon.
    EXPECT_EQ(action_tooltip(ShortcutContext{}, Action::Pencil), "Crayon : peint le pinceau case par case (B)");
}

TEST(ActionTexts, NamesHintsAndIconsComeFromTheirFamilies) {
    EXPECT_EQ(action_name(Action::MoveLayerTool), "Move layer");
    EXPECT_EQ(action_name(Action::SmallerBrush), "Smaller brush");
    EXPECT_EQ(action_name(Action::LargerBrush), "Larger brush");
    EXPECT_EQ(action_name(Action::GlyphColor1), "Glyph color 1");
    EXPECT_EQ(action_name(Action::BackgroundColor9), "Background color 9");
    EXPECT_EQ(action_name(Action::Delete), "Delete selection");
    EXPECT_EQ(action_hint(Action::BackgroundColor3), "paints the background with color 3 of the palette");
    EXPECT_EQ(action_hint(Action::MoveLayerTool), "moves the whole layer");
    EXPECT_EQ(action_hint(Action::CustomizeShortcuts), "changes the key of any action");
    // Section titles are indexed from 0.
    EXPECT_EQ(section_title(0), "Tools");
    EXPECT_EQ(section_title(6), "View");
    // Every action has a name and a hint of its own.
    std::set<std::string> names;
    for (std::size_t code = 0; code < action_count; ++code) {
        const Action action = action_of_code(code);
        // The insertion reports false when the name is already in the set, so two actions sharing
        // a name fail here, with the code of the second one.
        EXPECT_TRUE(names.insert(action_name(action)).second) << code;
        EXPECT_FALSE(action_hint(action).empty()) << code;
    }
    const struct {
        Action action;
        // An empty value is a valid answer: it means that the action has no icon.
        std::optional<Icon> icon;
    } icons[] = {
        {Action::Pencil, Icon::Pencil},       {Action::MoveLayerTool, Icon::MoveArrows},
        {Action::ScreenPicker, Icon::Eyedropper}, {Action::PickGlyph, std::nullopt},
        {Action::Paste, Icon::Clipboard},     {Action::PreviousFrame, Icon::StepBack},
        {Action::DeleteLayer, Icon::Trash},   {Action::SaveAs, Icon::Floppy},
        {Action::ZoomFit, std::nullopt},      {Action::Fonts, Icon::LettersAa},
        {Action::Settings, Icon::Gear},       {Action::Shortcuts, std::nullopt},
        {Action::CustomizeShortcuts, std::nullopt},
    };
    for (const auto& c : icons) EXPECT_EQ(action_icon(c.action), c.icon) << action_code(c.action);
}

TEST(ShortcutContextFlag, TheInPageFlagLivesInTheToolkitFrame) {
    // Asking outside a toolkit frame is allowed and gives the default context, so this must be
    // checked before the headless toolkit exists.
    EXPECT_EQ(shortcut_context(), ShortcutContext{});  // no toolkit: nothing stored
    testing::HeadlessUi ui;
    ui.frame([] {
        EXPECT_FALSE(shortcut_context().in_page);
        // The change is visible at once within the same frame, and it lasts: the next frame still
        // reads true until the flag is cleared there.
        set_keyboard_in_page(true);
        EXPECT_TRUE(shortcut_context().in_page);
    });
    ui.frame([] {
        EXPECT_TRUE(shortcut_context().in_page);
        set_keyboard_in_page(false);
    });
    ui.frame([] { EXPECT_FALSE(shortcut_context().in_page); });
}

}  // namespace
}  // namespace quillmere::app
