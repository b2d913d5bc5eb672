#include "quillmere_core/session/gradient.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "quillmere_core/turn.hpp"
#include "quillmere_core/numbers.hpp"

namespace quillmere::core {
namespace {

std::int32_t clamp_to_i32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The ramp's glyphs for each mirror copy, turned through their characters.
std::array<std::vector<GlyphId>, 4> glyphs_by_variant(const Font* font, const Ramp& ramp) {
    std::array<std::vector<GlyphId>, 4> lists;
    for (const RampEntry& entry : ramp.entries) {
        const GlyphId g = entry.glyph;
        const GlyphId h = font ? turned_glyph(*font, g, Turn::FlipHorizontal) : g;
        const GlyphId v = font ? turned_glyph(*font, g, Turn::FlipVertical) : g;
        const GlyphId hv = font ? turned_glyph(*font, h, Turn::FlipVertical) : g;
        lists[0].push_back(g);
        lists[1].push_back(h);
        lists[2].push_back(v);
        lists[3].push_back(hv);
    }
    return lists;
}

// A point on the axis counts as right of it (or below); half cells.
bool right_of(std::int64_t doubled, std::uint32_t axis) { return doubled >= static_cast<std::int64_t>(axis); }

// The copy a cell belongs to by the side of each axis it lies on, compared
// with the start's side; an axis through the cell leaves that bit clear.
MirrorVariant expected_variant(const Document& d, CellPos start, std::int32_t x, std::int32_t y) {
    MirrorVariant p = 0;
    if (d.mirror_x) {
        const std::int64_t centre = 2 * static_cast<std::int64_t>(x) + 1;
        const bool start_right = right_of(2 * static_cast<std::int64_t>(start.x), *d.mirror_x);
        if (centre != *d.mirror_x && (centre > *d.mirror_x) != start_right) p |= 1;
    }
    if (d.mirror_y) {
        const std::int64_t centre = 2 * static_cast<std::int64_t>(y) + 1;
        const bool start_below = right_of(2 * static_cast<std::int64_t>(start.y), *d.mirror_y);
        if (centre != *d.mirror_y && (centre > *d.mirror_y) != start_below) p |= 2;
    }
    return p;
}

// The first copy, from the expected one on, whose region holds the cell.
std::optional<MirrorVariant> cell_variant(const GradientRegions& regions, MirrorVariant p, std::int32_t x,
                                          std::int32_t y) {
    for (MirrorVariant flip : {0, 1, 2, 3}) {
        const auto v = static_cast<MirrorVariant>(p ^ flip);
        const auto& region = regions.by_copy[v];
        if (region && region_contains(*region, x, y)) return v;
    }
    return std::nullopt;
}

// The drag in font pixels and the dither strength, fixed for one call.
struct Shading {
    double cw = 1.0;
    double ch = 1.0;
    double gx = 0.0;
    double gy = 0.0;
    double length = 0.0;  // gx² + gy²
    bool radial = false;
    float dither = 0.0F;  // 0..1
    float last_step = 0.0F;
    CellPos start;
};

Shading shading(const Session& s, const Font* font, CellPos start, CellPos end, std::size_t steps) {
    Shading sh;
    sh.cw = font ? font->cell_width : 1.0;
    sh.ch = font ? font->cell_height : 1.0;
    if (s.document.cell_shape == cell_shape_square) sh.cw = sh.ch = std::max(sh.cw, sh.ch);
    sh.gx = (static_cast<double>(end.x) - start.x) * sh.cw;
    sh.gy = (static_cast<double>(end.y) - start.y) * sh.ch;
    sh.length = sh.gx * sh.gx + sh.gy * sh.gy;
    sh.radial = s.gradient_shape == gradient_radial;
    sh.dither = static_cast<float>(std::min<std::uint8_t>(s.dither, max_dither)) / 100.0F;
    sh.last_step = static_cast<float>(steps - 1);
    sh.start = start;
    return sh;
}

// The ramp step of a cell at the gradient position (rx, ry): the fraction in
// double precision, the dithered rounding in single precision.
std::size_t ramp_step(const Shading& sh, std::int32_t rx, std::int32_t ry) {
    double f = 0.0;
    if (sh.length != 0.0) {
        const double vx = (static_cast<double>(rx) - sh.start.x) * sh.cw;
        const double vy = (static_cast<double>(ry) - sh.start.y) * sh.ch;
        f = sh.radial ? std::sqrt((vx * vx + vy * vy) / sh.length) : (vx * sh.gx + vy * sh.gy) / sh.length;
        f = std::clamp(f, 0.0, 1.0);
    }
    const float position = static_cast<float>(f) * sh.last_step;
    // The low two bits wrap negative coordinates the same way.
    const std::uint8_t b = ordered_dither[static_cast<std::uint32_t>(ry) & 3U][static_cast<std::uint32_t>(rx) & 3U];
    const float offset = sh.dither * ((static_cast<float>(b) + 0.5F) * 0.0625F - 0.5F);
    const float index = std::round(offset + position);
    if (index <= 0.0F) return 0;
    return std::min(static_cast<std::size_t>(index), static_cast<std::size_t>(sh.last_step));
}

// The cell mirrored back across the axes its copy was mirrored over.
CellPos gradient_position(const Document& d, MirrorVariant variant, std::int32_t x, std::int32_t y) {
    CellPos at{x, y};
    if ((variant & 1) && d.mirror_x) at.x = clamp_to_i32(static_cast<std::int64_t>(*d.mirror_x) - 1 - x);
    if ((variant & 2) && d.mirror_y) at.y = clamp_to_i32(static_cast<std::int64_t>(*d.mirror_y) - 1 - y);
    return at;
}

}  // namespace

GradientArea whole_canvas_area(const Session& s) { return {0, 0, s.document.width, s.document.height}; }

std::vector<GradientCell> gradient_cells(const Session& s, const GradientRegions& regions, CellPos start,
                                         CellPos end, GradientArea area) {
    std::vector<GradientCell> out;
    const bool any_region = std::ranges::any_of(regions.by_copy, [](const auto& r) { return r.has_value(); });
    const FontHandle& own = drawing_font(s);
    if (!any_region || !own) return out;
    const Ramp ramp = ramp_glyphs(*own, s.gradient_ramp);
    if (ramp.entries.size() < 2) return out;

    const Document& d = s.document;
    const Font* font = d.font ? &*d.font : nullptr;
    const auto lists = glyphs_by_variant(font, ramp);
    const Shading sh = shading(s, font, start, end, ramp.entries.size());

    const Region& box = regions.bounds;
    const std::int64_t top = std::max<std::int64_t>(area.y, box.y);
    const std::int64_t bottom = std::min({std::int64_t{area.y} + area.height, std::int64_t{d.height},
                                          std::int64_t{box.y} + box.height});
    const std::int64_t left = std::max<std::int64_t>(area.x, box.x);
    const std::int64_t right = std::min({std::int64_t{area.x} + area.width, std::int64_t{d.width},
                                         std::int64_t{box.x} + box.width});

    if (top < bottom && left < right) out.reserve(static_cast<std::size_t>((bottom - top) * (right - left)));
    for (std::int64_t row = top; row < bottom; ++row) {
        for (std::int64_t column = left; column < right; ++column) {
            const auto x = static_cast<std::int32_t>(column);
            const auto y = static_cast<std::int32_t>(row);
            const auto variant = cell_variant(regions, expected_variant(d, start, x, y), x, y);
            if (!variant) continue;
            const CellPos at = gradient_position(d, *variant, x, y);
            out.push_back({x, y, *variant, lists[*variant][ramp_step(sh, at.x, at.y)]});
        }
    }
    return out;
}

}  // namespace quillmere::core
