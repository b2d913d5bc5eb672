#include "quillmere_core/session/conversion.hpp"

#include <utility>

#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"

namespace quillmere::core {

std::expected<void, DocumentError> apply_conversion_result(Session& s, ConvertedLayer result) {
    const Document& d = s.document;
    if (auto fits = check_conversion_result(result, d, *drawing_font(s)); !fits) {
        return std::unexpected(fits.error());
    }
    const std::uint64_t cells = canvas_cells(d.layers.size() + 1, result.cels.size(), d.width, d.height);
    if (auto refused = refuse_past_cell_limit(s, cells)) return std::unexpected(*refused);

    settle_pending(s);
    set_selection(s, std::nullopt);
    const std::uint64_t layer = s.document.layers.size();
    std::vector<Op> ops = conversion_layer_ops(std::move(result), s.document);
    // One undo step, or joined to the compound edit already recording.
    const EditResult applied = record_edit(s, [&] { replay_ops(s, std::move(ops)); });
    // The check above leaves no Op to refuse; were one refused all the same,
    // the edit was rolled back and the caller hears why.
    if (!applied) return std::unexpected(document_error_from_op(applied.error()));
    s.current_layer = layer;
    return {};
}

void replay_ops(Session& s, std::vector<Op> ops) {
    for (Op& op : ops) (void)apply_op_recorded(s, std::move(op));
}

}  // namespace quillmere::core
