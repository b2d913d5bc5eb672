/*
 * Works out where drawn cells land when mirrored, and which of several overlapping copies writes a
 * cell. mirror_expand makes one copy of the cells for each variant the axes allow;
 * resolve_mirror_copies then reduces such copies to at most one entry per position, judged by
 * which side of the axes the position lies on as seen from the origin. The claimed set belongs to
 * the caller and is what carries the choice from one call to the next.
 */
#include "quillmere_core/mirror.hpp"

#include <algorithm>
#include <limits>

namespace quillmere::core {
namespace {

// An axis of 10 sends 3 to 6 and 6 back to 3. The sum is taken in 64 bits and clamped only at the
// top: even axis 0 with the largest v gives just the smallest 32-bit value.
std::int32_t mirror_coordinate(std::uint32_t axis, std::int32_t v) {
    const std::int64_t mirrored = std::int64_t{axis} - 1 - v;
    return static_cast<std::int32_t>(std::min<std::int64_t>(mirrored, std::numeric_limits<std::int32_t>::max()));
}

// 1 when the cell lies across the axis from the origin; a cell on the axis
// counts as the origin's side.
std::uint8_t other_side(std::optional<std::uint32_t> axis, std::int32_t origin, std::int32_t v) {
    if (!axis) return 0;
    const std::int64_t a = *axis;
    // An origin on the axis itself counts as before it: with axis 7, origin 3 gives 6 < 7.
    const bool origin_before = 2 * std::int64_t{origin} < a;
    // The cell's centre in half cells, the unit of the axis: with axis 7, column 2 gives 5, column
    // 3 gives 7 and is on the axis, column 4 gives 9.
    const std::int64_t twice = 2 * std::int64_t{v} + 1;
    if (twice == a) return 0;
    return (twice < a) != origin_before ? 1 : 0;
}

// Each reached cell is distinct, so cells claimed while resolving never
// change the outcome: only those claimed before are consulted.
std::vector<StrokeCell> resolve_copies(const MirrorAxes& axes, CellPos origin, std::span<const MirrorCopy> copies,
                                       const std::set<CellPos>* claimed_before, std::set<CellPos>* claim) {
    const bool consult = claimed_before && !claimed_before->empty();
    std::vector<StrokeCell> out;
    const auto resolve = [&](CellPos at, std::uint8_t copies_here) {
        // Bit 0 means across the left-right axis and bit 1 across the top-bottom one, so side is
        // also the number of the variant that carries a cell from the origin's side to this one.
        const auto side = static_cast<std::uint8_t>(other_side(axes.left_right, origin.x, at.x) |
                                                    (other_side(axes.top_bottom, origin.y, at.y) << 1));
        if ((copies_here >> side) & 1U) {
            if (claim) claim->insert(at);
            out.push_back({at, side});
            return;
        }
        // Tested only after the own side's copy had its chance, so that copy may write a claimed
        // cell again while the others are held back.
        if (consult && claimed_before->contains(at)) return;
        // Tries the copy that differs left-right, then top-bottom, then in both: a cell on side 1
        // reached by variants 0 and 3 takes 0.
        for (const std::uint8_t flip : {1, 2, 3}) {
            const auto variant = static_cast<std::uint8_t>(side ^ flip);
            if ((copies_here >> variant) & 1U) {
                out.push_back({at, variant});
                return;
            }
        }
    };

    // One copy whose cells go forward row by row (a fill without mirrors)
    // reaches each of them once, by that copy alone.
    if (copies.size() == 1 && row_major_ascending(copies.front().cells)) {
        const MirrorCopy& copy = copies.front();
        const auto bit = static_cast<std::uint8_t>(1U << (copy.variant & 3U));
        out.reserve(copy.cells.size());
        for (const CellPos& at : copy.cells) resolve(at, bit);
        return out;
    }

    std::size_t total = 0;
    for (const MirrorCopy& copy : copies) total += copy.cells.size();
    std::vector<CellPos> positions;
    std::vector<std::uint8_t> bits;  // a bit per copy
    positions.reserve(total);
    bits.reserve(total);
    // The two lists stay in step, entry for entry, and the order of the copies decides which cells
    // come first.
    for (const MirrorCopy& copy : copies) {
        positions.insert(positions.end(), copy.cells.begin(), copy.cells.end());
        bits.insert(bits.end(), copy.cells.size(), static_cast<std::uint8_t>(1U << (copy.variant & 3U)));
    }
    const std::vector<MarkedPos> reached = first_seen_positions(positions, bits);
    out.reserve(reached.size());
    for (const auto& [at, copies_here] : reached) resolve(at, copies_here);
    return out;
}

}  // namespace

MirrorAxes mirror_axes(const Document& document) { return MirrorAxes{document.mirror_x, document.mirror_y}; }

std::vector<MirrorVariant> mirror_variants(const MirrorAxes& axes) {
    std::vector<MirrorVariant> out{0};
    if (axes.left_right) out.push_back(1);
    if (axes.top_bottom) out.push_back(2);
    if (axes.left_right && axes.top_bottom) out.push_back(3);
    return out;
}

CellPos mirror_position(const MirrorAxes& axes, MirrorVariant variant, CellPos at) {
    if ((variant & 1U) != 0 && axes.left_right) at.x = mirror_coordinate(*axes.left_right, at.x);
    if ((variant & 2U) != 0 && axes.top_bottom) at.y = mirror_coordinate(*axes.top_bottom, at.y);
    return at;
}

// Entry i of each copy is the mirror of cells[i]; duplicates and positions outside the canvas are
// kept.
std::vector<MirrorCopy> mirror_expand(const MirrorAxes& axes, std::span<const CellPos> cells) {
    std::vector<MirrorCopy> out;
    for (const MirrorVariant variant : mirror_variants(axes)) {
        MirrorCopy copy{variant, {}};
        copy.cells.reserve(cells.size());
        for (const CellPos& at : cells) copy.cells.push_back(mirror_position(axes, variant, at));
        out.push_back(std::move(copy));
    }
    return out;
}

std::vector<MirrorPoint> mirror_points(const MirrorAxes& axes, CellPos at, const Grid& cel) {
    std::vector<MirrorPoint> out;
    // A cell on an axis comes out once per variant at the same position, as nothing merges them
    // here.
    for (const MirrorVariant variant : mirror_variants(axes)) {
        const CellPos mirrored = mirror_position(axes, variant, at);
        if (const auto cell = grid_cell(cel, mirrored.x, mirrored.y)) out.push_back({mirrored, variant, *cell});
    }
    return out;
}

std::vector<StrokeCell> resolve_mirror_copies(const MirrorAxes& axes, CellPos origin,
                                              std::span<const MirrorCopy> copies, std::set<CellPos>& claimed) {
    return resolve_copies(axes, origin, copies, &claimed, &claimed);
}

std::vector<StrokeCell> resolve_mirror_copies(const MirrorAxes& axes, CellPos origin,
                                              std::span<const MirrorCopy> copies,
                                              const std::set<CellPos>* claimed) {
    return resolve_copies(axes, origin, copies, claimed, nullptr);
}

}  // namespace quillmere::core
