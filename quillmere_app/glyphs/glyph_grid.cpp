/*
 * Shows a font's glyphs as a scrolling sheet of cells, under a header with zoom buttons and a row
 * of tabs, and makes the picked cell the brush glyph. show_glyph_grid runs the pass: it refreshes
 * the cache, settles tab and zoom, draws header, tabs and sheet, and applies the choice at the
 * end. Cell 0 of the sheet stands for no glyph, so entry i of a tab's list is cell i + 1, a shift
 * that the index functions share. GlyphGridState carries tab, zoom and groups between passes; in a
 * window, GlyphKeyState does so for the keyboard cursor and scroll position.
 */
#include "quillmere_app/glyphs/glyph_grid.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/glyphs/painting.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/canvas/zoom.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::Font;
using core::GlyphId;
using text::FontText;
using text::FontTextKind;

constexpr float zoom_button_side = 22.0f;
constexpr float zoom_row_spacing = 2.0f;
constexpr float fonts_button_side = 32.0f;
constexpr ui::Rgba disabled_symbol = BORDER;

bool has_ink(const core::Glyph& glyph) {
    return glyph.bitmap && std::any_of(glyph.bitmap->begin(), glyph.bitmap->end(), [](std::uint8_t b) { return b; });
}

// The character each category's tab would rather show.
std::optional<char32_t> preferred_sample(GlyphTab category) {
    // Indexed by the category's number, so the order here must follow the category values. A tab
    // past the end has no preference.
    static constexpr std::array<char32_t, 9> samples{U'A', U'1', U'?', U'+', U'\u2192',
                                                     U'\u253C', U'\u2588', U'\u25CF', U'\u283F'};
    if (category < samples.size()) return samples[category];
    return std::nullopt;
}


// The text in a box as large as the largest candidate, so that what stands
// beside it keeps its place as the text changes.
void fixed_width_label(std::string_view shown, const std::vector<std::string>& candidates) {
    ImVec2 box(0, 0);
    for (const std::string& c : candidates) {
        const ImVec2 size = ImGui::CalcTextSize(c.data(), c.data() + c.size());
        box.x = std::max(box.x, size.x);
        box.y = std::max(box.y, size.y);
    }
    const ImVec2 size = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size());
    box.x = std::max(box.x, size.x);
    box.y = std::max(box.y, size.y);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The dummy takes the room and the text goes straight to the draw list, so its own size does
    // not move the layout. A text 30 wide in a box 40 wide starts 5 in.
    ImGui::Dummy(box);
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + (box.x - size.x) * 0.5f, at.y + (box.y - size.y) * 0.5f),
                                        ui::to_imgui_colour(TEXT), shown.data(), shown.data() + shown.size());
}

float zoom_text_width(const std::vector<std::string>& candidates) {
    float w = 0;
    for (const std::string& c : candidates) w = std::max(w, text_width(c));
    return w;
}

// Smaller, the zoom, bigger: the row's own order from the left.
void glyph_zoom_controls(std::uint32_t& zoom, ZoomBounds bounds, float row_top, float row_height) {
    std::vector<std::string> candidates;
    // The counter is 64 bits wide because a 32-bit one would wrap round, and never end, if the
    // upper bound were the largest 32-bit value.
    for (std::uint64_t z = bounds.min; z <= bounds.max; ++z) candidates.push_back(zoom_label(static_cast<float>(z)));
    const std::string shown = zoom_label(static_cast<float>(zoom));
    const float label_height = ImGui::GetTextLineHeight();
    const float width = 2.0f * zoom_button_side + 2.0f * zoom_row_spacing + zoom_text_width(candidates);
    // The content region is relative to the window, so the window's position is added to get a
    // screen coordinate.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;

    // Puts the next item at x, centred in the row: a button 22 high in a row of 32 starts 5 below
    // its top.
    const auto place = [&](float x, float height) {
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(x, row_top + (row_height - height) * 0.5f));
    };
    float x = right - width;
    place(x, zoom_button_side);
    const std::string smaller = text::current_text(FontTextKind::SmallerGlyphs);
    const bool shrink = icon_button(Icon::ZoomOut, zoom_button_side, smaller,
                                    hint_text(smaller, text::current_text(FontTextKind::ShowsSheetSmaller), std::nullopt),
                                    false, bounds.min < zoom)
                            .clicked;
    x += zoom_button_side + zoom_row_spacing;
    place(x, label_height);
    fixed_width_label(shown, candidates);
    x += zoom_text_width(candidates) + zoom_row_spacing;
    place(x, zoom_button_side);
    const std::string bigger = text::current_text(FontTextKind::BiggerGlyphs);
    const bool grow = icon_button(Icon::ZoomIn, zoom_button_side, bigger,
                                  hint_text(bigger, text::current_text(FontTextKind::ShowsSheetBigger), std::nullopt),
                                  false, zoom < bounds.max)
                          .clicked;
    // Applied after the row is drawn: the label still shows the old zoom in this pass, while the
    // caller already sizes the sheet by the new one.
    if (grow) ++zoom;
    if (shrink) --zoom;
}

