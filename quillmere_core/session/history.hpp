#pragma once
// The edit pipeline and the undo and redo histories. Every change of the
// drawing goes through apply_op_recorded: it applies an Op, keeps the
// inverse in the open record (or a record of its own), issues a new state
// identifier, keeps the counters and merges the damage into every view.
//
// A compound edit (several Ops the user sees as one change) runs inside
// record_edit, the one mechanism behind every "these Ops are one undo step"
// of the session's edits. An Op refused inside a compound edit rolls the
// whole edit back: the drawing, the history and the state identifier are as
// they were, and the refusal is handed to the caller.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/record.hpp"

namespace quillmere::core {

using EditResult = std::expected<void, OpError>;

// The entry of every recorded edit: an Op of the running drag's kind joins
// the drag's record; any other Op becomes a history step of its own.
EditResult apply_edit(Session& session, Op op);

// The Ops become one history step (see record_edit).
EditResult apply_edit_list(Session& session, std::vector<Op> ops,
                           std::optional<ViewTarget> view = std::nullopt);

// Applies one Op and records its inverse into the open record, or into a
// record of its own pushed at once when none is open. Used directly by
// strokes that collect into their interaction's record.
EditResult apply_op_recorded(Session& session, Op op);

// The recording core of apply_op_recorded: the damage of the change.
std::expected<Damage, OpError> apply_and_record_inverse(Session& session, Op op);

// apply_edit for an Op made from the document it applies to, where a
// refusal can only mean a broken invariant. Inside a compound edit that an
// earlier refusal is rolling back it applies nothing.
void apply_edit_or_fail(Session& session, Op op);

// How a compound edit gets its record.
enum class RecordMode : std::uint8_t {
    // A history step of its own: a recording interaction's record is closed
    // first and a fresh one opened for it afterwards; a glyph-editor stroke
    // ends.
    Step,
    // Joins the open record (a running stroke's); a step of its own when
    // none is open.
    Join,
};

// What begin_compound_edit saw, for end_compound_edit.
struct CompoundMark {
    bool nested = false;  // inside another compound edit
    bool joined = false;  // collecting into a running interaction's record
    bool reopen = false;  // a fresh record is due to the interaction after
    std::size_t ops_before = 0;
    std::uint64_t state_before = 0;
    std::optional<std::uint64_t> tracked_before;
};

CompoundMark begin_compound_edit(Session& session, RecordMode mode,
                                 const std::optional<ViewTarget>& view);
// Closes what begin opened; with a refusal, first rolls back every Op
// applied since begin (a nested edit leaves that to the outermost one).
EditResult end_compound_edit(Session& session, const CompoundMark& mark);

// Runs body, whose Ops (through apply_edit or apply_op_recorded) become one
// history step. Inside another compound edit they simply join it. When a
// view is given the receiving record takes it first.
template <class Body>
EditResult record_edit(Session& session, Body&& body, std::optional<ViewTarget> view = std::nullopt,
                       RecordMode mode = RecordMode::Step) {
    const CompoundMark mark = begin_compound_edit(session, mode, view);
    std::forward<Body>(body)();
    return end_compound_edit(session, mark);
}

// The Ops of one edit into the open record with the cel as its view target
// (a fill into its stroke); all of them or, on a refusal, none.
EditResult record_ops_with_view(Session& session, std::vector<Op> ops, std::uint64_t layer,
                                std::uint64_t frame);

// Pushes a closed record onto the undo history within the byte budget,
// dropping the oldest records but never the newest. A record without
// changes is dropped instead.
void push_undo_record(Session& session, EditRecord record);

// Opens an empty record when none is open.
void open_empty_record(Session& session);
// The open record is pushed when it holds Ops, else dropped. While a
// compound edit runs its record stays open: whatever runs inside it joins it.
void close_pending_record(Session& session);

enum class HistoryStep : std::uint8_t {
    Nothing = 0,    // no record to take; pending work was still settled
    Cancelled = 1,  // a floating paste or select drag was dropped instead
    Stepped = 2,    // a record was undone or redone
    // The record no longer applies to the drawing: nothing of it stays
    // applied, and the history on that side, which cannot be reached any
    // more, is dropped.
    Refused = 3,
};

HistoryStep undo_step(Session& session);
HistoryStep redo_step(Session& session);

struct AppliedRecord {
    std::optional<EditRecord> inverse;
    Damage damage;
    bool refused = false;
};

// Takes the newest record of one history, applies it and puts its inverse
// on the other.
AppliedRecord undo_apply_record(Session& session);
AppliedRecord redo_apply_record(Session& session);

// Applies the record's Ops last to first. When one is refused, those already
// applied are taken back, so the drawing is as it was.
AppliedRecord apply_record(Session& session, EditRecord record);

// The palette index of the colour, appended outside the history when the
// palette lacks it.
ColorId find_or_add_color(Session& session, Rgb rgb);

// Takes the interface to a record's view after undo or redo.
void apply_view_target(Session& session, const ViewTarget& target);

// The view an undo or redo of the record goes to: its own, else the cel or
// frame its last cell, cel or duration Op names.
ViewTarget record_view(const EditRecord& record);

}  // namespace quillmere::core
