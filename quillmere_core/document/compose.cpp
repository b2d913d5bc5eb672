/*
 * Flattens one frame of a layered document into grids of cells for a rectangle of the canvas.
 * plan_frame gathers a sampler for each layer that shows, topmost first, and groups neighbours
 * into runs; compose_planned turns each run into a plane, lowest first. compose_run reads cells
 * directly when no layer has a transform and goes through chain samplers otherwise, with CellStack
 * deciding each cell on both paths. Live effects are worked out as whole grids while the samplers
 * are gathered, and a LiveCache can keep those grids between calls. Samplers refer back to the
 * document's cels, so it must stay unchanged between planning and composing.
 */
#include "quillmere_core/document/compose.hpp"

#include <algorithm>
#include <atomic>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/effects/live.hpp"
#include "quillmere_core/numbers.hpp"

namespace quillmere::core {
namespace {

// The layer's own stack, then those of its groups from the innermost out.
std::vector<EffectInstance> live_effect_list(const Document& d, std::size_t layer,
                                             std::optional<std::size_t> stop) {
    // The chain is read from its end, which puts the layer's own effects ahead of its groups'
    // effects. Effects are copied whether enabled or not.
    const std::vector<std::size_t> chain = layer_chain(d, layer, stop);
    std::vector<EffectInstance> list;
    for (auto member = chain.rbegin(); member != chain.rend(); ++member) {
        const auto& effects = d.layers[*member].settings.effects;
        list.insert(list.end(), effects.begin(), effects.end());
    }
    return list;
}

// Tells whether a frame still shows what was recorded. No cel then and none now counts as the
// same. Cells are compared by shared storage rather than by value, so an equal grid stored apart
// counts as changed and merely costs a new composition.
bool same_read(const LiveGridMemo::BaseRead& read, const Document& d, std::size_t layer) {
    const Grid* cel = cel_at(d, layer, read.frame);
    if (!cel || !read.grid) return !cel && !read.grid;
    return cel->width() == read.grid->width() && cel->height() == read.grid->height() &&
           cel->shares_cells_with(*read.grid);
}

bool frame_near(std::uint64_t a, std::uint64_t b, std::uint64_t reach) {
    // The smaller is taken from the larger because the frames are unsigned: 3 and 5 are 2 apart in
    // either order.
    return (a > b ? a - b : b - a) <= reach;
}

// The shared test of compose_frame and compose_text_rect, made before any layer is looked at, so a
// bad request costs no effect work.
bool refused(const Document& d, std::uint64_t frame, ComposeRect rect, std::optional<std::size_t> root) {
    if (root && *root >= d.layers.size()) return true;
    if (!rect_in_canvas(d, rect)) return true;
    return frame >= d.frames.size();
}

// The per-cell rule: the first glyph met, the first background met, and
// nothing below that background.
struct CellStack {
    std::optional<CellGlyph> glyph;
    std::optional<ColorId> background;

