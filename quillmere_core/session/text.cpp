/*
 * Turns characters into cell edits at the session's text cursor and moves that cursor. A typed or
 * pasted text takes one path: the tool, cursor and layer are checked, a recorded edit is opened,
 * the text is split at line breaks, and each remaining character is merged into the current cel.
 * The cursor state in s.typing is shared by all of this; it has to be placed on a cell of the cel
 * first, and while it is inactive the operations have no effect.
 */
#include "quillmere_core/session/text.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

constexpr char32_t line_feed = 0x0A;
constexpr char32_t carriage_return = 0x0D;

bool typing(const Session& s) { return s.typing.active != 0; }

// Typing refuses a locked layer, a group or a layer in a locked group, and
// says so.
bool editable_or_notice(Session& s) {
    // The index is tested first, so layer_editable is not asked about a layer that does not exist;
    // that case raises the same notice.
    if (s.current_layer < s.document.layers.size() && layer_editable(s.document, s.current_layer)) return true;
    raise_notice(s, NoticeKind::LayerLocked);
    return false;
}

// One cell of the current cel as one recorded edit; false when refused.
bool write_cell(Session& s, std::int32_t x, std::int32_t y, const Cell& cell) {
    return apply_edit(s, SetCells{s.current_layer, s.current_frame, {CellEntry{cell, x, y}}}).has_value();
}

// Empty when there is no cel as well as when the position lies outside it, so callers handle both
// as nothing to write.
std::optional<Cell> current_cel_cell_at(const Session& s, std::int32_t x, std::int32_t y) {
    const Grid* cel = cel_at(s.document, s.current_layer, s.current_frame);
    return cel ? grid_cell(*cel, x, y) : std::nullopt;
}

}  // namespace

void place_text_cursor(Session& s, std::int32_t x, std::int32_t y) {
    s.typing.column = x;
    // The pressed column is remembered apart from the moving one, because Enter, Home and End
    // return to it.
    s.typing.line_start = x;
    s.typing.row = y;
    s.typing.active = current_cel_cell_at(s, x, y) ? 1U : 0U;
}

void type_text(Session& s, std::string_view text) {
    if (s.tool != Tool::Text || !typing(s)) return;
    if (!editable_or_notice(s)) return;
    end_glyph_stroke(s);
    // The whole text is one step; inside a running compound edit it joins it.
    // A refused cell takes the whole text back, cursor included.
    const TextCursor before = s.typing;
    if (!record_edit(s, [&] { type_characters(s, text); })) s.typing = before;
}

void type_characters(Session& s, std::string_view text) {
    CharacterReader reader(text);
    while (const auto c = reader.next()) {
        if (*c == line_feed || *c == carriage_return) {
            text_cursor_new_line(s);
            // After a carriage return the next character is peeked at and consumed when it is a
            // line feed. CR LF thus moves one row, while LF CR moves two.
            if (*c == carriage_return && reader.peek() == line_feed) reader.next();
            continue;
        }
        type_character(s, *c);
    }
}

void type_character(Session& s, char32_t character) {
    if (!typing(s)) return;
    s.erase_notice.reset();
    if (!editable_or_notice(s)) return;
    // The drawing's own font: a font trial ends at the first written cell.
    const FontHandle& font = drawing_font(s);
    const auto glyph = font ? glyph_for_character(*font, character) : std::nullopt;
    // A character the font lacks leaves both the cell and the cursor as they are, so it makes no
    // gap in the text.
    if (!glyph) return;

    const CellPos at{s.typing.column, s.typing.row};
    const std::array<CellPos, 1> cells{at};
    const PaintCell brush = brush_cell(s, cells, glyph);
    // Outside the cel nothing is written, yet the cursor still advances, so a long line runs on
    // past the edge until a line break.
    if (const auto old = current_cel_cell_at(s, at.x, at.y)) {
        const Cell merged = paint_merge(*old, brush, write_channels(s));
        // An unchanged cell needs no edit and still lets the cursor move on; a refused edit
        // returns before the move.
        if (!(merged == *old) && !write_cell(s, at.x, at.y, merged)) return;
    }
    s.typing.column = saturating_add(s.typing.column, std::int32_t{1});
}

void type_backspace(Session& s) {
    if (!typing(s) || s.typing.column <= 0) return;
    if (!editable_or_notice(s)) return;
    note_erase_channels(s);
    const std::int32_t x = s.typing.column - 1;
    const std::int32_t y = s.typing.row;
    if (const auto old = current_cel_cell_at(s, x, y)) {
        Cell erased = *old;
        // Erasing follows the write channels: with the background channel off, the old background
        // stays.
        if (s.write_glyph) erased.set_glyph(std::nullopt);
        if (s.write_background) erased.set_background(std::nullopt);
        if (!(erased == *old) && !write_cell(s, x, y, erased)) return;
    }
    s.typing.column = x;
}

void text_cursor_new_line(Session& s) {
    if (!typing(s)) return;
    s.typing.row = saturating_add(s.typing.row, std::int32_t{1});
    s.typing.column = s.typing.line_start;
}

void text_cursor_to_line_start(Session& s) {
    if (typing(s)) s.typing.column = s.typing.line_start;
}

void move_text_cursor(Session& s, std::int32_t dx, std::int32_t dy) {
    if (!typing(s)) return;
    // A document always has a row.
    if (s.document.height == 0) text::fail();
    const auto width = static_cast<std::int32_t>(
        std::min<std::uint32_t>(s.document.width, std::numeric_limits<std::int32_t>::max()));
    const auto last_row = static_cast<std::int32_t>(
        std::min<std::uint32_t>(s.document.height - 1, std::numeric_limits<std::int32_t>::max()));
    // The column may equal the width, the place after the last cell, but the row stops at height -
    // 1. The saturating sum keeps a huge step from wrapping before the clamp.
    s.typing.column = std::clamp(saturating_add(s.typing.column, dx), 0, width);
    s.typing.row = std::clamp(saturating_add(s.typing.row, dy), 0, last_row);
}

void text_cursor_to_line_end(Session& s) {
    if (!typing(s)) return;
    const Grid* cel = cel_at(s.document, s.current_layer, s.current_frame);
    if (!cel) return;
    const std::int32_t row = s.typing.row;
    // The fallback is set before the search, so a blank row or one outside the cel leaves the
    // cursor at the line start.
    s.typing.column = s.typing.line_start;
    if (row < 0 || static_cast<std::uint32_t>(row) >= cel->height()) return;
    // The test reads x before lowering it, so the body sees width - 1 down to 0. A last filled
    // column of 3 puts the cursor on 4.
    for (std::uint32_t x = cel->width(); x-- > 0;) {
        const auto cell = grid_cell(*cel, static_cast<std::int32_t>(x), row);
        if (cell && cell->is_filled()) {
            s.typing.column = static_cast<std::int32_t>(x + 1);
            return;
        }
    }
}

}  // namespace quillmere::core
