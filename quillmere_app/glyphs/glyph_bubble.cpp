/*
 * Keeps a keyboard-driven sheet of the font's glyphs, with its state in GlyphBubbleState. Before
 * the layout, declare_glyph_bubble_keys claims the keyboard and run_glyph_bubble_keys feeds the
 * frame's events to glyph_bubble_input, which moves the highlight, picks a glyph or closes the
 * sheet. Drawing comes later in show_glyph_bubble, which settles the scroll position, lays out the
 * rows in view and closes on a press outside. The two halves meet in top_row and scroll_request:
 * input sets them, and the drawn list carries the request out and clears it.
 */
#include "quillmere_app/glyphs/glyph_bubble.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/glyphs/glyph_grid.hpp"
#include "quillmere_app/glyphs/painting.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using core::Font;

constexpr float bubble_gap = 6.0f;
constexpr float bubble_radius = 2.0f;

// Covers 0 to 31 and 127 to 159. Input skips these, so a control character that arrives as text is
// not reported as a missing glyph.
bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

bool escape_press(const ui::InputEvent& event) {
    const auto* key = std::get_if<ui::KeyEvent>(&event);
    return key && key->pressed && key->key == ui::Key::Escape && !key->modifiers.command;
}

// Falls back to row 0 when nothing is highlighted or the font does not hold the highlighted glyph.
std::uint64_t row_of_highlight(const GlyphBubbleState& state, const Font& font) {
    if (!state.highlight) return 0;
    const auto at = core::glyph_index(font, *state.highlight);
    return at ? *at / bubble_columns : 0;
}

// Moves by position in the font's glyph list and stores the id found there. A step past either end
// leaves the highlight where it is: with 20 glyphs in 16 columns, Down from 3 reaches 19, but Down
// from 5 would be 21 and stays. Right from 15 goes on to 16, the start of the next row.
void move_highlight(GlyphBubbleState& state, ui::Key key, const Font& font, std::uint64_t columns) {
    const std::uint64_t count = font.glyphs.size();
    if (count == 0) return;
    state.missing_char.reset();
    const std::optional<std::size_t> at = state.highlight ? core::glyph_index(font, *state.highlight) : std::nullopt;
    // With no highlight, or one the font lacks, any arrow key lands on the first glyph.
    std::uint64_t next = 0;
    if (at) {
        const std::uint64_t p = *at;
        next = p;
        switch (key) {
        case ui::Key::Down:
            if (p + columns < count) next = p + columns;
            break;
        case ui::Key::Up:
            if (p >= columns) next = p - columns;
            break;
        case ui::Key::Right:
            if (p + 1 < count) next = p + 1;
            break;
        default:
            // The Left key: glyph_bubble_input passes just the four arrows here.
            if (p > 0) next = p - 1;
            break;
        }
    }
    state.highlight = font.glyphs[next].id;
    // Scrolls by the least amount that shows the row. With top_row 0, rows 0 to 5 are in view, so
    // a move to row 7 sets top_row to 2 and shows rows 2 to 7.
    const std::uint64_t row = next / columns;
    if (row < state.top_row) state.top_row = row;
    else if (row >= state.top_row + bubble_visible_rows) state.top_row = row - (bubble_visible_rows - 1);
    state.scroll_request = true;
}

