/*
 * Applies edits to the session's drawing and keeps undo and redo as records of inverse Ops. An
 * edit passes through apply_op_recorded to apply_and_record_inverse, which stores the inverse in
 * the open record or in an undo record of its own. Undo and redo take the newest record of their
 * list, and apply_record plays it and builds the opposite record for the other list.
 * begin_compound_edit and end_compound_edit bracket several Ops as one step, rolled back whole if
 * one is refused. Both lists share history_bytes, so whatever adds or removes a record must adjust
 * it, and state_id identifies the drawing's current state.
 */
#include "quillmere_core/session/history.hpp"

#include <algorithm>
#include <utility>

#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

const Structure* structure_of(const Op& op) { return std::get_if<Structure>(&op); }

// Looks through both variants, the Op and the Structure inside it; null when either holds another
// kind.
template <class Sub>
const Sub* structure_as(const Op& op) {
    const Structure* s = structure_of(op);
    return s ? std::get_if<Sub>(s) : nullptr;
}

// Inserts or removes a frame, moves frames or sets a duration.
bool is_frame_op(const Op& op) {
    return structure_as<InsertFrame>(op) || structure_as<MoveFrame>(op) || structure_as<SetDuration>(op);
}

// Where a Structure Op takes the tracked layer.
std::optional<std::uint64_t> tracked_after(std::optional<std::uint64_t> tracked, const Op& op) {
    if (!tracked) return tracked;
    const std::uint64_t t = *tracked;
    // An InsertLayer with a layer inserts, one without removes. A tracked layer 2 becomes 3 when
    // something is inserted at 2, becomes 1 when layer 1 is removed, and is lost when layer 2
    // itself goes.
    if (const auto* insert = structure_as<InsertLayer>(op)) {
        const std::uint64_t i = insert->index;
        if (insert->layer) return t < i ? t : t + 1;
        if (t < i) return t;
        if (t == i) return std::nullopt;
        return t - 1;
    }
    // Layers between the two places slide by one to fill the gap: moving 1 to 3 sends 2 to 1 and 3
    // to 2, moving 3 to 1 sends 1 to 2 and 2 to 3.
    if (const auto* move = structure_as<MoveLayer>(op)) {
        const std::uint64_t i = move->from;
        const std::uint64_t j = move->to;
        if (t == i) return j;
        if (i < t && t <= j) return t - 1;
        if (j <= t && t < i) return t + 1;
        return t;
    }
    // The pairs stand in the new order, so the position of the pair that names the tracked layer
    // as its source is its new index; a layer that no pair names is lost.
    if (const auto* rearrange = structure_as<RearrangeLayers>(op)) {
        for (std::size_t p = 0; p < rearrange->pairs.size(); ++p) {
            if (rearrange->pairs[p].source == t) return p;
        }
        return std::nullopt;
    }
    return t;
}

// Which Op joins the running drag's record instead of making its own step.
bool merges_into_interaction(const Session& s, const Op& op) {
    if (!s.interaction) return false;
    return std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, DurationDrag>) return structure_as<SetDuration>(op) != nullptr;
            else if constexpr (std::is_same_v<K, BlockDrag>) return structure_as<SetCelRuns>(op) != nullptr;
            else if constexpr (std::is_same_v<K, LayerSettingDrag>) {
                return structure_as<SetLayerSettings>(op) != nullptr;
            } else if constexpr (std::is_same_v<K, ToolStroke>) {
                return kind.tool == Tool::MoveLayer && structure_as<SetLayerSettings>(op) != nullptr;
            } else {
                return false;
            }
        },
        *s.interaction);
}

bool holds_recording_interaction(const Session& s) {
    return s.interaction && interaction_records(*s.interaction);
}

bool holds_glyph_stroke(const Session& s) {
    return s.interaction && std::holds_alternative<GlyphStroke>(*s.interaction);
}