// The fonts Action's name, and its description and keys from the live table.
ActionButtonText fonts_button_text() {
    const ShortcutContext keys = shortcut_context();
    return {action_name(Action::Fonts), action_tooltip(keys, Action::Fonts)};
}

void glyph_grid_header(const std::string& summary, std::uint32_t& zoom, ZoomBounds bounds, const GridInPanel* panel) {
    const float row_height = panel ? fonts_button_side : zoom_button_side;
    const float row_top = ImGui::GetCursorScreenPos().y;
    const float left = ImGui::GetCursorScreenPos().x;
    float x = left;
    if (panel) {
        // The button stands first in the condition because calling it is what draws it; the
        // pointer test only decides whether a click is passed on.
        if (action_icon_button(Icon::LettersAa, fonts_button_side, fonts_button_text(), false, true) &&
            panel->fonts_request)
            *panel->fonts_request = true;
        x += fonts_button_side + ImGui::GetStyle().ItemSpacing.x;
        ImGui::SameLine();
    }
    ImGui::SetCursorScreenPos(ImVec2(x, row_top + (row_height - ImGui::GetTextLineHeight()) * 0.5f));
    ImGui::TextUnformatted(summary.c_str());
    glyph_zoom_controls(zoom, bounds, row_top, row_height);
    // The row's height, taken from its start, ends the row.
    ImGui::SetCursorScreenPos(ImVec2(left, row_top));
    ImGui::Dummy(ImVec2(1.0f, row_height));
}

void paint_tab_symbol(ui::Painter& painter, ui::Rect symbol, GlyphTab tab, const GlyphGridState& state,
                      GlyphCache& cache, const GlyphPass& pass, const core::FontHandle& font, ui::Rgba colour) {
    if (tab == recent_tab) {
        paint_icon(painter, symbol, Icon::Clock, colour);
        return;
    }
    if (tab == all_tab) {
        paint_icon(painter, symbol, Icon::GridLines, colour);
        return;
    }
    // A category tab shows one of its own glyphs. Without a sample, textures or a slot for it, the
    // tab keeps its frame but has no symbol.
    const auto sample = glyph_tab_sample(tab, glyph_group(state, tab), *font);
    if (!sample || !pass.textures) return;
    if (const auto slot = glyph_texture(cache, pass, font, *sample))
        paint_glyph_texture(painter, *slot, *font, symbol, colour, ui_pixels_per_point());
}

