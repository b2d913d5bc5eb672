/*
 * Gathers the enabled colour and glyph effects of a layer and its enclosing groups into one
 * CellEffects, and applies that to single cells. layer_cell_effects walks the chain and feeds a
 * builder, which compiles each effect and drops those without result. The builder keeps pointers
 * to the palette and font, so both must outlive it. Order matters: each op works on the colour the
 * one before it left.
 */
#include "quillmere_core/effects/layer.hpp"

#include <algorithm>

#include "quillmere_core/document/groups.hpp"

namespace quillmere::core {

CellEffectsBuilder::CellEffectsBuilder(const Palette& palette, const Font& font)
    : palette_(&palette), font_(&font) {}

void CellEffectsBuilder::add(const EffectInstance& effect, std::uint64_t frame) {
    if (!effect.enabled || is_live_effect(effect.kind)) return;
    // Refuses an unknown kind before its values are worked out for the frame.
    if (static_cast<std::size_t>(effect.kind) >= effect_kind_count) return;
    const EffectValues values = effect_values_at(effect, frame);
    ColourOp op = colour_op_for_effect_with(
        effect.kind, values, *palette_, *font_, [&](const TransformParams& p) {
            if (!fingerprint_) fingerprint_ = palette_fingerprint(*palette_);
            return ColourMapping{SharedTransform{shared_colour_memo(p, *palette_, *fingerprint_)}};
        });
    // Glyph ops must be taken out first: their mapping is the identity, so the test below would
    // discard them.
    if (op.glyph) {
        effects_.glyph_pairs.push_back(GlyphPair{op.glyph->from, op.glyph->to});
        return;
    }
    if (mapping_is_identity(op.mapping)) return;
    if (!op.writes_glyph_color && !op.writes_background) return;
    effects_.ops.push_back(std::move(op));
}

std::shared_ptr<const CellEffects> CellEffectsBuilder::finish() {
    // A pair that maps a glyph to itself does not justify a result on its own.
    const bool pairs_change = std::any_of(effects_.glyph_pairs.begin(), effects_.glyph_pairs.end(),
                                          [](const GlyphPair& p) { return p.from != p.to; });
    if (effects_.ops.empty() && !pairs_change) return nullptr;
    // The gathered effects are moved out, so a builder is good for one finish.
    return std::make_shared<const CellEffects>(std::move(effects_));
}

std::shared_ptr<const CellEffects> layer_cell_effects(const Document& document, std::size_t layer,
                                                      std::uint64_t frame,
                                                      std::optional<std::size_t> stop) {
    if (layer >= document.layers.size()) return nullptr;
    const std::vector<std::size_t> chain = layer_chain(document, layer, stop);
    const bool any_enabled = std::any_of(chain.begin(), chain.end(), [&](std::size_t member) {
        const auto& effects = document.layers[member].settings.effects;
        return std::any_of(effects.begin(), effects.end(),
                           [](const EffectInstance& e) { return e.enabled; });
    });
    // Testing for an enabled effect first spares most of the work for plain layers; the font must
    // exist because the builder dereferences it.
    if (!any_enabled || !document.font) return nullptr;
    CellEffectsBuilder builder(document.palette, *document.font);
    // The chain runs outermost first; the layer's own effects act first.
    for (auto member = chain.rbegin(); member != chain.rend(); ++member) {
        for (const EffectInstance& effect : document.layers[*member].settings.effects) {
            builder.add(effect, frame);
        }
    }
    return builder.finish();
}

Cell apply_cell_effects(const CellEffects& effects, Cell cell) {
    if (std::optional<CellGlyph> glyph = cell.glyph()) {
        // Pairs run in order and can chain: with 1 to 2 and then 2 to 3, glyph 1 ends as 3.
        for (const GlyphPair& pair : effects.glyph_pairs) {
            if (glyph->id == pair.from) glyph->id = pair.to;
        }
        // Glyph ids and colours do not influence each other, so running all pairs before all ops
        // gives the same cell as stack order would.
        std::optional<ColorId> background = cell.background();
        for (const ColourOp& op : effects.ops) {
            if (op.writes_glyph_color) glyph->color = map_colour_index(op.mapping, glyph->color);
            if (op.writes_background && background) {
                background = map_colour_index(op.mapping, *background);
            }
        }
        return Cell(glyph, background);
    }
    std::optional<ColorId> background = cell.background();
    // With neither glyph nor background there is no colour to map.
    if (!background) return cell;
    for (const ColourOp& op : effects.ops) {
        if (op.writes_background) background = map_colour_index(op.mapping, *background);
    }
    cell.set_background(background);
    return cell;
}

}  // namespace quillmere::core
