#pragma once
// The value chip of the options bar's first section: an icon and a number in
// a rounded box that opens a popup under it and turns with the wheel; the
// record the App keeps for the bar between passes; and the sizes and key
// texts the bar's sections share.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/widgets/stepper.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {

// Which chip showed its popup last.
enum class ChipNumber : std::uint8_t { Brush = 0, Thickness = 1, Gradient = 2 };

struct ToolOptionsState {
    StepperState stepper;  // every stepper and wheel of the bar
    GlyphCache ramp_glyphs;  // the gradient popup's ramp strip only
    ChipNumber last_chip = ChipNumber::Brush;
    GlyphPass glyph_pass;  // this pass's textures and count, set by the bar
    bool escape_taken = false;  // a chip popup closed on Escape in this pass
};

// Not inside a disabled region.
bool region_enabled();

inline constexpr float chip_margin = 3.0f;
inline constexpr float chip_icon_column = 18.0f;
inline constexpr float chip_value_left = 24.0f;
inline constexpr float chip_radius = 3.0f;
inline constexpr float least_interactive_height = 18.0f;

// "00" in the body text, plus 27.
float chip_width_for(float two_digits_width);
float value_chip_width();
// "Glyph", "Color", "Backgr." in the current language.
std::array<std::string, 3> writes_labels();
// The tallest text plus the vertical button padding twice, at least 18.
float row_height_for(float tallest_text, float padding_y);
float option_row_height();

// The first key of smaller-brush and of larger-brush (slot B when A is empty).
struct BrushKeys {
    std::optional<std::string> smaller;
    std::optional<std::string> larger;
};
BrushKeys brush_key_labels();

// The box colours of a chip, by whether its popup is open; also the toggle
// look of the bar's buttons, by on or off.
struct ChipLook {
    ui::Rgba fill;
    ui::Rgba border;
    ui::Rgba ink;
};
ChipLook chip_look(bool open);
// Faded by ImGui's style alpha, which a disabled region lowers.
ChipLook faded(ChipLook look, float alpha);
ChipLook chip_look_now(bool open);

// The hover text: "label: description ([ / ])", no keys unless both actions have one.
std::string value_chip_tooltip(std::string_view label, const text::TextId& description);

// Box, border drawn inside, icon in its column and the value at 24 points.
void paint_chip_box(ui::Painter& painter, ui::Rect rect, const ChipLook& look);
void paint_value_chip(ui::Painter& painter, ui::Rect rect, Icon icon, std::uint8_t value, const ChipLook& look);

// The response of a chip and whether its popup is open.
struct ChipResponse {
    ButtonResponse button;
    bool popup_open = false;
};

// The ImGui identity every chip of the size section shares.
inline constexpr const char* size_chip_id = "size-chip";

ChipResponse value_chip(Icon icon, std::uint8_t value, std::string_view label, const text::TextId& description);
// The gradient chip's box: the same place and popup with an icon alone.
ChipResponse icon_chip(Icon icon, std::string_view label, std::string_view tooltip);

// Whether the popup must shut before this pass: a disabled section, or another chip showed it last.
bool chip_popup_must_close(bool enabled, ChipNumber last, ChipNumber n);
// A wheel or stepper value as the bar stores it: 0 becomes 1, at most 20.
std::uint8_t stored_size(std::uint32_t v);

// Where a wheel-driven chip reads and stores its value.
struct ChipWheel {
    std::uint8_t value = 1;
    std::function<void(std::uint8_t)> store;
};

// The popup rules shared by the three chips. `enabled` is the section's.
void show_chip_popup(const ChipResponse& chip, ToolOptionsState& state, ChipNumber n, bool enabled,
                     std::optional<ChipWheel> wheel, const std::function<void()>& content);

}  // namespace quillmere::app
