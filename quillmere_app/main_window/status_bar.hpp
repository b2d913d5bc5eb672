#pragma once
// The strip along the bottom of the main window: at the left, one row of
// short texts (the cell under the pointer, what the tools write and reach,
// the last paste, crop and refusal notes, a backup failure); at the right,
// the grid and transparency toggles and the zoom buttons around the zoom
// label. Only the zoom buttons report an Action.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/main_window/tools_panel.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float status_button_side = 20.0f;
inline constexpr float status_separator_spacing = 6.0f;
inline constexpr ui::Rgba status_amber = AMBER;
inline constexpr ui::Rgba status_red = DANGER;

// Set by a crop of the canvas; shown while the change counter stays where
// the resize left it.
struct CropNotice {
    bool cropped = false;
    std::uint64_t edit_count = 0;
};

enum class StatusTone : std::uint8_t { Plain, Amber, Red };
struct StatusItem {
    std::string text;
    StatusTone tone = StatusTone::Plain;
    friend bool operator==(const StatusItem&, const StatusItem&) = default;
};

// "12, 7" within -1024..1024 both ways, else empty.
std::string hover_cell_text(std::optional<core::CellPos> hover);
// The box the hover text always takes: what "-1024, -1024" needs.
std::string_view widest_hover_text();

// What the status row reads beside the Session.
struct StatusInputs {
    std::optional<core::CellPos> hover;
    std::optional<CropNotice> crop;
    std::optional<std::string> swatch_usage;  // swatch_usage_text's answer
    std::optional<std::string_view> backup_failure;
    const ShortcutLabels* keys = nullptr;  // none: no keys bound
};

// The texts after the hover cell, left to right.
std::vector<StatusItem> status_items(const core::Session& session, const StatusInputs& inputs);

// "N cells use this swatch" while a palette colour is edited, counted once
// per edited index into the colour column's cache; none (and the cache
// cleared) otherwise.
std::optional<std::string> swatch_usage_text(ColorColumnState& column, const core::Session& session);

// The width left to the status texts at the row's left.
float status_texts_width(float available, float spacing, float widest_zoom_label);

enum class StatusControl : std::uint8_t { Grid, Transparency, ZoomOut, ZoomLabel, ZoomIn };
inline constexpr std::size_t status_control_count = 5;

struct StatusBarPass {
    std::array<ui::Rect, status_control_count> controls{};
    float texts_width = 0;
    const ui::Rect& rect(StatusControl c) const { return controls[static_cast<std::size_t>(c)]; }
};

// Draws the row in the current window. The grid and transparency toggles
// flip the canvas view's flags; `result` takes 96 or 97 when a zoom button
// was clicked and is left alone otherwise.
StatusBarPass show_status_bar(std::optional<Action>& result, const core::Session& session, CanvasView& canvas,
                              const CanvasState& view, ColorColumnState& column,
                              std::optional<std::string_view> backup_failure, const ShortcutLabels& keys,
                              std::optional<CropNotice> crop);

}  // namespace quillmere::app
