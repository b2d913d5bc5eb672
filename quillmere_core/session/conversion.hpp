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

// Where the drawing is in its history: its state and the colours added to
// its palette, which the state does not count.
struct DrawingState {
    std::uint64_t state_id = 0;
    std::uint64_t palette_additions = 0;
    friend bool operator==(const DrawingState&, const DrawingState&) = default;
};
DrawingState drawing_state(const Session& session);
// Whether the drawing is still at that state, in that font.
bool drawing_is_at(const Session& session, const DrawingState& state, const FontHandle& font);

// A result checked against the drawing at one state, with its Ops made:
// the work that needs the whole result, done beside the window.
struct PreparedConversion {
    std::vector<Op> ops;
    std::uint64_t frames = 0;    // the drawing's frame count after the edit
    DrawingState state;          // of the drawing it was checked against
    FontHandle font;             // the font it was checked with
};

// On any thread, over a copy of the drawing: the errors of
// apply_conversion_result but the cell limit, which is the session's.
std::expected<PreparedConversion, DocumentError> prepare_conversion_result(ConvertedLayer result,
                                                                           const Document& document,
                                                                           const FontHandle& font,
                                                                           DrawingState state);

// Writes a prepared result as apply_conversion_result does; Outdated when
// the drawing left the state it was prepared for or its font changed.
std::expected<void, DocumentError> apply_prepared_conversion(Session& session, PreparedConversion prepared);

// Outdated, UnknownGlyph or UnknownColor when the result no longer fits the
// drawing's own font and palette; TooManyCells (with the notice) past the
// cell limit. On success the new layer is current and nothing is selected;
// a refusal changes nothing.
std::expected<void, DocumentError> apply_conversion_result(Session& session, ConvertedLayer result);

// Each Op in order into the open record; a refused Op is not applied (inside
// a compound edit it rolls the whole edit back).
void replay_ops(Session& session, std::vector<Op> ops);

}  // namespace quillmere::core
