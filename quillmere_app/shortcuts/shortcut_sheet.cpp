/*
 * Builds and draws the sheet that lists the actions with their current keys. The data comes first:
 * sheet_columns walks the action codes section by section, reads the live bindings and turns them
 * into rows, some standing for a whole fold of related actions. fit_sheet then tries text sizes
 * until the measured columns fit the display. show_shortcut_sheet repeats both steps each frame,
 * draws the top bar, then the columns at the measured places. Measuring and drawing share their
 * gaps and paddings, so a changed distance must change in both. The query and focus flag belong to
 * the caller, and typing dims rows instead of removing them.
 */
#include "quillmere_app/shortcuts/shortcut_sheet.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/shortcuts/dialogs.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/shortcuts/search.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/dialog_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_text/letter_case.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

using text::ActionTextKind;
using A = Action;

// The first code of each section; a section runs up to the next one.
constexpr std::array<std::uint8_t, section_count + 1> section_starts{0, 17, 49, 54, 70, 89, 96, 112};

// Member order matters in these lists: keys are shown in this order, and the first member gives
// the row its icon, its section and its place in the list.
constexpr Action fold0[] = {A::GlyphColor1, A::GlyphColor2, A::GlyphColor3, A::GlyphColor4, A::GlyphColor5,
                            A::GlyphColor6, A::GlyphColor7, A::GlyphColor8, A::GlyphColor9};
constexpr Action fold1[] = {A::BackgroundColor1, A::BackgroundColor2, A::BackgroundColor3,
                            A::BackgroundColor4, A::BackgroundColor5, A::BackgroundColor6,
                            A::BackgroundColor7, A::BackgroundColor8, A::BackgroundColor9};
constexpr Action fold2[] = {A::PreviousColor, A::NextColor};
constexpr Action fold3[] = {A::WriteGlyph, A::WriteColor, A::WriteBackground};
constexpr Action fold4[] = {A::SmallerBrush, A::LargerBrush};
constexpr Action fold5[] = {A::CursorLeft, A::CursorRight, A::CursorUp, A::CursorDown};
constexpr Action fold6[] = {A::PreviousFrame, A::NextFrame};
constexpr Action fold7[] = {A::FirstFrame, A::LastFrame};
constexpr Action fold8[] = {A::MoveFrameLeft, A::MoveFrameRight};
constexpr Action fold9[] = {A::MoveLayerUp, A::MoveLayerDown};
constexpr Action fold10[] = {A::LayerAbove, A::LayerBelow};
constexpr Action fold11[] = {A::Reselect, A::InvertSelection};
constexpr Action fold12[] = {A::FlipHorizontal, A::FlipVertical};
constexpr Action fold13[] = {A::RotateRight, A::RotateLeft};
constexpr Action fold14[] = {A::LayerViaCopy, A::LayerViaCut};
// The index is the fold's number and carries meaning: 0 and 1 are treated as digit folds, and
// fold_name adds the number to a text id. A new fold therefore goes at the end, with its text in
// the same order.
constexpr std::array<std::span<const Action>, fold_count> folds{fold0, fold1, fold2, fold3,  fold4,
                                                                fold5, fold6, fold7, fold8,  fold9,
                                                                fold10, fold11, fold12, fold13, fold14};

// Digit folds compress their keys into runs.
constexpr std::size_t last_digit_fold = 1;

ActionTextKind fold_name(std::size_t fold) {
    // Relies on the fold texts being consecutive in ActionTextKind, beginning with
    // SheetGlyphColors: fold 3 reads the third text after it.
    return static_cast<ActionTextKind>(static_cast<std::uint16_t>(ActionTextKind::SheetGlyphColors) + fold);
}

// The sheet's own name of a plain row, where it has one.
std::optional<ActionTextKind> sheet_name(Action action) {
    switch (action) {
    case A::ScreenPicker: return ActionTextKind::SheetScreenPicker;
    case A::ColorToGlyph: return ActionTextKind::SheetColorToGlyph;
    case A::ColorToBackground: return ActionTextKind::SheetColorToBackground;
    case A::SelectionMenu: return ActionTextKind::SheetSelectionMenu;
    case A::ToggleReference: return ActionTextKind::SheetShowReference;
    case A::Shortcuts: return ActionTextKind::SheetThisWindow;
    case A::CustomizeShortcuts: return ActionTextKind::SheetEditKeys;
    // An action without an entry here gets its ordinary action_name. For the others
    // build_sheet_row keeps both names in the search text, so either one finds the row.
    default: return std::nullopt;
    }
}

