#pragma once
// The colour and glyph effects of one layer at one frame, gathered once from
// the layer and its enclosing groups and then applied to every cell read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/effects/colour.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

struct GlyphPair {
    GlyphId from = 0;
    GlyphId to = 0;
    friend bool operator==(const GlyphPair&, const GlyphPair&) = default;
};

// Immutable once built; shared between the composition items that use it.
struct CellEffects {
    std::vector<ColourOp> ops;  // only the mapping and the writes flags are used
    std::vector<GlyphPair> glyph_pairs;
};

// Collects effects in stack order into CellEffects. Hue and levels take the
// process-wide shared transforms; the palette's fingerprint is worked out
// once, for the first of them.
class CellEffectsBuilder {
public:
    CellEffectsBuilder(const Palette& palette, const Font& font);
    // Skips disabled effects, live kinds and effects whose values are not
    // well formed, and ops that change nothing or write no colour.
    void add(const EffectInstance& effect, std::uint64_t frame);
    // None when nothing would change.
    std::shared_ptr<const CellEffects> finish();

private:
    const Palette* palette_;
    const Font* font_;
    std::optional<PaletteFingerprint> fingerprint_;
    CellEffects effects_;
};

// None when applying would change no cell. Groups at and above the stop
// contribute nothing.
std::shared_ptr<const CellEffects> layer_cell_effects(const Document& document, std::size_t layer,
                                                      std::uint64_t frame,
                                                      std::optional<std::size_t> stop);

Cell apply_cell_effects(const CellEffects& effects, Cell cell);

}  // namespace quillmere::core
