#pragma once
// The parameter editors shared by the effects stack and the filters window:
// a slider with a number box for integers, a colour chip with a palette
// popup, a glyph chip with a glyph popup, option buttons or a combo box for
// choices. An editor never changes the drawing: it reports the value the
// user set and the start and end of a value drag, and the caller turns them
// into edits.
//
// The decisions are plain functions so tests can check them without a
// window; show_effect_fields and the chips only sense and paint.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {

// Shared by every field of one owner: at most one chip popup is open.
struct EffectFieldsState {
    std::uint64_t open_popup = 0;  // field_id of the field whose popup is open, 0 when none
    GlyphCache glyph_cache;        // its own, for the glyph chips and the glyph popup
    // The text typed into a number box, kept until the box is left.
    std::uint64_t number_field = 0;
    std::string number_text;
};

// What one editor reported this frame.
struct FieldOutcome {
    std::optional<core::ParamValue> new_value;  // only in the frame the user set one
    ButtonResponse widget;                      // the editor's main widget
    bool began = false;                         // integers: a drag started or focus came
    bool ended = false;                         // integers: that drag stopped or focus went
};

inline constexpr ui::Point chip_size{44, 28};
inline constexpr float small_chip_side = 24;
inline constexpr float chip_corner = 3;
inline constexpr float popup_grid_columns = 8;
inline constexpr float popup_grid_spacing = 2;
inline constexpr float popup_grid_max_height = 208;
inline constexpr float popup_row_pitch = small_chip_side + popup_grid_spacing;
inline constexpr ui::Rgba chip_fill = WINDOW_FILL;
inline constexpr ui::Rgba chip_hover_fill = WIDGET_FILL;
inline constexpr ui::Rgba chip_border = BORDER;
inline constexpr ui::Rgba chip_glyph_colour = TEXT;
inline constexpr ui::Rgba chip_selected_stroke = ACCENT;

// ---- Integers ----

// The number as shown: "12", "12°", "12%" or "1.00" for hundredths.
std::string int_field_text(std::int32_t value, core::ParamUnit unit);
// The number as the box offers it for typing: without a unit sign.
std::string int_edit_text(std::int32_t value, core::ParamUnit unit);
// A typed number: hundredths through parse_hundredths, else a whole number
// with white space around it; none leaves the value as it was.
std::optional<std::int64_t> parse_int_field_text(std::string_view text, core::ParamUnit unit);
// Held within min..max and rounded to whole steps counted from min.
std::int32_t fit_int_value(std::int64_t value, const core::ParamDescriptor& descriptor);
// The slider's width: what is left after 80 points for the box, at least 24.
float int_slider_width(float available);

// What the slider and the number box reported this frame.
struct IntFieldEvents {
    bool began = false;
    bool ended = false;
    std::int32_t value = 0;  // the widgets' value after this frame
};
FieldOutcome int_field_outcome(std::int32_t passed, const IntFieldEvents& events);

// ---- Chips and their popups ----

// A click on a chip: its popup opens, or closes when it was open.
void toggle_chip_popup(EffectFieldsState& state, std::uint64_t field_id);
// After the popup: a close by the toolkit (outside click, Escape) or a
// chosen cell leaves no popup open.
void settle_chip_popup(EffectFieldsState& state, std::uint64_t field_id, bool closed, bool chosen);

// Rows of eight cells.
std::size_t popup_grid_rows(std::size_t items);
// The full height of the rows, so that the scroll bar stays right.
float popup_grid_height(std::size_t rows);
// The rows [first, last) that meet the visible part from top to bottom.
struct PopupRows {
    std::size_t first = 0;
    std::size_t last = 0;
    friend bool operator==(const PopupRows&, const PopupRows&) = default;
};
PopupRows popup_visible_rows(float top, float bottom, std::size_t rows);

// The 36 x 20 swatch of a colour chip; filled only for an index within the palette.
void paint_colour_chip_swatch(ui::Painter& painter, ui::Rect chip, const core::Palette& palette, core::ColorId index);
void paint_chip(ui::Painter& painter, ui::Rect rect, bool hovered);
void paint_small_chip(ui::Painter& painter, ui::Rect rect, bool hovered, bool selected);

// The chip's text for a glyph value: "Glyph {}" for a glyph the font has, else empty.
std::string glyph_chip_text(const core::Font& font, const core::GlyphParam& value);

// ---- Choices ----

// The width of one button per option in a row.
float choice_row_width(std::span<const float> text_widths, float padding_x, float spacing);
// A click on an option: a new value unless it is the current one.
std::optional<core::ParamValue> choice_clicked(std::uint8_t current, std::size_t clicked);

// ---- ImGui ----

// Whether a click on a popup's button counts. The toolkit closes a popup
// when a press goes down outside it, also on the button that opened it; the
// click that press ends must then not open it again.
bool popup_button_click_counts(std::uint32_t popup_id, const ButtonResponse& button);
// A side window as a modal over a dimmed backdrop (black at alpha 100),
// filling the rectangle, with no title bar; true when its contents are to be
// drawn (then EndPopup follows).
bool begin_rect_modal(const char* id, ui::Rect rect, float padding, float rounding);

ButtonResponse chip_button(std::string_view label, std::string_view text, std::string_view tooltip);
ButtonResponse small_chip_button(std::string_view text, bool selected);

// The editor of one parameter; `label` is already in the current language.
// The caller disables the region when the field must not react.
FieldOutcome show_effect_fields(EffectFieldsState& state, const GlyphPass& pass, std::uint64_t field_id,
                                std::string_view label, const core::ParamDescriptor& descriptor,
                                const core::ParamValue& value, const core::Document& document);

}  // namespace quillmere::app