// Slot A wins over slot B. A fold shows just this one key per member, while a second key is still
// found by the search through sheet_row_keys.
std::optional<Binding> first_filled(const BindingPair& pair) {
    if (!pair[slot_a].empty()) return pair[slot_a];
    if (!pair[slot_b].empty()) return pair[slot_b];
    return std::nullopt;
}

std::string join(std::span<const std::string> parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before each part but the first, so one part comes back unchanged and
        // an empty list gives an empty string.
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// [Ctrl+Shift+←] [Ctrl+Shift+→] become [Ctrl+Shift+←/→] when every text has
// its last "+" at the same place, after the same prefix.
std::vector<std::string> merge_common_prefix(std::vector<std::string> texts) {
    // The guard is needed because front() is read next.
    if (texts.empty()) return texts;
    const std::size_t p = texts.front().rfind('+');
    // Without a "+" there is no prefix to share. A "+" at the very end is the key itself, as in
    // "Ctrl++", and splitting there would leave an empty rest.
    if (p == std::string::npos || p + 1 == texts.front().size()) return texts;
    const std::string_view prefix = std::string_view(texts.front()).substr(0, p + 1);
    for (const std::string& t : texts) {
        // "Ctrl+A" and "Shift+B" stay apart because their last "+" is at 4 and at 5. A "-" for a
        // member without a key has no "+", so it also keeps the whole fold unmerged.
        if (t.rfind('+') != p || p + 1 == t.size() || !t.starts_with(prefix)) return texts;
    }
    std::vector<std::string> rests;
    for (const std::string& t : texts) rests.push_back(t.substr(p + 1));
    return {std::string(prefix) + join(rests, "/")};
}

// Gives one text per member, in member order, with "-" holding the place of a member that has no
// key, so the reader can still tell which key belongs to which action.
std::vector<std::string> fold_keys(ShortcutContext context, std::span<const Action> members) {
    std::vector<std::string> texts;
    bool any = false;
    for (Action member : members) {
        const auto first = first_filled(bindings_of(context.in_page, member));
        any = any || first.has_value();
        texts.push_back(first ? sheet_key_label(context.mac, *first) : std::string("-"));
    }
    // With no key at all the list is empty rather than a row of dashes; the drawing then shows a
    // single "-".
    if (!any) return {};
    return merge_common_prefix(std::move(texts));
}

// Collects neighbouring digits in `run` and writes them out when the sequence breaks. Members on
// 1, 2, 3, 5 and one without a key give "1…3", "5", "-".
std::vector<std::string> digit_fold_keys(ShortcutContext context, std::span<const Action> members) {
    std::vector<std::string> keys;
    std::vector<Binding> run;
    for (Action member : members) {
        const auto first = first_filled(bindings_of(context.in_page, member));
        if (first && first->is_digit()) {
            // A run goes on only with the next higher digit and the same Shift state, because its
            // label names the modifiers once, from the first binding. 4 after 3 continues; 3 after
            // 4 or Shift+4 after 3 starts a new run.
            const bool continues = !run.empty() && run.back().is_digit() && run.back().shift == first->shift &&
                                   run.back().digit + 1 == first->digit;
            if (!continues) flush_digit_run(context.mac, run, keys);
            run.push_back(*first);
        } else if (first) {
            // The waiting run has to be written before this key, or the caps would leave member
            // order.
            flush_digit_run(context.mac, run, keys);
            keys.push_back(sheet_key_label(context.mac, *first));
        } else {
            flush_digit_run(context.mac, run, keys);
            keys.emplace_back("-");
        }
    }
    // The last run has no following member to end it, so it is flushed here.
    flush_digit_run(context.mac, run, keys);
    // If no member has a key, the dashes are dropped and the row falls back to one "-", as
    // fold_keys does.
    if (std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "-"; })) keys.clear();
    return keys;
}

