#pragma once
// A layer's effect stack applied to its cels: colour and glyph effects in
// batches between the live effects, the trails cache, and the baking of one
// effect into the cels of every frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/effects/live.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/op.hpp"

namespace quillmere::core {

// The grid that enters a stack at a frame, or none (no cel).
using BaseGrid = std::function<std::optional<Grid>(std::uint64_t frame)>;

struct EffectContext {
    const Palette& palette;
    const Font& font;
};

struct TrailsKey {
    std::size_t layer = 0;
    std::optional<std::size_t> stop;
    std::size_t position = 0;  // of the trails effect in the effect list
    std::uint64_t frame = 0;
    friend bool operator==(const TrailsKey&, const TrailsKey&) = default;
};

struct TrailsKeyHash {
    std::size_t operator()(const TrailsKey& key) const;
};

// Owned by its caller (one per canvas view or export) and used by one
// thread. Holds the grids entering trails effects at frames near the last
// one composed, and the phase sums of waves. Each grid remembers what it was
// composed from (the base grid, the effects before the trails, the palette)
// and is found again only while those are unchanged, so an edit of the
// drawing never shows stale trails.
class TrailsCache {
public:
    static constexpr std::uint64_t frame_reach = 13;

    std::optional<Grid> find(const TrailsKey& key, const Grid& base,
                             std::span<const EffectInstance> effects,
                             const Palette& palette) const;
    void store(const TrailsKey& key, Grid grid, Grid base, std::span<const EffectInstance> effects,
               const Palette& palette);
    // Drops every grid whose frame is more than frame_reach from this one.
    void prune(std::uint64_t frame);
    void clear();
    std::size_t size() const { return grids_.size(); }

    WavePhaseMemo& phase_memo(std::size_t layer, std::optional<std::size_t> stop,
                              std::size_t position);

private:
    struct Entry {
        Grid grid;
        Grid base;
        std::vector<EffectInstance> effects;
        Palette palette;
    };
    std::unordered_map<TrailsKey, Entry, TrailsKeyHash> grids_;
    std::unordered_map<TrailsKey, WavePhaseMemo, TrailsKeyHash> phases_;  // frame unused
};

// The cache with the caller's key parts.
struct TrailsCacheUse {
    TrailsCache& cache;
    std::size_t layer = 0;
    std::optional<std::size_t> stop;
};

// None when nothing in the list moves at the frame (the caller then shows
// the layer as it is). With a cache, grids further than 13 frames away are
// dropped first.
std::optional<Grid> compose_live_effects(std::span<const EffectInstance> list, std::uint64_t frame,
                                         const BaseGrid& base, const EffectContext& context,
                                         std::optional<TrailsCacheUse> cache);

// The list applied in order to the base grid at the frame; none when the
// base gives none. Inside trails, trails effects are skipped.
std::optional<Grid> compose_effect_stack(std::span<const EffectInstance> list,
                                         std::uint64_t frame, const BaseGrid& base,
                                         const EffectContext& context,
                                         std::optional<TrailsCacheUse> cache, bool inside_trails);

// The enabled colour and glyph effects of the batch, in order, over every
// cell; the grid itself when they change nothing.
Grid apply_cell_effect_batch(const Grid& grid, std::span<const EffectInstance* const> batch,
                             std::uint64_t frame, const Palette& palette, const Font& font);

// Pulls, one by one, the SetCelRuns that write one effect into the cels of
// the given layers, one per block whose result differs from its cel. It
// works on its own copy of the document, so the caller may apply each Op
// before pulling the next.
class BakeEffectOps {
public:
    BakeEffectOps(std::span<const std::size_t> layers, const Document& document,
                  EffectInstance effect);
    std::optional<Op> next();

private:
    std::optional<SetCelRuns> bake_block(std::size_t layer, std::uint64_t first,
                                         std::uint64_t length, const Grid& cel);

    Document document_;
    EffectInstance effect_;
    std::vector<std::size_t> layers_;
    std::size_t layer_at_ = 0;
    std::vector<RunPair> blocks_;  // of the layer being baked
    std::size_t block_at_ = 0;
    std::uint64_t block_first_ = 0;
    bool blocks_ready_ = false;
    WavePhaseMemo phase_;
};

BakeEffectOps bake_effect_ops(std::span<const std::size_t> layers, const Document& document,
                              EffectInstance effect);

}  // namespace quillmere::core