GlyphTab glyph_tab_bar(GlyphCache& cache, const GlyphPass& pass, const core::FontHandle& font, GlyphGridState& state,
                       const std::vector<GlyphTab>& tabs, GlyphTab current, std::uint64_t recent_count) {
    // Kept apart from current: the sheet shows a clicked tab in this same pass, while the
    // highlight in the bar follows in the next one.
    GlyphTab result = current;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, 2.0f));
    const float width = glyph_tab_width(ImGui::GetContentRegionAvail().x, tabs.size());
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const GlyphTab tab = tabs[i];
        if (i > 0) ImGui::SameLine();
        // Only Recent can be disabled, while it has no glyphs. It then becomes a dummy of the same
        // size, which takes no click or focus but keeps the row's layout.
        const bool enabled = tab != recent_tab || recent_count > 0;
        ImGui::PushID(static_cast<int>(tab));
        // In a narrow region glyph_tab_width can come out as zero or less, and ImGui asserts on an
        // invisible button of zero width.
        const ImVec2 size(std::max(width, 1.0f), glyph_tab_side);
        bool clicked = false;
        bool focused = false;
        if (enabled) {
            clicked = ImGui::InvisibleButton("##tab", size);
            focused = ui::item_has_keyboard_focus();
        } else {
            ImGui::Dummy(size);
        }
        // ImGui 1.86 has no accessibility output for the tab's name and state.
        const bool hovered = ui::item_pointer_hovered();
        const bool selected = tab == current;
        const ui::Rect rect = ui::last_item_rect();
        // A tab that is clipped away skips the painting, and with it the texture lookup.
        if (ImGui::IsItemVisible()) {
            ui::DrawListPainter painter = ui::DrawListPainter::for_window();
            painter.rect(rect, 3.0f, selected || hovered || focused ? WIDGET_FILL : WINDOW_FILL, std::nullopt);
            if (selected)
                painter.rect({rect.min + ui::Point{0.75f, 0.75f}, rect.max - ui::Point{0.75f, 0.75f}}, 3.0f,
                             std::nullopt, ui::Stroke{1.5f, ACCENT});
            const ui::Rgba colour = !enabled ? disabled_symbol : selected ? TEXT : WEAK_TEXT;
            const ui::Rect symbol{rect.min + ui::Point{3, 3}, rect.max - ui::Point{3, 3}};
            paint_tab_symbol(painter, symbol, tab, state, cache, pass, font, colour);
        }
        if (enabled && hovered) ui::pointing_hand();
        if (enabled)
            ui::hover_tooltip(text::current_text(FontText::category_glyph_count(
                glyph_category_label(tab), glyph_tab_count(state, *font, recent_count, tab))));
        else
            ui::hover_tooltip(text::current_text(FontTextKind::NoGlyphUsedYet));
        if (clicked) {
            result = tab;
            state.tab = tab;
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    return result;
}

// What the cells report is collected here, so that the brush does not change while they are still
// being drawn.
struct SheetPass {
    GlyphChoice choice;
    bool double_clicked = false;
};

void paint_cursor_frame(ui::Rect cell) {
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    painter.rect({cell.min + ui::Point{0.75f, 0.75f}, cell.max - ui::Point{0.75f, 0.75f}},
                 glyph_cell_radius(cell.width()), std::nullopt, ui::Stroke{1.5f, TEXT});
}

