/*
 * Turns a start point and the brush into cel edits. fill_at first probes the start cell and its
 * mirror copies without changing anything, and goes on only if the brush would change one of them.
 * It then commits the palette edit, collects the cells each copy reaches, and builds at most one
 * Op per frame. The Ops of every frame are handed over together at the end. mirror_fill_regions
 * shares the channels and the mirror points but only reads the session, and returns regions
 * instead of edits.
 */
#include "quillmere_core/session/fill.hpp"

#include <algorithm>
#include <utility>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/cell_geometry.hpp"
#include "quillmere_core/turn.hpp"

namespace quillmere::core {
namespace {

MatchChannels fill_channels(const Session& s) {
    return match_channels(s.write_glyph, s.write_colour, s.write_background);
}

// Without a selection every position passes, even one outside the cel, so the caller has to know
// that the position is in bounds.
bool in_selection(const Session& s, CellPos at) {
    return !s.selection || region_contains(*s.selection, at.x, at.y);
}

// The brush as it would be written, without settling anything: a pending
// pick stands for the palette entry of its colour, or is unknown.
struct ProbeBrush {
    // A colour in here is palette index 0 when its unknown flag is set, so it must not be compared
    // without looking at the flag.
    PaintCell cell;
    bool glyph_colour_unknown = false;
    bool background_unknown = false;
};

// Reads a const session, so a drag can probe each cell it touches without adding the picked colour
// to the palette.
ProbeBrush probe_brush(const Session& s, MirrorVariant variant) {
    ProbeBrush probe;
    probe.cell.glyph_colour = s.brush.glyph_colour;
    probe.cell.background = s.brush.background;
    if (const auto& pick = s.colour_picks[static_cast<std::size_t>(ColourSlot::Glyph)]) {
        const auto index = palette_index(s.document.palette, *pick);
        probe.glyph_colour_unknown = !index;
        probe.cell.glyph_colour = index.value_or(0);
    }
    if (const auto& pick = s.colour_picks[static_cast<std::size_t>(ColourSlot::Background)]) {
        const auto index = palette_index(s.document.palette, *pick);
        probe.background_unknown = !index;
        probe.cell.background = index.value_or(0);
    }
    if (s.brush.has_glyph) {
        GlyphId glyph = s.brush.glyph;
        if (s.document.font) {
            const Font& font = *s.document.font;
            // Bit 1 of the variant flips left to right and bit 2 top to bottom. Variant 3 does
            // both, the second flip on the result of the first. Without a font the glyph stays
            // unturned.
            if ((variant & 1U) != 0) glyph = turned_glyph(font, glyph, Turn::FlipHorizontal);
            if ((variant & 2U) != 0) glyph = turned_glyph(font, glyph, Turn::FlipVertical);
        }
        probe.cell.glyph = glyph;
    }
    return probe;
}

// Whether writing the brush over the cell would change it; a colour the
// palette does not hold yet always does.
bool brush_changes(const Session& s, const Cell& old, MirrorVariant variant) {
    const ProbeBrush probe = probe_brush(s, variant);
    const Cell merged = paint_merge(old, probe.cell, write_channels(s));
    if (merged != old) return true;
    // The merge can look unchanged only because an unknown colour was probed as 0: a glyph already
    // in colour 0 is an example. So this asks whether the glyph colour would land at all. With
    // colour written, it lands on the brush's glyph, or on the old glyph when glyphs are not
    // written. With colour not written, only a new glyph put on a cell without one brings its
    // colour along.
    const bool takes_glyph_colour =
        s.write_colour ? (s.write_glyph ? probe.cell.glyph.has_value() : old.has_glyph())
                       : (s.write_glyph && probe.cell.glyph && !old.has_glyph());
    if (probe.glyph_colour_unknown && takes_glyph_colour) return true;
    return probe.background_unknown && s.write_background;
}

// The cells joined to the start through matching side neighbours, given
// row by row, as the Op writes them.
std::vector<CellPos> touching_flood(const Session& s, const Grid& cel, CellPos start, MatchChannels channels) {
    // The start must lie in the cel and in the selection: it is marked as a seed without being
    // tested, and its cell is the reference for all others.
    const std::int64_t width = cel.width();
    const std::int64_t height = cel.height();
    const std::span<const Cell> cells = cel.cells();
    const auto index = [&](std::int64_t x, std::int64_t y) { return static_cast<std::size_t>(y * width + x); };
    const Cell reference = cells[index(start.x, start.y)];
    const Region* selection = s.selection ? &*s.selection : nullptr;
    // A cell is tested once, when first looked at: the runs above and below
    // a run look at most cells again.
    enum : std::uint8_t { unknown, closed, open_cell, marked };
    std::vector<std::uint8_t> state(static_cast<std::size_t>(width * height), unknown);
    const auto open = [&](std::int64_t x, std::int64_t y) {
        std::uint8_t& here = state[index(x, y)];
        if (here == unknown) {
            const bool selected =
                !selection || region_contains(*selection, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            // Equal cells match whatever the channels.
            const Cell& cell = cells[index(x, y)];
            here = selected && (cell == reference || cells_match(cell, reference, channels)) ? open_cell : closed;
        }
        // A marked cell answers false too, so a run already taken is neither entered nor seeded
        // again. That is what makes the loop end.
        return here == open_cell;
    };

    // Each seed grows into the widest open run of its row, which seeds the
    // open runs touching it in the rows above and below.
    std::vector<CellPos> seeds{start};
    std::size_t count = 0;
    std::int64_t top = start.y;
    std::int64_t bottom = start.y;
    while (!seeds.empty()) {
        const CellPos seed = seeds.back();
        seeds.pop_back();
        const std::int64_t y = seed.y;
        // Runs in different rows can seed the same run. The first seed popped marks it whole and
        // later ones drop out here, which keeps count exact.
        if (state[index(seed.x, y)] == marked) continue;
        std::int64_t left = seed.x;
        std::int64_t right = seed.x;
        while (left > 0 && open(left - 1, y)) --left;
        while (right + 1 < width && open(right + 1, y)) ++right;
        // The end of the range is one past right: a run from x 2 to x 4 marks three cells and adds
        // 3 to count.
        std::fill(state.begin() + static_cast<std::ptrdiff_t>(index(left, y)),
                  state.begin() + static_cast<std::ptrdiff_t>(index(right, y)) + 1, std::uint8_t{marked});
        count += static_cast<std::size_t>(right - left + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        for (const std::int64_t row : {y - 1, y + 1}) {
            if (row < 0 || row >= height) continue;
            bool in_run = false;
            for (std::int64_t x = left; x <= right; ++x) {
                const bool here = open(x, row);
                // Only the first cell of each open stretch becomes a seed. Under a run of four
                // cells that are open, open, closed, open, the first and the fourth are pushed;
                // each seed later grows past the ends of this run by itself.
                if (here && !in_run) seeds.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(row)});
                in_run = here;
            }
        }
    }

    // Seeds leave the stack in no useful order, so the cells are read back from the marks. Only
    // the rows from top to bottom can hold any.
    std::vector<CellPos> out;
    out.reserve(count);
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            if (state[index(x, y)] == marked) out.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    }
    return out;
}

bool inside(const Grid& cel, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < cel.width() && static_cast<std::uint32_t>(y) < cel.height();
}

// The frames a fill writes: every first frame of a run sharing one cel, or
// the current frame alone.
std::vector<std::uint64_t> fill_frames(const Session& s) {
    // All frames count only together with fill_everywhere. A touching fill therefore stays on the
    // current cel, the one its mirror points were found in.
    if (!(s.fill_everywhere && s.fill_all_frames)) return {s.current_frame};
    std::vector<std::uint64_t> frames;
    const Grid* previous = nullptr;
    for (std::uint64_t f = 0; f < s.document.frames.size(); ++f) {
        const Grid* cel = cel_at(s.document, s.current_layer, f);
        // Compares with the frame just before only. Frames showing A, A, no cel, B give 0, 2 and
        // 3; the frame without a cel is listed and fill_at passes over it.
        if (cel && cel == previous) continue;
        previous = cel;
        frames.push_back(f);
    }
    return frames;
}

}  // namespace