    // True when the walk ends here.
    bool add(const Cell& cell) {
        // Glyph and background may come from different layers. If the top cell has only a glyph
        // and the next has both, the result is the top glyph on the second cell's background.
        if (!glyph && cell.has_glyph()) glyph = cell.glyph();
        // A background ends the walk even when no glyph was found, which hides the glyphs of the
        // layers below.
        if (cell.has_background()) {
            background = cell.background();
            return true;
        }
        return false;
    }
    Cell result() const { return Cell(glyph, background); }
};

// One sampler of a run with its grid resolved.
struct RunLayer {
    // Points into a grid held by a sampler or the document, as does the span below, so both must
    // outlive the composition.
    const Grid* grid = nullptr;
    std::span<const Cell> cells;
    const CellEffects* effects = nullptr;  // none with a live grid
    bool moved = false;
};

constexpr std::uint32_t compose_block = 32;

// The rectangle's cells visited in blocks of 32 x 32, each written at its
// place in the row-major result. Rows of blocks are spread over the pool;
// make_cell_of gives each piece of work its own cell function.
template <class MakeCellOf>
Grid compose_blocks(ComposeRect rect, MakeCellOf make_cell_of, WorkerPool* pool) {
    constexpr std::uint32_t block = compose_block;
    std::vector<Cell> out(std::size_t{rect.width} * rect.height);
    // Rounded up: a height of 70 gives 3 rows of blocks, the last one 6 cells high.
    const std::size_t block_rows = (rect.height + block - 1) / block;
    // One counter for each row of blocks, so that pieces of work running at once write to
    // different elements and need no lock.
    std::vector<std::uint64_t> filled(block_rows);
    parallel_for(pool, block_rows, 1, [&](std::size_t first, std::size_t last) {
        auto cell_of = make_cell_of();
        for (std::size_t r = first; r < last; ++r) {
            const auto by = static_cast<std::uint32_t>(r * block);
            const std::uint32_t y_end = std::min(rect.height, by + block);
            for (std::uint32_t bx = 0; bx < rect.width; bx += block) {
                const std::uint32_t x_end = std::min(rect.width, bx + block);
                for (std::uint32_t y = by; y < y_end; ++y) {
                    Cell* row = out.data() + std::size_t{y} * rect.width;
                    for (std::uint32_t x = bx; x < x_end; ++x) {
                        // The cell function takes canvas positions, while row and x count from the
                        // corner of the rectangle.
                        row[x] = cell_of(rect.x + x, rect.y + y);
                        filled[r] += row[x].is_filled() ? 1 : 0;
                    }
                }
            }
        }
    });
    std::uint64_t total = 0;
    for (const std::uint64_t n : filled) total += n;
    return grid_from_counted_cells(rect.width, rect.height, std::move(out), total);
}

Grid compose_direct(const Document& d, ComposeRect rect, std::span<const RunLayer> layers, WorkerPool* pool) {
    const std::size_t width = d.width;
    const auto cell_of = [&](std::uint32_t x, std::uint32_t y) {
        // The index uses the canvas width, not the rectangle's. It holds for every layer because
        // compose_run let through only grids of the canvas size.
        const std::size_t index = std::size_t{y} * width + x;
        CellStack stack;
        for (const RunLayer& layer : layers) {
            Cell cell = layer.cells[index];
            // Effects are applied before stacking, so the stack judges the changed cell and not
            // the stored one.
            if (layer.effects) cell = apply_cell_effects(*layer.effects, cell);
            if (stack.add(cell)) break;
        }
        return stack.result();
    };
    // The cell function only reads shared data, so each piece of work can have a plain copy of it.
    return compose_blocks(rect, [&] { return cell_of; }, pool);
}

// Bands of 32 rows in blocks of 32 columns, so that turned and scaled
// layers read their grids near where they read last: each moved layer's
// cells of a block row are sampled in one go, then stacked.
std::optional<Grid> compose_moved(const Document& d, ComposeRect rect, std::span<const LayerSampler> run,
                                  std::span<const RunLayer> layers, WorkerPool* pool) {
    constexpr std::uint32_t block = compose_block;
    const CellGeometry geometry = cell_geometry(d);
    const std::size_t width = d.width;
    std::vector<Cell> out(std::size_t{rect.width} * rect.height);
    const std::size_t bands = (rect.height + block - 1) / block;
    std::vector<std::uint64_t> filled(bands);
    parallel_for(pool, bands, 1, [&](std::size_t first, std::size_t last) {
        // Made inside each piece of work, so no sampler is shared between threads. Every layer
        // gets one, moved or not, to keep the index i the same in run, layers and samplers.
        std::vector<ChainSampler> samplers;
        samplers.reserve(run.size());
        for (std::size_t i = 0; i < run.size(); ++i) samplers.emplace_back(d, run[i].transforms, layers[i].effects, geometry);
        std::vector<std::vector<Cell>> shown(layers.size());
        for (std::size_t i = 0; i < layers.size(); ++i) {
            // Only moved layers need a row buffer, one block wide; the others are read straight
            // from their grids.
            if (layers[i].moved) shown[i].resize(block);
        }
        for (std::size_t band = first; band < last; ++band) {
            const auto by = static_cast<std::uint32_t>(band * block);
            const std::uint32_t y_end = std::min(rect.height, by + block);
            std::uint64_t count = 0;
            for (std::uint32_t bx = 0; bx < rect.width; bx += block) {
                // The last block may be narrower: a width of 70 is covered in steps of 32, 32 and
                // 6.
                const std::uint32_t across = std::min(rect.width - bx, block);
                for (std::uint32_t y = by; y < y_end; ++y) {
                    Cell* row = out.data() + std::size_t{y} * rect.width + bx;
                    for (std::size_t i = 0; i < layers.size(); ++i) {
                        // Fills one block-wide piece of a row for each moved layer before any
                        // stacking, even where a layer above will turn out to cover it.
                        if (layers[i].moved) samplers[i].sample_row(layers[i].cells, rect.x + bx, across, rect.y + y, shown[i].data());
                    }
                    // This path is taken only when some layer is moved, so a single layer is a
                    // moved one and shown[0] has been filled.
                    if (layers.size() == 1) {
                        // One layer stacks to its own cells.
                        std::copy_n(shown[0].data(), across, row);
                    } else {
                        // Canvas index of the first cell in this piece, used by the layers that
                        // are not moved.
                        const std::size_t index = std::size_t{rect.y + y} * width + rect.x + bx;
                        for (std::uint32_t k = 0; k < across; ++k) {
                            CellStack stack;
                            for (std::size_t i = 0; i < layers.size(); ++i) {
                                const RunLayer& layer = layers[i];
                                Cell cell;
                                // A moved layer's effects were handed to its sampler, so only an
                                // unmoved layer has them applied here.
                                if (layer.moved) {
                                    cell = shown[i][k];
                                } else {
                                    cell = layer.cells[index + k];
                                    if (layer.effects) cell = apply_cell_effects(*layer.effects, cell);
                                }
                                if (stack.add(cell)) break;
                            }
                            row[k] = stack.result();
                        }
                    }
                    for (std::uint32_t k = 0; k < across; ++k) count += row[k].is_filled() ? 1 : 0;
                }
            }
            // Counted in a local and stored once for the band, whose element no other piece of
            // work touches.
            filled[band] = count;
        }
    });
    std::uint64_t total = 0;
    for (const std::uint64_t n : filled) total += n;
    return grid_from_counted_cells(rect.width, rect.height, std::move(out), total);
}

}  // namespace

bool rect_in_canvas(const Document& d, ComposeRect rect) {
    if (rect.width == 0 || rect.height == 0) return false;
    // Added in 64 bits, so a large x plus a width cannot wrap round to a small number and pass.
    return std::uint64_t{rect.x} + rect.width <= d.width && std::uint64_t{rect.y} + rect.height <= d.height;
}

// ---- Live grid memo ----

const std::optional<Grid>* LiveGridMemo::find(const Key& key, const Document& d,
                                              std::span<const EffectInstance> effects) {
    // A matching key is not enough: the effects, the palette, the font and every frame read for
    // the grid must still be the same. A null result means not known, while a pointer to an empty
    // optional means known to have no grid. The pointer leads into entries_, so it is good only
    // until the next store or prune.
    for (Entry& e : entries_) {
        if (!(e.key == key)) continue;
        const bool same = e.effects.size() == effects.size() && effects_eq(e.effects, effects, effects.size()) &&
                          e.palette == d.palette && e.font.shares_with(d.font) &&
                          std::all_of(e.reads.begin(), e.reads.end(),
                                      [&](const BaseRead& read) { return same_read(read, d, key.layer); });
        // store keeps a single entry for each key, so an outdated one ends the search.
        if (!same) return nullptr;
        // The stamp lets store tell which entry has gone unused the longest.
        e.used = ++clock_;
        return &e.grid;
    }
    return nullptr;
}

void LiveGridMemo::store(const Key& key, std::optional<Grid> grid, std::span<const EffectInstance> effects,
                         std::vector<BaseRead> reads, const Document& d) {
    // Replaces an entry that find has judged outdated, and keeps keys unique.
    std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
    // When full, the entry with the lowest stamp makes room, so a grid that is still being asked
    // for outlasts one that is not.
    if (entries_.size() >= max_entries) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Entry& a, const Entry& b) { return a.used < b.used; });
        entries_.erase(oldest);
    }
    // The effects, reads, palette and font are kept beside the grid because find compares them
    // with the document later.
    entries_.push_back(Entry{key, std::move(grid), std::vector<EffectInstance>(effects.begin(), effects.end()),
                             std::move(reads), d.palette, d.font, ++clock_});
}

