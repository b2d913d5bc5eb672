/*
 * Works out which cells a running gesture, a brush tip under the pointer or a tried filter would
 * change, and paints them as they would look. prepare_preview_cells gathers cel cells with their
 * new looks, drops those outside the drawing or the clip, blends each with the visible layers and
 * finds its glyph texture. paint_preview_cells then draws the finished tiles and looks nothing up,
 * so it has to come second. Positions stay in the current layer's own cells until its offset is
 * added, and mixing the two systems would shift the preview.
 */
#include "quillmere_app/canvas/canvas_overlay/preview.hpp"

#include <algorithm>
#include <cmath>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/effects/layer.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/gradient.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/session/shapes.hpp"

namespace quillmere::app {
namespace {

using core::CellPos;
using core::PreviewCell;
using core::Rgb;
using ui::Point;
using ui::Rect;

// The comparisons include equality, so a cell that ends at x = 10 touches a clip that starts at
// 10. At worst this keeps a tile with nothing visible in it; a partly visible one is never lost.
bool touches(Rect cell, Rect r) {
    return cell.min.x <= r.max.x && cell.max.x >= r.min.x && cell.min.y <= r.max.y && cell.max.y >= r.min.y;
}

// An index past the palette: the effects pass it through unchanged.
core::ColorId index_in_palette(const core::Palette& palette, Rgb colour) {
    // With a palette of 16 colours, one it does not hold becomes index 16. The later tests against
    // palette.size() tell by this that the colour has no entry.
    return core::palette_index(palette, colour).value_or(static_cast<core::ColorId>(palette.size()));
}

// An index past the palette's end is treated as no glyph or no background, so the layers below
// show through there instead of the palette being read out of range.
PreviewCell look_of(const core::Cell& cell, const core::Palette& palette) {
    PreviewCell look;
    if (const auto g = cell.glyph(); g && g->color < palette.size())
        look.glyph = core::PreviewGlyph{g->id, palette[g->color]};
    if (const auto b = cell.background(); b && *b < palette.size()) look.background = palette[*b];
    return look;
}

// The look through the layer's colour and glyph effects; colours the palette
// cannot name keep their own RGB.
PreviewCell through_effects(const PreviewCell& look, const core::CellEffects& effects, const core::Palette& palette) {
    // The effects work on palette indexes while a look holds RGB, so the look is turned into a
    // cell, sent through and turned back.
    std::optional<core::CellGlyph> glyph;
    if (look.glyph) glyph = core::CellGlyph{look.glyph->id, index_in_palette(palette, look.glyph->colour)};
    std::optional<core::ColorId> background;
    if (look.background) background = index_in_palette(palette, *look.background);
    const core::Cell result = core::apply_cell_effects(effects, core::Cell(glyph, background));
    PreviewCell out;
    // A glyph is taken from the result only if the look had one, so its colour can stand in when
    // the index names no palette entry. The background follows the same rule.
    if (const auto g = result.glyph(); g && look.glyph)
        out.glyph = core::PreviewGlyph{g->id, g->color < palette.size() ? palette[g->color] : look.glyph->colour};
    if (const auto b = result.background(); b && look.background)
        out.background = *b < palette.size() ? palette[*b] : *look.background;
    return out;
}

// The additions saturate, so a large layer offset leaves the cell at the end of the integer range,
// outside the drawing, instead of wrapping round to a visible place.
CellPos shifted(std::int32_t x, std::int32_t y, core::CellOffset offset) {
    return {core::saturating_add(x, offset.dx), core::saturating_add(y, offset.dy)};
}

bool current_layer_paintable(const core::Session& session) {
    const core::Document& d = session.document;
    return session.current_layer < d.layers.size() && core::layer_editable(d, session.current_layer);
}

// Converting a float outside the integer's range is undefined in C++, and a tiny cell size can
// give such a value, hence the saturating cast.
std::int64_t cell_edge(float v) { return core::saturating_cast<std::int64_t>(v); }

}  // namespace

bool previews_shown(const core::Session& session) {
    const core::Document& d = session.document;
    if (session.current_layer >= d.layers.size()) return false;
    // The whole transform chain is checked. Rotation counts modulo a full turn: 720 leaves 0 and
    // passes, 90 stays 90 and hides the preview.
    for (const core::Transform& t : core::transform_chain(d, session.current_layer, session.current_frame, std::nullopt))
        if (t.scale != 1.0 || std::fmod(t.rotation, 360.0) != 0.0) return false;
    return true;
}

std::vector<core::LayerSampler> visible_layer_samplers(const core::Session& session) {
    const core::Document& d = session.document;
    std::vector<core::LayerSampler> out;
    // The test runs before the decrement, so the unsigned index visits 0 and then stops. The last
    // layer in the list is the topmost one and comes out first.
    for (std::size_t i = d.layers.size(); i-- > 0;) {
        if (d.layers[i].kind != core::LayerKind::Plain || !core::shown_in_tree(d, i)) continue;
        out.push_back(core::layer_sampler(d, i, session.current_frame, std::nullopt));
    }
    return out;
}

std::optional<core::CellRect> visible_cell_rect(const core::Session& session, Rect document, Rect clip) {
    const std::uint32_t columns = session.document.width;
    const std::uint32_t rows = session.document.height;
    // Both counts are divided by below, so an empty drawing has to leave here.
    if (columns == 0 || rows == 0) return std::nullopt;
    const Rect v = intersect(document, clip);
    // Written as negated comparisons so that a NaN edge is refused together with an empty overlap.
    if (!(v.max.x > v.min.x) || !(v.max.y > v.min.y)) return std::nullopt;
    const float cw = document.width() / static_cast<float>(columns);
    const float ch = document.height() / static_cast<float>(rows);
    const core::CellOffset offset = core::layer_offset(session);
    // Turns a canvas column or row into a cel one by taking the layer offset away, then keeps it
    // within the drawing's size.
    auto edge = [](float v, std::int32_t shift, std::uint32_t limit) {
        const std::int64_t e = core::saturating_sub(cell_edge(v), std::int64_t{shift});
        return std::clamp<std::int64_t>(e, 0, limit);
    };
    // Floor at the near edge and ceil at the far one keep partly visible cells. With cells 10
    // points wide and a clip from 25 to 61 points into the drawing, the columns are 2 to 7; a
    // layer offset of 1 makes them 1 to 6, five cells wide.
    const std::int64_t x0 = edge(std::floor((v.min.x - document.min.x) / cw), offset.dx, columns);
    const std::int64_t x1 = edge(std::ceil((v.max.x - document.min.x) / cw), offset.dx, columns);
    const std::int64_t y0 = edge(std::floor((v.min.y - document.min.y) / ch), offset.dy, rows);
    const std::int64_t y1 = edge(std::ceil((v.max.y - document.min.y) / ch), offset.dy, rows);
    // A layer shifted wholly out of view has both edges clamped to the same limit, which ends up
    // here as an empty range.
    if (x1 - x0 < 1 || y1 - y0 < 1) return std::nullopt;
    return core::CellRect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                          static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

// Walks the layers from the top down. The first glyph met is kept, and the first background ends
// the walk because it hides whatever lies below. A glyph from one layer can therefore stand on the
// background of a lower one.
PreviewCell preview_cell_look(const core::Session& session, const std::vector<core::LayerSampler>& samplers,
                              std::int32_t x, std::int32_t y, const std::optional<PreviewCell>& look) {
    const core::Document& d = session.document;
    const core::Palette& palette = d.palette;
    const CellPos canvas = shifted(x, y, core::layer_offset(session));
    std::optional<core::PreviewGlyph> glyph;
    for (const core::LayerSampler& s : samplers) {
        std::optional<PreviewCell> cell;
        if (s.layer == session.current_layer) {
            // A given look replaces the current layer's stored cell and passes through the same
            // cell effects, so the preview matches what the layer would show after the write.
            if (look) {
                cell = s.cell_effects ? through_effects(*look, *s.cell_effects, palette) : *look;
            } else if (const core::Grid* cel = core::cel_at(d, session.current_layer, session.current_frame)) {
                // The cel is read in its own coordinates, while the other layers are sampled at
                // the canvas position. A position the cel has no cell for adds nothing, and the
                // walk goes on below.
                if (auto own = core::grid_cell(*cel, x, y)) {
                    if (s.cell_effects) own = core::apply_cell_effects(*s.cell_effects, *own);
                    cell = look_of(*own, palette);
                }
            }
        } else if (const auto sampled = core::sample_layer_cell(d, s, session.current_frame, canvas)) {
            cell = look_of(*sampled, palette);
        }
        if (!cell) continue;
        if (!glyph) glyph = cell->glyph;
        if (cell->background) return PreviewCell{glyph, cell->background};
    }
    // No layer had a background; paint_preview_cells puts the backdrop behind such a cell.
    return PreviewCell{glyph, std::nullopt};
}

std::vector<GesturePreviewCell> gesture_preview_cells(const core::Session& session, Rect document, Rect clip,
                                                      std::optional<CellPos> hover) {
    std::vector<GesturePreviewCell> out;
    const core::ToolStroke* stroke = running_stroke(session);
    // The running stroke's tool wins over the selected one, so changing the tool in mid-gesture
    // does not change what the preview shows.
    const core::Tool tool = stroke ? stroke->tool : session.tool;
    if (tool == core::Tool::Gradient) {
        const auto rect = visible_cell_rect(session, document, clip);
        // A gradient is previewed only while it is dragged and has its regions. Its cells are
        // asked for within the visible rectangle alone, which bounds the work on a large drawing.
        if (!rect || !stroke || !stroke->gradient_regions) return out;
        const core::GradientArea area{rect->x, rect->y, rect->width, rect->height};
        for (const core::GradientCell& c :
             core::gradient_cells(session, *stroke->gradient_regions, stroke->start_point, stroke->last_point, area))
            out.push_back({c.x, c.y, c.variant, c.glyph});
        return out;
    }
    for (const core::ShapePreviewCell& c : core::shape_preview_cells(session))
        out.push_back({c.at.x, c.at.y, c.variant, c.box_glyph});
    // The brush tip is a fallback: it appears only when no shape gave cells, the tool is the
    // pencil or the eraser, and the pointer is over a cell.
    if (!out.empty() || (tool != core::Tool::Pencil && tool != core::Tool::Eraser) || !hover) return out;
    const std::optional<CellPos> at = core::layer_point(session, *hover);
    if (!at || !current_layer_paintable(session)) return out;
    for (const core::StrokeCell& c : core::brush_preview_cells(session, *at))
        out.push_back({c.at.x, c.at.y, c.variant, std::nullopt});
    return out;
}

PreviewPaint prepare_preview_cells(const core::Session& session, Rect document, Rect clip,
                                   std::optional<CellPos> hover, std::uint8_t cell_shape, GlyphCache& cache,
                                   const GlyphPass& pass) {
    PreviewPaint paint;
    const core::Document& d = session.document;
    const std::uint32_t columns = d.width;
    const std::uint32_t rows = d.height;
    if (columns == 0 || rows == 0 || !previews_shown(session)) return paint;
    const float cw = document.width() / static_cast<float>(columns);
    const float ch = document.height() / static_cast<float>(rows);
    const core::CellOffset offset = core::layer_offset(session);
    const core::FontHandle& font = d.font;
    const core::ToolStroke* stroke = running_stroke(session);
    const core::Tool tool = stroke ? stroke->tool : session.tool;

    std::vector<std::pair<CellPos, std::optional<PreviewCell>>> cells;  // cel cell, look to show
    for (const GesturePreviewCell& c : gesture_preview_cells(session, document, clip, hover))
        cells.push_back({{c.x, c.y}, core::current_cel_cell(session, tool, c.x, c.y, c.variant, c.glyph.has_value(),
                                                            c.glyph.value_or(0))});
    if (session.filter_preview) {
        if (const auto rect = visible_cell_rect(session, document, clip))
            for (const core::PlacedCell& c : core::filter_preview_cells(session, *rect))
                cells.push_back({{c.x, c.y}, look_of(c.cell, d.palette)});
    }
    // Leaves before the layer samplers are built, so a pass without a preview costs little.
    if (cells.empty()) return paint;
    const std::vector<core::LayerSampler> samplers = visible_layer_samplers(session);

    // The glyph's place inside a shown cell, in font pixels.
    const std::uint32_t fw = font ? font->cell_width : 1;
    // Without a font the box counts as 1 x 1, which keeps the divisions below defined.
    const std::uint32_t fh = font ? font->cell_height : 1;
    const bool square = cell_shape == core::cell_shape_square;
    // A square cell is as wide as the font's longer side, with the glyph centred in it. An 8 x 16
    // font gives shown = 16, off_x = 4 and off_y = 0; with cells 32 points wide s is 2, so the
    // glyph starts 8 points in and is 16 wide.
    const std::uint32_t shown = square ? std::max(fw, fh) : fw;
    const float off_x = square ? static_cast<float>((shown - fw) / 2) : 0.0f;
    const float off_y = square ? static_cast<float>((std::max(fw, fh) - fh) / 2) : 0.0f;
    const float s = cw / static_cast<float>(shown);

    for (const auto& [at, look] : cells) {
        const CellPos c = shifted(at.x, at.y, offset);
        // The negative tests come first, since the casts to unsigned would turn -1 into a huge
        // number.
        if (c.x < 0 || c.y < 0 || static_cast<std::uint32_t>(c.x) >= columns || static_cast<std::uint32_t>(c.y) >= rows)
            continue;
        const Point min{document.min.x + static_cast<float>(c.x) * cw, document.min.y + static_cast<float>(c.y) * ch};
        const Rect cell{min, {min.x + cw, min.y + ch}};
        if (!touches(cell, clip)) continue;
        // A cell the tool writes nothing to shows nothing.
        if (!look) continue;
        PreviewTile tile{cell, preview_cell_look(session, samplers, at.x, at.y, look), std::nullopt, {}};
        // If the font lacks the glyph or there is no texture manager, the tile keeps its
        // background and goes without a glyph.
        if (tile.look.glyph && font && pass.textures) {
            const Point g0{cell.min.x + s * off_x, cell.min.y + s * off_y};
            tile.glyph_rect = Rect{g0, {g0.x + s * static_cast<float>(fw), g0.y + s * static_cast<float>(fh)}};
            if (const auto index = core::glyph_index(*font, tile.look.glyph->id))
                tile.glyph = glyph_texture(cache, pass, font, *index);
        }
        paint.tiles.push_back(tile);
    }
    return paint;
}

void paint_preview_cells(ui::Painter& painter, const PreviewPaint& paint, const Backdrop& backdrop,
                         const core::Font& font, float pixels_per_point) {
    // Cells without a background are collected so that one call paints the backdrop for them all.
    std::vector<Rect> bare;
    for (const PreviewTile& t : paint.tiles) {
        if (t.look.background) {
            const Rgb b = *t.look.background;
            painter.rect(t.cell, 0.0f, ui::Rgba::opaque(b), std::nullopt);
        } else {
            bare.push_back(t.cell);
        }
    }
    paint_cell_backdrops(backdrop, painter, bare);
    // Glyphs need a second pass: drawn in the first loop, they would be covered by the backdrops
    // painted after it.
    for (const PreviewTile& t : paint.tiles) {
        if (!t.look.glyph || !t.glyph) continue;
        const Rgb g = t.look.glyph->colour;
        paint_glyph_texture(painter, *t.glyph, font, t.glyph_rect, ui::Rgba::opaque(g),
                            pixels_per_point);
    }
}

}  // namespace quillmere::app