// Mouse rows stand for no action, so `actions` stays empty and the search texts are filled by
// hand; otherwise the search could not find these rows.
SheetRow mouse_row(text::TextIdKind name, ActionTextKind key) {
    SheetRow row;
    row.name = text::current_text(name);
    row.keys.push_back(text::current_text(key));
    row.search_name = row.name;
    row.search_keys = row.keys.front();
    return row;
}

SheetSection action_section_block(ShortcutContext context, std::size_t section) {
    return SheetSection{section_title(section), sheet_section_rows(context, section), std::nullopt};
}

}  // namespace

std::size_t action_section(Action action) {
    const std::uint8_t code = action_code(action);
    for (std::size_t s = 0; s < section_count; ++s) {
        // The first section whose end lies above the code is the right one, because the starts
        // ascend. Code 16 is below 17 and gives section 0; code 17 fails that test, is below 49
        // and gives section 1.
        if (code < section_starts[s + 1]) return s;
    }
    // Reached only by a code of 112 or more. The function has no value to return here, so it
    // depends on this call not returning.
    text::fail("an action code lies in a section");
}

std::span<const Action> fold_members(std::size_t fold) {
    if (fold >= fold_count) text::fail("a fold number is below the fold count");
    return folds[fold];
}

// No action is in two folds, so the first hit is the only one. An empty result means that the
// action gets a row of its own.
std::optional<std::size_t> fold_of(Action action) {
    for (std::size_t f = 0; f < fold_count; ++f) {
        if (std::find(folds[f].begin(), folds[f].end(), action) != folds[f].end()) return f;
    }
    return std::nullopt;
}

bool listed_only_with_key(Action action) {
    const std::uint8_t c = action_code(action);
    // Raw action codes, so renumbering the actions must update these ranges together with
    // section_starts. The first two ranges lie in section 3 and leave out 59; the last lies in
    // section 6.
    return (c >= 55 && c <= 58) || (c >= 60 && c <= 68) || (c >= 107 && c <= 110);
}

std::string sheet_key_label(bool mac, const Binding& binding) {
    // The short page key names are used only without Ctrl and Shift; with a modifier the full
    // binding_label is shown.
    if (binding.is_key() && !binding.ctrl && !binding.shift) {
        if (binding.key == KeyCode::PageUp) return text::current_text(ActionTextKind::PgUp);
        if (binding.key == KeyCode::PageDown) return text::current_text(ActionTextKind::PgDn);
    }
    return binding_label(mac, binding);
}

// Writes the collected run as key texts and empties it, so the caller can start the next one.
// Three or more digits become the first label, an ellipsis and the last digit; one or two stay
// separate caps. An empty run adds nothing, so callers need not check.
void flush_digit_run(bool mac, std::vector<Binding>& run, std::vector<std::string>& keys) {
    if (run.size() >= 3) {
        keys.push_back(binding_label(mac, run.front()) + "\u2026" + std::to_string(run.back().digit));
    } else {
        for (const Binding& b : run) keys.push_back(binding_label(mac, b));
    }
    run.clear();
}

// Collects the search text's keys, not the drawn ones: both slots of each action, each with its
// full label. A key hidden inside "1…9" or left out of a fold can thus still be searched for.
std::vector<std::string> sheet_row_keys(ShortcutContext context, std::span<const Action> actions) {
    std::vector<std::string> labels;
    for (Action action : actions) {
        for (const Binding& b : bindings_of(context.in_page, action)) {
            if (!b.empty()) labels.push_back(binding_label(context.mac, b));
        }
    }
    return labels;
}

SheetRow build_sheet_row(ShortcutContext context, std::span<const Action> actions, std::optional<std::size_t> fold) {
    // front() is read below for the name and the icon, so an empty list must stop here.
    if (actions.empty()) text::fail("a sheet row stands for at least one action");
    SheetRow row;
    row.actions.assign(actions.begin(), actions.end());
    if (!fold) {
        const Action a = actions.front();
        // A plain row shows both of its slots, unlike a fold, which shows one key per member.
        for (const Binding& b : bindings_of(context.in_page, a)) {
            if (!b.empty()) row.keys.push_back(sheet_key_label(context.mac, b));
        }
        const auto own = sheet_name(a);
        row.name = own ? text::current_text(*own) : action_name(a);
    } else {
        row.keys = *fold <= last_digit_fold ? digit_fold_keys(context, actions) : fold_keys(context, actions);
        row.name = text::current_text(fold_name(*fold));
    }
    row.search_name = row.name;
    // Adding the member names lets a search for one folded action find the row, although only the
    // fold's name is drawn.
    for (Action a : actions) row.search_name += "|" + action_name(a);
    row.search_keys = join(sheet_row_keys(context, actions), "|");
    row.icon = action_icon(actions.front());
    return row;
}

