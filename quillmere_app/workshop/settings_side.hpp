#pragma once
// The settings side of the workshop: the heading, the source line, the
// message slot and the scrolling settings column with its six sections
// (method, size, image, glyphs, colours, dither), the seed and Shuffle.
// Every edit asks for a new preview; while a slider is held the previews are
// quick, and one thorough preview follows its release.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/workshop/state.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {

struct App;

// The seed Shuffle draws from the old one and the frame's time.
std::uint32_t shuffle_seed(double time, std::uint32_t old_seed);

void refresh_glyph_summary(std::optional<GlyphSummary>& cache, bool ramp_mode, const convert::ConvertSettings& settings,
                           const core::Font& font);

// After the column ran: the colour change resets the rules and the shade
// (releasing its highlight); a change asks for a preview, quick while
// something is held.
void settings_changed(Workshop& workshop, ui::Textures* textures, bool changed, bool dragging,
                      convert::ColourSource colours_before, std::uint8_t count_before);

// A header: separator, the muted title centred, and the padlock when given.
ui::Rect show_section_header(text::ConvertTextKind title, bool* lock);

void settings_side(ui::Tick& frame, ImVec2 size, Workshop& workshop, App& app);

}  // namespace quillmere::app
