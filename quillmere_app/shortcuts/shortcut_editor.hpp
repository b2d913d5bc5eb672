#pragma once
// The shortcut editor: the "Customize shortcuts" dialog in which every
// action gets other keys. It edits the live shortcut table directly, one
// change at a time; the only command it gives is to close.
//
// The logic (capturing a key, the conflict it meets, the filters and the
// search, the counts) is plain functions over `ShortcutEditorState` and the
// frame's events; the drawing functions call them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/input.hpp"

namespace quillmere::app {

enum class ShortcutFilter : std::uint8_t { All = 0, Changed = 1, NoKey = 2 };

// Why a key press cannot be a shortcut.
enum class Refusal : std::uint8_t { Alt, Tab, Browser };
std::string refusal_text(Refusal refusal);

// One slot of one action; the slot button's widget identity is made from it.
struct SlotRef {
    Action action = Action::Pencil;
    std::size_t slot = slot_a;
    friend bool operator==(const SlotRef&, const SlotRef&) = default;
};

// A captured binding that other actions hold, waiting for "Use it here" or "Cancel".
struct PendingConflict {
    Binding binding;
    std::size_t slot = slot_a;
    Action action = Action::Pencil;
    std::vector<BindingHolder> holders;
    friend bool operator==(const PendingConflict&, const PendingConflict&) = default;
};

struct ShortcutEditorState {
    std::string query;
    std::optional<PendingConflict> pending_conflict;
    std::optional<SlotRef> capture;       // the slot that waits for a key
    std::optional<SlotRef> focus_target;  // the slot button that takes the keyboard focus next
    bool confirm_reset = false;           // the footer asks "Reset every shortcut?"
    bool focus_search = true;             // the search field takes the focus once
    bool focus_use_it_here = false;
    ShortcutFilter filter = ShortcutFilter::All;
    std::optional<Refusal> refusal;
};

// ---- Capturing a key ---------------------------------------------------------------------

struct CaptureResult {
    enum class Kind : std::uint8_t { Binding, Nothing, Cancel, Remove, Refused };
    Kind kind = Kind::Nothing;
    Binding binding;                  // Binding
    Refusal reason = Refusal::Alt;    // Refused

    static CaptureResult of(Binding b) { return {Kind::Binding, b, Refusal::Alt}; }
    static CaptureResult nothing() { return {}; }
    static CaptureResult cancel() { return {Kind::Cancel, {}, Refusal::Alt}; }
    static CaptureResult remove() { return {Kind::Remove, {}, Refusal::Alt}; }
    static CaptureResult refused(Refusal why) { return {Kind::Refused, {}, why}; }
    friend bool operator==(const CaptureResult&, const CaptureResult&) = default;
};

// The frame's input, in arrival order, as the binding being captured.
CaptureResult capture_binding(std::span<const ui::InputEvent> events, bool in_page);

// What the dialog does with the frame's input while a slot waits for a key:
// Escape never reaches anything else, and a key that gave an answer is
// taken out of the frame. Stores the key, opens a conflict or notes a refusal.
void run_capture(ui::Tick& frame, ShortcutEditorState& state, bool in_page);
// Escape while no capture runs drops the conflict note or the reset question.
void run_escape(ui::Tick& frame, ShortcutEditorState& state);

// A click on a slot button: the capture moves there.
void start_capture(ShortcutEditorState& state, SlotRef slot);
// The line's reset button.
void reset_line(ShortcutEditorState& state, Action action);
// The footer's "Reset all", and its confirming "Reset".
void ask_reset_all(ShortcutEditorState& state);
void confirm_reset_all(ShortcutEditorState& state);

enum class ConflictAnswer : std::uint8_t { None, Cancel, UseItHere };
void answer_conflict(ShortcutEditorState& state, ConflictAnswer answer);

// Why the proposed binding cannot simply be taken, one text per holder in
// list order.
std::vector<std::string> conflict_messages(bool mac, const Binding& proposed,
                                           std::span<const BindingHolder> holders);

// "{name}: Key" or "{name}: Other key", with the slot's label as its value.
struct SlotAccessibleText {
    std::string description;
    std::string value;
};
SlotAccessibleText slot_accessible_text(Action action, std::size_t slot, std::string_view label);

// ---- Filters and search ---------------------------------------------------------------------

struct FilterCounts {
    std::size_t changed = 0;
    std::size_t no_key = 0;
    friend bool operator==(const FilterCounts&, const FilterCounts&) = default;
};
// The editor lists every action but new and save-as inside a web page.
bool editor_lists(const ShortcutContext& context, Action action);
FilterCounts filter_counts(const ShortcutContext& context);
bool shortcut_row_matches(const ShortcutEditorState& state, const ShortcutContext& context, Action action);
// The shown actions, section after section (so in code order).
std::vector<Action> visible_actions(const ShortcutEditorState& state, const ShortcutContext& context);

struct ChipInfo {
    std::string label;
    bool selected = false;
    std::optional<std::string> value;  // the count, for the chips that show one
};
ChipInfo filter_chip_info(std::string_view label, bool selected, std::optional<std::size_t> count);

// ---- Drawing ----------------------------------------------------------------------------------

inline constexpr float editor_width = 780;
inline constexpr float editor_line_height = 30;

// The two key slots of a line, and the margin their texts keep inside them.
inline constexpr float slot_width = 162;
inline constexpr float slot_text_margin = 8;
// The font size at which a slot's text fits the width: the interface size
// unless the text is wider (the French "press a key" is).
float slot_label_size(std::string_view text, float width);

// One line of the list at the cursor, `width` wide.
void edit_action_keys(float width, Action action, const ShortcutContext& context,
                      std::span<const Action> shown, ShortcutEditorState& state);
// The "Cancel" and "Use it here" buttons, laid out right to left from `right`.
ConflictAnswer conflict_buttons(float right, float middle, ShortcutEditorState& state);
// The search field and the three chips.
void shortcut_search_bar(ShortcutEditorState& state, const FilterCounts& counts);
// The content of the list's scroll area.
void shortcut_list(ShortcutEditorState& state, const ShortcutContext& context, float width);
// The message line, "Reset all" or its question, and "Done"; true when "Done" was clicked.
bool shortcut_editor_footer(ShortcutEditorState& state);

// The dialog's body for one frame: the close command when "Done" is clicked.
struct CloseDialog {};
std::optional<CloseDialog> shortcut_editor_body(ui::Tick& frame, ShortcutEditorState& state,
                                                const ShortcutContext& context);

}  // namespace quillmere::app