// Takes state_id as it is now, so a record has to be made before its first Op changes that id;
// undoing the record returns to this value.
EditRecord fresh_record(const Session& s) {
    EditRecord r;
    r.view = NoView{};
    r.state_before = s.state_id;
    return r;
}

// The byte total covers undo and redo together, so the sizes come off before the records
// disappear.
void drop_redo(Session& s) {
    for (const EditRecord& r : s.redo) s.history_bytes -= r.size;
    s.redo.clear();
}

void drop_undo(Session& s) {
    for (const EditRecord& r : s.undo) s.history_bytes -= r.size;
    s.undo.clear();
}

// Every Op on the session's drawing: the glyph use counts follow it.
std::expected<OpResult, OpError> apply_to_session(Session& s, Op op) {
    if (!s.glyph_uses) return apply_op(s.document, std::move(op));
    // The uses before the Op have to be gathered while the old content is still there. They reach
    // the counts once the Op has really changed something; a refused or idle Op leaves the counts
    // alone.
    PendingUses pending = uses_before_op(s.document, op);
    auto applied = apply_op(s.document, std::move(op));
    if (applied && applied->changed) uses_after_op(*s.glyph_uses, std::move(pending), s.document, applied->inverse);
    return applied;
}

// The counters after an undo or redo changed the drawing.
void note_history_change(Session& s) {
    ++s.edit_count;
    s.stamp = take_stamp();
    fit_box_style_to_font(s);
}

// Applies inverses last to first: the Ops taken back were just applied, so
// a refusal here is a broken pipeline.
void take_back(Session& s, std::vector<Op>& inverses, std::size_t keep) {
    while (inverses.size() > keep) {
        Op inverse = std::move(inverses.back());
        inverses.pop_back();
        // Goes through apply_to_session so the glyph counts follow, and discards the result, so
        // taking back records nothing itself.
        auto applied = apply_to_session(s, std::move(inverse));
        if (!applied) text::fail();
    }
}

// Undoes what a compound edit applied since its mark.
void roll_back(Session& s, const CompoundMark& mark) {
    if (!s.open_record) text::fail();
    std::vector<Op>& ops = s.open_record->ops;
    // Inverses before the mark belong to earlier work in a joined record and stay. With 5 in the
    // record and a mark at 3, the fifth and then the fourth are taken back.
    const std::size_t applied = ops.size() - mark.ops_before;
    // Has to be asked before take_back, which removes these Ops from the record.
    const bool frames = std::any_of(ops.begin() + static_cast<std::ptrdiff_t>(mark.ops_before), ops.end(),
                                    [](const Op& op) { return is_frame_op(op); });
    take_back(s, ops, mark.ops_before);
    s.tracked_layer = mark.tracked_before;
    if (applied == 0) return;
    // The id returns to its old value but state_counter does not, so ids given to the undone Ops
    // are not handed out again.
    s.state_id = mark.state_before;
    s.edit_count -= applied;  // each recorded Op had raised it by one
    if (frames) ++s.frame_changes;
    s.stamp = take_stamp();
    fit_box_style_to_font(s);
    damage_views(s, Damage::Everything{});
}

// The canvas damage of a cell change on a live-effect layer while the
// overlay draws over it; computed before the cells are written.
std::optional<Damage> live_canvas_damage(const Session& s, const Op& op) {
    const auto* cells = std::get_if<SetCells>(&op);
    // No value here means the ordinary damage of the Op is used for every view.
    if (!cells || cells->layer != s.current_layer || !overlay_active(s)) return std::nullopt;
    if (!has_live_effect(s.document, s.current_layer, std::nullopt)) return std::nullopt;
    if (!cel_at(s.document, cells->layer, cells->frame)) return std::nullopt;
    const auto offset = cel_change_damage(s.document, cells->layer, cells->frame, true);
    if (!offset) return Damage{Damage::Everything{}};
    return moved_cells_damage(s.document.width, s.document.height, offset->dx, offset->dy, cells->entries);
}