void glyph_bubble_row(std::uint64_t row, const GlyphBubbleState& state, const core::FontHandle& font,
                      GlyphCache& cache, const GlyphPass& pass) {
    const std::uint64_t first = row * bubble_columns;
    // The last row may be short: with 20 glyphs, row 1 covers 16 to 19.
    const std::uint64_t last = std::min<std::uint64_t>(first + bubble_columns, font->glyphs.size());
    for (std::uint64_t i = first; i < last; ++i) {
        if (i > first) ImGui::SameLine();
        // Hover only: the cells take no clicks and show no tooltip.
        ImGui::Dummy(ImVec2(bubble_cell, bubble_cell));
        // The Dummy has already taken its space, so skipping a clipped cell leaves the layout
        // unchanged and avoids asking for its texture.
        if (!ImGui::IsItemVisible()) continue;
        const ImVec2 min = ImGui::GetItemRectMin();
        const ui::Rect cell{{min.x, min.y}, {min.x + bubble_cell, min.y + bubble_cell}};
        const bool lit = state.highlight && *state.highlight == font->glyphs[i].id;
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        painter.rect(cell, bubble_radius, lit ? WIDGET_FILL : WINDOW_FILL, std::nullopt);
        if (lit)
            painter.rect({cell.min + ui::Point{0.75f, 0.75f}, cell.max - ui::Point{0.75f, 0.75f}}, bubble_radius,
                         std::nullopt, ui::Stroke{1.5f, ACCENT});
        // Without textures the cells keep their background and highlight but show no glyph.
        if (!pass.textures) continue;
        if (const auto slot = glyph_texture(cache, pass, font, i))
            paint_glyph_texture(painter, *slot, *font, {cell.min + ui::Point{2, 2}, cell.max - ui::Point{2, 2}}, TEXT,
                                ui_pixels_per_point());
    }
}

// One centred weak line, cut short with an ellipsis when too long.
void message_line(std::string_view message, float width) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The space is taken even for an empty message, so the bubble keeps its height when a message
    // comes or goes.
    ImGui::Dummy(ImVec2(width, bubble_message_height));
    if (message.empty()) return;
    const ImVec2 size = ImGui::CalcTextSize(message.data(), message.data() + message.size());
    // A line of 100 in a width of 350 starts 125 in; one that is too wide starts at the left edge
    // and is cut at the right.
    const float left = size.x < width ? at.x + (width - size.x) * 0.5f : at.x;
    const float top = at.y + (bubble_message_height - size.y) * 0.5f;
    const ImVec2 max(at.x + width, at.y + bubble_message_height);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(WEAK_TEXT));
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), ImVec2(left, top), max, max.x, max.x, message.data(),
                              message.data() + message.size(), &size);
    ImGui::PopStyleColor();
}

void glyph_bubble_body(GlyphBubbleState& state, const core::FontHandle& font, GlyphCache& cache,
                       const GlyphPass& pass) {
    // The gap of 2 plus a cell of 20 makes bubble_pitch, which the scroll and cursor sums below
    // rely on. Sixteen cells and fifteen gaps make the row width of 350.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, 2.0f));
    const float width = bubble_row_width + panel_scroll_reserve;
    ImGui::TextUnformatted(text::current_text(text::FontTextKind::TypeAGlyph).c_str());
    const std::size_t count = font->glyphs.size();
    const std::uint64_t rows = (count + bubble_columns - 1) / bubble_columns;
    const float height = glyph_bubble_list_height(count);
    // An empty font skips the child window, since ImGui would take a height of 0 as all the
    // remaining space.
    if (height > 0.0f) {
        panel_scroll_style();
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::BeginChild("glyph_bubble_rows", ImVec2(width, height), false);
        ImGui::PopStyleVar();
        undo_panel_scroll_style();
        // The request is cleared as it is served, so the user can scroll freely afterwards. ImGui
        // applies the new offset at the child's next Begin, so GetScrollY below still gives the
        // offset this frame is drawn with.
        if (std::exchange(state.scroll_request, false))
            ImGui::SetScrollY(static_cast<float>(state.top_row) * bubble_pitch);
        const float top = ImGui::GetScrollY();
        const RowRange range = glyph_rows_in_view(top, top + height, bubble_pitch, rows);
        // Jumps over the rows above the view without laying them out; a range that begins at row 3
        // starts at 66.
        ImGui::SetCursorPosY(static_cast<float>(range.begin) * bubble_pitch);
        for (std::uint64_t r = range.begin; r < range.end; ++r) glyph_bubble_row(r, state, font, cache, pass);
        // Gives the list its full scroll height whichever rows were drawn. For 8 rows the cursor
        // goes to 154 and the cell of 20 ends at 174, which is 8 x 22 - 2.
        ImGui::SetCursorPosY(std::max(0.0f, static_cast<float>(rows) * bubble_pitch - bubble_pitch));
        ImGui::Dummy(ImVec2(1.0f, bubble_cell));
        ImGui::EndChild();
    } else {
        state.scroll_request = false;
        ImGui::Dummy(ImVec2(width, 0.0f));
    }
    std::string message;
    if (state.missing_char)
        message = text::current_text(text::FontText::no_glyph_for_character(*state.missing_char));
    message_line(message, width);
    ImGui::PopStyleVar();
}

}  // namespace

