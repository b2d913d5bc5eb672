#pragma once
// A finished conversion written into the drawing: its colours appended, the
// frames it needs added at the end and its layer put on top of all others,
// as one undo step. The result was made from a copy of the drawing while the
// user kept editing, so it is checked against the drawing first.
#include <expected>
#include <vector>

#include "quillmere_core/converted_layer.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// Outdated, UnknownGlyph or UnknownColor when the result no longer fits the
// drawing's own font and palette; TooManyCells (with the notice) past the
// cell limit. On success the new layer is current and nothing is selected;
// a refusal changes nothing.
std::expected<void, DocumentError> apply_conversion_result(Session& session, ConvertedLayer result);

// Each Op in order into the open record; a refused Op is not applied (inside
// a compound edit it rolls the whole edit back).
void replay_ops(Session& session, std::vector<Op> ops);

}  // namespace quillmere::core
