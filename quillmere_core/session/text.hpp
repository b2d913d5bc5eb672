#pragma once
// Typing with the text tool in its plain-text mode: characters become the
// font's glyphs at the Session's text cursor, written with the brush through
// the paint channels. A typed or pasted text is one undo step.
//
// The text tool's press places the cursor (place_text_cursor); the interface
// then sends typed text, Backspace, Enter, Home, End and the cursor keys here
// while the cursor is active.
#include <cstdint>
#include <string_view>

#include "quillmere_core/session.hpp"

namespace quillmere::core {

// Starts typing at the cell: active only when it lies inside the current cel.
void place_text_cursor(Session& session, std::int32_t x, std::int32_t y);

// Types a UTF-8 text (typed characters or pasted clipboard text) as one undo
// step; nothing unless the text tool is current and the cursor active.
void type_text(Session& session, std::string_view text);

// The character loop of type_text: CR, LF and CR LF are each one new line.
void type_characters(Session& session, std::string_view text);

// One character at the cursor, which then moves one column right.
void type_character(Session& session, char32_t character);

// Erases the cell left of the cursor and moves the cursor there.
void type_backspace(Session& session);

// Enter: the row below, at the column where typing began.
void text_cursor_new_line(Session& session);

// Home: back to the column where typing began.
void text_cursor_to_line_start(Session& session);

// The cursor keys: the column stays within 0..width, the row within the canvas.
void move_text_cursor(Session& session, std::int32_t dx, std::int32_t dy);

// End: after the last filled cell of the cursor's row, else the line start.
void text_cursor_to_line_end(Session& session);

}  // namespace quillmere::core
