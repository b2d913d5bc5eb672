#pragma once
// The glyph sheet: every glyph of the drawing's font as a small button,
// twelve to a row, showing how the conversion treats it. A click moves a
// glyph into or out of the ramp (density method) or along allowed, banned,
// favourite (the other methods).
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_convert/settings.hpp"
#include "quillmere_core/font.hpp"

namespace quillmere::app {

enum class GlyphMark : std::uint8_t { Allowed, Banned, Favourite, InRamp, OutOfRamp };

inline constexpr std::size_t sheet_columns = 12;
inline constexpr float sheet_button = 28.0f;
inline constexpr float sheet_pitch = 30.0f;

GlyphMark glyph_mark(core::GlyphId glyph, const convert::ConvertSettings& settings,
                     const std::optional<std::vector<core::GlyphId>>& ramp_members, bool ramp_mode);

// One click on glyph g applied to the settings.
void click_sheet_glyph(convert::ConvertSettings& settings, const core::Font& font, core::GlyphId glyph, bool ramp_mode);

// The first and end row that a scroll area shows.
std::pair<std::size_t, std::size_t> visible_rows(float top, float bottom, std::size_t rows);

// Draws the sheet and applies at most one click; true when a glyph was clicked.
bool show_glyph_sheet(const core::FontHandle& font, convert::ConvertSettings& settings,
                      const std::optional<std::vector<core::GlyphId>>& ramp_members, bool ramp_mode,
                      GlyphCache& cache, const GlyphPass& pass);

}  // namespace quillmere::app