void LiveGridMemo::prune(std::uint64_t frame) {
    // Goes by frame alone, whatever the layer. An entry exactly frame_reach away is kept.
    std::erase_if(entries_, [&](const Entry& e) { return !frame_near(e.key.frame, frame, frame_reach); });
}

// ---- Layers ----

bool has_live_effect(const Document& d, std::size_t layer, std::optional<std::size_t> stop) {
    if (layer >= d.layers.size()) return false;
    for (std::size_t member : layer_chain(d, layer, stop)) {
        for (const EffectInstance& e : d.layers[member].settings.effects) {
            // A disabled live effect does not count, so a layer with only such effects is drawn
            // from its cel.
            if (e.enabled && is_live_effect(e.kind)) return true;
        }
    }
    return false;
}

// The returned function holds a reference to the document, so it must not outlive it. A frame
// without a cel gives none.
BaseGrid cel_source(const Document& d, std::size_t layer) {
    return [&d, layer](std::uint64_t frame) -> std::optional<Grid> {
        const Grid* cel = cel_at(d, layer, frame);
        if (!cel) return std::nullopt;
        return *cel;
    };
}

// Gives the layer's grid with its live effects worked out, or none when there is no live effect,
// no font or nothing that moves at this frame. None is no failure: compose_run and
// sample_layer_cell then use the cel with its cell effects.
std::optional<Grid> live_layer_grid(const Document& d, std::size_t layer, std::uint64_t frame,
                                    std::optional<std::size_t> stop, LiveCache* cache) {
    if (!has_live_effect(d, layer, stop) || !d.font) return std::nullopt;
    const std::vector<EffectInstance> list = live_effect_list(d, layer, stop);
    const bool moves = std::any_of(list.begin(), list.end(),
                                   [&](const EffectInstance& e) { return effect_moves_at(e, frame); });
    if (!moves) return std::nullopt;
    const EffectContext context{d.palette, *d.font};
    const BaseGrid source = cel_source(d, layer);
    if (!cache) return compose_effect_stack(list, frame, source, context, std::nullopt, false);

    const LiveGridMemo::Key key{layer, stop, frame};
    // Returns a copy, so a later store or prune in the memo does not disturb the caller's grid.
    if (const std::optional<Grid>* known = cache->grids.find(key, d, list)) return *known;
    std::vector<LiveGridMemo::BaseRead> reads;
    // Notes each frame the effects ask for, including those without a cel. If frames 8 to 10 were
    // read for frame 10, replacing the cells of frame 9 makes same_read fail and the grid is
    // composed anew.
    const BaseGrid recording = [&](std::uint64_t f) {
        std::optional<Grid> grid = source(f);
        reads.push_back({f, grid});
        return grid;
    };
    std::optional<Grid> grid =
        compose_live_effects(list, frame, recording, context, TrailsCacheUse{cache->trails, layer, stop});
    // A result without a grid is stored as well, so it is not worked out again while its inputs
    // stay the same.
    cache->grids.store(key, grid, list, std::move(reads), d);
    return grid;
}

