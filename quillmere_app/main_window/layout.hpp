#pragma once
// The main window, laid out once per pass: seven panels in a fixed order,
// each taking its strip from the space the earlier ones left (top bar,
// status bar, tools, the bottom panel, colours, glyphs), and the central
// area with the options bar, the canvas and the selection bar. The panels
// whose contents are built elsewhere stay empty here until they are.
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"

namespace quillmere::app {

struct App;

inline constexpr float bar_least_height = 20.0f;
inline constexpr float tools_width = 48.0f;
inline constexpr float colors_width = 169.0f;
inline constexpr float glyphs_width = 280.0f;
inline constexpr float timeline_least_height = 150.0f;
inline constexpr float layers_least_height = 82.0f;

// The bottom panel in its two forms.
struct BottomPanel {
    std::string_view id;  // "timeline" or "layers"
    float least = 0;
    float greatest = 0;
    float height = 0;
};
BottomPanel bottom_panel(bool frames_band, float remembered, float free_height);

struct PanelRects {
    ui::Rect top_bar;
    ui::Rect status_bar;
    ui::Rect tools;
    ui::Rect bottom;
    ui::Rect colors;
    ui::Rect glyphs;
    ui::Rect central;
    // Where the fonts, big-text and filters windows open: from the glyphs
    // column's left edge to the window's right edge, between the bars.
    ui::Rect placement;
};
PanelRects place_panels(ui::Size window, float top_height, float status_height, float bottom_height);

// What the panels reported in one pass; the first in layout order wins.
struct PanelReports {
    std::optional<Action> top_bar;
    std::optional<Action> status_bar;
    std::optional<Action> tools;
    std::optional<Action> glyphs;  // the glyph grid's fonts button
    std::optional<Action> selection_bar;
    bool selection_menu_request = false;
};
std::optional<Action> winning_action(const PanelReports& reports);

// Whether the canvas takes pointer input in this pass.
struct CanvasBlockers {
    bool playing = false;
    bool workshop_open = false;
    bool reference_window_open = false;
    bool cell_shape_popup_open = false;
};
bool canvas_takes_input(const CanvasBlockers& blockers);

struct LayoutResult {
    std::optional<Action> action;
    PanelRects panels;
};

// One pass of the main window in the current ImGui frame.
LayoutResult layout_main_window(App& app, ui::Tick& frame, std::optional<std::string_view> backup_failure);

}  // namespace quillmere::app
