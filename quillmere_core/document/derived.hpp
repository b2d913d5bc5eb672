#pragma once
// Documents derived from a drawing without changing it, for the conversion
// preview: one frame made static, and a drawing with a conversion result
// written in. Both share every cel buffer they do not change.
#include <cstdint>
#include <expected>

#include "quillmere_core/converted_layer.hpp"
#include "quillmere_core/document.hpp"

namespace quillmere::core {

// The drawing reduced to the frame, with nothing left that depends on time:
// motion frozen at the frame, live effects baked into the cels of the layers
// they move, every other effect parameter fixed. A frame past the end gives
// empty cels and the last frame's duration.
Document frame_document(const Document& document, std::uint64_t frame);

// The frame as it looks on screen, as the conversion preview builds on it:
// the frame document.
Document compose_all_frames(const Document& document, std::uint64_t frame);

// A copy of the drawing with the result written in through the same Ops as
// the real edit; the check's error, or the error of an Op that refused.
std::expected<Document, DocumentError> converted_layer_document(const Document& document,
                                                                const ConvertedLayer& result);

}  // namespace quillmere::core