std::optional<LayerSampler> layer_item(const Document& d, std::size_t entry, std::uint64_t frame,
                                       std::optional<std::size_t> stop, std::optional<std::size_t> raw_layer,
                                       LiveCache* cache) {
    if (entry >= d.layers.size() || d.layers[entry].kind != LayerKind::Plain) return std::nullopt;
    LayerSampler item;
    item.layer = entry;
    double product = 1.0;
    const double f = static_cast<double>(frame);
    // Multiplies the opacities along the chain, each rounded to a whole percentage first: 50
    // inside 50 gives 25. The first member below 100 is remembered as the translucent root and a
    // second one sets several_translucent, which plane_runs uses to decide what may share a plane.
    for (std::size_t member : layer_chain(d, entry, stop)) {
        const std::int32_t t = saturating_round<std::int32_t>(value_at(d.layers[member].settings.opacity, f));
        if (t < 100) {
            if (item.translucent_root) item.several_translucent = true;
            else item.translucent_root = member;
        }
        product *= static_cast<double>(t) / 100.0;
    }
    // Clamped to fit the 8-bit field. Rounding can reach 0 for a layer that is not quite
    // transparent: 5 inside 5 is 0.25 and becomes 0, so the layer is left out.
    const std::int32_t opacity = std::clamp(saturating_round<std::int32_t>(product * 100.0), 0, 255);
    // A fully transparent layer neither shows nor hides anything.
    if (opacity == 0) return std::nullopt;
    item.opacity = static_cast<std::uint8_t>(opacity);
    item.transforms = transform_chain(d, entry, frame, stop);
    item.cell_effects = layer_cell_effects(d, entry, frame, stop);
    // The raw layer gets no live grid and is drawn from its cel with its cell effects. An empty
    // raw_layer differs from every entry.
    if (raw_layer != entry) item.live_grid = live_layer_grid(d, entry, frame, stop, cache);
    return item;
}

