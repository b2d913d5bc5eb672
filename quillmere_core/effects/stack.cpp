/*
 * Composes a layer's effect list over its base grid for one frame, and bakes a single effect into
 * new cel runs. The list is walked in order: neighbouring colour effects gather in a batch that is
 * applied in one pass, and the batch is flushed before an effect that moves cells. Trails needs
 * the same stack at earlier frames, so the walk calls itself with trails switched off. A cache can
 * keep those earlier grids and the wave phase sums between compositions. Baking runs the same walk
 * without a cache, over a list of one effect.
 */
#include "quillmere_core/effects/stack.hpp"

#include <algorithm>

#include "quillmere_core/effects/colour.hpp"
#include "quillmere_core/effects/layer.hpp"

namespace quillmere::core {
namespace {

// Positions of the two trails parameters in its EffectValues; they must follow the order in which
// the effect's parameters are declared.
constexpr std::size_t trails_length = 0;
constexpr std::size_t trails_fade = 1;

// Relies on the enumerator order: every kind up to and including ReplaceGlyph counts as a colour
// kind, so a kind inserted before it is batched as one.
bool is_colour_kind(EffectKind kind) {
    return static_cast<std::size_t>(kind) <= static_cast<std::size_t>(EffectKind::ReplaceGlyph);
}

std::optional<std::size_t> first_enabled_trails(std::span<const EffectInstance> list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].enabled && list[i].kind == EffectKind::Trails) return i;
    }
    return std::nullopt;
}

// What one composition of a stack reads besides the list.
struct StackRun {
    // The run holds references only, so the base function and the context must outlive it.
    const BaseGrid& base;
    const EffectContext& context;
    std::optional<TrailsCacheUse> cache;
    WavePhaseMemo* phase = nullptr;  // a single wave's memo when there is no cache

    // Dereferences the cache, so call it only when one is set. The frame is the one being read,
    // which for trails is earlier than the composed one.
    TrailsKey key(std::size_t position, std::uint64_t frame) const {
        return TrailsKey{cache->layer, cache->stop, position, frame};
    }

    // Takes the sum from the cache's memo for this list position, else from the caller's single
    // memo, else works it out afresh. The single memo serves one wave, so it suits only a list
    // with one wave in it.
    std::int64_t phase_sum(std::span<const EffectInstance> list, std::size_t position,
                           std::uint64_t frame) const {
        if (cache) return cache->cache.phase_memo(cache->layer, cache->stop, position)
                              .sum(list[position], frame);
        if (phase) return phase->sum(list[position], frame);
        return wave_phase_sum(list[position], frame);
    }
};

// Declared ahead because apply_trails and stack_at call each other. The recursion is one level
// deep, since a call with inside_trails set skips every trails effect.
std::optional<Grid> stack_at(const StackRun& run, std::span<const EffectInstance> list,
                             std::uint64_t frame, bool inside_trails);

// Empties the batch after applying it; otherwise colour effects listed before a move would be
// applied a second time at the next flush.
Grid apply_batch(const StackRun& run, const Grid& grid,
                 std::vector<const EffectInstance*>& batch, std::uint64_t frame) {
    if (batch.empty()) return grid;
    Grid out = apply_cell_effect_batch(grid, batch, frame, run.context.palette, run.context.font);
    batch.clear();
    return out;
}

