#pragma once
// Filters: a colour or glyph effect used once on the current layer's cells
// instead of living on its effect stack. While one is previewed the drawing
// is unchanged and the canvas draws the changed cells over the layer; Apply
// writes it as one undo step and ends the preview. The reach is the
// selection (or the whole cel) in the current frame, or in every frame.
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_core/effects.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// The refusal of a filter: FilterLayerLocked or FilterGlyphMissing.
using FilterRefusal = std::optional<NoticeKind>;

// A rectangle of cel cells.
struct CellRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The filter becomes the kind with every parameter at its default, on the
// current frame only. Only the colour and glyph kinds are filters: any other
// kind is refused (false) and the previewed filter stays.
bool start_filter(Session& session, EffectKind kind);

// Cancel: the preview ends and the drawing stays as it was.
void cancel_filter(Session& session);

// New values from the parameter fields, accepted only when they fit the
// previewed filter's kind; colours past the palette become colour 0.
bool set_filter_params(Session& session, const EffectValues& values);

FilterRefusal check_filter_target(const Session& session);

// The cells of the current cel inside the rectangle that the filter would
// change, with their new look, row by row.
std::vector<PlacedCell> filter_preview_cells(const Session& session, CellRect rect);

// Writes the filter into the drawing as one undo step and ends the preview.
// A refusal raises its notice and leaves the filter previewed.
FilterRefusal apply_filter(Session& session);

}  // namespace quillmere::core
