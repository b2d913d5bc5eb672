#pragma once
// Mirror copies of drawn cells across the drawing's mirror axes, and the
// choice of which copy writes a cell that several copies reach, so that each
// side of an axis shows its own copy and a stroke does not flicker between
// copies as it goes on.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

// Positions in half cells: column x mirrors to x' = axis - 1 - x.
struct MirrorAxes {
    std::optional<std::uint32_t> left_right;
    std::optional<std::uint32_t> top_bottom;
};

MirrorAxes mirror_axes(const Document& document);

// 0 the cell itself, 1 left-right, 2 top-bottom, 3 both.
using MirrorVariant = std::uint8_t;

// A cell to write with the brush variant of its copy.
struct StrokeCell {
    CellPos at;
    MirrorVariant variant = 0;
    friend constexpr bool operator==(const StrokeCell&, const StrokeCell&) = default;
};

struct MirrorCopy {
    MirrorVariant variant = 0;
    std::vector<CellPos> cells;
};

struct MirrorPoint {
    CellPos at;
    MirrorVariant variant = 0;
    Cell cell;
};

// 0 always, then 1, 2 and 3 as the axes allow.
std::vector<MirrorVariant> mirror_variants(const MirrorAxes& axes);

// The position mirrored by the variant; a column or row past the 32-bit
// range stops at its largest value.
CellPos mirror_position(const MirrorAxes& axes, MirrorVariant variant, CellPos at);

std::vector<MirrorCopy> mirror_expand(const MirrorAxes& axes, std::span<const CellPos> cells);

// Each copy of the cell that lies inside the cel, with the cel's cell there.
std::vector<MirrorPoint> mirror_points(const MirrorAxes& axes, CellPos at, const Grid& cel);

// Every reached cell once, in first-reached order, with the copy that writes
// it. Cells written by their own side's copy join the claimed set, and a
// claimed cell is never taken by another copy later.
std::vector<StrokeCell> resolve_mirror_copies(const MirrorAxes& axes, CellPos origin,
                                              std::span<const MirrorCopy> copies, std::set<CellPos>& claimed);
// The same against cells claimed before (none without a set), claiming
// none: what a stroke would write next, or a one-off shape or fill.
std::vector<StrokeCell> resolve_mirror_copies(const MirrorAxes& axes, CellPos origin,
                                              std::span<const MirrorCopy> copies,
                                              const std::set<CellPos>* claimed = nullptr);

}  // namespace quillmere::core
