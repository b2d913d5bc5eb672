#pragma once
// Sections 2 to 5 of the options bar: which paint channels the painting
// tools write, how far Fill, the gradient and the magic wand reach, whether
// shapes are filled, and the two mirror axes. Each draws into the area the
// bar hands it; the widths are what the bar breaks its rows by.
#include <array>
#include <cstdint>
#include <optional>

#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/main_window/options_bar/value_chip.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float option_toggle_side = 30.0f;
inline constexpr float writes_button_gap = 3.0f;
inline constexpr float mirror_gap = 3.0f;
inline constexpr float check_icon_width = 14.0f;
inline constexpr float check_icon_spacing = 4.0f;

enum class WriteChannel : std::uint8_t { Glyph = 0, Colour = 1, Background = 2 };

// The channel flipped, unless that would turn the last one off; an accepted
// change clears the colour-alone note. True when it changed the channels.
bool flip_write_channel(core::Session& session, WriteChannel channel);
bool write_channel_on(const core::Session& session, WriteChannel channel);

// B x 3 + (Writes + s) + 6, B the widest label plus the padding twice.
float writes_button_width(const std::array<float, 3>& label_widths, float padding_x);
float writes_width_for(const std::array<float, 3>& label_widths, float writes_label, float spacing, float padding_x);
float writes_width();
// Fill + s, then each of Local, All, Frames as 14 + 4 + its text, s between.
float fill_reach_width_for(float fill_label, const std::array<float, 3>& choice_labels, float spacing);
float fill_reach_width();

// Frames takes clicks only with the reach everywhere and Fill on a button.
bool frames_active(const core::Session& session, bool fill_on_button);
// The note the inactive Frames box shows: only for a section active for the
// gradient or the magic wand alone.
bool frames_shows_note(bool section_enabled, bool frames_is_active, bool fill_on_button);

// The axis after its toggle: off when on, else at the centre n (half cells).
std::optional<std::uint32_t> toggled_axis(std::optional<std::uint32_t> axis, std::uint32_t cells);
bool toggle_mirror_left_right(core::Session& session);
bool toggle_mirror_top_bottom(core::Session& session);

// The shared toggle look: fill, inside border, label or icon.
void paint_toggle_box(ui::Painter& painter, ui::Rect rect, const ChipLook& look);

void writes_options(core::Session& session, ui::Rect area);
void fill_reach_options(core::Session& session, ui::Rect area, bool fill_on_button, text::TextIdKind frames_note);
void filled_option(core::Session& session, ui::Rect area);
void mirror_options(core::Session& session, ui::Rect area);
// A 30 x 30 toggle at the cursor.
ButtonResponse option_toggle(Icon icon, std::string_view name, std::string_view tooltip, bool selected);

}  // namespace quillmere::app