// False when the cell's glyph is no longer in the font: nothing drawn.
bool paint_glyph_cell(SheetPass& out, std::uint64_t index, const GlyphCellList& cells, const core::FontHandle& font,
                      GlyphCache& cache, const GlyphPass& pass, const core::Session& session,
                      std::uint64_t cursor, float side) {
    const bool under_cursor = cursor == index;
    // The no-glyph cell counts as chosen while the brush has no glyph.
    if (index == 0) {
        const std::string label = text::current_text(FontTextKind::NoGlyph);
        const GlyphCellResponse r = glyph_cell_button(label, !session.brush.has_glyph, side);
        if (under_cursor) paint_cursor_frame(r.rect);
        if (ImGui::IsItemVisible()) {
            ui::DrawListPainter painter = ui::DrawListPainter::for_window();
            // The line runs from lower left to upper right, a quarter of the side in from the
            // edges: 5 points in a cell of 20.
            const float s = side * 0.25f;
            painter.line({r.rect.min.x + s, r.rect.max.y - s}, {r.rect.max.x - s, r.rect.min.y + s},
                         ui::Stroke{1.5f, WEAK_TEXT});
        }
        ui::hover_tooltip(text::current_text(FontTextKind::NoGlyphBackgroundsOnly));
        if (r.clicked) out.choice = GlyphChoice::no_glyph();
        return true;
    }
    // Empty when a listed id is not in the font. The result is a position in font->glyphs, which
    // is also what the label and texture lookups take, not a glyph id.
    const auto at = cells.font_index(index, *font);
    if (!at) return false;
    const core::Glyph& glyph = font->glyphs[*at];
    // Declared outside the branch because label may point to it for the rest of the function.
    GlyphLabel made;
    const GlyphLabel* label = cached_glyph_labels(cache, *at);
    if (!label) {
        made = {glyph_tooltip_text(glyph), glyph_char_text(glyph)};
        label = &made;
    }
    // Compared by id, since positions differ from tab to tab.
    const bool chosen = session.brush.has_glyph && session.brush.glyph == glyph.id;
    const GlyphCellResponse r = glyph_cell_button(label->tooltip, chosen, side);
    if (under_cursor) paint_cursor_frame(r.rect);
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        const std::optional<GlyphSlot> slot =
            pass.textures ? glyph_texture(cache, pass, font, *at) : std::optional<GlyphSlot>{};
        if (slot) {
            const ui::Rect inner{r.rect.min + ui::Point{2, 2}, r.rect.max - ui::Point{2, 2}};
            paint_glyph_texture(painter, *slot, *font, inner, TEXT, ui_pixels_per_point());
        } else {
            // No texture to be had: the glyph's text in the monospace size.
            const float size = std::min(side * 0.8f, 11.0f);
            ui::DrawListPainter small(ImGui::GetWindowDrawList(), ImGui::GetFont(), size);
            const ui::Point extent = small.text_size(label->text);
            small.text(r.rect.centre() - extent * 0.5f, label->text, TEXT);
        }
    }
    ui::hover_tooltip(label->tooltip);
    if (r.clicked) out.choice = GlyphChoice::of(glyph.id);
    if (r.double_clicked) out.double_clicked = true;
    return true;
}

// Creates widgets only for rows near the view, so the cost follows the visible part and not the
// size of the font. Keys are handled first because they can ask for a scroll; then the visible
// range is worked out and its rows are placed at their true offsets.
SheetPass glyph_grid_sheet(float side, const GlyphCellList& cells, const core::FontHandle& font,
                           GlyphKeyState* keys, const core::Session& session, GlyphCache& cache,
                           const GlyphPass& pass) {
    SheetPass out;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const std::uint64_t columns = glyph_sheet_columns(avail.x, side);
    // One more than the list's entries, for the no-glyph cell.
    const std::uint64_t n = cells.size(*font) + 1;
    const std::uint64_t current = glyph_current_index(cells, *font, session);
    const float pitch = side + glyph_sheet_gap;
    // Rounded up: 10 cells in 4 columns make 3 rows. glyph_sheet_columns gives at least 1, so the
    // divisor is not zero.
    const std::uint64_t rows = (n + columns - 1) / columns;
    std::optional<float> scroll_to;
    // Null in a panel, where the sheet then has no keyboard cursor.
    if (keys) {
        const std::uint64_t page = glyph_sheet_rows_per_page(avail.y, side);
        const GridChoice moved = move_glyph_keys(*keys, current, columns, n, page);
        if (moved.chosen) out.choice = glyph_choice_of_cell(cells, *font, moved.position);
        if (keys->scroll_request) {
            // Taken once. Left set, it would put the scroll back in each pass and work against the
            // mouse wheel.
            keys->scroll_request = false;
            scroll_to = static_cast<float>(keys->first_row) * pitch;
        }
    }
    // Each row's pitch includes a gap below it; the last row's gap is taken off.
    const float content = static_cast<float>(rows) * pitch - glyph_sheet_gap;
    // A short list makes a sheet no higher than its rows. The minimum of 1 matters because
    // BeginChild reads a height of 0 as all the room that is left.
    const float height = std::max(1.0f, std::min(avail.y, content));
    panel_scroll_style();
    // BeginChild reads the window padding, so it is popped right after that call. The item spacing
    // pushed below is for the cells and must be popped before EndChild.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("glyph-sheet", ImVec2(std::max(avail.x, 1.0f), height), false);
    ImGui::PopStyleVar();
    undo_panel_scroll_style();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(glyph_sheet_gap, glyph_sheet_gap));
    // ImGui applies a new scroll at the window's next Begin, so the range below is still worked
    // out from the old offset in this pass.
    if (scroll_to) ImGui::SetScrollY(*scroll_to);
    const float top = ImGui::GetScrollY();
    const RowRange range = glyph_rows_in_view(top, top + height, pitch, rows);
    // No cell has the largest index: it stands for no cursor.
    const std::uint64_t cursor =
        keys && keys->cursor ? *keys->cursor : std::numeric_limits<std::uint64_t>::max();
    // Stands in for the rows above the view, which are not created at all.
    ImGui::SetCursorPosY(static_cast<float>(range.begin) * pitch);
    for (std::uint64_t r = range.begin; r < range.end; ++r) {
        const std::uint64_t first = r * columns;
        // The last row can be short: with 10 cells in 4 columns it holds only cells 8 and 9.
        const std::uint64_t last = std::min(n, first + columns);
        for (std::uint64_t i = first; i < last; ++i) {
            if (i > first) ImGui::SameLine();
            // Salted with the cell's index: a cell keeps its identity as rows scroll.
            ImGui::PushID(static_cast<int>(i));
            // A cell left out still holds its place in the row.
            if (!paint_glyph_cell(out, i, cells, font, cache, pass, session, cursor, side))
                ImGui::Dummy(ImVec2(side, side));
            ImGui::PopID();
        }
    }
    // The content's full height, so that the scroll bar knows it.
    ImGui::SetCursorPosY(std::max(0.0f, content - 1.0f));
    ImGui::Dummy(ImVec2(1.0f, 1.0f));
    ImGui::PopStyleVar();
    ImGui::EndChild();
    return out;
}

}  // namespace

