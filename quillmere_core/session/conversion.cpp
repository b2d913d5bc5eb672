/*
 * Brings a finished conversion into the drawing in two stages. Preparing checks the result against
 * a document and turns it into Ops, stamped with the drawing state and font it was checked for.
 * Applying compares that stamp with the live session, tests the cell limit, and then replays the
 * Ops as one edit. The direct route runs both stages at once on the live document.
 */
#include "quillmere_core/session/conversion.hpp"

#include <utility>

#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"

namespace quillmere::core {

DrawingState drawing_state(const Session& s) { return DrawingState{s.state_id, s.palette_additions}; }

bool drawing_is_at(const Session& s, const DrawingState& state, const FontHandle& font) {
    return state == drawing_state(s) && font.shares_with(drawing_font(s));
}

std::expected<PreparedConversion, DocumentError> prepare_conversion_result(ConvertedLayer result,
                                                                           const Document& d,
                                                                           const FontHandle& font,
                                                                           DrawingState state) {
    if (auto fits = check_conversion_result(result, d, *font); !fits) return std::unexpected(fits.error());
    PreparedConversion prepared;
    // Read before the next line moves the result away.
    prepared.frames = result.cels.size();
    prepared.ops = conversion_layer_ops(std::move(result), d);
    prepared.state = state;
    prepared.font = font;
    return prepared;
}

std::expected<void, DocumentError> apply_prepared_conversion(Session& s, PreparedConversion prepared) {
    // Compared before settle_pending, which may itself change the drawing; the refusals up to
    // there leave pending work and selection alone.
    if (!drawing_is_at(s, prepared.state, prepared.font))
        return std::unexpected(DocumentErrorKind::Outdated);
    const Document& d = s.document;
    // Counted as the drawing will be afterwards: with 3 layers now, the count is for 4, over the
    // new number of frames.
    const std::uint64_t cells = canvas_cells(d.layers.size() + 1, prepared.frames, d.width, d.height);
    if (auto refused = refuse_past_cell_limit(s, cells)) return std::unexpected(*refused);

    settle_pending(s);
    set_selection(s, std::nullopt);
    // The new layer goes on top, so the old count is its index: with layers 0 to 2 it becomes 3.
    // It is made current only once the edit has succeeded.
    const std::uint64_t layer = s.document.layers.size();
    // One undo step, or joined to the compound edit already recording.
    const EditResult applied = record_edit(s, [&] { replay_ops(s, std::move(prepared.ops)); });
    // The check leaves no Op to refuse; were one refused all the same, the
    // edit was rolled back and the caller hears why.
    if (!applied) return std::unexpected(document_error_from_op(applied.error()));
    s.current_layer = layer;
    return {};
}

std::expected<void, DocumentError> apply_conversion_result(Session& s, ConvertedLayer result) {
    auto prepared = prepare_conversion_result(std::move(result), s.document, drawing_font(s), drawing_state(s));
    if (!prepared) return std::unexpected(prepared.error());
    return apply_prepared_conversion(s, std::move(*prepared));
}

void replay_ops(Session& s, std::vector<Op> ops) {
    // The single results are dropped; a caller that needs to know of a refusal reads it from the
    // enclosing record_edit.
    for (Op& op : ops) (void)apply_op_recorded(s, std::move(op));
}

}  // namespace quillmere::core