// A record's selection for the step's direction, when it carries the pair.
std::optional<std::optional<Region>> record_selection(const EditRecord& record, bool undoing) {
    // The outer optional says whether the record carries selections at all, the inner one whether
    // there was a selection on that side; a step may thus restore having none.
    if (!record.selections) return std::nullopt;
    return undoing ? record.selections->first : record.selections->second;
}

std::optional<Rgb> palette_rgb(const Palette& palette, ColorId index) {
    if (index >= palette.size()) return std::nullopt;
    return palette[index];
}

// Undo and redo share every step but the record they take.
HistoryStep history_step(Session& s, bool undoing) {
    // Whatever is unfinished is settled before history moves. A floating paste uses up the step:
    // it is dropped, the answer is Cancelled and no record is touched.
    end_font_trial(s);
    end_recording_drag(s);
    if (drop_floating_paste(s)) return HistoryStep::Cancelled;
    end_interaction(s);
    commit_palette_edit(s);

    // Chosen after the calls above, as they may change the lists. The view and selection are
    // copied out next, because applying takes the record off its list.
    const std::deque<EditRecord>& source = undoing ? s.undo : s.redo;
    if (source.empty()) return HistoryStep::Nothing;
    const ViewTarget view = record_view(source.back());
    const auto selection = record_selection(source.back(), undoing);

    // The brush refers to colours by palette index, and the step may change the palette. The RGB
    // values behind the indices are kept so check_colour_refs can compare afterwards.
    std::optional<Rgb> saved_glyph;
    std::optional<Rgb> saved_background;
    if (!s.colour_picks[0]) saved_glyph = palette_rgb(s.document.palette, s.brush.glyph_colour);
    if (!s.colour_picks[1] && s.brush.background) {
        saved_background = palette_rgb(s.document.palette, *s.brush.background);
    }
    const std::uint32_t width = s.document.width;
    const std::uint32_t height = s.document.height;
    const std::uint64_t state = s.state_id;

    const AppliedRecord applied = undoing ? undo_apply_record(s) : redo_apply_record(s);
    // A refused record, or one whose Ops all changed nothing, leaves state_id as it was, and the
    // edit counters then stay still too.
    const bool changed = s.state_id != state;
    if (changed) note_history_change(s);
    damage_views(s, applied.damage);
    if (changed) ++s.frame_changes;

    if (width != s.document.width || height != s.document.height) {
        set_selection(s, std::nullopt);
        stop_typing(s);
    }
    const std::uint64_t last_layer = s.document.layers.empty() ? 0 : s.document.layers.size() - 1;
    const std::uint64_t last_frame = s.document.frames.empty() ? 0 : s.document.frames.size() - 1;
    // The step may have removed the current layer or frame. With layer 4 current and three layers
    // left, the current layer becomes 2.
    if (s.current_layer > last_layer || s.current_frame > last_frame) {
        s.current_layer = std::min(s.current_layer, last_layer);
        s.current_frame = std::min(s.current_frame, last_frame);
        set_selection(s, std::nullopt);
        stop_typing(s);
        damage_views(s, Damage::Everything{});
    }
    ensure_brush_glyph(s);
    check_colour_refs(s, saved_glyph, saved_background);
    // The repairs above run even after a refusal, but the view and selection of a record that did
    // not apply are not taken over.
    if (applied.refused) return HistoryStep::Refused;
    apply_view_target(s, view);
    // Comes last, since the size and range checks above may have cleared the selection.
    if (selection) set_selection(s, *selection);
    return HistoryStep::Stepped;
}

}  // namespace

// An Op that belongs to the running drag goes straight into the drag's record; others become a
// step through record_edit. The result dropped in the lambda is not lost, because a refusal met
// while recording is also kept in s.refusal.
EditResult apply_edit(Session& s, Op op) {
    if (merges_into_interaction(s, op)) return apply_op_recorded(s, std::move(op));
    return record_edit(s, [&] { (void)apply_op_recorded(s, std::move(op)); });
}

