#pragma once
// The colour column at the left of the canvas: the palette swatches, the
// brush row (brush glyph button, glyph-colour and background slots, no
// background, swap and reset), the swatch-edit row, the colour picker with
// its "Hex" row, and the per-frame poll of the screen eyedropper.
//
// Brush colours are set in the Session directly and are not edits; the only
// change to the drawing is a live swatch edit, which becomes one undo step
// when committed. The decisions are plain functions over the Session and the
// shared ColorColumnState so that tests drive them without a window; the
// show_ functions only sense, paint and call them.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_core/colour.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {

// ---------------------------------------------------------------------------
// Shared state

// The eyedropper's answer: the low byte is the code, red, green and blue sit
// in bytes 1, 2 and 3.
using ScreenPickResult = std::uint32_t;
inline constexpr std::uint8_t screen_pick_to_glyph = 0;       // the key of color-to-glyph
inline constexpr std::uint8_t screen_pick_to_background = 1;  // the key of color-to-background
inline constexpr std::uint8_t screen_pick_clicked = 2;        // a click, Enter or Space
inline constexpr std::uint8_t screen_pick_nothing_yet = 254;
inline constexpr std::uint8_t screen_pick_cancelled = 255;

constexpr std::uint8_t screen_pick_code(ScreenPickResult word) { return static_cast<std::uint8_t>(word & 0xFF); }
constexpr core::Rgb screen_pick_rgb(ScreenPickResult word) {
    return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word >> 16),
            static_cast<std::uint8_t>(word >> 24)};
}
constexpr ScreenPickResult screen_pick_word(std::uint8_t code, core::Rgb rgb) {
    return ScreenPickResult{code} | (ScreenPickResult{rgb.red} << 8) | (ScreenPickResult{rgb.green} << 16) |
           (ScreenPickResult{rgb.blue} << 24);
}

using ScreenPickReceiver = Receiver<ScreenPickResult>;
// Starts an eyedropper with its instruction lines; none when it cannot start.
using ScreenPickStart = std::function<std::optional<ScreenPickReceiver>(std::vector<std::string> lines)>;
using ScreenPickAvailable = std::function<bool()>;

// Until the screen eyedropper exists: it is available, and starting one
// gives a channel that ends at once without a colour.
bool screen_pick_available_default();
std::optional<ScreenPickReceiver> start_screen_pick_default(std::vector<std::string> lines);

// None, a palette index, or an RGB colour.
using ChosenColor = std::variant<std::monostate, core::ColorId, core::Rgb>;

inline constexpr std::uint8_t glyph_slot = 0;
inline constexpr std::uint8_t background_slot = 1;

struct ColorColumnState {
    std::optional<ScreenPickReceiver> pick_channel;
    ScreenPickAvailable pick_available = screen_pick_available_default;
    ScreenPickStart pick_start = start_screen_pick_default;
    bool pick_requested = false;
    std::string hex_text;
    bool edit_seen = false;
    core::ColorId edit_seen_index = 0;
    std::optional<core::ColorId> hovered_swatch;
    ChosenColor last_chosen;
    std::optional<ui::Rect> glyph_button_rect;
    std::optional<ui::Rect> brush_row_rect;
    std::optional<core::Rgb> picker_rgb;
    std::array<float, 3> picker_hsv{0.0f, 0.0f, 0.0f};
    std::uint8_t active_slot = glyph_slot;
    bool glyph_button_clicked = false;
    bool glyph_window_open = false;
    bool hex_invalid = false;
    // The status bar's count of the cells using the swatch being edited:
    // (colour index, cells), recounted when the index changes.
    std::optional<std::pair<core::ColorId, std::uint64_t>> swatch_usage;
};

// "Color {}" with the number as passed (palette indices count from 0).
std::string color_label_text(std::uint32_t n);
// "Glyph color" for slot 0, "Background color" for slot 1.
std::string slot_name_text(std::uint8_t slot);

// ---------------------------------------------------------------------------
// Shared look

// The scroll-bar look of the panels: a solid bar 6 points wide, 2 from the
// content, a handle at least 12 long.
struct PanelScrollLook {
    float bar_width = 6.0f;
    float bar_margin = 2.0f;
    float handle_least = 12.0f;
    ui::Rgba track = WINDOW_FILL;
    ui::Rgba handle = WEAK_TEXT;
    ui::Rgba handle_active = TEXT;
};
inline constexpr PanelScrollLook panel_scroll_look{};
// The width a vertical list gives up for its bar.
inline constexpr float panel_scroll_reserve = 8.0f;

