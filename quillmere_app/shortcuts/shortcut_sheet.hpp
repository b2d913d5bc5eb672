#pragma once
// The shortcut sheet: every key of the program on one screen, in four
// columns of sections, rebuilt from the live shortcut table each frame it is
// drawn (nothing is cached, so a key changed in the editor shows at once).
// The content is plain data; `show_shortcut_sheet` measures and draws it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

// The section of every action, 0 ("Tools") to 6 ("View").
std::size_t action_section(Action action);

// The fifteen folds: related actions shown as one row.
inline constexpr std::size_t fold_count = 15;
std::span<const Action> fold_members(std::size_t fold);
// The fold an action belongs to, if any.
std::optional<std::size_t> fold_of(Action action);

// Actions the sheet lists only while they have a key.
bool listed_only_with_key(Action action);

struct SheetRow {
    std::vector<Action> actions;    // the one action, the fold's members, or none (mouse rows)
    std::vector<std::string> keys;  // one cap each; none is drawn as a single "-" cap
    std::string name;
    std::string search_name;  // the name, then each action's own name, joined by "|"
    std::string search_keys;  // the full label of every non-empty slot, joined by "|"
    std::optional<Icon> icon;
};

struct SheetSection {
    std::string title;
    std::vector<SheetRow> rows;
    std::optional<std::string> footer;
};

inline constexpr std::size_t sheet_column_count = 4;
using SheetColumns = std::array<std::vector<SheetSection>, sheet_column_count>;

// The whole sheet, column by column, in the current language.
SheetColumns sheet_columns(ShortcutContext context);
// The rows of one action section, 0 to 6.
std::vector<SheetRow> sheet_section_rows(ShortcutContext context, std::size_t section);
// One row for a list of actions; `fold` is the fold number, none for a plain row.
SheetRow build_sheet_row(ShortcutContext context, std::span<const Action> actions, std::optional<std::size_t> fold);
// The cap text of a non-empty binding: the bare Page Up and Page Down keys shortened.
std::string sheet_key_label(bool mac, const Binding& binding);
// Moves a run of consecutive digit bindings into the key texts ("1…9" from
// three on) and empties the run.
void flush_digit_run(bool mac, std::vector<Binding>& run, std::vector<std::string>& keys);
// The full label of every non-empty slot of the actions, action by action.
std::vector<std::string> sheet_row_keys(ShortcutContext context, std::span<const Action> actions);


// ---- Measuring and fitting ------------------------------------------------------------

// How the sheet measures text, in points: the proportional font's width at a
// size, and the monospace font's size of one line at a size.
struct SheetMeasure {
    std::function<float(std::string_view, float)> proportional_width;
    std::function<ui::Point(std::string_view, float)> mono_size;
};
// The measures of the toolkit's fonts.
SheetMeasure toolkit_measure();

struct SheetMetrics {
    std::array<float, sheet_column_count> key_width{};
    std::array<float, sheet_column_count> column_width{};
    float text_size = 13;
    float key_text_size = 12;
    float row_height = 0;
    float column_height = 0;
    float total_width() const;
};

inline constexpr std::array<float, 5> sheet_text_sizes{13.0f, 12.5f, 12.0f, 11.5f, 11.0f};
inline constexpr float sheet_top_bar_height = 34;
inline constexpr float sheet_column_gap = 14;

float key_cap_width(const SheetMeasure& measure, float key_text_size, std::string_view text);
// The metrics at one text size.
SheetMetrics sheet_metrics(const SheetColumns& columns, const SheetMeasure& measure, float text_size,
                           std::string_view widest_single_cap);
// The largest size at which the sheet fits a window content area of
// `width` x `height` (before the 24-point margin comes off); the smallest
// size when none fits.
SheetMetrics fit_sheet(const SheetColumns& columns, const SheetMeasure& measure, float width, float height);

// ---- The sheet ------------------------------------------------------------------------

enum class SheetChoice : std::uint8_t { Customize = 0, MousePage = 1, Close = 2, None = 255 };

// The row matches the search text (an empty one matches every row).
bool sheet_row_matches(std::string_view query, const SheetRow& row);
// Some row of some section matches a non-empty search text.
bool any_sheet_row_matches(std::string_view query, const SheetColumns& columns);

// Draws the sheet in the current window and answers what the user asked for.
SheetChoice show_shortcut_sheet(ShortcutContext context, std::string& query, bool& focus_search);

// One key text as a key cap, its left edge at the cursor and its middle on
// the cursor's height; its width is `key_cap_width`.
void key_cap(std::string_view text, float key_text_size, bool dimmed);

// A one-line text field editing `value`, with the hint while it is empty.
bool search_field(const char* id, std::string& value, std::string_view hint, float width);
// At least `least` wide, and wide enough that the hint shows whole.
float search_field_width(std::string_view hint, float least);

}  // namespace quillmere::app