EditResult apply_edit_list(Session& s, std::vector<Op> ops, std::optional<ViewTarget> view) {
    return record_edit(
        s,
        [&] {
            // Stops at the first refusal; the Ops after it are not tried.
            for (Op& op : ops) {
                if (!apply_edit(s, std::move(op))) break;
            }
        },
        std::move(view));
}

EditResult apply_op_recorded(Session& s, Op op) {
    // Once a compound edit met a refusal it is rolled back whole; nothing
    // more joins it.
    if (s.recording && s.refusal) return std::unexpected(*s.refusal);
    end_font_trial(s);
    const std::uint64_t before = s.state_id;
    // This and the two lines after it read the Op and the cells as they are before the write. The
    // Op is moved away below, so the cells pointer must not be used after that.
    const std::optional<Damage> canvas = live_canvas_damage(s, op);
    const bool frame_op = is_frame_op(op);
    const auto* cells = std::get_if<SetCells>(&op);
    const bool plain_cells = cells && !has_live_effect(s.document, cells->layer, std::nullopt);

    auto damage = apply_and_record_inverse(s, std::move(op));
    if (!damage) {
        if (s.recording) s.refusal = damage.error();
        return std::unexpected(damage.error());
    }
    if (s.state_id == before) return {};
    if (frame_op) ++s.frame_changes;
    ++s.edit_count;
    // A plain cell write on a layer without a live effect keeps the old stamp; any other change
    // takes a new one.
    if (!plain_cells) s.stamp = take_stamp();
    fit_box_style_to_font(s);

    if (!canvas || s.damage.empty()) {
        damage_views(s, *damage);
        return {};
    }
    // The first view gets the canvas damage worked out before the write, the others the Op's own
    // damage.
    s.damage.front() = merge_damage(s.damage.front(), *canvas);
    for (std::size_t i = 1; i < s.damage.size(); ++i) s.damage[i] = merge_damage(s.damage[i], *damage);
    s.live_edit_layer = s.current_layer;
    return {};
}

std::expected<Damage, OpError> apply_and_record_inverse(Session& s, Op op) {
    // Worked out before the Op is moved away, but stored once the Op has changed the drawing, so a
    // refusal leaves the tracked layer alone.
    const auto tracked = structure_of(op) ? tracked_after(s.tracked_layer, op) : s.tracked_layer;
    auto applied = apply_to_session(s, std::move(op));
    if (!applied) return std::unexpected(applied.error());
    // An Op that changes nothing gets no record and no new state id, and the redo list survives
    // it.
    if (!applied->changed) return Damage{Damage::None{}};
    s.tracked_layer = tracked;
    if (s.open_record) {
        // A compound edit empties the redo history when it closes, so that
        // one rolled back leaves it as it was.
        if (!s.recording) drop_redo(s);
        s.open_record->ops.push_back(std::move(applied->inverse));
    } else {
        drop_redo(s);
        EditRecord own = fresh_record(s);
        own.ops.push_back(std::move(applied->inverse));
        push_undo_record(s, std::move(own));
    }
    // Ids come from the counter, not from state_id + 1: after states 1, 2, 3 and an undo back to
    // 2, the next edit is 4 and cannot be mistaken for the undone 3.
    ++s.state_counter;
    s.state_id = s.state_counter;
    return applied->damage;
}

void apply_edit_or_fail(Session& s, Op op) {
    // After a refusal the whole compound edit will be rolled back, so later Ops are skipped
    // quietly; a refusal by this Op itself is fatal.
    if (s.recording && s.refusal) return;
    if (!apply_edit(s, std::move(op))) text::fail();
}

