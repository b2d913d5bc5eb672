#pragma once
// The workshop window: its three columns over the application window, the
// preview painted exactly over the canvas at the canvas's own zoom and pan
// (with the source picture while compare is held, and a click that selects
// a shade), the preview texture, and the selected shade's details.
#include <cstdint>
#include <optional>
#include <utility>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/workshop/state.hpp"
#include "quillmere_app/workshop/workshop.hpp"

namespace quillmere::app {

struct App;

// Side columns of 240 to 478 points and the preview between them.
struct WorkshopColumns {
    ui::Rect left;
    ui::Rect middle;
    ui::Rect right;
};
WorkshopColumns split_columns(ui::Rect content);

// The preview cell under a point of the drawing rectangle; none outside it
// or beyond the preview's grid.
std::optional<std::pair<std::uint32_t, std::uint32_t>> preview_cell_at(ui::Rect drawing, std::uint32_t columns,
                                                                       std::uint32_t rows, ui::Point point,
                                                                       const PreviewState& preview);

// A click on the preview: the cell's shade selected unless it is empty.
void select_preview_cell(Workshop& workshop, App& app, std::uint32_t column, std::uint32_t row);

BodyResult workshop_body(ui::Tick& frame, Workshop& workshop, App& app);

// The preview texture rebuilt from the preview's selection.
void preview_image(Workshop& workshop, App& app);

// The selected shade's positions, candidates, nearby shapes and highlight.
void shade_details(Workshop& workshop, App& app);

// No shade selected any more: its details go, its highlight texture too.
void clear_selected_shade(Workshop& workshop, ui::Textures* textures);

// Every texture the workshop made.
void release_workshop_textures(Workshop& workshop, ui::Textures* textures);

}  // namespace quillmere::app