// Lends the key state to move_glyph_grid_selection and takes back the cursor, first row and scroll
// request it leaves.
GridChoice move_glyph_keys(GlyphKeyState& keys, std::uint64_t current, std::uint64_t columns, std::uint64_t count,
                           std::uint64_t rows_per_page) {
    GlyphGridNav nav;
    nav.selection = keys.cursor;
    nav.queued = std::move(keys.queue);
    nav.first_visible_row = keys.first_row;
    nav.scroll = keys.scroll_request;
    const GridChoice choice = move_glyph_grid_selection(nav, current, columns, count, rows_per_page);
    keys.cursor = nav.selection;
    // The queue was moved from, so it is cleared to a known empty state; each queued key is
    // handled once.
    keys.queue.clear();
    keys.first_row = nav.first_visible_row;
    keys.scroll_request = nav.scroll;
    return choice;
}

void choose_brush_glyph(core::Session& session, GlyphChoice choice) {
    switch (choice.kind) {
    case GlyphChoice::Kind::Nothing: return;
    // The id and the recent glyphs stay as they were; has_glyph alone tells whether the id counts.
    case GlyphChoice::Kind::NoGlyph: session.brush.has_glyph = false; return;
    case GlyphChoice::Kind::Glyph: break;
    }
    session.brush.has_glyph = true;
    session.brush.glyph = choice.glyph;
    std::vector<GlyphId>& recent = session.recent_glyphs;
    // Removed before it is put in front, so an id stands in the list only once: choosing 3 from 5,
    // 3, 7 gives 3, 5, 7.
    std::erase(recent, choice.glyph);
    recent.insert(recent.begin(), choice.glyph);
    // Only an id that was not yet listed can make the list too long, and then the one used longest
    // ago drops out.
    if (recent.size() > core::max_recent_glyphs) recent.resize(core::max_recent_glyphs);
}

std::vector<GlyphTab> glyph_tab_list(const GlyphGridState& state) {
    std::vector<GlyphTab> tabs{recent_tab};
    // Until the list has its keys only Recent and All are offered.
    if (state.list.keys)
        for (const core::GlyphGroup& group : state.list.groups) tabs.push_back(static_cast<GlyphTab>(group.category));
    tabs.push_back(all_tab);
    return tabs;
}