// Starts a compound edit in one of three ways: nested in a running one, joined to the record of a
// running drag, or in a record kept apart from that drag. The mark holds what end_compound_edit
// needs to finish or roll back.
CompoundMark begin_compound_edit(Session& s, RecordMode mode, const std::optional<ViewTarget>& view) {
    CompoundMark mark;
    if (s.recording) {
        mark.nested = true;
        if (view && s.open_record) s.open_record->view = *view;
        return mark;
    }
    mark.joined = mode == RecordMode::Join && s.open_record && holds_recording_interaction(s) &&
                  !holds_glyph_stroke(s);
    if (!mark.joined) {
        // A glyph stroke ends here and its record becomes a step of its own. Another recording
        // drag goes on: what it has collected so far is closed as a step, and reopen asks for a
        // new record afterwards.
        if (holds_glyph_stroke(s)) {
            s.interaction.reset();
            close_pending_record(s);
        } else if (holds_recording_interaction(s)) {
            close_pending_record(s);
            mark.reopen = true;
        }
        open_empty_record(s);
    }
    if (view) s.open_record->view = *view;
    // Counted after the right record is open, since rolling back cuts that record to this length.
    mark.ops_before = s.open_record->ops.size();
    mark.state_before = s.state_id;
    mark.tracked_before = s.tracked_layer;
    s.recording = true;
    s.refusal.reset();
    return mark;
}

EditResult end_compound_edit(Session& s, const CompoundMark& mark) {
    // A nested edit reports the refusal but leaves it in place, so that the outermost end sees it
    // and rolls everything back.
    if (mark.nested) {
        if (s.refusal) return std::unexpected(*s.refusal);
        return {};
    }
    // Cleared first, because close_pending_record does nothing while recording is set.
    s.recording = false;
    const std::optional<OpError> refusal = std::exchange(s.refusal, std::nullopt);
    if (!s.open_record) text::fail();
    if (refusal) {
        roll_back(s, mark);
    } else if (s.open_record->ops.size() > mark.ops_before) {
        drop_redo(s);
    }
    // A joined record stays open while its drag still runs. After a rollback the closed record may
    // be empty, and push_undo_record ignores an empty one.
    if (!mark.joined || !holds_recording_interaction(s)) close_pending_record(s);
    // The interaction keeps collecting in a record of its own, unless an
    // edit inside this one ended it.
    if (mark.reopen && holds_recording_interaction(s)) open_empty_record(s);
    if (refusal) return std::unexpected(*refusal);
    return {};
}

// Applies the Ops directly in Join mode, so during a recording drag other than a glyph stroke they
// become part of the drag's step.
EditResult record_ops_with_view(Session& s, std::vector<Op> ops, std::uint64_t layer, std::uint64_t frame) {
    return record_edit(
        s,
        [&] {
            for (Op& op : ops) {
                if (!apply_op_recorded(s, std::move(op))) break;
            }
        },
        ViewTarget{CelView{layer, frame}}, RecordMode::Join);
}

void push_undo_record(Session& s, EditRecord record) {
    if (record.ops.empty()) return;
    record.size = edit_record_size(record, s.document);
    s.history_bytes += record.size;
    s.undo.push_back(std::move(record));
    // Drops the oldest steps until the total fits, but keeps the newest even when it alone is over
    // the budget. With a budget of 100, sizes 60 and 50 make 110, so the 60 goes. Redo bytes count
    // in the total but are not dropped here.
    while (s.undo.size() > 1 && s.history_bytes > s.history_budget) {
        s.history_bytes -= s.undo.front().size;
        s.undo.pop_front();
    }
}

void open_empty_record(Session& s) {
    if (!s.open_record) s.open_record = fresh_record(s);
}

void close_pending_record(Session& s) {
    if (s.recording) return;
    std::optional<EditRecord> record = std::exchange(s.open_record, std::nullopt);
    if (record) push_undo_record(s, std::move(*record));
}

