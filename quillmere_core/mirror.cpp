#include "quillmere_core/mirror.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace quillmere::core {
namespace {

std::int32_t mirror_coordinate(std::uint32_t axis, std::int32_t v) {
    const std::int64_t mirrored = std::int64_t{axis} - 1 - v;
    return static_cast<std::int32_t>(std::min<std::int64_t>(mirrored, std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t pos_key(CellPos p) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) | static_cast<std::uint32_t>(p.y);
}

// 1 when the cell lies across the axis from the origin; a cell on the axis
// counts as the origin's side.
std::uint8_t other_side(std::optional<std::uint32_t> axis, std::int32_t origin, std::int32_t v) {
    if (!axis) return 0;
    const std::int64_t a = *axis;
    const bool origin_before = 2 * std::int64_t{origin} < a;
    const std::int64_t twice = 2 * std::int64_t{v} + 1;
    if (twice == a) return 0;
    return (twice < a) != origin_before ? 1 : 0;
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
    for (const MirrorVariant variant : mirror_variants(axes)) {
        const CellPos mirrored = mirror_position(axes, variant, at);
        if (const auto cell = grid_cell(cel, mirrored.x, mirrored.y)) out.push_back({mirrored, variant, *cell});
    }
    return out;
}

std::vector<StrokeCell> resolve_mirror_copies(const MirrorAxes& axes, CellPos origin,
                                              std::span<const MirrorCopy> copies, std::set<CellPos>& claimed) {
    std::vector<CellPos> order;
    std::unordered_map<std::uint64_t, std::uint8_t> reached;  // cell -> bit per copy
    for (const MirrorCopy& copy : copies) {
        const auto bit = static_cast<std::uint8_t>(1U << (copy.variant & 3U));
        for (const CellPos& at : copy.cells) {
            auto [entry, inserted] = reached.try_emplace(pos_key(at), 0);
            if (inserted) order.push_back(at);
            entry->second |= bit;
        }
    }

    std::vector<StrokeCell> out;
    out.reserve(order.size());
    for (const CellPos& at : order) {
        const std::uint8_t copies_here = reached[pos_key(at)];
        const auto side = static_cast<std::uint8_t>(other_side(axes.left_right, origin.x, at.x) |
                                                    (other_side(axes.top_bottom, origin.y, at.y) << 1));
        if ((copies_here >> side) & 1U) {
            claimed.insert(at);
            out.push_back({at, side});
            continue;
        }
        if (claimed.contains(at)) continue;
        for (const std::uint8_t flip : {1, 2, 3}) {
            const auto variant = static_cast<std::uint8_t>(side ^ flip);
            if ((copies_here >> variant) & 1U) {
                out.push_back({at, variant});
                break;
            }
        }
    }
    return out;
}

}  // namespace quillmere::core