// top_row keeps its old value; the scroll request lets settle_bubble_scroll correct it if the
// brush glyph's row is out of view.
void open_glyph_bubble(GlyphBubbleState& state, const core::Session& session) {
    state.open = true;
    state.scroll_request = true;
    state.highlight = session.brush.has_glyph ? std::optional<core::GlyphId>(session.brush.glyph) : std::nullopt;
    state.missing_char.reset();
}

std::optional<core::GlyphId> glyph_bubble_input(GlyphBubbleState& state, std::span<const ui::InputEvent> events,
                                                const Font& font, std::uint64_t columns, std::size_t* read) {
    std::size_t ignored = 0;
    std::size_t& looked = read ? *read : ignored;
    looked = 0;
    if (!state.open) return std::nullopt;
    for (const ui::InputEvent& event : events) {
        // Counted before the event is handled, so the event that closes the bubble is included and
        // the caller consumes it too.
        ++looked;
        if (const auto* typed = std::get_if<ui::TextEvent>(&event)) {
            core::CharacterReader reader(typed->text);
            // One text event can hold several characters. The first one the font has is chosen and
            // the rest are dropped; those it lacks before that are noted, the last one winning.
            while (const auto c = reader.next()) {
                if (is_control(*c)) continue;
                if (const auto glyph = core::glyph_of_character(font, *c)) {
                    state.open = false;
                    return glyph;
                }
                state.missing_char = *c;
            }
            continue;
        }
        const auto* key = std::get_if<ui::KeyEvent>(&event);
        if (!key || !key->pressed || key->modifiers.command) continue;
        switch (key->key) {
        case ui::Key::Down:
        case ui::Key::Up:
        case ui::Key::Right:
        case ui::Key::Left: move_highlight(state, key->key, font, columns); break;
        case ui::Key::Escape: state.open = false; return std::nullopt;
        case ui::Key::Enter:
            // The highlight may name a glyph that the font does not hold; Enter then does nothing
            // and the bubble stays open.
            if (state.highlight && core::has_glyph(font, *state.highlight)) {
                state.open = false;
                return state.highlight;
            }
            break;
        default: break;
        }
    }
    return std::nullopt;
}

bool has_escape_press(const ui::Tick& frame) {
    for (std::size_t i = 0; i < frame.input.events.size(); ++i)
        if (!frame.is_consumed(i) && escape_press(frame.input.events[i])) return true;
    return false;
}

bool consume_escape_presses(ui::Tick& frame) {
    bool any = false;
    for (std::size_t i = 0; i < frame.input.events.size(); ++i)
        if (!frame.is_consumed(i) && escape_press(frame.input.events[i])) {
            frame.consume(i);
            any = true;
        }
    return any;
}

void declare_glyph_bubble_keys(const GlyphBubbleState& state, ui::Tick& frame) {
    // Filed under the same name that run_glyph_bubble_keys passes to available_to, so the two must
    // stay in step.
    if (state.open) frame.claim({ui::KeyOwner::Window, glyph_bubble_claim, ui::takes::everything});
}