std::vector<LayerSampler> layer_items(const Document& d, std::uint64_t frame, std::optional<std::size_t> root,
                                      std::optional<std::size_t> raw_layer, LiveCache* cache) {
    // Done once for the frame, before the layers start to look up and store their grids.
    if (cache) cache->grids.prune(frame);
    std::vector<LayerSampler> items;
    auto take = [&](std::size_t entry, std::optional<std::size_t> stop) {
        if (std::optional<LayerSampler> item = layer_item(d, entry, frame, stop, raw_layer, cache)) {
            items.push_back(std::move(*item));
        }
    };
    if (!root) {
        // Runs from the last layer down, because later layers lie on top and the stack wants the
        // topmost first. Testing before the decrement lets the unsigned index stop after 0.
        for (std::size_t i = d.layers.size(); i-- > 0;) {
            if (shown_in_tree(d, i)) take(i, std::nullopt);
        }
        return items;
    }
    if (*root >= d.layers.size()) return items;
    const std::optional<std::size_t> stop = enclosing_group(d, *root);
    const std::size_t first = subtree_start(d, *root);
    // A subtree is the index range from first up to and including the root, so it too is walked
    // from its top end.
    for (std::size_t i = *root + 1; i-- > first;) {
        if (shown_in_subtree(d, *root, i)) take(i, stop);
    }
    return items;
}

// ---- Composition ----

std::optional<Grid> compose_run(const Document& d, std::uint64_t frame, ComposeRect rect,
                                std::span<const LayerSampler> run, WorkerPool* pool) {
    if (!rect_in_canvas(d, rect)) return std::nullopt;
    std::vector<RunLayer> layers;
    layers.reserve(run.size());
    bool any_moved = false;
    for (const LayerSampler& s : run) {
        const Grid* grid = s.live_grid ? &*s.live_grid : cel_at(d, s.layer, frame);
        // Both composing paths index cells by canvas position, so one missing or differently sized
        // grid refuses the whole run.
        if (!grid || grid->width() != d.width || grid->height() != d.height) return std::nullopt;
        RunLayer layer;
        layer.grid = grid;
        layer.cells = grid->cells();
        // A live grid was made from the layer's full effect list, so its cell effects are not put
        // on top again.
        layer.effects = s.live_grid ? nullptr : s.cell_effects.get();
        layer.moved = !s.transforms.empty();
        any_moved = any_moved || layer.moved;
        layers.push_back(layer);
    }
    // An empty run also goes this way and gives a grid of blank cells.
    if (!any_moved) return compose_direct(d, rect, layers, pool);
    return compose_moved(d, rect, run, layers, pool);
}