// Scans all codes upwards and keeps those of the section, so rows stand in code order. The result
// depends on the current bindings: assigning or removing a key can add or drop a row.
std::vector<SheetRow> sheet_section_rows(ShortcutContext context, std::size_t section) {
    std::vector<SheetRow> rows;
    for (std::size_t code = 0; code < action_count; ++code) {
        const Action c = action_of_code(code);
        // Save-as has no row inside a web page.
        if (context.in_page && c == A::SaveAs) continue;
        if (action_section(c) != section) continue;
        // This test comes before the fold test, so it would also decide for a fold's first member,
        // whatever keys the other members have.
        if (listed_only_with_key(c)) {
            const BindingPair pair = bindings_of(context.in_page, c);
            if (pair[slot_a].empty() && pair[slot_b].empty()) continue;
        }
        if (const auto f = fold_of(c)) {
            // The fold's row stands at its first member, and only that member decides.
            if (fold_members(*f).front() != c) continue;
            // The whole member list is passed, not just `c`, since this single row speaks for all
            // of them.
            rows.push_back(build_sheet_row(context, fold_members(*f), f));
        } else {
            const Action one[] = {c};
            rows.push_back(build_sheet_row(context, one, std::nullopt));
        }
    }
    return rows;
}

// Spreads the seven action sections over four columns as 0, then 1 and 2, then 3 and 4, then 5 and
// 6. The mouse section is built by hand below the last, because its gestures have no action code.
SheetColumns sheet_columns(ShortcutContext context) {
    SheetColumns columns;
    SheetSection tools = action_section_block(context, 0);
    tools.footer = text::current_text(ActionTextKind::SameKeyNextVariant);
    columns[0].push_back(std::move(tools));
    columns[1].push_back(action_section_block(context, 1));
    columns[1].push_back(action_section_block(context, 2));
    columns[2].push_back(action_section_block(context, 3));
    columns[2].push_back(action_section_block(context, 4));
    columns[3].push_back(action_section_block(context, 5));
    columns[3].push_back(action_section_block(context, 6));
    SheetSection mouse{text::current_text(ActionTextKind::Mouse), {}, std::nullopt};
    mouse.rows.push_back(mouse_row(text::TextIdKind::Zoom, ActionTextKind::Wheel));
    mouse.rows.push_back(mouse_row(text::TextIdKind::Pan, ActionTextKind::SpaceDrag));
    columns[3].push_back(std::move(mouse));
    return columns;
}

// ---- Measuring and fitting ------------------------------------------------------------

namespace {

ImFont* proportional_font() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // An atlas without fonts has no element 0, so ImGui's current font stands in.
    return atlas->Fonts.empty() ? ImGui::GetFont() : atlas->Fonts[0];
}

ImVec2 measure_in(ImFont* font, std::string_view text, float size) {
    // The end pointer is required because a string_view need not end in a zero byte. FLT_MAX with
    // a wrap width of 0 measures the text as unwrapped lines.
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

// Rows with at most one key text set the least width of the key area.
float single_cap_width(const SheetRow& row, const SheetMeasure& measure, float k) {
    return key_cap_width(measure, k, row.keys.empty() ? std::string_view("-") : std::string_view(row.keys.front()));
}

// Must add up exactly as section_strips places the caps: 3 pixels between neighbours and none
// after the last. Three caps of 20 take 66. A row without keys is as wide as its "-" cap.
float caps_width(const SheetRow& row, const SheetMeasure& measure, float k) {
    if (row.keys.empty()) return key_cap_width(measure, k, "-");
    float width = 0;
    for (const std::string& key : row.keys) width += key_cap_width(measure, k, key);
    return width + 3.0f * static_cast<float>(row.keys.size() - 1);
}

// The drawn icon is 16 wide, which leaves 5 pixels before the keys. These three distances are used
// both in sheet_metrics and in section_strips.
constexpr float icon_column = 21;
constexpr float name_gap = 8;
constexpr float section_gap = 8;

}  // namespace

