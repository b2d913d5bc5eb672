/*
 * Flips, turns, scales and rotates a block of cells that floats over the drawing, lifting the
 * selection into one when nothing floats yet. Whole flips and quarter turns go through turn_clip,
 * which carries every cell to one new place. Handle transforms resample a kept base clip instead,
 * so a drag can pass through many angles and sizes without wearing the cells down. Both paths
 * write the session's floating paste, and a whole turn of a paste also drops that base, so the
 * next handle transform starts from the turned cells.
 */
#include "quillmere_core/session/selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <utility>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/mirror.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_copy.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/session/selection_parts.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_core/cell_geometry.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::core {

using namespace selection_parts;

namespace {

// --- Handle transforms ------------------------------------------------

struct Vote {
    Cell cell;
    std::uint32_t count = 0;
};

// The filled cell with the most votes; the earliest on a tie.
std::optional<Cell> winner(const std::vector<Vote>& votes) {
    const Vote* best = nullptr;
    for (const Vote& v : votes) {
        if (!best || v.count > best->count) best = &v;
    }
    return best ? std::optional<Cell>(best->cell) : std::nullopt;
}

// fmod keeps the sign of its input, so -90 has to be lifted to 270 here. A tiny negative angle can
// round up to 360 itself; that counts as four quarters, which the % 4 and % 2 of the callers
// reduce to none.
double angle_in_turn(double angle) {
    double a = std::fmod(angle, 360.0);
    if (a < 0.0) a += 360.0;
    return a;
}

}  // namespace

void transform_selection(Session& s, Turn turn) {
    if (!can_transform_selection(s)) return;
    const bool quarter = turn == Turn::RotateRight || turn == Turn::RotateLeft;
    if (!s.floating) {
        const Region selection = *s.selection;
        std::optional<Clip> clip = lift_selected_cells(s);
        if (!clip) return;
        std::int64_t x = selection.x;
        std::int64_t y = selection.y;
        // A quarter turn swaps width and height, so the corner shifts by half their difference to
        // hold the centre: a 6 by 2 block at (10, 10) has d = 2 and becomes 2 by 6 at (12, 8),
        // centred on (13, 11) both times.
        if (quarter) {
            const std::int64_t d = (std::int64_t{selection.width} - selection.height) / 2;
            x += d;
            y -= d;
        }
        s.floating = FloatingPaste{FloatingKind::Lifted, selection, turn_clip(*clip, turn), std::nullopt,
                                   clamp_offset(x), clamp_offset(y), std::nullopt};
        set_floating_down(s);
        return;
    }
    FloatingPaste& p = *s.floating;
    if (quarter) {
        // The division cuts toward zero, so 5 by 2 gives 1 and 2 by 5 gives -1; a right turn
        // followed by a left one therefore brings the block back to its corner.
        const std::int64_t d = (std::int64_t{p.content.width} - p.content.height) / 2;
        p.x = clamp_offset(std::int64_t{p.x} + d);
        p.y = clamp_offset(std::int64_t{p.y} - d);
    }
    p.content = turn_clip(p.content, turn);
    // The base still holds the cells from before this turn; kept, it would make the next handle
    // transform resample them and lose the turn.
    p.transform_base.reset();
    ++s.revision;
    ++s.floating_revision;
}

// Expresses a handle transform as whole flips and right turns. No value means the angle is not a
// multiple of 90 degrees; an empty list means the block stays upright and unflipped.
std::optional<std::vector<Turn>> turn_steps(HandleTransform t) {
    const double a = angle_in_turn(t.angle);
    const double q = std::round(a / 90.0);
    // Written as a negated test so that a NaN angle, for which every comparison is false, also
    // gives no value.
    if (!(std::abs(a - 90.0 * q) < 1e-9)) return std::nullopt;
    std::vector<Turn> steps;
    // Flips come before turns because the transform scales first and rotates second. An x scale of
    // -2 at 180 degrees gives one horizontal flip and two right turns; the size of the scale plays
    // no part.
    if (t.x_scale < 0.0) steps.push_back(Turn::FlipHorizontal);
    if (t.y_scale < 0.0) steps.push_back(Turn::FlipVertical);
    const int quarters = static_cast<int>(std::clamp(q, 0.0, 255.0)) % 4;
    for (int i = 0; i < quarters; ++i) steps.push_back(Turn::RotateRight);
    return steps;
}