std::string glyph_category_label(GlyphTab tab) {
    if (tab == recent_tab) return text::current_text(FontTextKind::Recent);
    if (tab == all_tab) return text::current_text(FontTextKind::All);
    // Recent and All are dealt with above, so a larger value here is a programming error and not
    // something a user can choose.
    if (tab > static_cast<GlyphTab>(core::GlyphCategory::NoCharacter)) text::fail("a glyph tab is a category, Recent or All");
    // Relies on the label kinds following the categories in the same order, starting at Letters:
    // category 2 takes the second kind after Letters. A category added or moved needs the same
    // change there.
    return text::current_text(static_cast<FontTextKind>(static_cast<std::uint16_t>(FontTextKind::Letters) + tab));
}

// The span points into state.list and holds only while the groups are unchanged. A category
// without a group gives an empty span.
std::span<const GlyphId> glyph_group(const GlyphGridState& state, GlyphTab category) {
    for (const core::GlyphGroup& group : state.list.groups)
        if (static_cast<GlyphTab>(group.category) == category) return group.glyphs;
    return {};
}

std::uint64_t glyph_tab_count(const GlyphGridState& state, const Font& font, std::uint64_t recent_count,
                              GlyphTab tab) {
    if (tab == recent_tab) return recent_count;
    if (tab == all_tab) return font.glyphs.size();
    return glyph_group(state, tab).size();
}

// Takes the first that fits: the stored tab, the category of the brush glyph, then All, which
// glyph_tab_list puts in each list it makes.
GlyphTab resolve_glyph_tab(GlyphTab stored, std::span<const GlyphTab> tabs, std::uint64_t recent_count,
                           const core::Session& session) {
    const auto valid = [&](GlyphTab tab) {
        // A Recent tab that has become empty is given up even when it is the stored one.
        if (tab == recent_tab && recent_count == 0) return false;
        return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
    };
    if (stored != unset_tab && valid(stored)) return stored;
    const Font& font = *session.document.font;
    if (session.brush.has_glyph)
        if (const core::Glyph* glyph = core::find_glyph(font, session.brush.glyph)) {
            const auto category = static_cast<GlyphTab>(core::glyph_category(glyph->character));
            if (valid(category)) return category;
        }
    return all_tab;
}

// The zoom counts screen pixels per glyph pixel. The least makes a cell at least 8 points high,
// the most keeps its longer side within 64 points. With a cell of 8 by 8 at 2 pixels per point
// that is 16 / 8 = 2 up to 128 / 8 = 16.
ZoomBounds glyph_zoom_bounds(std::uint32_t cell_width, std::uint32_t cell_height, float ppp) {
    const auto w = static_cast<float>(cell_width);
    const auto h = static_cast<float>(cell_height);
    // The 0.001 absorbs float rounding: a quotient that should be 2 but comes out a hair above
    // would otherwise be raised to 3.
    const auto least = std::max<std::uint32_t>(1, core::saturating_cast<std::uint32_t>(std::ceil(8.0f * ppp / h - 0.001f)));
    // A very wide cell can bring the upper bound below the lower: 200 by 8 at 1 pixel per point
    // gives 0 against 1. Raising it keeps the range valid for std::clamp.
    const auto most = std::max(
        least, core::saturating_cast<std::uint32_t>(std::floor(64.0f * ppp / std::max(w, h) + 0.001f)));
    return {least, most};
}

std::uint32_t glyph_grid_zoom(const GlyphZoomMemo& memo, std::uint64_t editor, std::uint32_t cell_width,
                              std::uint32_t cell_height, ZoomBounds bounds) {
    // A remembered zoom counts only for the same editor and cell size; otherwise the grid starts
    // at the smallest. It is clamped because the bounds move with the screen's pixel density.
    if (memo.valid && memo.editor == editor && memo.cell_width == cell_width && memo.cell_height == cell_height)
        return std::clamp(memo.zoom, bounds.min, bounds.max);
    return bounds.min;
}

float glyph_cell_side(std::uint32_t zoom, std::uint32_t cell_width, std::uint32_t cell_height, float ppp) {
    // Turns pixels back into points and adds the margin of 2 on each side that paint_glyph_cell
    // leaves: zoom 2, a cell of 8 by 16 and 2 pixels per point give 16 + 4 = 20.
    return static_cast<float>(zoom) * static_cast<float>(std::max(cell_width, cell_height)) / ppp + 4.0f;
}