// Wraps the font calls as two functions, so that sheet_metrics and fit_sheet make no ImGui call of
// their own. Calling the returned functions needs a live ImGui context with its fonts.
SheetMeasure toolkit_measure() {
    return SheetMeasure{
        [](std::string_view text, float size) { return measure_in(proportional_font(), text, size).x; },
        [](std::string_view text, float size) {
            const ImVec2 s = measure_in(monospace_font(), text, size);
            return ui::Point{s.x, s.y};
        },
    };
}

float SheetMetrics::total_width() const {
    float sum = 0;
    for (float w : column_width) sum += w;
    // Gaps lie only between columns, hence one fewer than there are columns.
    return sum + sheet_column_gap * static_cast<float>(sheet_column_count - 1);
}

float key_cap_width(const SheetMeasure& measure, float key_text_size, std::string_view text) {
    // The 10 pixels are the 5 on each side of the text in key_cap; both places must agree, or caps
    // overlap or drift apart.
    return measure.mono_size(text, key_text_size).x + 10.0f;
}

// Computes the whole layout for one text size `s`, in two passes per column: first the shared key
// area, then the widths and heights that build on it.
SheetMetrics sheet_metrics(const SheetColumns& columns, const SheetMeasure& measure, float s,
                           std::string_view widest_single_cap) {
    SheetMetrics m;
    m.text_size = s;
    // Key text is one step smaller but never below 10: size 13 gives 12, size 10.5 gives 10.
    m.key_text_size = std::max(s - 1.0f, 10.0f);
    const float k = m.key_text_size;
    // The cap is the text height plus 4, at least 16, rounded up, with 2 more between rows. A text
    // height of 13 gives 17 and a row of 19.
    m.row_height = std::ceil(std::max(measure.mono_size("Ag", k).y + 4.0f, 16.0f)) + 2.0f;
    const float h = m.row_height;
    const float cap_limit = key_cap_width(measure, k, widest_single_cap);
    for (std::size_t c = 0; c < sheet_column_count; ++c) {
        float singles = 0;
        for (const SheetSection& section : columns[c]) {
            for (const SheetRow& row : section.rows) {
                // Rows with several caps are left out, so one long row does not push every name in
                // the column to the right.
                if (row.keys.size() <= 1) singles = std::max(singles, single_cap_width(row, measure, k));
            }
        }
        // A single cap wider than the limit does not widen the area either. With singles at 90 and
        // the limit at 80 the area is 80, and that one row's name starts 10 further right.
        m.key_width[c] = std::min(singles, cap_limit);
        float column_width = 0;
        float column_height = 0;
        for (const SheetSection& section : columns[c]) {
            float width = measure.proportional_width(section.title, s);
            for (const SheetRow& row : section.rows) {
                // Uses the wider of the row's own caps and the key area, the same choice
                // section_strips makes for the name's left edge, so the name ends inside the
                // column.
                const float row_width = std::max(caps_width(row, measure, k), m.key_width[c]) + icon_column +
                                        name_gap + measure.proportional_width(row.name, s);
                width = std::max(width, row_width);
            }
            if (section.footer) width = std::max(width, measure.proportional_width(*section.footer, s) + icon_column);
            column_width = std::max(column_width, width);
            // The extra 1 is the title strip. Five rows with a footer make 7 strips; at a row
            // height of 19 that is 133, plus the gap of 8, so 141.
            const float lines = static_cast<float>(section.rows.size() + 1 + (section.footer ? 1 : 0));
            column_height += lines * h + section_gap;
        }
        m.column_width[c] = column_width;
        // The sheet is as tall as its tallest column.
        m.column_height = std::max(m.column_height, column_height);
    }
    return m;
}