// The scales, angle and dx, dy are totals measured from the base, not increments on the last call.
// Each target cell is mapped back into the base clip and takes the filled cell that most of its
// sample points hit.
void transform_floating_paste(Session& s, HandleTransform t, std::int32_t dx, std::int32_t dy) {
    if (!current_editable(s) || typing_text(s)) return;
    if (!s.floating) lift_selection(s);
    if (!s.floating) return;
    FloatingPaste& p = *s.floating;

    const CellGeometry geometry = cell_geometry(s.document);
    const double cw = geometry.width;
    const double ch = geometry.height;
    // The base is worked on as a copy and stored at the very end, so the returns below leave the
    // paste's content, place and base unchanged.
    HandleDragBase base = p.transform_base ? *p.transform_base : HandleDragBase{p.content, p.x, p.y, {}, 0, 0};
    const std::uint32_t w = base.clip.width;
    const std::uint32_t h = base.clip.height;
    if (w == 0 || h == 0) return;
    // The scales are divisors further down, both for the sample count and for the way back into
    // the clip, so zero and nearly zero are refused.
    const auto usable = [](double v) { return std::isfinite(v) && std::abs(v) >= 1e-6; };
    if (!usable(t.x_scale) || !usable(t.y_scale) || !std::isfinite(t.angle)) return;

    const double a = angle_in_turn(t.angle);
    const double q = std::round(a / 90.0);
    const bool whole_quarter = std::abs(a - 90.0 * q) < 1e-9;
    // Turned 90 degrees about its true centre, a 3 by 2 block of square cells would span x 0.5 to
    // 2.5 and y -0.5 to 2.5. With the centre half a cell further left it spans 0 to 2 and 0 to 3,
    // so source cells meet target cells exactly.
    const bool odd_quarter = static_cast<int>(std::clamp(q, 0.0, 255.0)) % 2 == 1;
    // An odd quarter turn of a block with an odd width-plus-height lands on the grid.
    const double cx = (whole_quarter && odd_quarter && cw == ch && (std::uint64_t{w} + h) % 2 == 1)
                          ? cw * (w / 2.0 - 0.5)
                          : cw * (w / 2.0);
    const double cy = ch * h / 2.0;
    const double turn = a * std::numbers::pi / 180.0;
    const double cos_t = std::cos(turn);
    const double sin_t = std::sin(turn);

    double minx = std::numeric_limits<double>::infinity();
    double maxx = -minx;
    double miny = minx;
    double maxy = -minx;
    // The turned corners give the bounding box. Rows grow downward, so a positive angle turns
    // clockwise, in agreement with Turn::RotateRight.
    for (const auto& [px, py] : {std::pair{0.0, 0.0}, std::pair{cw * w, 0.0}, std::pair{0.0, ch * h},
                                 std::pair{cw * w, ch * h}}) {
        const double ddx = (px - cx) * t.x_scale;
        const double ddy = (py - cy) * t.y_scale;
        const double x = ddx * cos_t - ddy * sin_t + cx;
        const double y = ddx * sin_t + ddy * cos_t + cy;
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    const std::int64_t nw = std::max<std::int64_t>(saturating_round<std::int64_t>((maxx - minx) / cw), 1);
    const std::int64_t nh = std::max<std::int64_t>(saturating_round<std::int64_t>((maxy - miny) / ch), 1);
    // Dividing the limit by nw avoids multiplying two possibly huge numbers; nw is at least 1 by
    // now, and the product taken below is within the limit.
    if (nw > static_cast<std::int64_t>(max_transformed_cells) ||
        nh > static_cast<std::int64_t>(max_transformed_cells / static_cast<std::uint64_t>(nw))) {
        return;
    }
    // The small nudge makes a box that starts halfway between two cells settle on the lower one,
    // whatever the last bits of the arithmetic say.
    const std::int64_t ox = saturating_round<std::int64_t>(minx / cw - 1e-7);
    const std::int64_t oy = saturating_round<std::int64_t>(miny / ch - 1e-7);
    // Shrinking needs several samples per target cell or source cells would be skipped: a scale of
    // 0.5 gives 2 by 2 samples, 0.3 gives 4 by 4. Enlarging needs one, and the cap of 8 bounds the
    // work at 64 per cell.
    const int n = static_cast<int>(
        std::clamp(std::ceil(std::max(1.0 / std::abs(t.x_scale), 1.0 / std::abs(t.y_scale))), 1.0, 8.0));

    const auto cells_count = static_cast<std::size_t>(nw * nh);
    std::vector<Cell> cells(cells_count);
    RegionBits bits((cells_count + 63) / 64, 0);
    bool any_inside = false;
    std::vector<Vote> votes;
    for (std::int64_t row = 0; row < nh; ++row) {
        for (std::int64_t col = 0; col < nw; ++col) {
            votes.clear();
            bool inside = false;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const double px = ((i + 0.5) / n + static_cast<double>(col + ox)) * cw - cx;
                    const double py = ((j + 0.5) / n + static_cast<double>(row + oy)) * ch - cy;
                    // The inverse mapping undoes the rotation first and the scale second. The
                    // nudge before floor keeps a result such as 2.9999999999 in cell 3.
                    const double sc = std::floor(((px * cos_t + py * sin_t) / t.x_scale + cx) / cw + 1e-7);
                    const double sr = std::floor(((py * cos_t - px * sin_t) / t.y_scale + cy) / ch + 1e-7);
                    // The range is tested while the values are still doubles, since converting one
                    // that does not fit an int32 is undefined.
                    if (!(sc >= 0.0 && sr >= 0.0 && sc < w && sr < h)) continue;
                    const auto c = static_cast<std::int32_t>(sc);
                    const auto r = static_cast<std::int32_t>(sr);
                    if (!region_contains(base.clip.region, c, r)) continue;
                    // Set before the filled test, so an empty cell of the base region still
                    // belongs to the new shape although it casts no vote.
                    inside = true;
                    const std::size_t from = static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c);
                    const Cell& cell = from < base.clip.cells.size() ? base.clip.cells[from] : Cell{};
                    if (!cell.is_filled()) continue;
                    auto vote = std::ranges::find_if(votes, [&cell](const Vote& v) { return v.cell == cell; });
                    if (vote == votes.end()) {
                        votes.push_back(Vote{cell, 1});
                    } else {
                        ++vote->count;
                    }
                }
            }
            if (!inside) continue;
            const auto at = static_cast<std::size_t>(row * nw + col);
            if (std::optional<Cell> won = winner(votes)) cells[at] = *won;
            // One bit per target cell in row order, 64 to a word: cell 70 is bit 6 of word 1. A
            // marked cell without a winner stays empty but is part of the block.
            bits[at / 64] |= std::uint64_t{1} << (at % 64);
            any_inside = true;
        }
    }
    if (!any_inside) return;

    // Characters turn only by whole quarter turns; at any other angle they stay upright.
    if (const std::optional<std::vector<Turn>> steps = turn_steps(t); steps && !steps->empty() && base.clip.font) {
        // Each distinct glyph is taken through all the steps once and then looked up; its colour
        // is kept.
        std::map<GlyphId, GlyphId> turned;
        for (Cell& cell : cells) {
            const std::optional<CellGlyph> glyph = cell.glyph();
            if (!glyph) continue;
            auto [entry, fresh] = turned.try_emplace(glyph->id, glyph->id);
            if (fresh) {
                for (Turn step : *steps) entry->second = turned_glyph(*base.clip.font, entry->second, step);
            }
            cell.set_glyph(CellGlyph{entry->second, glyph->color});
        }
    }
    std::optional<Region> shape =
        region_from_bits(0, 0, static_cast<std::uint32_t>(nw), static_cast<std::uint32_t>(nh), std::move(bits));
    if (!shape) return;

    const std::int32_t nx = clamp_offset(saturating_add(saturating_add(std::int64_t{base.x}, ox), std::int64_t{dx}));
    const std::int32_t ny = clamp_offset(saturating_add(saturating_add(std::int64_t{base.y}, oy), std::int64_t{dy}));
    base.last = t;
    base.dx = dx;
    base.dy = dy;
    p.content = Clip{std::move(cells), base.clip.font, std::move(*shape), static_cast<std::uint32_t>(nw),
                     static_cast<std::uint32_t>(nh)};
    // The base goes back with its original clip, which the next call resamples. It is moved from
    // here, so the clip's font and the base offsets have to be read earlier.
    p.transform_base = std::move(base);
    p.x = nx;
    p.y = ny;
    ++s.revision;
    ++s.floating_revision;
}