// Sets the look on the region before a scroll area begins; the area undoes
// it inside itself with undo_panel_scroll_style, so the look reaches the bar alone.
void panel_scroll_style();
void undo_panel_scroll_style();

// ---------------------------------------------------------------------------
// Colour conversions and the picker (hsv: hue, saturation, value, each 0..1)

using Hsv = std::array<float, 3>;

core::Rgb rgb_from_hsv(float h, float s, float v);
Hsv hsv_from_rgb(core::Rgb colour, float current_hue);

// Six lower-case hexadecimal digits, red first, no "#".
std::string hex_digits(core::Rgb colour);
// "#" and six upper-case digits: what the eyedropper leaves on the clipboard.
std::string color_hex_text(core::Rgb colour);

void sync_picker_to_rgb(ColorColumnState& state, core::Rgb colour);

struct MeshVertex {
    ui::Point position;
    ui::Rgba colour;
};
struct ColorMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle
};
ColorMesh sv_square_mesh(ui::Rect rect, float hue);
ColorMesh hue_strip_mesh(ui::Rect rect);

// The picker's values under a pointer on the square (saturation, value) and on the strip.
std::pair<float, float> sv_at(ui::Rect square, ui::Point pointer);
float hue_at(ui::Rect strip, ui::Point pointer);

inline constexpr float sv_square_height = 120.0f;
inline constexpr float hue_strip_height = 14.0f;

// Draws the square and the strip; true when either was pressed or dragged.
bool show_color_picker(ui::Tick& frame, Hsv& picker_hsv);

// What a changed "Hex" text does: a colour goes to the swatch under edit or
// the active slot; anything else only marks the text red.
void apply_hex_text(ColorColumnState& state, core::Session& session);
void hex_color_row(ColorColumnState& state, core::Session& session);
// The "Hex" row's eyedropper button: the screen-picker action's name, and
// its hint with its keys.
ActionButtonText eyedropper_button_text();

// ---------------------------------------------------------------------------
// Swatches and swatch editing

inline constexpr float swatch_side = 18.0f;
inline constexpr std::uint32_t swatches_per_row = 8;
inline constexpr float swatch_area_height = 162.0f;

std::uint32_t swatch_rows(std::uint32_t cell_count);
// The swatch tooltip (TextId::swatch_tooltip) with the colour's six lower-case digits.
std::string swatch_tooltip_text(core::Rgb colour);

// The outlines of one swatch: the light one for the background mark, the
// blue one for the glyph-colour mark, in drawing order.
struct SwatchOutline {
    ui::Rect rect;  // the outline's outer edge; 2 points wide inside it
    ui::Rgba colour;
};
std::vector<SwatchOutline> swatch_outlines(ui::Rect cell, std::uint32_t index, std::optional<core::ColorId> glyph_mark,
                                           std::optional<core::ColorId> background_mark);

// A colour of the palette goes to a slot: the index, the slot's pick dropped.
void give_index_to_slot(core::Session& session, std::uint8_t slot, core::ColorId index);

// The clicks of swatch i; each first commits a pending swatch edit.
void swatch_primary_click(core::Session& session, ColorColumnState& state, core::ColorId index,
                          std::uint8_t active_slot);
void swatch_secondary_click(core::Session& session, ColorColumnState& state, core::ColorId index);
void add_color_click(core::Session& session, ColorColumnState& state, const Hsv& picker_hsv,
                     std::uint8_t active_slot);

// Starts the live edit of entry i (a running glyph stroke ends, a pending edit is committed first).
void start_swatch_edit(core::Session& session, core::ColorId index);
// The old colour back, without an undo step; every view redrawn.
void cancel_swatch_edit(core::Session& session);
// The pending entry takes the colour at once; the edit stays pending.
void set_edited_entry(core::Session& session, core::Rgb colour);

// What "Edit shared swatch" would edit, and whether it may.
struct EditTarget {
    std::optional<core::ColorId> index;
    bool enabled = false;
};
EditTarget edit_target(const core::Session& session, std::uint8_t active_slot);