SheetMetrics fit_sheet(const SheetColumns& columns, const SheetMeasure& measure, float width, float height) {
    // Keeps 24 pixels of the display free in each direction, 12 on a side if the sheet is centred.
    const float w = width - 24.0f;
    const float h = height - 24.0f;
    // The key area is measured against the Shift+Space cap, in the current
    // language, always with Ctrl's own name.
    const std::string widest = binding_label(false, Binding::key_binding(KeyCode::Space, false, true));
    SheetMetrics m;
    for (float s : sheet_text_sizes) {
        m = sheet_metrics(columns, measure, s, widest);
        // The first size in list order that fits is taken. The extra row height is the strip below
        // the columns where the "no match" line goes.
        if (w >= m.total_width() && h >= m.column_height + sheet_top_bar_height + m.row_height) return m;
    }
    // If no size fits, the last one tried is used and the sheet is larger than the space.
    return m;
}

// ---- The sheet ------------------------------------------------------------------------

bool sheet_row_matches(std::string_view query, const SheetRow& row) {
    return matches_filter(query, row.search_name, row.search_keys);
}

bool any_sheet_row_matches(std::string_view query, const SheetColumns& columns) {
    for (const auto& column : columns) {
        for (const SheetSection& section : column) {
            for (const SheetRow& row : section.rows) {
                if (sheet_row_matches(query, row)) return true;
            }
        }
    }
    return false;
}

namespace {

// The dimmed forms: each colour times 0.3, alpha 77, premultiplied.
constexpr ui::Rgba dim_text{69, 71, 73, 77};
// Alpha 77 is 0.3 of 255, rounded. With premultiplied colours no channel may exceed the alpha, so
// new values must stay at or below 77.
constexpr ui::Rgba dim_cap_fill{8, 11, 13, 77};
constexpr ui::Rgba dim_cap_border{42, 46, 50, 77};

ImU32 col(ui::Rgba c) { return ui::to_imgui_colour(c); }
ImVec2 im(ui::Point p) { return ImVec2(p.x, p.y); }

void draw_text(ImFont* font, float size, ui::Point top_left, std::string_view text, ui::Rgba colour) {
    ImGui::GetWindowDrawList()->AddText(font, size, im(top_left), col(colour), text.data(),
                                        text.data() + text.size());
}

// Has to equal the width ImGui gives a button with this label, because the top bar places buttons
// by their right edge before they are drawn.
float button_width(std::string_view label) {
    return ImGui::CalcTextSize(label.data(), label.data() + label.size()).x + 2 * ImGui::GetStyle().FramePadding.x;
}

// A push button at a place; drawn with the selection look when `selected`.
bool placed_button(ui::Point at, const std::string& label, const std::string& tooltip, bool selected) {
    ImGui::SetCursorScreenPos(im(at));
    bool clicked = false;
    {
        const ChosenLook look(selected);
        clicked = ImGui::Button(label.c_str());
    }
    // The tooltip belongs to the item drawn last, so nothing may come between it and the button.
    // The look's scope has already ended, so it does not colour the tooltip.
    ui::hover_tooltip(tooltip);
    return clicked;
}

// Draws the bar and reports the button clicked in this frame, or None. `query` is edited in place,
// so the columns drawn afterwards already use the new text.
SheetChoice top_bar(ui::Point origin, float width, std::string& query, bool& focus_search) {
    SheetChoice choice = SheetChoice::None;
    const text::Language language = text::current_language();
    const float bar = sheet_top_bar_height;
    const float frame_height = ImGui::GetFrameHeight();
    const float item_y = origin.y + (bar - frame_height) * 0.5f;
    const float gap = ImGui::GetStyle().ItemSpacing.x;

    // Left to right: the heading, then the weak note.
    const std::string heading = text::current_text(text::DialogTextKind::Shortcuts);
    ImGui::SetWindowFontScale(1.3f);
    const float heading_height = ImGui::GetTextLineHeight();
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + (bar - heading_height) * 0.5f));
    ImGui::TextUnformatted(heading.c_str());
    // Must be read before the next item is drawn, since it describes the last one; the note is
    // placed from it.
    const float heading_right = ImGui::GetItemRectMax().x;
    // The scale applies to the whole window, so it is reset before the note and buttons are
    // measured.
    ImGui::SetWindowFontScale(1.0f);
    const std::string note = text::current_text(ActionTextKind::EveryKeyCanChange);
    ImGui::SetCursorScreenPos(ImVec2(heading_right + gap, origin.y + (bar - ImGui::GetTextLineHeight()) * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(WEAK_TEXT)));
    ImGui::TextUnformatted(note.c_str());
    ImGui::PopStyleColor();

    // Right to left from the bar's right edge.
    float right = origin.x + width;
    // `right` is the free right edge from here on. Each item first subtracts its width to get its
    // left edge, then the gap is taken off for the next item.
    const std::string close_label(text::close_label(language));
    const std::string escape = key_label(KeyCode::Escape);
    const float close_side = 28;
    ImGui::SetCursorScreenPos(ImVec2(right - close_side, origin.y + (bar - close_side) * 0.5f));
    const std::string close_tip = hint_text(close_label, text::current_text(text::DialogTextKind::HintCloseWindow), escape);
    if (icon_button(Icon::Cross, close_side, close_label, close_tip, false, true).clicked) choice = SheetChoice::Close;
    right -= close_side + gap;

    const std::string mouse = text::current_text(ActionTextKind::Mouse);
    right -= button_width(mouse);
    const std::string mouse_tip = hint_text(mouse, text::current_text(ActionTextKind::HintMousePage), std::nullopt);
    // The button looks chosen when the help rows match the query. The search field comes later in
    // the bar, so this sees the text from before this frame's typing.
    if (placed_button({right, item_y}, mouse, mouse_tip, help_rows_match(query))) choice = SheetChoice::MousePage;
    right -= gap;

    const std::string customize = text::current_text(ActionTextKind::Customize);
    right -= button_width(customize);
    const std::string customize_tip =
        hint_text(customize, text::current_text(ActionTextKind::HintCustomizeShortcuts), std::nullopt);
    if (placed_button({right, item_y}, customize, customize_tip, false)) choice = SheetChoice::Customize;
    right -= gap;

    const std::string search_hint = text::current_text(text::DialogTextKind::SearchShortcuts);
    const float field_width = search_field_width(search_hint, 150);
    ImGui::SetCursorScreenPos(ImVec2(right - field_width, item_y));
    if (focus_search) {
        // Focuses the next widget, so it must stand directly before the search field. Clearing the
        // flag makes it happen once; otherwise the field would take the focus back each frame.
        ImGui::SetKeyboardFocusHere();
        focus_search = false;
    }
    search_field("##sheet-search", query, search_hint, field_width);
    return choice;
}