Grid apply_trails(const StackRun& run, std::span<const EffectInstance> list, std::size_t position,
                  const EffectValues& values, std::uint64_t frame, const Grid& base,
                  const Grid& current) {
    const std::int32_t length = effect_int_at(values, trails_length);
    // Ages stop at frame 0 and a negative length counts as 0. At frame 2 with length 5 the reach
    // is 2, so frames 1 and 0 are read; this also keeps frame - age from wrapping.
    const std::uint64_t reach = std::min<std::uint64_t>(
        frame, static_cast<std::uint64_t>(std::max<std::int32_t>(length, 0)));
    const std::span<const EffectInstance> before = list.first(position);
    std::vector<Grid> earlier;
    earlier.reserve(static_cast<std::size_t>(reach));
    for (std::uint64_t age = 1; age <= reach; ++age) {
        const std::uint64_t at = frame - age;
        std::optional<Grid> grid;
        if (run.cache) {
            // The earlier frame's base is fetched even when the grid may be cached, because find
            // compares it with the base the entry was made from.
            if (const std::optional<Grid> earlier_base = run.base(at)) {
                const Palette& palette = run.context.palette;
                grid = run.cache->cache.find(run.key(position, at), *earlier_base, before, palette);
                if (!grid) {
                    grid = stack_at(run, before, at, true);
                    if (grid) {
                        run.cache->cache.store(run.key(position, at), *grid, *earlier_base, before,
                                               palette);
                    }
                }
            }
        } else {
            grid = stack_at(run, before, at, true);
        }
        // Stops rather than skips: fill_trails takes a grid's index as its age less one, so
        // leaving out a gap would make older grids look younger.
        if (!grid || grid->width() != current.width() || grid->height() != current.height()) break;
        earlier.push_back(std::move(*grid));
    }
    // Keeps this frame's grid so that a later frame can use it as an earlier one. Cached grids are
    // composed without trails, so current qualifies only when no enabled trails came before this
    // position.
    if (run.cache && !first_enabled_trails(before)) {
        run.cache->cache.store(run.key(position, frame), current, base, before,
                               run.context.palette);
    }
    return fill_trails(current, earlier, length, effect_choice_at(values, trails_fade));
}

std::optional<Grid> stack_at(const StackRun& run, std::span<const EffectInstance> list,
                             std::uint64_t frame, bool inside_trails) {
    const std::optional<Grid> base = run.base(frame);
    if (!base) return std::nullopt;
    std::size_t start = 0;
    std::optional<Grid> current;
    // Up to the first enabled trails the normal walk and the one inside trails give the same grid,
    // so an entry stored by either can be resumed from here. The trails effect itself still runs,
    // as start points at it and not past it.
    if (!inside_trails && run.cache) {
        if (const std::optional<std::size_t> trails = first_enabled_trails(list)) {
            current = run.cache->cache.find(run.key(*trails, frame), *base, list.first(*trails),
                                            run.context.palette);
            if (current) start = *trails;
        }
    }
    if (!current) current = base;

    // Points into list, in list order, at colour effects not yet applied to current.
    std::vector<const EffectInstance*> batch;
    for (std::size_t i = start; i < list.size(); ++i) {
        const EffectInstance& effect = list[i];
        if (!effect.enabled) continue;
        if (inside_trails && effect.kind == EffectKind::Trails) continue;
        if (is_colour_kind(effect.kind)) {
            batch.push_back(&effect);
            continue;
        }
        if (!is_live_effect(effect.kind)) continue;
        const EffectValues values = effect_values_at(effect, frame);
        // Parameter 1 of wave and jitter, and parameter 0 of scatter, is the amount of movement. A
        // still effect is skipped before the flush, so colour effects on both sides of it stay in
        // one batch.
        const bool still = ((effect.kind == EffectKind::Wave || effect.kind == EffectKind::Jitter) &&
                            effect_int_at(values, 1) == 0) ||
                           (effect.kind == EffectKind::Scatter && effect_int_at(values, 0) == 0);
        if (still) continue;
        *current = apply_batch(run, *current, batch, frame);
        if (effect.kind == EffectKind::Trails) {
            *current = apply_trails(run, list, i, values, frame, *base, *current);
        } else {
            // Only wave uses a phase sum; the others pass 0 and leave the memo untouched.
            const std::int64_t phase =
                effect.kind == EffectKind::Wave ? run.phase_sum(list, i, frame) : 0;
            *current = move_cells(effect.kind, values, frame, phase, *current);
        }
    }
    *current = apply_batch(run, *current, batch, frame);
    return current;
}

}  // namespace

