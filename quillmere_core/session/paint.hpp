#pragma once
// Writing the brush into the current cel: the paint merge through the write
// channels, the brush in its four mirror variants, and the pencil and eraser
// steps of a running stroke, each step one SetCells joining the stroke's
// open record so that the whole stroke is one undo step.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/mirror.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/colours.hpp"

namespace quillmere::core {

struct WriteChannels {
    bool glyph = true;
    bool colour = true;
    bool background = true;
};

WriteChannels write_channels(const Session& session);

// The brush by mirror variant, with the channels it is written through.
struct BrushVariants {
    std::array<PaintCell, 4> cells;
    WriteChannels channels;
};

// The old cell with the new one written over it through the channels.
Cell paint_merge(const Cell& old, const PaintCell& brush, WriteChannels channels);

// Settles the colour picks the cells will use.
BrushVariants brush_variants(Session& session, std::span<const StrokeCell> cells);

// A cell to be written with its own brush cell (a box glyph, a gradient step).
struct PaintTarget {
    CellPos at;
    PaintCell brush;
};

// One SetCells for the current layer at the frame holding the cells the
// merge changes, row by row; none on a layer that may not be edited, without
// a cel, or when nothing changes. A later target of a position wins.
std::optional<Op> paint_targets(const Session& session, std::uint64_t frame, std::span<const PaintTarget> targets,
                                WriteChannels channels);
std::optional<Op> paint_cells(const Session& session, std::uint64_t frame, std::span<const StrokeCell> cells,
                              const BrushVariants& brush);
// The cells of one mirror copy, all written with its variant.
std::optional<Op> paint_copy(const Session& session, std::uint64_t frame, std::span<const CellPos> cells,
                             MirrorVariant variant, const BrushVariants& brush);

// The points widened by the tool's tip: the pencil's for tool 0, the
// eraser's for tool 1; any other tool leaves them as they are.
std::vector<CellPos> stamp_brush_tip(const Session& session, std::uint8_t tool, std::span<const CellPos> points);

// The cells one step of the running pencil or eraser stroke writes; empty
// when no tool stroke runs.
std::vector<StrokeCell> expand_stroke_points(Session& session, std::span<const CellPos> points);

// What a pencil or eraser would touch at the hover cell, with the copy that
// would write each cell; changes nothing.
std::vector<StrokeCell> brush_preview_cells(const Session& session, CellPos hover);

void paint_at_points(Session& session, std::span<const CellPos> points);
void erase_at_points(Session& session, std::span<const CellPos> points);

}  // namespace quillmere::core