// One section of a column from `y` down: the title strip, one strip per
// row, the footer strip, then the gap; `y` ends below it.
void section_strips(float x0, float column_width, float key_width, const SheetSection& section,
                    const SheetMetrics& m, std::string_view query, float& y) {
    ImFont* font = proportional_font();
    const float s = m.text_size;
    const float h = m.row_height;
    const float text_height = measure_in(font, "Ag", s).y;
    const float text_dy = (h - text_height) * 0.5f;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const SheetMeasure measure = toolkit_measure();

    draw_text(font, s, {x0, y + text_dy}, text::upper_case(section.title), ACCENT);
    list->AddLine(ImVec2(x0, y + h - 1.5f), ImVec2(x0 + column_width, y + h - 1.5f), col(BORDER), 1.0f);
    y += h;

    // Stands in for an empty key list, so the loop below draws one "-" cap, as caps_width assumed.
    const std::vector<std::string> dash{std::string("-")};
    for (const SheetRow& row : section.rows) {
        const bool dimmed = !sheet_row_matches(query, row);
        const float middle = y + h * 0.5f;
        if (row.icon) {
            ui::DrawListPainter painter(list, font, s);
            const ui::Rect square{{x0, middle - 8}, {x0 + 16, middle + 8}};
            paint_icon(painter, square, *row.icon, dimmed ? dim_text : TEXT);
        }
        const float keys_left = x0 + icon_column;
        const std::vector<std::string>& keys = row.keys.empty() ? dash : row.keys;
        float caps = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0) caps += 3;
            // key_cap reads its place from the cursor: the left edge and the vertical middle, not
            // the top left corner.
            ImGui::SetCursorScreenPos(ImVec2(keys_left + caps, middle));
            key_cap(keys[i], m.key_text_size, dimmed);
            caps += key_cap_width(measure, m.key_text_size, keys[i]);
        }
        const float name_left = keys_left + std::max(caps, key_width) + name_gap;
        draw_text(font, s, {name_left, middle - text_height * 0.5f}, row.name, dimmed ? dim_text : TEXT);
        y += h;
    }
    if (section.footer) {
        draw_text(font, s, {x0 + icon_column, y + text_dy}, *section.footer, WEAK_TEXT);
        y += h;
    }
    // The gap also follows the last section, and sheet_metrics counts it there too.
    y += section_gap;
}

}  // namespace

