#pragma once
// The glyph window ("Characters"): a second glyph grid floating beside the
// brush glyph button, with its own tab, zoom and keyboard cursor. The brush
// glyph button and the Action glyph-window open it; the close button,
// Escape, a double-click on a glyph and a press outside close it.
#include <cstdint>
#include <optional>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/glyphs/glyph_bubble.hpp"
#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/glyphs/glyph_grid.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float glyph_window_width = 290.0f;
inline constexpr float glyph_window_grid_height = 270.0f;
inline constexpr float glyph_window_gap = 6.0f;
inline constexpr float glyph_window_close_side = 24.0f;

struct GlyphWindowState {
    GlyphGridState grid_state;
    GlyphKeyState key_state;
    bool open = false;
};

// The brush glyph button's request: flips the window, emptying its keys.
// True when it flipped.
bool take_glyph_window_request(GlyphWindowState& state, ColorColumnState& column);

// Arrow keys and Enter pressed without modifiers become the grid's moves and
// are taken out of the frame's other keyboard handling.
void queue_glyph_window_keys(GlyphWindowState& state, ui::Tick& frame);
inline constexpr std::string_view glyph_window_claim = "glyph window";
// While open the window takes its grid's keys and Escape, which closes it.
void declare_glyph_window_keys(const GlyphWindowState& state, ui::Tick& frame);

enum class WindowClose : std::uint8_t { Stay, PressOutside, Escape, DoubleClick };
// The closing rules of one pass, in their order.
WindowClose glyph_window_close(bool pointer_pressed, std::optional<ui::Point> pointer, ui::Rect window,
                               ui::Rect button, bool escape, bool double_clicked);

// One pass, every frame; whether the grid reported a double-click.
bool show_glyph_window(GlyphWindowState& state, ui::Tick& frame, core::Session& session, std::uint64_t editor,
                       GlyphCache& cache, const GlyphPass& pass, ColorColumnState& column);

}  // namespace quillmere::app
