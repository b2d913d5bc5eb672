#pragma once
// How many cells of the drawing use each glyph, kept up to date from the
// Ops that change cells so that it never needs to look at the whole drawing
// again once counted.
#include <cstdint>
#include <unordered_map>
#include <variant>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/op.hpp"

namespace quillmere::core {

// Cells of every cel (each once) by the glyph they hold; glyphs no cell
// uses are absent.
struct GlyphUses {
    std::unordered_map<GlyphId, std::uint64_t> counts;
};

GlyphUses count_all_glyph_uses(const Document& document);
std::uint64_t glyph_uses_of(const GlyphUses& uses, GlyphId glyph);

// A count of cels as they were, made away from the drawing (on a worker):
// the cels are held with it (copies share their cells), so that it can be
// brought to the drawing as it is once it is taken.
struct CelsCount {
    std::vector<Grid> cels;
    GlyphUses uses;
};
CelsCount count_cels(std::vector<Grid> cels);
// The count of the drawing now: only the cels changed since are counted again.
GlyphUses uses_now(CelsCount counted, const Document& document);

// What an Op is about to bring: the glyphs of the cells it writes, or the
// cels as they are when it may change any of them.
struct PendingUses {
    std::variant<GlyphUses, std::vector<Grid>> before;
};

// Taken before the Op applies, handed to uses_after_op once it has applied
// and changed something.
PendingUses uses_before_op(const Document& document, const Op& op);
void uses_after_op(GlyphUses& uses, PendingUses pending, const Document& document, const Op& inverse);

}  // namespace quillmere::core
