#pragma once
// The glyph editor: the pixels of the brush glyph drawn and erased in the
// drawing's own font (every cell using the glyph changes with it), its name
// and use count, and the buttons that open the new-glyph window and make an
// independent copy of the glyph. One stroke from press to release is one
// undo step.
//
// The decisions (use count, pixel size, strokes, duplication) are plain
// functions over the state record and the Session; show_glyph_editor senses
// the pointer, calls them and paints.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/document/glyph_uses.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {


// Drawings of more cells than this are counted on a worker thread: a count
// of millions of cells would hold a frame.
inline constexpr std::uint64_t count_on_worker_cells = std::uint64_t{1} << 20;

struct GlyphEditorState {
    std::string character_text;      // the new-glyph window's field
    std::optional<WorkHandle<core::CelsCount>> counting;  // the first count, on a worker thread
    std::uint64_t count_on_worker = count_on_worker_cells;
    std::optional<std::string> message;  // the last refused creation or duplication
    core::GlyphId stroke_glyph = 0;
    std::optional<std::uint8_t> stroke_button;  // ui::primary_button or ui::secondary_button
    bool new_glyph_open = false;
};

inline constexpr float editor_grid_max_height = 240.0f;
inline constexpr float editor_button_side = 32.0f;
inline constexpr std::int32_t stroke_coordinate_limit = 4096;

// The glyph the editor works on: the brush glyph when the font has it.
std::optional<core::GlyphId> edited_glyph(const core::Session& session);

// Cells of every cel (each once) that hold the glyph: the drawing is counted
// the first time, then the counts follow the edits. A large drawing's first
// count is made on a worker thread: none until it is in.
std::optional<std::uint64_t> glyph_use_count(GlyphEditorState& state, core::Session& session, core::GlyphId glyph,
                                             ui::Tick* frame);

// "A · U+0041", or "#7" for a glyph without a character.
std::string glyph_name_line(const core::Glyph& glyph);
std::string glyph_uses_text(std::uint64_t count);

// Points per glyph pixel: whole, at least 1; the grid is never more than 240 high.
std::int32_t glyph_pixel_size(float column_allowance, float spacing, ui::Size available, std::uint32_t cell_width,
                              std::uint32_t cell_height);

// The pixel under a pointer position, floored and saturated.
std::array<std::int32_t, 2> pixel_under(ui::Point pointer, ui::Point grid_top_left, float pixel_size);

// What the strokes step reads of the frame.
struct StrokeInput {
    bool grid_hovered = false;
    std::array<bool, 2> pressed{};  // by button, this frame: primary, secondary
    std::array<bool, 2> down{};     // held after this frame's events
    std::optional<std::array<std::int32_t, 2>> pixel;  // none without a pointer position
};
// Press, drag and release of the pass, in that order.
void glyph_editor_strokes(GlyphEditorState& state, core::Session& session, core::GlyphId glyph,
                          const StrokeInput& input);

// The glyph-editor stroke, if one runs, closed into one undo step.
void end_glyph_editor_stroke(core::Session& session);

// The message of a refused font edit in the current language.
std::string font_refusal_text(const core::FontError& error);

// "Duplicate glyph": the copy becomes the brush glyph, or the refusal the message.
void duplicate_brush_glyph(GlyphEditorState& state, core::Session& session, core::GlyphId glyph);

// A click of "New glyph": an empty field, no message, the window open.
void open_new_glyph_window(GlyphEditorState& state);
// The button in its icon or text form; true when clicked (the window then opens).
bool new_glyph_button(GlyphEditorState& state, bool icon_only);

// The row of "New glyph" and "Duplicate glyph"; true when Duplicate was clicked.
bool glyph_editor_buttons(GlyphEditorState& state, core::Session& session);
// The column beside the pixel grid: the buttons, the name line and the use
// count; true when Duplicate was clicked (acted on after the painting).
bool glyph_editor_column(GlyphEditorState& state, core::Session& session, std::string_view name,
                         std::string_view uses);

// One pass of the editor in the current ImGui region.
void show_glyph_editor(GlyphEditorState& state, ui::Tick& frame, core::Session& session);

}  // namespace quillmere::app