namespace {

// Fully opaque neighbours share a plane; so do the opaque members of one
// translucent group; a layer below several translucent members stands alone.
std::vector<PlaneRun> plane_runs(std::span<const LayerSampler> items) {
    std::vector<PlaneRun> runs;
    if (items.empty()) {
        // With nothing to show there is still one run without items, so the frame yields one blank
        // plane at 100.
        runs.push_back(PlaneRun{0, 0, 100});
        return runs;
    }
    for (std::size_t i = 0; i < items.size();) {
        const LayerSampler& first = items[i];
        std::size_t end = i + 1;
        if (!first.several_translucent) {
            // Neighbours join when opacity and translucent root both match. Ungrouped layers at
            // 100, 100, 50 and 100 give the runs 0..2, 2..3 and 3..4. Two layers that are each at
            // 50 themselves have different roots and stay apart, while opaque members of one group
            // at 50 share its root and join.
            while (end < items.size() && !items[end].several_translucent && items[end].opacity == first.opacity &&
                   items[end].translucent_root == first.translucent_root) {
                ++end;
            }
        }
        runs.push_back(PlaneRun{i, end, first.opacity});
        i = end;
    }
    return runs;
}

// Makes the size test of compose_run for the whole plan, so a plan that could not be composed is
// refused early. It reads plan.frame, which must be set first. An empty plan passes.
bool grids_fit(const Document& d, const FramePlan& plan) {
    return std::all_of(plan.items.begin(), plan.items.end(), [&](const LayerSampler& s) {
        const Grid* grid = s.live_grid ? &*s.live_grid : cel_at(d, s.layer, plan.frame);
        return grid && grid->width() == d.width && grid->height() == d.height;
    });
}

}  // namespace

// Does the work that does not depend on a rectangle, so one plan can serve several rectangles of
// the same frame. Only live grids are stored in it; other cels are looked up in the document again
// when composing.
std::optional<FramePlan> plan_frame(const Document& d, std::uint64_t frame, std::optional<std::size_t> root,
                                    std::optional<std::size_t> raw_layer, LiveCache* cache) {
    if ((root && *root >= d.layers.size()) || frame >= d.frames.size()) return std::nullopt;
    FramePlan plan;
    plan.frame = frame;
    plan.items = layer_items(d, frame, root, raw_layer, cache);
    plan.runs = plane_runs(plan.items);
    if (!grids_fit(d, plan)) return std::nullopt;
    return plan;
}

std::optional<std::vector<Plane>> compose_planned(const Document& d, ComposeRect rect, const FramePlan& plan,
                                                  WorkerPool* pool) {
    if (!rect_in_canvas(d, rect)) return std::nullopt;
    const std::span<const LayerSampler> all = plan.items;
    std::vector<Plane> planes;
    planes.reserve(plan.runs.size());
    // The runs are ordered from the top, so walking them backwards puts the lowest plane first in
    // the result.
    for (auto run = plan.runs.rbegin(); run != plan.runs.rend(); ++run) {
        std::optional<Grid> grid = compose_run(d, plan.frame, rect, all.subspan(run->begin, run->end - run->begin), pool);
        // One run that fails drops the planes already made, so the caller gets either every plane
        // or none.
        if (!grid) return std::nullopt;
        planes.push_back(Plane{std::move(*grid), run->opacity});
    }
    return planes;
}