std::size_t TrailsKeyHash::operator()(const TrailsKey& key) const {
    std::size_t h = std::hash<std::size_t>{}(key.layer);
    auto mix = [&](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2); };
    // Shifted by one so that no stop and stop 0 hash differently.
    mix(key.stop ? *key.stop + 1 : 0);
    mix(key.position);
    mix(std::hash<std::uint64_t>{}(key.frame));
    return h;
}

std::optional<Grid> TrailsCache::find(const TrailsKey& key, const Grid& base,
                                      std::span<const EffectInstance> effects,
                                      const Palette& palette) const {
    const auto at = grids_.find(key);
    if (at == grids_.end()) return std::nullopt;
    const Entry& entry = at->second;
    // An entry counts only if everything it was made from still matches, so edits need no explicit
    // invalidation. The sizes are compared first because effects_eq is given one count for both
    // lists.
    if (entry.effects.size() != effects.size() ||
        !effects_eq(entry.effects, effects, effects.size()) || entry.palette != palette ||
        !grid_eq(entry.base, base)) {
        return std::nullopt;
    }
    return entry.grid;
}

void TrailsCache::store(const TrailsKey& key, Grid grid, Grid base,
                        std::span<const EffectInstance> effects, const Palette& palette) {
    // Replaces an outdated entry under the same key. The effects are copied because the span does
    // not own them.
    grids_.insert_or_assign(key, Entry{std::move(grid), std::move(base),
                                       std::vector<EffectInstance>(effects.begin(), effects.end()),
                                       palette});
}

// Drops grids further than frame_reach from the frame on either side; one exactly that far stays.
// The larger frame comes first in the subtraction because the values are unsigned. Phase memos are
// kept until clear.
void TrailsCache::prune(std::uint64_t frame) {
    std::erase_if(grids_, [&](const auto& entry) {
        const std::uint64_t f = entry.first.frame;
        return (f > frame ? f - frame : frame - f) > frame_reach;
    });
}

void TrailsCache::clear() {
    grids_.clear();
    phases_.clear();
}

WavePhaseMemo& TrailsCache::phase_memo(std::size_t layer, std::optional<std::size_t> stop,
                                       std::size_t position) {
    // Frame is fixed at 0 so that one wave shares a single memo across all frames.
    return phases_[TrailsKey{layer, stop, position, 0}];
}

std::optional<Grid> compose_live_effects(std::span<const EffectInstance> list, std::uint64_t frame,
                                         const BaseGrid& base, const EffectContext& context,
                                         std::optional<TrailsCacheUse> cache) {
    const bool moves = std::any_of(list.begin(), list.end(), [&](const EffectInstance& effect) {
        return effect_moves_at(effect, frame);
    });
    // An empty result means that nothing moves at this frame or, from the call below, that the
    // base has no grid there.
    if (!moves) return std::nullopt;
    if (cache) cache->cache.prune(frame);
    return compose_effect_stack(list, frame, base, context, cache, false);
}

std::optional<Grid> compose_effect_stack(std::span<const EffectInstance> list,
                                         std::uint64_t frame, const BaseGrid& base,
                                         const EffectContext& context,
                                         std::optional<TrailsCacheUse> cache, bool inside_trails) {
    const StackRun run{base, context, cache, nullptr};
    return stack_at(run, list, frame, inside_trails);
}

Grid apply_cell_effect_batch(const Grid& grid, std::span<const EffectInstance* const> batch,
                             std::uint64_t frame, const Palette& palette, const Font& font) {
    CellEffectsBuilder builder(palette, font);
    for (const EffectInstance* effect : batch) builder.add(*effect, frame);
    const std::shared_ptr<const CellEffects> effects = builder.finish();
    // With no effects built, the grid is returned as it is.
    if (!effects) return grid;
    const std::span<const Cell> in = grid.cells();
    std::vector<Cell> out(in.begin(), in.end());
    for (Cell& cell : out) {
        if (cell.is_filled()) cell = apply_cell_effects(*effects, cell);
    }
    return grid_from_cells(grid.width(), grid.height(), std::move(out));
}

// Works on a clone, so the ops returned by next do not depend on edits made to the caller's
// document in between.
BakeEffectOps::BakeEffectOps(std::span<const std::size_t> layers, const Document& document,
                             EffectInstance effect)
    : document_(clone_document(document)),
      effect_(std::move(effect)),
      layers_(layers.begin(), layers.end()) {}

