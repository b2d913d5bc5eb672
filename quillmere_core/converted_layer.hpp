#pragma once
// A conversion result made for one drawing: the layer the conversion adds,
// with the colours and frames it needs appended. The conversion engine
// builds it; the document model checks it against the drawing and writes it.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/op.hpp"

namespace quillmere::core {

// Layer names keep this many characters.
inline constexpr std::size_t max_converted_name = 64;

struct ConvertedLayer {
    std::string name;
    std::vector<Rgb> new_colours;  // appended to the palette in this order
    std::vector<Grid> cels;        // one per frame of the drawing after the edit
    std::vector<std::uint32_t> new_durations;  // milliseconds, frames appended at the end
    std::uint64_t palette_base = 0;  // palette length the result was made for
    // The frame count the result was made for, as its builder saw it; the
    // check counts cels minus new durations instead, which cannot disagree
    // with the cels themselves.
    std::uint64_t frame_base = 0;
};

// Whether the result still fits the drawing: Outdated when the palette
// length or frame count it was made for is not the drawing's, or a cel is
// not of the canvas size; UnknownGlyph with the first glyph the font lacks;
// UnknownColor with the first colour past the palette and the colours the
// result adds. Cels in order, cells in buffer order, glyph before colours.
// The font is the drawing's own (the one a font trial keeps).
std::expected<void, DocumentError> check_conversion_result(const ConvertedLayer& result,
                                                           const Document& document, const Font& font);

// The Ops that put an accepted result into the drawing: the colours, the
// frames it adds (empty cels for every present layer), then the new layer on
// top of all others with its cels, one frame each.
std::vector<Op> conversion_layer_ops(ConvertedLayer result, const Document& document);

}  // namespace quillmere::core
