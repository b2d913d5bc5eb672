#pragma once
// A frame of the drawing, or a rectangle of it, or one group's subtree,
// composed into final cells from the visible layers with their motion,
// opacity and effects. Opacity is left to the renderer: the result is a list
// of planes, bottom first, each a grid of final cells with its opacity;
// layers that stack without blending share one plane.
//
// Composition only reads the document, so it may run on several threads at
// once; a LiveCache belongs to its caller and serves one composition at a
// time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/effects/layer.hpp"
#include "quillmere_core/effects/stack.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/worker_pool.hpp"

namespace quillmere::core {

// Cells x..x+width-1 by y..y+height-1 of the canvas.
struct ComposeRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ComposeRect&, const ComposeRect&) = default;
};

// True when the rectangle has cells and lies inside the canvas.
bool rect_in_canvas(const Document& document, ComposeRect rect);

// What composition reads of one plain layer at one frame, worked out once.
struct LayerSampler {
    // The outermost member of the layer's chain below 100 % opacity.
    std::optional<std::size_t> translucent_root;
    std::vector<Transform> transforms;  // outermost first; empty when not moved
    std::size_t layer = 0;
    std::shared_ptr<const CellEffects> cell_effects;
    // The layer's cells after its effect stack, while live effects move them;
    // it holds the colour and glyph effects already.
    std::optional<Grid> live_grid;
    bool several_translucent = false;  // two or more members below 100 %
    std::uint8_t opacity = 100;        // percent, the product over the chain
};

struct Plane {
    Grid grid;
    std::uint8_t opacity = 100;  // percent
};

// The live grids of the frames composed last, each kept with what it was
// composed from (the effect list, every base grid read, the palette, the
// font) and found again only while all of those are unchanged. Recomposing
// a frame tile by tile therefore runs each layer's effect stack once.
class LiveGridMemo {
public:
    static constexpr std::size_t max_entries = 8;
    static constexpr std::uint64_t frame_reach = 13;

    struct Key {
        std::size_t layer = 0;
        std::optional<std::size_t> stop;
        std::uint64_t frame = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct BaseRead {
        std::uint64_t frame = 0;
        std::optional<Grid> grid;
    };

    // The stored result, when one was stored for exactly these inputs.
    const std::optional<Grid>* find(const Key& key, const Document& document,
                                    std::span<const EffectInstance> effects);
    void store(const Key& key, std::optional<Grid> grid, std::span<const EffectInstance> effects,
               std::vector<BaseRead> reads, const Document& document);
    // Drops the entries of frames further than frame_reach from this one.
    void prune(std::uint64_t frame);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Key key;
        std::optional<Grid> grid;
        std::vector<EffectInstance> effects;
        std::vector<BaseRead> reads;
        Palette palette;
        FontHandle font;
        std::uint64_t used = 0;
    };
    std::vector<Entry> entries_;
    std::uint64_t clock_ = 0;
};

// What a view keeps between compositions: the trails inputs and the live
// grids.
struct LiveCache {
    TrailsCache trails;
    LiveGridMemo grids;
};

// True when the layer or an enclosing group below the stop has an enabled
// wave, jitter, scatter or trails effect; false for an index outside the list.
bool has_live_effect(const Document& document, std::size_t layer, std::optional<std::size_t> stop);

// The layer's cel at a frame through the slot table, none when the frame,
// slot or cel does not exist. The document must outlive the function.
BaseGrid cel_source(const Document& document, std::size_t layer);

std::optional<Grid> live_layer_grid(const Document& document, std::size_t layer, std::uint64_t frame,
                                    std::optional<std::size_t> stop, LiveCache* cache);

// None for a group and for a layer whose opacity comes to 0. The raw layer
// gets no live grid.
std::optional<LayerSampler> layer_item(const Document& document, std::size_t entry,
                                       std::uint64_t frame, std::optional<std::size_t> stop,
                                       std::optional<std::size_t> raw_layer, LiveCache* cache);

// The samplers of the visible plain layers, top down: every layer, or with
// a root that entry's subtree with the root's own motion, opacity and effects
// and without those of the groups above it.
std::vector<LayerSampler> layer_items(const Document& document, std::uint64_t frame,
                                      std::optional<std::size_t> root,
                                      std::optional<std::size_t> raw_layer, LiveCache* cache);

// The rectangle of the frame from one run of samplers, top down; none when
// a layer's cel is missing or not of the canvas size. Rows of the rectangle
// are composed over the pool when there is one, with the same cells.
std::optional<Grid> compose_run(const Document& document, std::uint64_t frame, ComposeRect rect,
                                std::span<const LayerSampler> run, WorkerPool* pool = nullptr);

// Items begin..end-1 (top down) that stack into one plane at an opacity.
struct PlaneRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint8_t opacity = 100;
};

// A frame's layers worked out once (live grids included) and cut into the
// runs that share a plane, top down; any rectangle of the frame composes
// from it to the planes compose_frame gives for that rectangle.
struct FramePlan {
    std::uint64_t frame = 0;
    std::vector<LayerSampler> items;
    std::vector<PlaneRun> runs;  // no items make one empty run at 100 %
};

// None for a root or frame the document does not have, or a layer whose
// cel is missing or not of the canvas size.
std::optional<FramePlan> plan_frame(const Document& document, std::uint64_t frame,
                                    std::optional<std::size_t> root, std::optional<std::size_t> raw_layer,
                                    LiveCache* cache);

// The planes of a rectangle of a planned frame, bottom first; none for a
// rectangle the canvas does not hold.
std::optional<std::vector<Plane>> compose_planned(const Document& document, ComposeRect rect,
                                                  const FramePlan& plan, WorkerPool* pool = nullptr);

// The planes of the rectangle, bottom first; none for a root, rectangle or
// frame the document does not have, or a run that fails. The live grids are
// found first on the calling thread; only the per-cell work uses the pool.
std::optional<std::vector<Plane>> compose_frame(const Document& document, std::uint64_t frame,
                                                ComposeRect rect, std::optional<std::size_t> root,
                                                std::optional<std::size_t> raw_layer,
                                                LiveCache* cache, WorkerPool* pool = nullptr);

// Every visible layer with any opacity as one opaque run, for plain text.
std::optional<Grid> compose_text_rect(const Document& document, std::uint64_t frame, ComposeRect rect,
                                      std::optional<std::size_t> root);

// The cell shown instead of what a layer holds (the floating-paste preview).
struct CellOverride {
    std::size_t layer = 0;
    Cell cell;
};

// One composed canvas cell over the items; the override's cell goes through
// its item's cell effects, neither moved nor turned.
std::optional<Cell> compose_cell(const Document& document, std::span<const LayerSampler> items,
                                 std::uint64_t frame, CellPos canvas,
                                 std::optional<CellOverride> override_cell);

// For showing one layer alone (canvas previews): moved through every
// enclosing group, effects up to the root's enclosing group, fully opaque.
LayerSampler layer_sampler(const Document& document, std::size_t layer, std::uint64_t frame,
                           std::optional<std::size_t> root);

std::optional<Cell> sample_layer_cell(const Document& document, const LayerSampler& sampler,
                                      std::uint64_t frame, CellPos canvas);

}  // namespace quillmere::core