// Resumes where the last call stopped: the layer, block and first frame are kept in members.
// Blocks that bake to no change are passed over, and an empty result means all layers are done.
std::optional<Op> BakeEffectOps::next() {
    while (layer_at_ < layers_.size()) {
        const std::size_t layer = layers_[layer_at_];
        if (!blocks_ready_) {
            // With no frames, frames - 1 would wrap to a huge last frame, hence the separate case.
            const std::uint64_t frames = document_.frames.size();
            blocks_ = frames == 0 ? std::vector<RunPair>{}
                                  : layer_runs(document_, layer, 0, frames - 1);
            block_at_ = 0;
            block_first_ = 0;
            blocks_ready_ = true;
        }
        while (block_at_ < blocks_.size()) {
            const RunPair block = blocks_[block_at_++];
            const std::uint64_t first = block_first_;
            // Advanced before any skip so that later blocks keep their place: blocks of lengths 3
            // and 2 start at frames 0 and 3 even if the first is skipped.
            block_first_ += block.length;
            if (block.cel >= document_.cels.size()) continue;
            const Grid cel = document_.cels[block.cel];
            if (std::optional<SetCelRuns> runs = bake_block(layer, first, block.length, cel)) {
                return Op{Structure{std::move(*runs)}};
            }
        }
        ++layer_at_;
        blocks_ready_ = false;
    }
    return std::nullopt;
}

std::optional<SetCelRuns> BakeEffectOps::bake_block(std::size_t layer, std::uint64_t first,
                                                    std::uint64_t length, const Grid& cel) {
    if (!document_.font) return std::nullopt;
    const EffectContext context{document_.palette, *document_.font};
    // Reads the layer at any frame, not just inside the block, so trails at the block's start can
    // reach cels before it.
    const BaseGrid base = [&](std::uint64_t frame) -> std::optional<Grid> {
        if (const Grid* grid = cel_at(document_, layer, frame)) return *grid;
        return std::nullopt;
    };
    const std::span<const EffectInstance> list(&effect_, 1);
    // The memo is a member, so phase sums carry over from block to block.
    const StackRun run{base, context, std::nullopt, &phase_};

    std::vector<CelRun> runs;
    std::optional<EffectValues> previous_values;
    Grid previous_result;
    for (std::uint64_t frame = first; frame < first + length; ++frame) {
        Grid result = cel;
        if (is_live_effect(effect_.kind)) {
            if (effect_moves_at(effect_, frame)) {
                if (std::optional<Grid> moved = stack_at(run, list, frame, false)) result = *moved;
            }
        } else if (effect_.enabled) {
            EffectValues values = effect_values_at(effect_, frame);
            // The cel is the same throughout the block, so equal values give an equal result and
            // the last one is reused.
            if (previous_values && previous_values->kind == values.kind &&
                previous_values->values == values.values) {
                result = previous_result;
            } else {
                const ColourOp op = colour_op_for_effect(effect_.kind, values, document_.palette,
                                                         *document_.font);
                result = apply_colour_op_to_grid(op, cel);
                previous_values = std::move(values);
                previous_result = result;
            }
        }
        // Equal neighbouring frames merge into one run: results A, A, B, B become two runs of
        // length 2.
        if (!runs.empty() && grid_eq(runs.back().grid, result)) {
            ++runs.back().length;
        } else {
            runs.push_back(CelRun{std::move(result), 1});
        }
    }
    // One run equal to the cel means the effect changed nothing in this block, so no op is made.
    if (runs.size() == 1 && grid_eq(runs.front().grid, cel)) return std::nullopt;
    return SetCelRuns{LayerRuns{std::move(runs), layer, first}};
}

BakeEffectOps bake_effect_ops(std::span<const std::size_t> layers, const Document& document,
                              EffectInstance effect) {
    return BakeEffectOps(layers, document, std::move(effect));
}

}  // namespace quillmere::core