float glyph_tab_width(float available, std::size_t tabs) {
    const auto n = static_cast<float>(std::max<std::size_t>(tabs, 1));
    // The 2 must match the item spacing glyph_tab_bar pushes. Ten tabs in 300 points get (300 -
    // 18) / 10, floored to 28, or glyph_tab_side if that is less.
    return std::floor(std::min((available - 2.0f * (n - 1.0f)) / n, glyph_tab_side));
}

std::optional<std::size_t> GlyphCellList::font_index(std::size_t cell, const Font& font) const {
    if (cell == 0) return std::nullopt;
    const std::size_t entry = cell - 1;
    // In the whole font the entry is the index itself; in a group or Recent it leads to an id that
    // must be looked up and may be missing.
    if (whole_font) return entry < font.glyphs.size() ? std::optional<std::size_t>(entry) : std::nullopt;
    if (entry >= ids.size()) return std::nullopt;
    return core::glyph_index(font, ids[entry]);
}

// The list borrows the ids, so recent and state.list must outlive it and stay unchanged while it
// is used.
GlyphCellList glyph_cell_list(const GlyphGridState& state, std::span<const GlyphId> recent, GlyphTab tab) {
    if (tab == all_tab) return {true, {}};
    if (tab == recent_tab) return {false, recent};
    return {false, glyph_group(state, tab)};
}

// Also 0 when the tab does not list the brush glyph, so keyboard movement then starts from the
// no-glyph cell.
std::uint64_t glyph_current_index(const GlyphCellList& cells, const Font& font, const core::Session& session) {
    if (!session.brush.has_glyph) return 0;
    const GlyphId id = session.brush.glyph;
    if (cells.whole_font) {
        const auto at = core::glyph_index(font, id);
        return at ? *at + 1 : 0;
    }
    const auto it = std::find(cells.ids.begin(), cells.ids.end(), id);
    return it == cells.ids.end() ? 0 : static_cast<std::uint64_t>(it - cells.ids.begin()) + 1;
}

// The way back from glyph_current_index. A cell past the end gives nothing, which leaves the brush
// alone, while cell 0 takes the glyph off it.
GlyphChoice glyph_choice_of_cell(const GlyphCellList& cells, const Font& font, std::uint64_t cell) {
    if (cell == 0) return GlyphChoice::no_glyph();
    const std::uint64_t entry = cell - 1;
    if (cells.whole_font) {
        if (entry >= font.glyphs.size()) return GlyphChoice::nothing();
        return GlyphChoice::of(font.glyphs[entry].id);
    }
    if (entry >= cells.ids.size()) return GlyphChoice::nothing();
    return GlyphChoice::of(cells.ids[entry]);
}

// Tries three things in turn: the category's preferred character, the first glyph with any ink,
// then the first one the font has, even if blank. Ids missing from the font are passed over, and
// empty means that none was found.
std::optional<std::size_t> glyph_tab_sample(GlyphTab category, std::span<const GlyphId> group, const Font& font) {
    if (const auto wanted = preferred_sample(category))
        for (GlyphId id : group) {
            const core::Glyph* glyph = core::find_glyph(font, id);
            if (glyph && glyph->character == *wanted) return core::glyph_index(font, id);
        }
    for (GlyphId id : group) {
        const core::Glyph* glyph = core::find_glyph(font, id);
        if (glyph && has_ink(*glyph)) return core::glyph_index(font, id);
    }
    for (GlyphId id : group)
        if (const auto at = core::glyph_index(font, id)) return at;
    return std::nullopt;
}

std::uint64_t glyph_sheet_columns(float available_width, float side) {
    // n columns need only n - 1 gaps, so one gap is added before dividing by the pitch. With a gap
    // of 2, a side of 20 and 108 points beside the scroll bar, 110 / 22 gives 5 columns, which
    // fill 100 + 8.
    const float c = std::floor((available_width - scroll_bar_room + glyph_sheet_gap) / (side + glyph_sheet_gap));
    return std::max<std::uint64_t>(1, core::saturating_cast<std::uint64_t>(c));
}

