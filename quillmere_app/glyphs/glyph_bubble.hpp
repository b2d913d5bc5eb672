#pragma once
// The glyph bubble: a small sheet of the whole font, 16 glyphs a row, that
// opens above the brush row and is driven by the keyboard. Typing a
// character picks the font's glyph for it, the arrow keys move a highlight,
// Enter picks the highlighted glyph and Escape closes. Its keyboard input is
// handled by the per-frame update before the main layout draws it.
#include <cstdint>
#include <optional>
#include <span>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr std::uint64_t bubble_columns = 16;
inline constexpr std::uint64_t bubble_visible_rows = 6;
inline constexpr float bubble_cell = 20.0f;
inline constexpr float bubble_pitch = 22.0f;  // a cell and the gap after it
inline constexpr float bubble_row_width = 350.0f;  // 16 x 22 - 2
inline constexpr float bubble_message_height = 16.0f;

struct GlyphBubbleState {
    std::optional<core::GlyphId> highlight;
    std::uint64_t top_row = 0;
    std::optional<char32_t> missing_char;  // the last typed character the font lacks
    bool open = false;                     // shown, and taking the keyboard
    bool scroll_request = false;
};

// The Action pick-glyph: opens (or starts over) on the brush glyph.
void open_glyph_bubble(GlyphBubbleState& state, const core::Session& session);

// The frame's events in order, while the bubble is open; the glyph chosen,
// if any. The first event that closes the bubble ends the call; `read`
// learns how many events it looked at.
std::optional<core::GlyphId> glyph_bubble_input(GlyphBubbleState& state, std::span<const ui::InputEvent> events,
                                                const core::Font& font, std::uint64_t columns,
                                                std::size_t* read = nullptr);

// Every unconsumed Escape press made without the command modifier.
bool has_escape_press(const ui::Tick& frame);
// Takes them all; true when there was one.
bool consume_escape_presses(ui::Tick& frame);

inline constexpr std::string_view glyph_bubble_claim = "glyph bubble";
// While open the bubble takes the whole keyboard and the clipboard: nothing
// else of the frame's keys runs in a frame in which it was open.
void declare_glyph_bubble_keys(const GlyphBubbleState& state, ui::Tick& frame);

// The bubble's turn at the frame's keyboard, before the main layout: a
// chosen glyph becomes the brush glyph, the events it read are taken from
// the rest of the frame (command-key presses excepted), and an Escape left
// after it closed is taken too.
void run_glyph_bubble_keys(GlyphBubbleState& state, ui::Tick& frame, core::Session& session);

// Before drawing: with a scroll asked for, a highlight out of view puts its
// row fourth from the top.
void settle_bubble_scroll(GlyphBubbleState& state, const core::Font& font);
// The list's height: as many rows as there are, at most six.
float glyph_bubble_list_height(std::size_t glyph_count);

// One pass, while the bubble is open, placed above the brush row; a press
// outside it closes it.
void show_glyph_bubble(GlyphBubbleState& state, ui::Rect brush_row, const core::FontHandle& font, GlyphCache& cache,
                       const GlyphPass& pass);

}  // namespace quillmere::app
