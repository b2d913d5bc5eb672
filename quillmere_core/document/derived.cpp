/*
 * Turns a drawing into new documents while reading the source through const references. For a
 * single frame, a first pass over the plain layers bakes cels and marks the chain members whose
 * effects went into them; a second pass copies the layers and uses those marks to decide which
 * effect lists to drop. The marks connect the two passes, so the first must finish before any
 * layer is copied. For a conversion result, the ops are applied to a clone, which is returned once
 * all of them succeed.
 */
#include "quillmere_core/document/derived.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/effects/layer.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint32_t frameless_duration = 100;

bool holds_live_effect(const Layer& layer) {
    return std::any_of(layer.settings.effects.begin(), layer.settings.effects.end(),
                       [](const EffectInstance& e) { return e.enabled && is_live_effect(e.kind); });
}

Grid with_cell_effects(const Grid& cel, const CellEffects& effects) {
    std::vector<Cell> cells(cel.cells().begin(), cel.cells().end());
    for (Cell& cell : cells) cell = apply_cell_effects(effects, cell);
    return grid_from_cells(cel.width(), cel.height(), std::move(cells));
}

// The cells of plain layer L at the frame with the live effects of its chain
// applied, from the outermost member that holds one inwards; that member and
// those inside it are marked, since their effects are now in the cells.
std::optional<Grid> baked_grid(const Document& d, std::size_t layer, std::uint64_t frame,
                               std::vector<bool>& baked) {
    const std::vector<std::size_t> chain = layer_chain(d, layer, std::nullopt);
    const auto outermost =
        std::find_if(chain.begin(), chain.end(), [&](std::size_t m) { return holds_live_effect(d.layers[m]); });
    if (outermost == chain.end()) return std::nullopt;
    // Marking comes before the cel lookup, so the effects are dropped even where the cel is
    // missing. A marked group loses nothing for its other plain layers: its chain member is in
    // theirs too, so they bake as well.
    for (auto it = outermost; it != chain.end(); ++it) baked[*it] = true;

    const Grid* cel = cel_at(d, layer, frame);
    if (!cel) return std::nullopt;
    // Stopping at the group around the outermost live member leaves the effects of groups further
    // out on those groups. Baking them here as well would apply them twice.
    const std::optional<std::size_t> stop = enclosing_group(d, *outermost);
    if (std::optional<Grid> live = live_layer_grid(d, layer, frame, stop, nullptr)) return live;
    // Without a live grid the colour and glyph effects must still go into the cells, because the
    // marked members lose their whole effect list.
    if (const auto effects = layer_cell_effects(d, layer, frame, stop)) return with_cell_effects(*cel, *effects);
    return *cel;
}

void fix_effect_params(EffectInstance& effect, std::uint64_t frame) {
    for (std::size_t row = 0; row < effect.tracks.size(); ++row) {
        if (std::optional<ParamValue> value = effect_param_at(effect, row, frame)) {
            effect.tracks[row].static_value = std::move(*value);
        }
        // The keys go after the value has been read from them; a row that yields no value keeps
        // its static one.
        effect.tracks[row].keys.clear();
    }
}

Layer static_layer(const Layer& layer, std::uint64_t frame, bool baked) {
    Layer copy = clone_layer(layer);
    for (std::size_t p = 0; p < motion_property_count; ++p) {
        freeze_motion_track(copy.settings, static_cast<MotionProperty>(p), frame);
    }
    if (baked) {
        copy.settings.effects.clear();
    } else {
        for (EffectInstance& effect : copy.settings.effects) fix_effect_params(effect, frame);
    }
    return copy;
}

}  // namespace

Document frame_document(const Document& d, std::uint64_t frame) {
    const std::size_t count = d.layers.size();
    std::vector<bool> baked(count, false);
    std::vector<std::optional<Grid>> baked_grids(count);
    // A group is marked through its members, whatever their index, so no mark is final until this
    // loop ends.
    for (std::size_t l = 0; l < count; ++l) {
        if (d.layers[l].kind == LayerKind::Plain) baked_grids[l] = baked_grid(d, l, frame, baked);
    }

    Document out;
    out.palette = d.palette;
    out.layers.reserve(count);
    out.cels.reserve(count);
    out.cel_slots.reserve(count);
    for (std::size_t l = 0; l < count; ++l) {
        if (baked_grids[l]) out.cels.push_back(std::move(*baked_grids[l]));
        else if (const Grid* cel = cel_at(d, l, frame)) out.cels.push_back(*cel);
        else out.cels.push_back(new_grid(d.width, d.height));
        out.cel_slots.push_back(static_cast<std::uint32_t>(l));
        out.layers.push_back(static_layer(d.layers[l], frame, baked[l]));
    }
    std::uint32_t duration = frameless_duration;
    // With three frames, frame 7 takes the duration at index 2.
    if (!d.frames.empty()) duration = d.frames[std::min<std::uint64_t>(frame, d.frames.size() - 1)];
    out.frames = {duration};
    out.slot_stride = count;
    out.mirror_x = d.mirror_x;
    out.mirror_y = d.mirror_y;
    out.reference = d.reference;
    out.font = d.font;
    out.width = d.width;
    out.height = d.height;
    out.cell_shape = d.cell_shape;
    return out;
}

Document compose_all_frames(const Document& document, std::uint64_t frame) {
    return frame_document(document, frame);
}

std::expected<Document, DocumentError> converted_layer_document(const Document& document,
                                                                const ConvertedLayer& result) {
    if (!document.font) text::fail();
    if (auto fits = check_conversion_result(result, document, *document.font); !fits) {
        return std::unexpected(fits.error());
    }
    Document copy = clone_document(document);
    // The ops are built from the unchanged source; a refused one discards the partly edited copy.
    for (Op& op : conversion_layer_ops(result, document)) {
        if (auto applied = apply_op(copy, std::move(op)); !applied) {
            return std::unexpected(document_error_from_op(applied.error()));
        }
    }
    return copy;
}

}  // namespace quillmere::core