void run_glyph_bubble_keys(GlyphBubbleState& state, ui::Tick& frame, core::Session& session) {
    if (!state.open) return;
    std::vector<ui::InputEvent> events;
    // The events are filtered into a new list, so origin keeps each one's index in the frame for
    // consuming it later.
    std::vector<std::size_t> origin;
    for (std::size_t i = 0; i < frame.input.events.size(); ++i) {
        if (!frame.available_to(i, glyph_bubble_claim)) continue;
        events.push_back(frame.input.events[i]);
        origin.push_back(i);
    }
    std::size_t read = 0;
    const auto chosen = glyph_bubble_input(state, events, *session.document.font, bubble_columns, &read);
    for (std::size_t k = 0; k < read; ++k) {
        const auto* key = std::get_if<ui::KeyEvent>(&events[k]);
        // Key releases are taken as well as presses. Events after the one that closed the bubble
        // were not read and are not consumed by this loop.
        const bool taken = std::holds_alternative<ui::TextEvent>(events[k]) || (key && !key->modifiers.command);
        if (taken) frame.consume(origin[k]);
    }
    if (chosen) choose_brush_glyph(session, GlyphChoice::of(*chosen));
    // Typing a glyph and pressing Escape in one frame closes the bubble on the glyph; without this
    // the Escape would remain for other code to act on.
    if (!state.open) consume_escape_presses(frame);
}

void settle_bubble_scroll(GlyphBubbleState& state, const Font& font) {
    if (!state.scroll_request) return;
    const std::uint64_t row = row_of_highlight(state, font);
    // With top_row 0, a highlight in row 10 sets top_row to 7, so rows 7 to 12 show. Rows 0 to 2
    // clamp to the top. After an arrow key the row is already in view and nothing changes.
    if (row < state.top_row || row >= state.top_row + bubble_visible_rows) state.top_row = row < 3 ? 0 : row - 3;
}

float glyph_bubble_list_height(std::size_t glyph_count) {
    const std::uint64_t rows = (glyph_count + bubble_columns - 1) / bubble_columns;
    if (rows == 0) return 0.0f;
    // The last row has no gap after it, hence the 2 taken off: 33 glyphs give 3 rows and 64, while
    // 100 give 7 rows, held to 6, and 130.
    return bubble_pitch * static_cast<float>(std::min(rows, bubble_visible_rows)) - 2.0f;
}

void show_glyph_bubble(GlyphBubbleState& state, ui::Rect brush_row, const core::FontHandle& font, GlyphCache& cache,
                       const GlyphPass& pass) {
    if (!state.open) return;
    settle_bubble_scroll(state, *font);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The pivot (0, 1) pins the window's bottom left corner, so the bubble grows upwards from 6
    // above the brush row.
    ImGui::SetNextWindowPos(ImVec2(brush_row.min.x, brush_row.min.y - bubble_gap), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, style.Colors[ImGuiCol_PopupBg]);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.PopupRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.PopupBorderSize);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin("glyph_bubble", nullptr, flags);
    // Begin has already read these values; popping them here keeps them from the contents.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    glyph_bubble_body(state, font, cache, pass);
    // Position and size refer to the current window, so they are read before End.
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    ImGui::End();
    const ImGuiIO& io = ImGui::GetIO();
    bool pressed = false;
    // Any mouse button counts, and a press on the brush row lies outside too. The bubble has
    // already been drawn in this pass, so it disappears from the next one.
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) pressed = pressed || ImGui::IsMouseClicked(b);
    if (pressed && ImGui::IsMousePosValid(&io.MousePos)) {
        const bool inside = io.MousePos.x >= pos.x && io.MousePos.x < pos.x + size.x && io.MousePos.y >= pos.y &&
                            io.MousePos.y < pos.y + size.y;
        if (!inside) state.open = false;
    }
}

}  // namespace quillmere::app