std::optional<std::vector<Plane>> compose_frame(const Document& d, std::uint64_t frame, ComposeRect rect,
                                                std::optional<std::size_t> root,
                                                std::optional<std::size_t> raw_layer, LiveCache* cache,
                                                WorkerPool* pool) {
    // The rectangle is tested here although compose_planned does so too, because planning may
    // already compose live grids.
    if (refused(d, frame, rect, root)) return std::nullopt;
    const std::optional<FramePlan> plan = plan_frame(d, frame, root, raw_layer, cache);
    if (!plan) return std::nullopt;
    return compose_planned(d, rect, *plan, pool);
}

std::optional<Grid> compose_text_rect(const Document& d, std::uint64_t frame, ComposeRect rect,
                                      std::optional<std::size_t> root) {
    if (refused(d, frame, rect, root)) return std::nullopt;
    const std::vector<LayerSampler> items = layer_items(d, frame, root, std::nullopt, nullptr);
    // All layers go into one run, so opacity has no effect here beyond layer_item having left out
    // those at 0.
    return compose_run(d, frame, rect, items);
}

// Stacks a single canvas cell by the same rule as compose_run. The items have to be ordered
// topmost first and made for the same frame, or their live grids and transforms belong to another
// one.
std::optional<Cell> compose_cell(const Document& d, std::span<const LayerSampler> items, std::uint64_t frame,
                                 CellPos canvas, std::optional<CellOverride> override_cell) {
    if (frame >= d.frames.size()) return std::nullopt;
    if (canvas.x < 0 || canvas.y < 0 || std::uint64_t(canvas.x) >= d.width || std::uint64_t(canvas.y) >= d.height) {
        return std::nullopt;
    }
    CellStack stack;
    for (const LayerSampler& item : items) {
        std::optional<Cell> cell;
        // The given cell stands in for the layer at whatever position is asked for: neither its
        // transforms nor its live grid are consulted, but its cell effects still apply.
        if (override_cell && override_cell->layer == item.layer) {
            cell = override_cell->cell;
            if (item.cell_effects) cell = apply_cell_effects(*item.cell_effects, *cell);
        } else {
            cell = sample_layer_cell(d, item, frame, canvas);
        }
        // A layer that cannot be sampled refuses the whole cell, so the layers beneath do not show
        // through as if it were blank.
        if (!cell) return std::nullopt;
        if (stack.add(*cell)) break;
    }
    return stack.result();
}

LayerSampler layer_sampler(const Document& d, std::size_t layer, std::uint64_t frame,
                           std::optional<std::size_t> root) {
    const std::optional<std::size_t> stop = root ? enclosing_group(d, *root) : std::nullopt;
    LayerSampler s;
    s.layer = layer;
    // The transforms are taken without a stop, even under a root, while the two effect lookups
    // below stop at the group around the root. Opacity is not filled in, so the sampler suits
    // reading cells and not grouping planes.
    s.transforms = transform_chain(d, layer, frame, std::nullopt);
    s.cell_effects = layer_cell_effects(d, layer, frame, stop);
    s.live_grid = live_layer_grid(d, layer, frame, stop, nullptr);
    return s;
}

std::optional<Cell> sample_layer_cell(const Document& d, const LayerSampler& sampler, std::uint64_t frame,
                                      CellPos canvas) {
    if (canvas.x < 0 || canvas.y < 0 || std::uint64_t(canvas.x) >= d.width || std::uint64_t(canvas.y) >= d.height) {
        return std::nullopt;
    }
    // Chooses grid and effects as compose_run does: a live grid comes first and goes without cell
    // effects. Unlike there, the grid's size is not tested here.
    const Grid* grid = sampler.live_grid ? &*sampler.live_grid : cel_at(d, sampler.layer, frame);
    if (!grid) return std::nullopt;
    const CellEffects* effects = sampler.live_grid ? nullptr : sampler.cell_effects.get();
    return sample_grid_cell(d, *grid, sampler.transforms, effects, cell_geometry(d), canvas);
}

}  // namespace quillmere::core