// What the grid draws from, taken before it is drawn.
struct SwatchSnapshot {
    core::Palette palette;
    std::optional<core::ColorId> glyph_mark;
    std::optional<core::ColorId> background_mark;
    std::uint8_t active_slot = glyph_slot;
};
SwatchSnapshot swatch_snapshot(const core::Session& session, std::uint8_t active_slot);

void swatch_grid(float grid_width, const SwatchSnapshot& snapshot, core::Session& session, ColorColumnState& state);
void palette_swatches(std::uint32_t first, const SwatchSnapshot& snapshot, core::Session& session,
                      ColorColumnState& state);
void edit_shared_swatch(ui::Size row, core::Session& session, ColorColumnState& state);

// ---------------------------------------------------------------------------
// The column

inline constexpr float color_column_width = 169.0f;
inline constexpr float column_gap = 8.0f;
inline constexpr float glyph_button_side = 64.0f;
inline constexpr float slots_side = 42.0f;
inline constexpr float slot_side = 26.0f;
inline constexpr float no_background_side = 18.0f;
inline constexpr float swap_reset_side = 26.0f;

// Called first in each frame of the column: true in the first frame of an edit
// or after its index changed.
bool track_swatch_edit(ColorColumnState& state, const core::Session& session);
// Enter outside a text field commits a pending edit; then any Escape press cancels it.
void swatch_edit_keys(const ui::Tick& frame, bool enter_outside_text, core::Session& session);
inline constexpr std::string_view swatch_edit_claim = "swatch edit";
// A pending edit takes Enter and Escape from the drawing.
void declare_colour_column_keys(const core::Session& session, ui::Tick& frame);
// The colour the picker follows: the entry under edit, else the active slot's.
std::optional<core::Rgb> picker_source(const core::Session& session, std::uint8_t active_slot);
void sync_picker_to_column(ColorColumnState& state, const core::Session& session);
// After the picker moved: its colour to the swatch under edit or the active slot.
void apply_picker_color(ColorColumnState& state, core::Session& session);

// The brush row's decisions.
void swap_brush_colors(core::Session& session);
void no_background_click(core::Session& session);

// Where the brush glyph button paints its cell and glyph.
struct GlyphButtonLayout {
    ui::Rect cell_box;
    ui::Rect glyph;
    float scale = 0;  // points per font pixel
};
GlyphButtonLayout glyph_button_layout(ui::Rect button, const core::Font& font, bool square_cells,
                                      float pixels_per_point);
// The two slots' squares in the 42-point area, glyph colour first.
std::array<ui::Rect, 2> slot_squares(ui::Point top_left);

void paint_glyph_button(ui::Painter& painter, ui::Rect button, const core::Session& session, GlyphCache& cache,
                        const GlyphPass& pass, float pixels_per_point, bool lit);
void paint_color_slots(ui::Painter& painter, ui::Point top_left, const core::Session& session,
                       std::uint8_t active_slot);

void color_column_body(ui::Tick& frame, core::Session& session, ColorColumnState& state, GlyphCache& cache,
                       const GlyphPass& pass);
void brush_row(core::Session& session, ColorColumnState& state, GlyphCache& cache, const GlyphPass& pass);
void brush_color_slots(core::Session& session, ColorColumnState& state, GlyphCache& cache, const GlyphPass& pass);
void color_slots(core::Session& session, ColorColumnState& state);
void swap_reset_buttons(core::Session& session);
// One slot's clickable area; true when clicked.
bool color_slot_widget(ui::Rect square, std::uint8_t slot);

// The whole column, in the "colors" side panel, every frame.
void show_color_column(ui::Tick& frame, core::Session& session, ColorColumnState& state, GlyphCache& cache,
                       const GlyphPass& pass);

// ---------------------------------------------------------------------------
// The screen eyedropper's result

// Starts a requested eyedropper and takes its answer without waiting.
ScreenPickResult screen_pick_channel_step(ColorColumnState& state);
// What an answer does to the brush or the swatch under edit.
void apply_screen_pick(ui::Tick& frame, core::Session& session, ColorColumnState& state, ScreenPickResult word);
// Every frame after the main layout.
void poll_screen_pick(ui::Tick& frame, core::Session& session, ColorColumnState& state);

}  // namespace quillmere::app