Clip turn_clip(const Clip& clip, Turn turn) {
    const std::uint32_t w = clip.width;
    const std::uint32_t h = clip.height;
    const bool quarter = turn == Turn::RotateRight || turn == Turn::RotateLeft;
    const std::uint32_t nw = quarter ? h : w;
    const std::uint32_t nh = quarter ? w : h;
    Clip out;
    out.font = clip.font;
    out.width = nw;
    out.height = nh;
    out.cells.reserve(std::size_t{nw} * nh);
    std::map<GlyphId, GlyphId> turned;
    for (std::uint32_t i = 0; i < nh; ++i) {
        for (std::uint32_t j = 0; j < nw; ++j) {
            std::uint32_t c = j;
            std::uint32_t r = i;
            // Finds the source cell for the target at row i, column j. For a right turn of a 3 by
            // 2 clip the target's top left comes from row 1, column 0, the source's bottom left.
            switch (turn) {
                case Turn::FlipHorizontal: c = w - 1 - j; break;
                case Turn::FlipVertical: r = h - 1 - i; break;
                case Turn::RotateRight: c = i; r = h - 1 - j; break;
                case Turn::RotateLeft: c = w - 1 - i; r = j; break;
            }
            const std::size_t from = std::size_t{r} * w + c;
            Cell cell = from < clip.cells.size() ? clip.cells[from] : Cell{};
            if (const std::optional<CellGlyph> glyph = cell.glyph(); glyph && clip.font) {
                auto [entry, fresh] = turned.try_emplace(glyph->id, glyph->id);
                if (fresh) entry->second = turned_glyph(*clip.font, glyph->id, turn);
                cell.set_glyph(CellGlyph{entry->second, glyph->color});
            }
            out.cells.push_back(cell);
        }
    }
    // The shape turns inside its rectangle, and the rectangle moves with the
    // cells it covers, so a shape that does not fill the grid stays on them.
    const Region& from = clip.region;
    out.region = turn_region(from, turn);
    // The free space beyond the region becomes its new offset: in a clip 10 wide, a region at x 2
    // with width 3 leaves 5 on the right, so a horizontal flip puts it at x 5.
    const std::int64_t right_gap = std::int64_t{w} - from.x - from.width;
    const std::int64_t bottom_gap = std::int64_t{h} - from.y - from.height;
    switch (turn) {
        case Turn::FlipHorizontal: out.region.x = static_cast<std::int32_t>(right_gap); break;
        case Turn::FlipVertical: out.region.y = static_cast<std::int32_t>(bottom_gap); break;
        case Turn::RotateRight:
            out.region.x = static_cast<std::int32_t>(bottom_gap);
            out.region.y = from.x;
            break;
        case Turn::RotateLeft:
            out.region.x = from.y;
            out.region.y = static_cast<std::int32_t>(right_gap);
            break;
    }
    return out;
}

}  // namespace quillmere::core
