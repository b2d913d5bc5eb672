#pragma once
// The gradient tool's shading: every cell of the regions it fills gets a
// character of the ramp, ordered by ink in the drawing's own font, chosen by
// the cell's place along the drag (linear) or its distance from the press
// (radial), with a 4 x 4 ordered dither blending neighbouring steps. Each
// mirror copy of the region gets the gradient mirrored, its glyphs flipped.
#include <cstdint>
#include <vector>

#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/mirror.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// One shaded cell: its canvas position, the mirror copy it belongs to and
// the ramp glyph it takes.
struct GradientCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    MirrorVariant variant = 0;
    GlyphId glyph = 0;
    friend constexpr bool operator==(const GradientCell&, const GradientCell&) = default;
};

// The rectangle of the canvas to shade, in cells.
struct GradientArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The whole canvas of the session's drawing.
GradientArea whole_canvas_area(const Session& session);

// The shaded cells in row-major order; empty when the ramp has fewer than two
// characters the font has, or when no region is given. Reads the session's
// ramp, shape and dither and the drawing's mirror axes, font and cell shape.
std::vector<GradientCell> gradient_cells(const Session& session, const GradientRegions& regions,
                                         CellPos start, CellPos end, GradientArea area);

}  // namespace quillmere::core