HistoryStep undo_step(Session& s) { return history_step(s, true); }

HistoryStep redo_step(Session& s) {
    // A pending palette edit that already shows another colour, or whose index is outside the
    // palette, makes redo answer Nothing; history_step would otherwise commit it before redoing.
    if (const auto& edit = s.pending_palette_edit) {
        const auto shown = palette_rgb(s.document.palette, edit->index);
        if (!shown || !(*shown == edit->original)) return HistoryStep::Nothing;
    }
    return history_step(s, false);
}

AppliedRecord undo_apply_record(Session& s) {
    // Work still collecting in the open record is the newest, so it has to become a step before
    // the newest one is taken.
    close_pending_record(s);
    if (s.undo.empty()) return {std::nullopt, Damage::None{}, false};
    EditRecord record = std::move(s.undo.back());
    s.undo.pop_back();
    s.history_bytes -= record.size;
    AppliedRecord applied = apply_record(s, std::move(record));
    if (applied.refused) {
        // The older records were made on top of this one; none of them can
        // apply any more.
        drop_undo(s);
    } else if (applied.inverse) {
        s.history_bytes += applied.inverse->size;
        s.redo.push_back(*std::move(applied.inverse));
        applied.inverse.reset();
    }
    return applied;
}

AppliedRecord redo_apply_record(Session& s) {
    close_pending_record(s);
    if (s.redo.empty()) return {std::nullopt, Damage::None{}, false};
    EditRecord record = std::move(s.redo.back());
    s.redo.pop_back();
    s.history_bytes -= record.size;
    AppliedRecord applied = apply_record(s, std::move(record));
    if (applied.refused) {
        drop_redo(s);
    } else if (applied.inverse) {
        // Goes back through push_undo_record, which measures the record again and holds the list
        // to the budget; the redo list stays, so further steps can follow.
        push_undo_record(s, *std::move(applied.inverse));
        applied.inverse.reset();
    }
    return applied;
}

AppliedRecord apply_record(Session& s, EditRecord record) {
    AppliedRecord result{std::nullopt, Damage::None{}, false};
    const std::optional<std::uint64_t> tracked_before = s.tracked_layer;
    std::vector<Op> inverses;
    inverses.reserve(record.ops.size());
    // Ops are stored in the order their inverses arose and are played last to first. Edits A then
    // B leave [undo A, undo B]; undoing plays B's then A's and stores [B, A], which redo plays as
    // A then B.
    for (std::size_t i = record.ops.size(); i-- > 0;) {
        const auto tracked = tracked_after(s.tracked_layer, record.ops[i]);
        auto applied = apply_to_session(s, std::move(record.ops[i]));
        if (!applied) {
            // The Ops of this record that did apply are taken back, so a refused record leaves the
            // drawing as it was before the step.
            take_back(s, inverses, 0);
            s.tracked_layer = tracked_before;
            return {std::nullopt, Damage::Everything{}, true};
        }
        if (!applied->changed) continue;
        s.tracked_layer = tracked;
        inverses.push_back(std::move(applied->inverse));
        result.damage = merge_damage(result.damage, applied->damage);
    }
    if (inverses.empty()) return result;
    EditRecord inverse;
    inverse.selections = std::move(record.selections);
    inverse.ops = std::move(inverses);
    inverse.view = record.view;
    // Each record leads to the state on its other side: undoing from 3 to 2 leaves a redo record
    // holding 3, and redoing it restores that id.
    inverse.state_before = s.state_id;
    inverse.size = edit_record_size(inverse, s.document);
    s.state_id = record.state_before;
    result.inverse = std::move(inverse);
    return result;
}