std::uint64_t glyph_sheet_rows_per_page(float available_height, float side) {
    const float p = std::floor((available_height + glyph_sheet_gap) / (side + glyph_sheet_gap));
    return std::max<std::uint64_t>(1, core::saturating_cast<std::uint64_t>(p));
}

// Half-open range of rows, with one spare at the end. A view from 50 to 150 at a pitch of 25 gives
// rows 2 to 6, returned as 2 and 7.
RowRange glyph_rows_in_view(float view_top, float view_bottom, float pitch, std::uint64_t rows) {
    std::uint64_t begin = core::saturating_cast<std::uint64_t>(std::floor(view_top / pitch));
    std::uint64_t end = core::saturating_add<std::uint64_t>(
        core::saturating_cast<std::uint64_t>(std::ceil(view_bottom / pitch)), 1);
    if (end < begin) end = begin;
    // The offset can lie beyond the content, as after a change to a shorter tab. The range is
    // moved back at its full length: 6 to 12 with 10 rows becomes 4 to 10, so the view does not
    // come up empty.
    if (end > rows) {
        const std::uint64_t length = end - begin;
        end = rows;
        begin = rows > length ? rows - length : 0;
    }
    return {begin, end};
}

void show_glyph_grid(core::Session& session, std::uint64_t editor, GlyphCache& cache, const GlyphPass& pass,
                     GlyphGridState& state, GridPlace place) {
    // At most one of the two is set. A window brings keys, a double-click report and its own child
    // region, a panel brings the fonts button.
    const GridInWindow* window = std::get_if<GridInWindow>(&place);
    const GridInPanel* panel = std::get_if<GridInPanel>(&place);
    ImGui::PushID("glyph-grid");
    if (window) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        ImGui::BeginChild("glyph-window-grid", ImVec2(std::max(avail.x, grid_window_min_width),
                                                      std::max(avail.y, grid_window_min_height)));
    }
    // The font handle is held for the pass: choices are applied after drawing.
    const core::FontHandle font = session.document.font;
    if (pass.textures) refresh_glyph_cache(cache, pass, font);
    const float ppp = ui_pixels_per_point();
    const ZoomBounds bounds = glyph_zoom_bounds(font->cell_width, font->cell_height, ppp);
    // The order counts: the groups are brought up to date first, the tabs are made from them, and
    // the current tab is then chosen among those tabs.
    glyph_grid_list(state.list, *font);
    const std::vector<GlyphId> recent = core::recent_glyphs(*font, session.recent_glyphs);
    const std::vector<GlyphTab> tabs = glyph_tab_list(state);
    const GlyphTab current = resolve_glyph_tab(state.tab, tabs, recent.size(), session);
    // The resolved tab is stored, so a fallback stays in force in later passes.
    state.tab = current;
    const std::string summary = text::current_text(FontText::font_summary(glyph_category_label(current),
                                                                       glyph_tab_count(state, *font, recent.size(), current),
                                                                       font->cell_width, font->cell_height));
    std::uint32_t zoom = glyph_grid_zoom(state.zoom, editor, font->cell_width, font->cell_height, bounds);
    glyph_grid_header(summary, zoom, bounds, panel);
    // Stored after the header, whose buttons may just have changed the zoom.
    state.zoom = {true, editor, font->cell_width, font->cell_height, zoom};
    const GlyphTab shown = glyph_tab_bar(cache, pass, font, state, tabs, current, recent.size());
    const GlyphCellList cells = glyph_cell_list(state, recent, shown);
    const float side = glyph_cell_side(zoom, font->cell_width, font->cell_height, ppp);
    const SheetPass sheet =
        glyph_grid_sheet(side, cells, font, window ? window->keys : nullptr, session, cache, pass);
    // ImGui wants EndChild after each BeginChild, whatever that returned.
    if (window) ImGui::EndChild();
    ImGui::PopID();
    choose_brush_glyph(session, sheet.choice);
    // Written in each pass, false included, so a caller need not clear it. By now the brush
    // already holds the chosen glyph.
    if (window && window->double_clicked) *window->double_clicked = sheet.double_clicked;
}

}  // namespace quillmere::app