// Only paints into the draw list: it adds no item and does not move the cursor, so the caller must
// place each cap and reserve the space.
void key_cap(std::string_view text, float key_text_size, bool dimmed) {
    ImFont* mono = monospace_font();
    const ImVec2 at = ImGui::GetCursorScreenPos();  // left edge, vertical middle
    const ImVec2 size = measure_in(mono, text, key_text_size);
    const float height = size.y + 4;
    const ImVec2 min(at.x, at.y - height * 0.5f);
    const ImVec2 max(at.x + size.x + 10, at.y + height * 0.5f);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(min, max, col(dimmed ? dim_cap_fill : WIDGET_FILL), 3.0f);
    // The half pixel inset keeps the 1 pixel border inside the filled shape.
    list->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                  col(dimmed ? dim_cap_border : WEAK_TEXT), 3.0f, 0, 1.0f);
    list->AddText(mono, key_text_size, ImVec2(min.x + 5, min.y + 2), col(dimmed ? dim_text : TEXT), text.data(),
                  text.data() + text.size());
}

float search_field_width(std::string_view hint, float least) {
    const float text = ImGui::CalcTextSize(hint.data(), hint.data() + hint.size()).x;
    // Makes room for the whole hint, with the frame padding on both sides and 2 pixels to spare. A
    // hint of 147.3 with a padding of 4 gives 157.3, rounded up to 158, which beats a least width
    // of 150.
    return std::max(least, std::ceil(text + 2 * ImGui::GetStyle().FramePadding.x + 2));
}

bool search_field(const char* id, std::string& value, std::string_view hint, float width) {
    // ImGui needs a zero-terminated hint, which a string_view does not promise, so it is copied.
    const std::string hint_text_z(hint);
    ImGui::SetNextItemWidth(width);
    return ImGui::InputTextWithHint(id, hint_text_z.c_str(), &value);
}

SheetChoice show_shortcut_sheet(ShortcutContext context, std::string& query, bool& focus_search) {
    const SheetColumns columns = sheet_columns(context);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Fitted anew each frame, so a resized display, a changed key or another language takes effect
    // without any cache to clear.
    const SheetMetrics m = fit_sheet(columns, toolkit_measure(), display.x, display.y);
    const float total = m.total_width();
    const float h = m.row_height;

    // Only the vertical spacing is set to 0; the top bar still reads the horizontal one for its
    // gaps. The matching pop must stay at the end.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const SheetChoice choice = top_bar({origin.x, origin.y}, total, query, focus_search);

    const float columns_top = origin.y + sheet_top_bar_height;
    float left = origin.x;
    for (std::size_t c = 0; c < sheet_column_count; ++c) {
        float y = columns_top;
        for (const SheetSection& section : columns[c])
            section_strips(left, m.column_width[c], m.key_width[c], section, m, query, y);
        left += m.column_width[c] + sheet_column_gap;
    }

    const float bottom_top = columns_top + m.column_height;
    // Dimmed rows stay in place, so this line is what tells the user that nothing matched. An
    // empty query never shows it.
    if (!query.empty() && !any_sheet_row_matches(query, columns)) {
        ImFont* font = proportional_font();
        const std::string none = text::current_text(text::DialogTextKind::NoShortcutMatches);
        const float text_height = measure_in(font, "Ag", ImGui::GetFontSize()).y;
        draw_text(font, ImGui::GetFontSize(), {origin.x, bottom_top + (h - text_height) * 0.5f}, none, TEXT);
    }
    // The area is taken whole, at least as tall as its three parts.
    ImGui::SetCursorScreenPos(origin);
    // Most of the sheet is painted without items, so this one item tells ImGui the size of the
    // content. The last `h` is the strip of the "no match" line, reserved even when it is blank so
    // the size does not jump.
    ImGui::Dummy(ImVec2(total, sheet_top_bar_height + m.column_height + h));
    ImGui::PopStyleVar();
    return choice;
}

}  // namespace quillmere::app
