#pragma once
// The canvas's previews of what a gesture would write before it is written:
// the shape, box or gradient being dragged, the pencil or eraser tip under
// the pointer, and the filter being tried. Each cell is composed with the
// layers above and below the current one and painted over the frame
// texture. The cells are worked out before painting (the glyph textures are
// looked up then); painting only reads the list.
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_app/canvas/canvas_overlay/backdrop.hpp"
#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/filters.hpp"

namespace quillmere::app {

// One cell of a gesture preview, in cel coordinates.
struct GesturePreviewCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t variant = 0;  // the mirror copy's brush glyph
    std::optional<core::GlyphId> glyph;
};

// The layers composition shows at the current frame, from the top down.
std::vector<core::LayerSampler> visible_layer_samplers(const core::Session& session);

// The cel cells that show inside the clip, or none.
std::optional<core::CellRect> visible_cell_rect(const core::Session& session, ui::Rect document, ui::Rect clip);

// The composed look of cel cell (x, y), the current layer showing `look`
// when one is given.
core::PreviewCell preview_cell_look(const core::Session& session, const std::vector<core::LayerSampler>& samplers,
                                    std::int32_t x, std::int32_t y, const std::optional<core::PreviewCell>& look);

// Scaled or turned layers show no preview; pure shifts pass.
bool previews_shown(const core::Session& session);

// The gesture's cells: the running shape, box or gradient, else the brush tip
// at the hover cell.
std::vector<GesturePreviewCell> gesture_preview_cells(const core::Session& session, ui::Rect document, ui::Rect clip,
                                                      std::optional<core::CellPos> hover);

// One composed cell ready to paint.
struct PreviewTile {
    ui::Rect cell;
    core::PreviewCell look;
    std::optional<GlyphSlot> glyph;
    ui::Rect glyph_rect;
};
struct PreviewPaint {
    std::vector<PreviewTile> tiles;
};

PreviewPaint prepare_preview_cells(const core::Session& session, ui::Rect document, ui::Rect clip,
                                   std::optional<core::CellPos> hover, std::uint8_t cell_shape, GlyphCache& cache,
                                   const GlyphPass& pass);

void paint_preview_cells(ui::Painter& painter, const PreviewPaint& paint, const Backdrop& backdrop,
                         const core::Font& font, float pixels_per_point);

}  // namespace quillmere::app