void fill_at(Session& s, std::int32_t x, std::int32_t y) {
    if (s.current_layer >= s.document.layers.size() || !layer_editable(s.document, s.current_layer)) return;
    if (s.current_frame >= s.document.frames.size()) return;
    const Grid* start_cel = cel_at(s.document, s.current_layer, s.current_frame);
    if (!start_cel || !inside(*start_cel, x, y)) return;

    const MirrorAxes axes = mirror_axes(s.document);
    const CellPos start{x, y};
    bool changes = false;
    // Asked before the palette edit is committed, so a press that changes nothing leaves that edit
    // pending. Only the start cells are asked, not the cells they reach.
    for (const MirrorPoint& copy : mirror_points(axes, start, *start_cel)) {
        changes = changes || brush_changes(s, copy.cell, copy.variant);
    }
    if (!changes) return;

    commit_palette_edit(s);
    // The palette edit may have moved the cel; look it up again.
    start_cel = cel_at(s.document, s.current_layer, s.current_frame);
    if (!start_cel) return;
    const std::vector<MirrorPoint> copies = mirror_points(axes, start, *start_cel);
    std::vector<StrokeCell> starts;
    for (const MirrorPoint& copy : copies) starts.push_back({copy.at, copy.variant});
    const BrushVariants brush = brush_variants(s, starts);
    const MatchChannels channels = fill_channels(s);

    std::vector<Op> ops;
    for (const std::uint64_t frame : fill_frames(s)) {
        const Grid* cel = cel_at(s.document, s.current_layer, frame);
        if (!cel) continue;
        std::vector<MirrorCopy> reached;
        for (const MirrorPoint& copy : copies) {
            MirrorCopy cells{copy.variant, {}};
            if (in_selection(s, copy.at)) {
                if (s.fill_everywhere) {
                    // The reference is the current frame's cell at this copy, in every frame
                    // filled, whatever that frame's own cel holds at the same place.
                    for (const CellPos& at : matching_cells(*cel, copy.cell, channels)) {
                        if (in_selection(s, at)) cells.cells.push_back(at);
                    }
                } else {
                    cells.cells = touching_flood(s, *cel, copy.at, channels);
                }
            }
            // A copy outside the selection is kept with no cells, so the size of reached is the
            // number of mirror copies and not of those that found something.
            reached.push_back(std::move(cells));
        }
        // A lone copy writes all it reaches: there are no copies to choose between.
        std::optional<Op> op = reached.size() == 1
                                   ? paint_copy(s, frame, reached.front().cells, reached.front().variant, brush)
                                   : paint_cells(s, frame, resolve_mirror_copies(axes, start, reached), brush);
        if (op) ops.push_back(std::move(*op));
    }
    if (ops.empty()) return;

    // During a drag of this tool, or while the session is recording, the Ops join what is already
    // being recorded. Otherwise they are applied as an edit list of their own. Both paths name the
    // current layer and frame as the view.
    const bool fill_stroke = s.interaction && std::holds_alternative<ToolStroke>(*s.interaction) &&
                             std::get<ToolStroke>(*s.interaction).tool == Tool::Fill;
    // A refused Op leaves the drawing as it was; the fill reports nothing.
    if (fill_stroke || s.recording) {
        (void)record_ops_with_view(s, std::move(ops), s.current_layer, s.current_frame);
    } else {
        (void)apply_edit_list(s, std::move(ops), ViewTarget{CelView{s.current_layer, s.current_frame}});
    }
}

// The selection is not consulted here, unlike in fill_at: the regions cover all that matches in
// the cel. A copy that yields no region is left out, so the result can be shorter than the list of
// mirror points.
std::vector<MirrorRegion> mirror_fill_regions(const Session& s, CellPos start, const Grid& cel) {
    std::vector<MirrorRegion> out;
    const MatchChannels channels = fill_channels(s);
    for (const MirrorPoint& copy : mirror_points(mirror_axes(s.document), start, cel)) {
        std::optional<Region> region = s.fill_everywhere ? matching_region(cel, copy.cell, channels)
                                                         : flood_region(cel, copy.at.x, copy.at.y, channels);
        if (region) out.push_back({copy.variant, std::move(*region)});
    }
    return out;
}

}  // namespace quillmere::core
