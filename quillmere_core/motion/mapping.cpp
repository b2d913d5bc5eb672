/*
 * Maps canvas cells back to the cells of a layer's cel through the layer's transforms, and reads
 * cells that way. transform_chain evaluates the motion tracks at a frame, prepare_transform works
 * out what does not depend on the cell, and point_in_cel undoes one transform; ChainSampler runs a
 * whole chain for single cells or rows and applies effects and glyph turns to what it reads. The
 * mapping always goes from canvas to cel, each step's result being the next step's input. The
 * session functions at the end use the same chain to place tools on the current layer.
 */
#include "quillmere_core/motion/mapping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/turn.hpp"

namespace quillmere::core {
namespace {

constexpr double degrees_to_radians = 0.017453292519943295;

// True for 0, 360 and -720 alike; a rotation that is not finite gives not-a-number and so false.
bool whole_turns(double rotation) { return std::fmod(rotation, 360.0) == 0.0; }

// Without scaling or turning the anchor has no effect, so it is not looked at.
bool moves_nothing(const Transform& t) {
    return t.scale == 1.0 && whole_turns(t.rotation) && t.x == 0 && t.y == 0;
}

// Lets layers without motion skip the track evaluation. A track with keys never counts as default,
// even if its keys hold the default values.
bool motion_tracks_default(const LayerSettings& s) {
    return s.position.keys.empty() && s.position.static_value == MotionPair{} && s.anchor.keys.empty() &&
           s.anchor.static_value == MotionPair{} && s.scale.keys.empty() && s.scale.static_value == 100 &&
           s.rotation.keys.empty() && s.rotation.static_value == 0;
}

// Takes 64-bit values so that a difference of two 32-bit coordinates is tested before it is
// narrowed.
std::optional<CellPos> inside(std::int64_t x, std::int64_t y, std::uint32_t width, std::uint32_t height) {
    if (x < 0 || y < 0 || x >= std::int64_t{width} || y >= std::int64_t{height}) return std::nullopt;
    return CellPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// A floor that may land anywhere; none when it is not a number.
std::optional<std::int64_t> floor_to_int(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // A value beyond the integer range sticks at its end, which the bounds test then handles like
    // any other far position.
    return saturating_cast<std::int64_t>(std::floor(value));
}

struct ShiftSum {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The summed shifts when every transform is a pure shift.
std::optional<ShiftSum> pure_shift_sum(std::span<const Transform> chain) {
    // An empty chain gives a sum of zero, not none, so an unmoved layer counts as a pure shift.
    ShiftSum sum;
    for (const Transform& t : chain) {
        if (!is_pure_shift(t)) return std::nullopt;
        sum.x = saturating_add(sum.x, t.x);
        sum.y = saturating_add(sum.y, t.y);
    }
    return sum;
}

bool outside_canvas(const Document& d, CellPos p) {
    return p.x < 0 || p.y < 0 || std::int64_t{p.x} >= std::int64_t{d.width} ||
           std::int64_t{p.y} >= std::int64_t{d.height};
}

}  // namespace

CellGeometry cell_geometry(const Document& d) {
    if (!d.font) return {};
    double w = d.font->cell_width;
    double h = d.font->cell_height;
    // A square cell takes the longer side: a font of 8 by 16 gives 16 by 16.
    if (d.cell_shape == cell_shape_square) w = h = std::max(w, h);
    return {w, h};
}

// The anchor plays no part: without scaling or turning, the pivot is subtracted and added back
// unchanged.
bool is_pure_shift(const Transform& t) { return t.scale == 1.0 && whole_turns(t.rotation); }

Transform layer_transform_at(const Document& d, std::size_t layer, std::uint64_t frame) {
    if (layer >= d.layers.size()) return {};
    const LayerSettings& s = d.layers[layer].settings;
    if (motion_tracks_default(s)) return {};
    const double f = static_cast<double>(frame);
    const PairAt position = value_pair_at(s.position, f);
    const PairAt anchor = value_pair_at(s.anchor, f);
    Transform t;
    // Position and anchor round to whole cells, so a layer moves cell by cell between keys, while
    // scale and rotation keep their fractions. The scale track is in percent: 150 becomes 1.5.
    t.x = saturating_round<std::int32_t>(position.x);
    t.y = saturating_round<std::int32_t>(position.y);
    t.scale = value_at(s.scale, f) / 100.0;
    t.rotation = value_at(s.rotation, f);
    t.anchor_x = saturating_round<std::int32_t>(anchor.x);
    t.anchor_y = saturating_round<std::int32_t>(anchor.y);
    return t;
}

// Keeps the order of layer_chain but drops transforms that move nothing. An empty result therefore
// means the layer is unmoved, which ChainSampler and tool_point rely on.
std::vector<Transform> transform_chain(const Document& d, std::size_t layer, std::uint64_t frame,
                                       std::optional<std::size_t> stop) {
    std::vector<Transform> chain;
    for (std::size_t member : layer_chain(d, layer, stop)) {
        Transform t = layer_transform_at(d, member, frame);
        if (!moves_nothing(t)) chain.push_back(t);
    }
    return chain;
}

PreparedTransform prepare_transform(const Transform& t, CellGeometry geometry, std::uint32_t width,
                                    std::uint32_t height) {
    PreparedTransform p;
    p.transform = t;
    p.width = width;
    p.height = height;
    p.pure_shift = is_pure_shift(t);
    // A pure shift leaves pivot, cell size, sine and cosine unset, so users of the result must
    // test pure_shift before they read those.
    if (p.pure_shift) return p;
    // Written as a negation so that a scale that is not a number also maps nothing; it keeps
    // point_in_cel from dividing by zero.
    p.maps_nothing = !(t.scale > 0.0);
    p.cell_width = geometry.width;
    p.cell_height = geometry.height;
    // The pivot is the canvas centre moved by the anchor, in the units of the cell geometry: width
    // 80, anchor 2 and cells 8 wide give (2 + 40) * 8 = 336.
    p.pivot_x = (static_cast<double>(t.anchor_x) + static_cast<double>(width) / 2.0) * geometry.width;
    p.pivot_y = (static_cast<double>(t.anchor_y) + static_cast<double>(height) / 2.0) * geometry.height;
    const double q = t.rotation / 90.0;
    if (std::fabs(q - std::round(q)) < 1e-12) {
        // Exact quarters stay exact: no sine or cosine rounding.
        switch (floor_mod<std::int64_t>(saturating_round<std::int64_t>(q), 4)) {
            case 0: p.cos = 1.0; p.sin = 0.0; break;
            case 1: p.cos = 0.0; p.sin = 1.0; break;
            case 2: p.cos = -1.0; p.sin = 0.0; break;
            default: p.cos = 0.0; p.sin = -1.0; break;
        }
    } else {
        p.cos = std::cos(t.rotation * degrees_to_radians);
        p.sin = std::sin(t.rotation * degrees_to_radians);
    }
    return p;
}

// Runs the transform backwards: takes off the shift, turns the other way about the pivot, divides
// by the scale, then converts to cells. For width 10, cells 8 wide, scale 2 and no anchor, shift
// or turn, the pivot is 40; canvas column 7 gives 7.5 * 8 - 40 = 20, halved 10, and 50 / 8 = 6.25,
// so cel column 6.
std::optional<CellPos> point_in_cel(const PreparedTransform& p, CellPos canvas) {
    const Transform& t = p.transform;
    if (p.pure_shift) {
        return inside(std::int64_t{canvas.x} - t.x, std::int64_t{canvas.y} - t.y, p.width, p.height);
    }
    if (p.maps_nothing) return std::nullopt;
    // The centre of the canvas cell relative to the pivot, shift removed.
    const double rx = (static_cast<double>(canvas.x) + 0.5 - static_cast<double>(t.x)) * p.cell_width - p.pivot_x;
    const double ry = (static_cast<double>(canvas.y) + 0.5 - static_cast<double>(t.y)) * p.cell_height - p.pivot_y;
    // The small addend keeps a result that rounding left just under a cell edge from falling into
    // the cell before.
    const auto cx = floor_to_int(((p.cos * rx + p.sin * ry) / t.scale + p.pivot_x) / p.cell_width + 1e-9);
    const auto cy = floor_to_int(((p.cos * ry - p.sin * rx) / t.scale + p.pivot_y) / p.cell_height + 1e-9);
    if (!cx || !cy) return std::nullopt;
    return inside(*cx, *cy, p.width, p.height);
}

std::optional<CellPos> point_in_cel(const Transform& t, CellGeometry geometry, std::uint32_t width,
                                    std::uint32_t height, CellPos canvas) {
    return point_in_cel(prepare_transform(t, geometry, width, height), canvas);
}

// Stops at the first step that lands nowhere, so the dereference holds a value each time round. An
// empty chain returns the canvas cell as it came, even outside the canvas.
std::optional<CellPos> point_through_chain(std::span<const Transform> transforms, CellGeometry geometry,
                                           std::uint32_t width, std::uint32_t height, CellPos canvas) {
    std::optional<CellPos> p = canvas;
    for (const Transform& t : transforms) {
        p = point_in_cel(t, geometry, width, height, *p);
        if (!p) return std::nullopt;
    }
    return p;
}

// Rounds each rotation to quarters before adding: two turns of 30 degrees give 0, though together
// they make 60, which would round to 1.
std::uint8_t chain_quarter_turns(std::span<const Transform> transforms) {
    std::int64_t turns = 0;
    for (const Transform& t : transforms) {
        turns += floor_mod<std::int64_t>(saturating_round<std::int64_t>(t.rotation / 90.0), 4);
    }
    return static_cast<std::uint8_t>(turns % 4);
}

GlyphId glyph_after_quarter_turns(const Font& font, GlyphId glyph, std::uint8_t turns) {
    switch (turns % 4) {
        case 1: return turned_glyph(font, glyph, Turn::RotateRight);
        case 2: return turned_glyph(font, turned_glyph(font, glyph, Turn::RotateRight), Turn::RotateRight);
        case 3: return turned_glyph(font, glyph, Turn::RotateLeft);
        default: return glyph;
    }
}

// The document is kept by address and must outlive the sampler. Without a font the turns are 0, so
// finish never calls turned, which needs the font.
ChainSampler::ChainSampler(const Document& document, std::span<const Transform> transforms,
                           const CellEffects* effects, CellGeometry geometry)
    : document_(&document),
      effects_(effects),
      turns_(document.font ? chain_quarter_turns(transforms) : 0) {
    transforms_.reserve(transforms.size());
    for (const Transform& t : transforms) {
        transforms_.push_back(prepare_transform(t, geometry, document.width, document.height));
    }
}

// Each glyph has one slot, and a glyph sharing it overwrites the entry. The used flag keeps a
// fresh slot from passing as a stored glyph 0. Sampling writes this memo and the row buffers, so a
// sampler must not be used by two threads at once.
GlyphId ChainSampler::turned(GlyphId glyph) {
    TurnEntry& entry = memo_[glyph % memo_.size()];
    if (!entry.used || entry.from != glyph) {
        entry = {glyph, glyph_after_quarter_turns(*document_->font, glyph, turns_), true};
    }
    return entry.to;
}

// None means the position reached lies outside the grid. A chain that lands nowhere instead gives
// an empty cell, which still goes through finish.
std::optional<Cell> ChainSampler::sample(const Grid& grid, CellPos canvas) {
    std::optional<Cell> cell;
    if (transforms_.empty()) {
        cell = grid_cell(grid, canvas.x, canvas.y);
        if (!cell) return std::nullopt;
    } else {
        std::optional<CellPos> p = canvas;
        for (const PreparedTransform& t : transforms_) {
            p = point_in_cel(t, *p);
            if (!p) break;
        }
        if (!p || outside_canvas(*document_, *p)) {
            cell = Cell{};
        } else {
            // Read in place: this runs once per layer and canvas cell.
            const auto x = static_cast<std::uint32_t>(p->x);
            const auto y = static_cast<std::uint32_t>(p->y);
            // The grid may be smaller than the canvas, and the direct index below checks nothing
            // itself.
            if (x >= grid.width() || y >= grid.height()) return std::nullopt;
            cell = grid.cells()[std::size_t{y} * grid.width() + x];
        }
    }
    return finish(*cell);
}

// Writes for each canvas cell of the row the row-major index of its source, or -1. The index
// counts by the document's width: at width 80, column 3 of row 2 is 163.
void ChainSampler::map_row(std::uint32_t x0, std::uint32_t count, std::uint32_t y, std::int32_t* out) {
    const std::size_t width = document_->width;
    if (transforms_.empty()) {
        for (std::uint32_t k = 0; k < count; ++k) {
            const CellPos p{static_cast<std::int32_t>(x0 + k), static_cast<std::int32_t>(y)};
            out[k] = outside_canvas(*document_, p) ? -1 : static_cast<std::int32_t>(p.y * width + p.x);
        }
        return;
    }
    const PreparedTransform& first = transforms_.front();
    const Transform& t = first.transform;
    // Cells the first step lands on, -1 where it gives none; the same
    // arithmetic as point_in_cel, with what depends on the row alone done once.
    std::int64_t* xs = row_x_.data();
    std::int64_t* ys = row_y_.data();
    // The buffers only grow, and the pointers are taken again because resizing may move the
    // storage.
    if (row_x_.size() < count) {
        row_x_.resize(count);
        row_y_.resize(count);
        xs = row_x_.data();
        ys = row_y_.data();
    }
    if (first.pure_shift) {
        const std::int64_t cy = std::int64_t{y} - t.y;
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::int64_t cx = std::int64_t{x0 + k} - t.x;
            const bool in = cx >= 0 && cy >= 0 && cx < std::int64_t{first.width} && cy < std::int64_t{first.height};
            // A negative x alone marks a cell without a source; ys may hold an unusable row there,
            // since nothing reads it.
            xs[k] = in ? cx : -1;
            ys[k] = cy;
        }
    } else if (first.maps_nothing) {
        std::fill(xs, xs + count, -1);
    } else {
        const double ry = (static_cast<double>(y) + 0.5 - static_cast<double>(t.y)) * first.cell_height - first.pivot_y;
        // Terms and their order must match point_in_cel, or sample and sample_row could pick
        // different cells at an edge.
        const double sin_ry = first.sin * ry;
        const double cos_ry = first.cos * ry;
        const double w = first.width;
        const double h = first.height;
        for (std::uint32_t k = 0; k < count; ++k) {
            const double rx =
                (static_cast<double>(x0 + k) + 0.5 - static_cast<double>(t.x)) * first.cell_width - first.pivot_x;
            const double ex = ((first.cos * rx + sin_ry) / t.scale + first.pivot_x) / first.cell_width + 1e-9;
            const double ey = ((cos_ry - first.sin * rx) / t.scale + first.pivot_y) / first.cell_height + 1e-9;
            // The floor lies in 0..w-1 exactly when the value lies in [0, w),
            // and there it is the value cut; not-a-number fails both tests,
            // as it gives no cell.
            const bool in = ex >= 0.0 && ex < w && ey >= 0.0 && ey < h;
            xs[k] = in ? static_cast<std::int64_t>(ex) : -1;
            ys[k] = in ? static_cast<std::int64_t>(ey) : 0;
        }
    }
    if (transforms_.size() == 1) {
        // The first step lands inside the canvas or nowhere.
        for (std::uint32_t k = 0; k < count; ++k)
            out[k] = xs[k] < 0 ? -1 : static_cast<std::int32_t>(ys[k] * static_cast<std::int64_t>(width) + xs[k]);
        return;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        if (xs[k] < 0) {
            out[k] = -1;
            continue;
        }
        std::optional<CellPos> p = CellPos{static_cast<std::int32_t>(xs[k]), static_cast<std::int32_t>(ys[k])};
        // The first transform is already applied, so the rest start at index 1.
        for (std::size_t i = 1; i < transforms_.size() && p; ++i) p = point_in_cel(transforms_[i], *p);
        out[k] = !p || outside_canvas(*document_, *p) ? -1 : static_cast<std::int32_t>(p->y * width + p->x);
    }
}

// Effects come before the turn, so the glyph they leave is the one that is turned.
Cell ChainSampler::finish(Cell cell) {
    if (effects_) cell = apply_cell_effects(*effects_, cell);
    if (turns_ != 0) {
        if (std::optional<CellGlyph> glyph = cell.glyph()) {
            glyph->id = turned(glyph->id);
            cell.set_glyph(glyph);
        }
    }
    return cell;
}

// The cells must be laid out at the document's width and cover its whole canvas, as the indices
// are not checked against their count; out needs room for count cells.
void ChainSampler::sample_row(std::span<const Cell> cells, std::uint32_t x0, std::uint32_t count, std::uint32_t y,
                              Cell* out) {
    if (row_at_.size() < count) row_at_.resize(count);
    const std::int32_t* at = row_at_.data();
    map_row(x0, count, y, row_at_.data());
    if (!effects_ && turns_ == 0) {
        for (std::uint32_t k = 0; k < count; ++k) out[k] = at[k] >= 0 ? cells[static_cast<std::size_t>(at[k])] : Cell{};
        return;
    }
    // Cells without a source all finish alike, so the empty cell is worked out once per row.
    const Cell none = finish(Cell{});
    for (std::uint32_t k = 0; k < count; ++k) out[k] = at[k] >= 0 ? finish(cells[static_cast<std::size_t>(at[k])]) : none;
}

// Prepares the whole chain for a single cell; for many cells, one kept ChainSampler saves
// repeating that and keeps its glyph memo.
std::optional<Cell> sample_grid_cell(const Document& document, const Grid& grid,
                                     std::span<const Transform> transforms, const CellEffects* effects,
                                     CellGeometry geometry, CellPos canvas) {
    return ChainSampler(document, transforms, effects, geometry).sample(grid, canvas);
}

// A chain of pure shifts may return a position outside the canvas, while any other chain gives
// none there. Shifts of (3, 0) and (2, 1) take canvas cell (10, 10) to (5, 9).
std::optional<CellPos> layer_point(const Session& s, CellPos canvas) {
    const Document& d = s.document;
    const std::vector<Transform> chain = transform_chain(d, s.current_layer, s.current_frame, std::nullopt);
    if (const std::optional<ShiftSum> shift = pure_shift_sum(chain)) {
        return CellPos{saturating_sub(canvas.x, shift->x), saturating_sub(canvas.y, shift->y)};
    }
    const std::optional<CellPos> p = point_through_chain(chain, cell_geometry(d), d.width, d.height, canvas);
    if (!p || outside_canvas(d, *p)) return std::nullopt;
    return p;
}

CellOffset layer_offset(const Session& s) {
    const std::vector<Transform> chain =
        transform_chain(s.document, s.current_layer, s.current_frame, std::nullopt);
    const std::optional<ShiftSum> shift = pure_shift_sum(chain);
    // A scaled or turned layer gives the same default offset as one that has not moved, so the
    // result alone does not tell them apart.
    if (!shift) return {};
    return {shift->x, shift->y};
}

std::optional<CellPos> tool_point(const Session& s, Tool tool, CellPos canvas) {
    switch (tool) {
        case Tool::MoveLayer: return canvas;
        case Tool::Pencil:
        case Tool::Eraser:
        case Tool::Fill:
        case Tool::Picker:
            // A press off the canvas could otherwise be shifted onto the cel: at width 80 and a
            // shift of 5, column 82 would become 77. On an unmoved layer it passes through and
            // stays outside.
            if (outside_canvas(s.document, canvas) &&
                !transform_chain(s.document, s.current_layer, s.current_frame, std::nullopt).empty()) {
                return std::nullopt;
            }
            return layer_point(s, canvas);
        default: return layer_point(s, canvas);
    }
}

}  // namespace quillmere::core