ColorId find_or_add_color(Session& s, Rgb rgb) {
    end_glyph_stroke(s);
    Palette& palette = s.document.palette;
    const auto found = std::find(palette.begin(), palette.end(), rgb);
    if (found != palette.end()) return static_cast<ColorId>(found - palette.begin());
    // A cell could not name the next colour.
    if (palette.size() > max_cell_color) text::fail();
    const auto index = static_cast<ColorId>(palette.size());
    // Appended directly and not through an Op, so there is no undo step for it and state_id stays
    // the same.
    palette.push_back(rgb);
    ++s.edit_count;
    ++s.palette_additions;
    s.stamp = take_stamp();
    // Colour effects map to the nearest palette colour, which may now be this one.
    const bool effects = std::any_of(s.document.layers.begin(), s.document.layers.end(), [](const Layer& l) {
        return std::any_of(l.settings.effects.begin(), l.settings.effects.end(),
                           [](const EffectInstance& e) { return e.enabled; });
    });
    if (effects) damage_views(s, Damage::Everything{});

    // Redoing an appending record would now put its colours at other indices.
    for (std::size_t i = s.redo.size(); i-- > 0;) {
        const auto& ops = s.redo[i].ops;
        const bool appends = std::any_of(ops.begin(), ops.end(), [](const Op& op) {
            const auto* add = std::get_if<AddColors>(&op);
            return add && !add->colors.empty();
        });
        if (!appends) continue;
        // Redo takes from the back, so the appending record nearest the back and all records in
        // front of it go, as those build on it. If record 1 of 0 to 3 appends, 0 and 1 are erased
        // while 2 and 3 can still be redone.
        for (std::size_t j = 0; j <= i; ++j) s.history_bytes -= s.redo[j].size;
        s.redo.erase(s.redo.begin(), s.redo.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        break;
    }
    return index;
}

void apply_view_target(Session& s, const ViewTarget& target) {
    std::optional<std::uint64_t> layer;
    std::optional<std::uint64_t> frame;
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (!std::is_same_v<V, NoView>) frame = v.frame;
            if constexpr (!std::is_same_v<V, NoView> && !std::is_same_v<V, FrameView>) layer = v.layer;
        },
        target);
    // A target outside the drawing is ignored, and settle_pending runs while the old layer is
    // still current.
    if (layer && *layer < s.document.layers.size() && *layer != s.current_layer) {
        settle_pending(s);
        s.notice.reset();
        s.erase_notice.reset();
        s.current_layer = *layer;
    }
    if (frame && *frame < s.document.frames.size() && *frame != s.current_frame) {
        settle_pending(s);
        s.notice.reset();
        s.erase_notice.reset();
        s.current_frame = *frame;
        damage_views(s, Damage::Everything{});
    }
    if (const auto* key = std::get_if<MotionKeyView>(&target)) {
        s.key_selection = MotionKeyRef{key->layer, key->property};
    } else if (const auto* param = std::get_if<EffectKeyView>(&target)) {
        s.key_selection = EffectKeyRef{param->layer, param->effect, param->param};
    } else if (const auto* effect = std::get_if<EffectView>(&target)) {
        s.effect_reveal = EffectRef{effect->layer, effect->effect};
    }
}

ViewTarget record_view(const EditRecord& record) {
    // A view set on the record wins. Otherwise the Ops are searched from the last back for one
    // that names a cel or frame, with a run of cels standing for its first frame; if none does,
    // the view stays where it is.
    if (!std::holds_alternative<NoView>(record.view)) return record.view;
    for (std::size_t i = record.ops.size(); i-- > 0;) {
        const Op& op = record.ops[i];
        if (const auto* cells = std::get_if<SetCells>(&op)) return CelView{cells->layer, cells->frame};
        if (const auto* cel = std::get_if<ReplaceCel>(&op)) return CelView{cel->layer, cel->frame};
        if (const auto* runs = structure_as<SetCelRuns>(op)) return CelView{runs->runs.layer, runs->runs.first};
        if (const auto* duration = structure_as<SetDuration>(op)) return FrameView{duration->frame};
    }
    return NoView{};
}

}  // namespace quillmere::core
