/*
 * Carries out timeline commands as Session edits and keeps the picked frames, the playback clock
 * and the unfolded layers in step with them. run_timeline_action asks timeline_action_state first,
 * then hands the command to a helper. The frame edits work in a fixed order: read the picks, stop
 * playback, commit the pending rename, settle, record the edit, then set the current frame and the
 * picks anew. Picks and playback are tied to the Session's counters, so a change made elsewhere
 * makes them lapse without a call into this code. playback_tick compares the counters once per
 * interface frame and moves the current frame by the clock.
 */
#include "quillmere_app/animation/animation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "quillmere_app/shell/preferences/preferences.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/blocks.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {

// The build stops if either code moves.
static_assert(action_code(Action::PreviousFrame) == 70 && action_code(Action::OnionSkin) == 87);

std::uint64_t change_count(const core::Session& session) { return session.edit_count; }
std::uint64_t frame_change_count(const core::Session& session) { return session.frame_changes; }

// Starts from the defaults and copies back what is to stay, so a new setting that must survive
// needs a line here. A pending rename is dropped, not written. seen_frame_count returns to 0, so
// the next playback_tick unfolds the columns for a drawing of two or more frames.
void reset_timeline_state(TimelineState& state) {
    TimelineState fresh;
    fresh.onion_before = state.onion_before;
    fresh.onion_after = state.onion_after;
    fresh.onion = state.onion;
    fresh.looping = state.looping;
    fresh.fps_durations = state.fps_durations;
    state = std::move(fresh);
}

// ---- Picked frames ---------------------------------------------------------

bool selection_valid(const std::optional<FrameSelection>& selection, std::uint64_t current, std::uint64_t count) {
    // A stale selection is not erased, it merely stops matching. Coming back to the same frame
    // under the same count makes it valid again, so code that wants it gone has to reset it.
    return selection && selection->made_at_frame == current && selection->made_at_count == count;
}

std::vector<std::uint64_t> picked_frames(const std::optional<FrameSelection>& selection, std::uint64_t current,
                                         std::uint64_t count, std::uint64_t frame_count) {
    if (selection_valid(selection, current, count)) {
        const std::vector<std::uint64_t>& frames = selection->frames;
        // The list is ascending, so its last entry bounds them all and the binary search works.
        if (!frames.empty() && frames.back() < frame_count &&
            std::binary_search(frames.begin(), frames.end(), current)) {
            return frames;
        }
    }
    // The result is thus never empty, and callers take front() and back() without a test. With no
    // frames in the drawing it still holds current, which normalized_frames then rejects.
    return {current};
}

std::vector<std::uint64_t> picked_frames(const TimelineState& state, const core::Session& session) {
    return picked_frames(state.selection, session.current_frame, frame_change_count(session),
                         session.document.frames.size());
}

// Adds or removes the clicked frame. With 2, 5 and 8 picked and 5 current, a click on 5 leaves 2
// and 8; both are 3 away, so the tie gives 2 as the new current frame and anchor.
std::uint64_t toggle_picked_frame(std::optional<FrameSelection>& selection, std::uint64_t current,
                                  std::uint64_t clicked, std::uint64_t count) {
    const bool valid = selection_valid(selection, current, count);
    std::vector<std::uint64_t> list = valid ? selection->frames : std::vector<std::uint64_t>{current};
    std::uint64_t anchor = valid ? selection->anchor : current;
    std::uint64_t result = current;
    // One search serves both ways: it finds the clicked frame, or the place where inserting it
    // keeps the list ascending.
    const auto at = std::lower_bound(list.begin(), list.end(), clicked);
    if (at != list.end() && *at == clicked) {
        // The last picked frame cannot be removed.
        if (list.size() == 1) return current;
        list.erase(at);
        if (clicked == current) {
            // The nearest remaining frame, the lower one on a tie.
            const auto above = std::lower_bound(list.begin(), list.end(), clicked);
            if (above == list.end()) {
                result = list.back();
            } else if (above == list.begin()) {
                result = *above;
            } else {
                const std::uint64_t below = *std::prev(above);
                result = (*above - clicked < clicked - below) ? *above : below;
            }
            anchor = result;
        } else if (!std::binary_search(list.begin(), list.end(), anchor)) {
            // The anchor itself was removed while the current frame stayed, so runs are measured
            // from the current frame again.
            anchor = current;
        }
    } else {
        list.insert(at, clicked);
        anchor = clicked;
        result = clicked;
    }
    // Stamped with result, not current: the selection holds only once the caller has made the
    // returned frame current.
    selection = FrameSelection{std::move(list), anchor, result, count};
    return result;
}

// The anchor outlives the click, so a second Shift-click measures from the same frame. Anchor 6
// and a click on 3 pick 3 to 6; a click on 8 after that picks 6 to 8.
void pick_frame_run(std::optional<FrameSelection>& selection, std::uint64_t current, std::uint64_t clicked,
                    std::uint64_t count) {
    const std::uint64_t anchor = selection_valid(selection, current, count) ? selection->anchor : current;
    std::vector<std::uint64_t> frames;
    // The end is tested after the push, so both ends are included and the loop stops even at the
    // largest index, where a test of f <= end would wrap.
    for (std::uint64_t f = std::min(anchor, clicked);; ++f) {
        frames.push_back(f);
        if (f == std::max(anchor, clicked)) break;
    }
    selection = FrameSelection{std::move(frames), anchor, clicked, count};
}

namespace {

// std::unique drops equal neighbours only, hence the sort first.
void sort_unique(std::vector<std::uint64_t>& frames) {
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
}

}  // namespace

void set_picked_frames(std::optional<FrameSelection>& selection, std::vector<std::uint64_t> frames,
                       std::uint64_t current, std::uint64_t count) {
    sort_unique(frames);
    if (frames.empty()) {
        selection.reset();
        return;
    }
    // The end farther from the current frame, the first on a tie.
    const std::uint64_t first = frames.front();
    const std::uint64_t last = frames.back();
    // The differences are unsigned, so a current frame outside the list's range must give 0 here
    // instead of wrapping.
    const std::uint64_t before = current > first ? current - first : 0;
    const std::uint64_t after = last > current ? last - current : 0;
    // With 3 to 5 picked and 3 current, before is 0 and after is 2, so the anchor is 5; with 4
    // current both are 1 and it is 3.
    const std::uint64_t anchor = before < after ? last : first;
    selection = FrameSelection{std::move(frames), anchor, current, count};
}

std::optional<std::vector<std::uint64_t>> normalized_frames(std::vector<std::uint64_t> frames,
                                                            std::uint64_t frame_count) {
    sort_unique(frames);
    // Once sorted, the last entry alone shows whether all lie below the frame count.
    if (frames.empty() || frames.back() >= frame_count) return std::nullopt;
    return frames;
}

void commit_layer_rename(core::Session& session, TimelineState& state) {
    // Taken out of the state before any test, so every return below leaves no rename pending.
    std::optional<LayerRename> rename = std::exchange(state.rename, std::nullopt);
    if (!rename) return;
    const std::string_view name = text::trim_white_space(rename->edit_text);
    const std::vector<core::Layer>& layers = session.document.layers;
    // The index alone may point to another layer by now. A changed layer count or a different name
    // at that index drops the rename, as does a name of white space alone.
    if (name.empty() || layers.size() != rename->layer_count || rename->layer >= layers.size() ||
        layers[rename->layer].name != rename->old_name) {
        return;
    }
    // The whole entry is copied and handed back, so the layer's other properties stay as they are.
    core::Layer entry = layers[rename->layer];
    entry.name = std::string(name);
    core::set_layer_entry(session, rename->layer, std::move(entry));
}

// ---- Playback clock --------------------------------------------------------

namespace {

// At least 1 ms for each frame keeps the total above zero for any drawing with frames, which the
// fmod in playback_tick needs. Durations 0 and 100 count as 101.
double counted_ms(std::uint32_t duration) { return static_cast<double>(std::max<std::uint32_t>(duration, 1)); }

}  // namespace

double total_duration_ms(std::span<const std::uint32_t> durations) {
    double total = 0;
    for (const std::uint32_t d : durations) total += counted_ms(d);
    return total;
}

double play_start_offset_ms(std::span<const std::uint32_t> durations, std::uint64_t frame) {
    // first() must not be asked for more than the span holds; a frame past the end gives the whole
    // total. Durations 100, 50 and 200 with frame 2 give 150.
    return total_duration_ms(durations.first(std::min<std::uint64_t>(frame, durations.size())));
}

// Takes whole durations off t until one exceeds the rest. With 100, 50 and 200, t = 120 leaves 20
// in frame 1 and 30 ms to go, a delay of 0.03 s. The comparison is strict, so t = 100 already
// belongs to frame 1.
DueFrame due_frame(std::span<const std::uint32_t> durations, double t) {
    for (std::uint64_t i = 0; i < durations.size(); ++i) {
        const double d = counted_ms(durations[i]);
        if (d > t) return DueFrame{i, (d - t) / 1000.0};
        t -= d;
    }
    // Only rounding gets here.
    return DueFrame{0, 0.001};
}

void playback_tick(TimelineState& state, ui::Tick& frame, core::Session& session) {
    const std::span<const std::uint32_t> durations = session.document.frames;
    const std::uint64_t n = durations.size();
    // Unfolds only when the count rises above the one last seen, so columns folded afterwards stay
    // folded until another frame is added.
    if (n > 1 && n > state.seen_frame_count && !state.animate) {
        state.animate = true;
        state.animate_toggled = true;
    }
    state.seen_frame_count = n;

    // Tested before the clock is read, so playback does not move the current frame once more after
    // an edit. play_pause stores the count itself, so its own settling does not count as such an
    // edit.
    if (change_count(session) != state.seen_change_count) state.playing.reset();
    state.seen_change_count = change_count(session);

    // Set ahead of the early returns, so it is current while stopped too.
    state.now = frame.input.time;
    if (!state.playing) return;
    if (n == 0) {
        state.playing.reset();
        return;
    }
    const double total = total_duration_ms(durations);
    // Seconds become milliseconds before the offset is added: started at 10 s with offset 150, at
    // 10.2 s this gives 350. The max holds a start time later than this tick at zero.
    const double elapsed = std::max(state.now - state.playing->start_time, 0.0) * 1000.0 + state.playing->start_offset_ms;
    if (elapsed < total || state.looping) {
        // Elapsed time runs on over the laps and is wrapped only here: 420 of a total of 350 is 70
        // into the next lap.
        const DueFrame due = due_frame(durations, std::fmod(elapsed, total));
        if (due.frame != session.current_frame) core::set_current_frame(session, due.frame);
        frame.repaint_after(due.delay);
        return;
    }
    // Without looping, playback rests on the last frame. Turning looping off in a later lap ends
    // it on the next tick, as elapsed is already past the total.
    state.playing.reset();
    if (session.current_frame != n - 1) core::set_current_frame(session, n - 1);
}

// ---- Timeline actions ------------------------------------------------------

namespace {

using E = TimelineActionState;

E when(bool enabled) { return enabled ? E::Enabled : E::Disabled; }

}  // namespace

// Frames 1, 2 and 5 give the runs 1 to 2 and 5 to 5. A repeated frame would open a second run over
// itself, hence the need for a list without repeats.
std::vector<FrameRun> frame_runs(std::span<const std::uint64_t> frames) {
    std::vector<FrameRun> runs;
    for (const std::uint64_t f : frames) {
        if (!runs.empty() && runs.back().last + 1 == f)
            runs.back().last = f;
        else
            runs.push_back(FrameRun{f, f, false});
    }
    return runs;
}

// Each move rotates a run with the one neighbour it passes: of five frames, run 1 to 2 moved right
// gives 0 3 1 2 4. Maximal runs have a gap between them, so no two rotations touch the same place
// and indices into the old order stay right.
std::vector<std::uint64_t> shifted_frame_order(std::uint64_t frame_count, std::span<const FrameRun> runs,
                                               bool right) {
    std::vector<std::uint64_t> order(frame_count);
    for (std::uint64_t i = 0; i < frame_count; ++i) order[i] = i;
    const auto at = [&](std::uint64_t i) { return order.begin() + static_cast<std::ptrdiff_t>(i); };
    for (const FrameRun& run : runs) {
        if (right) {
            // The frame after the run steps in before it, so it has to exist; otherwise the
            // rotation would reach past the end.
            if (run.last + 1 >= frame_count) text::fail("a run moved right past the last frame");
            std::rotate(at(run.first), at(run.last + 1), at(run.last + 2));
        } else {
            if (run.first == 0 || run.last >= frame_count) text::fail("a run moved left past the first frame");
            std::rotate(at(run.first - 1), at(run.first), at(run.last + 1));
        }
    }
    return order;
}

TimelineActionState timeline_action_state(const core::Session& session, const TimelineState& state, Action action) {
    const core::Document& d = session.document;
    const std::vector<std::uint64_t> picked = picked_frames(state, session);
    const std::uint64_t f = d.frames.size();
    const std::uint64_t c = session.current_frame;
    const std::uint64_t layers = d.layers.size();
    const std::uint64_t l = session.current_layer;
    bool locked = false;
    std::uint64_t start = 0;
    // A current layer outside the list leaves start at 0 and locked false; the conditions below
    // then disable deleting and both moves.
    if (l < layers) {
        locked = core::locked_in_the_way(d, l);
        // The subtree runs from start up to l, so it holds l + 1 - start layers: with l at 3 and
        // start at 1, three.
        start = core::subtree_start(d, l);
    }
    switch (action) {
    case Action::PreviousFrame: return when(c > 0);
    // Adding to c instead of taking 1 from f keeps a count of zero from wrapping.
    case Action::NextFrame: return when(c + 1 < f);
    case Action::FirstFrame:
    case Action::LastFrame: return E::Enabled;
    case Action::PlayPause: return when(f >= 2);
    case Action::LoopPlayback:
    case Action::NewFrame:
    case Action::DuplicateFrame: return E::Enabled;
    case Action::DeleteFrame: return when(picked.size() < f);
    // The outermost pick decides for all: one picked frame at the edge disables the move of every
    // run.
    case Action::MoveFrameLeft: return when(picked.front() != 0);
    case Action::MoveFrameRight: return when(picked.back() + 1 < f);
    case Action::NewLayer: return E::Enabled;
    // The subtree is not every layer.
    case Action::DeleteLayer: return when(l + 1 - start < layers && !locked);
    case Action::MoveLayerUp: return when(l + 1 < layers && !locked);
    case Action::MoveLayerDown: return when(start != 0 && !locked);
    case Action::OnionSkin: return E::Enabled;
    default: return E::NotTimeline;
    }
}

namespace {

void go_to_frame(core::Session& s, TimelineState& state, Action action) {
    // A running clock would set its own frame again on the next tick, and a selection left in
    // place could become valid again on a later return to its frame.
    state.playing.reset();
    state.selection.reset();
    const std::uint64_t f = s.document.frames.size();
    const std::uint64_t c = s.current_frame;
    std::uint64_t target = 0;
    switch (action) {
    case Action::PreviousFrame: target = c > 0 ? c - 1 : 0; break;
    case Action::NextFrame: target = std::min(c + 1, f - 1); break;
    case Action::FirstFrame: target = 0; break;
    default: target = f - 1; break;
    }
    // With no frames f - 1 wraps to the largest value; target < f rejects that case.
    if (target < f && target != c) core::set_current_frame(s, target);
}

void play_pause(core::Session& s, TimelineState& state, double now) {
    if (state.playing) {
        state.playing.reset();
        return;
    }
    core::settle_and_deselect(s);
    // Settling may itself change the drawing. Storing the count after it keeps the next
    // playback_tick from taking that change for an edit and stopping at once.
    state.seen_change_count = change_count(s);
    state.selection.reset();
    if (s.document.frames.size() < 2) return;
    // The offset lets playback go on from the current frame instead of from the first.
    state.playing = PlayClock{now, play_start_offset_ms(s.document.frames, s.current_frame)};
}

}  // namespace

bool run_timeline_action(core::Session& session, TimelineState& state, Action action, double now) {
    const TimelineActionState answer = timeline_action_state(session, state, action);
    // A disabled timeline action ends here with true, any other action with false.
    if (answer != E::Enabled) return answer != E::NotTimeline;
    // Looping and the onion skin touch neither the drawing nor the rename.
    if (action != Action::LoopPlayback && action != Action::OnionSkin) commit_layer_rename(session, state);
    switch (action) {
    case Action::PreviousFrame:
    case Action::NextFrame:
    case Action::FirstFrame:
    case Action::LastFrame: go_to_frame(session, state, action); break;
    case Action::PlayPause: play_pause(session, state, now); break;
    case Action::LoopPlayback: state.looping = !state.looping; break;
    case Action::OnionSkin: state.onion = !state.onion; break;
    case Action::NewFrame:
        state.playing.reset();
        state.selection.reset();
        // A refusal is the Session's notice.
        (void)core::add_frame(session, false);
        break;
    // This helper and those below commit the rename themselves as well, since they can be called
    // directly; the second call finds none pending.
    case Action::DuplicateFrame: duplicate_selected_frames(session, state); break;
    case Action::DeleteFrame: delete_selected_frames(session, state); break;
    case Action::MoveFrameLeft: move_selected_frames(session, state, false); break;
    case Action::MoveFrameRight: move_selected_frames(session, state, true); break;
    case Action::NewLayer: layer_edit(session, state, LayerEditCode::AddLayer); break;
    case Action::DeleteLayer: layer_edit(session, state, LayerEditCode::DeleteLayer); break;
    case Action::MoveLayerUp: layer_edit(session, state, LayerEditCode::MoveLayerUp); break;
    case Action::MoveLayerDown: layer_edit(session, state, LayerEditCode::MoveLayerDown); break;
    default: break;
    }
    return true;
}

// Makes the same move as shifted_frame_order, in single steps. Order matters: moving right, the
// last frame goes first, so run 1 to 2 is 2 to 3, then 1 to 2. Starting with 1 would put it in
// place 2, and the next step would move it again.
void shift_frame_runs(core::Session& session, std::span<const FrameRun> runs, bool right,
                      std::span<const std::uint32_t> old_slots, std::span<const std::uint64_t> order) {
    if (right) {
        for (auto run = runs.rbegin(); run != runs.rend(); ++run)
            for (std::uint64_t k = run->last + 1; k-- > run->first;) core::move_frame(session, k, k + 1);
    } else {
        for (const FrameRun& run : runs)
            for (std::uint64_t k = run.first; k <= run.last; ++k) core::move_frame(session, k, k - 1);
    }
    // Comes last, with the slots from before the moves and the order that leads from each new
    // place to its old frame; runs, right and order must describe one and the same move.
    core::relink_moved_blocks(session, old_slots, order);
}

void move_selected_frames(core::Session& session, TimelineState& state, bool right) {
    const std::uint64_t f = session.document.frames.size();
    std::vector<std::uint64_t> picked = picked_frames(state, session);
    // Tested before anything is touched, so a move against the edge does not even stop playback.
    if (right ? picked.back() + 1 >= f : picked.front() == 0) return;
    state.playing.reset();
    commit_layer_rename(session, state);
    const auto norm = normalized_frames(picked, f);
    if (!norm) return;
    const std::vector<FrameRun> runs = frame_runs(*norm);
    const std::vector<std::uint64_t> order = shifted_frame_order(f, runs, right);
    core::settle_pending(session);
    core::set_selection(session, std::nullopt);
    // A copy, taken after settling and before the first move: the moves change the document, and
    // the relinking needs the slots as they were.
    const std::vector<std::uint32_t> old_slots = session.document.cel_slots;
    (void)core::record_edit(session, [&] { shift_frame_runs(session, runs, right, old_slots, order); });

    // current_frame still holds the old index, so its new place is where order names it: in 0 3 1
    // 2 4, old frame 2 is now at 3.
    const auto moved = std::find(order.begin(), order.end(), session.current_frame);
    if (moved != order.end()) session.current_frame = static_cast<std::uint64_t>(moved - order.begin());
    for (std::uint64_t& p : picked) p = right ? p + 1 : p - 1;
    // The moves have raised the count, so it is read only now; with the earlier value the
    // selection would be stale at once.
    set_picked_frames(state.selection, std::move(picked), session.current_frame, frame_change_count(session));
}

void duplicate_selected_frames(core::Session& session, TimelineState& state) {
    const core::Document& d = session.document;
    const std::uint64_t f = d.frames.size();
    const std::vector<std::uint64_t> picked = picked_frames(state, session);
    state.playing.reset();
    commit_layer_rename(session, state);
    const auto norm = normalized_frames(picked, f);
    if (!norm) return;
    // Counted with the copies included and before any edit, so a refusal leaves the frames as they
    // were, though playback has stopped and the rename is written.
    const std::uint64_t cells = core::canvas_cells(d.layers.size(), f + norm->size(), d.width, d.height);
    if (core::refuse_past_cell_limit(session, cells)) return;
    core::settle_pending(session);
    core::set_selection(session, std::nullopt);

    const std::vector<FrameRun> runs = frame_runs(*norm);
    (void)core::record_edit(session, [&] {
        // Last run first, so that no copy displaces an earlier run.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            // The copies follow their run in its own order: for run 1 to 2, frame 1 is copied to 3
            // and frame 2 to 4. They land behind the run, so the source index k stays right.
            std::uint64_t j = 0;
            for (std::uint64_t k = run->first; k <= run->last; ++k, ++j)
                core::duplicate_frame(session, run->last + 1 + j, k, session.document.frames[k]);
        }
    });
    // The first copy of the first run; the later runs were copied behind it and do not shift it.
    session.current_frame = runs.front().last + 1;

    std::vector<std::uint64_t> copies;
    // Counts the copies of earlier runs, which push later ones back. Runs 1 to 2 and 5 to 5 give
    // copies at 3 and 4, then at 5 + 2 + 1 = 8.
    std::uint64_t before = 0;
    for (const FrameRun& run : runs) {
        const std::uint64_t length = run.last - run.first + 1;
        for (std::uint64_t i = 1; i <= length; ++i) copies.push_back(run.last + before + i);
        before += length;
    }
    set_picked_frames(state.selection, std::move(copies), session.current_frame, frame_change_count(session));
}

void delete_selected_frames(core::Session& session, TimelineState& state) {
    const std::uint64_t f = session.document.frames.size();
    // Read before the selection is reset below, or only the current frame would be deleted.
    const std::vector<std::uint64_t> picked = picked_frames(state, session);
    state.playing.reset();
    state.selection.reset();
    commit_layer_rename(session, state);
    const auto norm = normalized_frames(picked, f);
    // A drawing keeps one frame at least.
    if (!norm || norm->size() >= f) return;
    core::settle_pending(session);
    core::set_selection(session, std::nullopt);
    (void)core::record_edit(session, [&] {
        // Highest index first, so that the frames still to be deleted keep their numbers.
        for (auto frame = norm->rbegin(); frame != norm->rend(); ++frame) core::delete_frame(session, *frame);
    });

    const std::uint64_t last_frame = session.document.frames.size() - 1;
    const std::uint64_t last_layer = session.document.layers.size() - 1;
    const bool frame_clamped = norm->front() > last_frame;
    const bool layer_clamped = session.current_layer > last_layer;
    // The frame that moved up into the first gap becomes current. Deleting 1 and 3 of five gives
    // 1; deleting 3 and 4 leaves 2 as the last frame, so 3 is clamped to 2.
    session.current_frame = std::min(norm->front(), last_frame);
    session.current_layer = std::min(session.current_layer, last_layer);
    if (frame_clamped || layer_clamped) {
        core::set_selection(session, std::nullopt);
        session.typing = core::TextCursor{};
        core::damage_views(session, core::Damage::Everything{});
    }
}

// Tracks are layer indices, so each structural operation has to renumber them. The result is built
// in a second set, because changing entries in place could merge an updated index with one not yet
// handled.
void renumber_unfolded_tracks(std::set<std::uint64_t>& tracks, const core::Op& op) {
    const auto* structure = std::get_if<core::Structure>(&op);
    if (!structure) return;
    std::set<std::uint64_t> out;
    if (const auto* insert = std::get_if<core::InsertLayer>(structure)) {
        // An InsertLayer without a layer is a removal. With tracks 1 and 3, inserting at 2 gives 1
        // and 4; removing 1 drops it and gives 2.
        const std::uint64_t p = insert->index;
        for (const std::uint64_t t : tracks) {
            if (insert->layer)
                out.insert(t >= p ? t + 1 : t);
            else if (t != p)
                out.insert(t > p ? t - 1 : t);
        }
    } else if (const auto* move = std::get_if<core::MoveLayer>(structure)) {
        // The moved layer goes to b and those it passes shift one place the other way. Moving 1 to
        // 3 turns 1, 2 and 4 into 3, 1 and 4.
        const std::uint64_t a = move->from;
        const std::uint64_t b = move->to;
        for (const std::uint64_t t : tracks) {
            if (t == a)
                out.insert(b);
            else if (a < b && t > a && t <= b)
                out.insert(t - 1);
            else if (b < a && t >= b && t < a)
                out.insert(t + 1);
            else
                out.insert(t);
        }
    } else if (const auto* arrange = std::get_if<core::RearrangeLayers>(structure)) {
        // Position i is the new index and source the old one; an unfolded layer that no pair names
        // drops out.
        for (std::uint64_t i = 0; i < arrange->pairs.size(); ++i)
            if (tracks.contains(arrange->pairs[i].source)) out.insert(i);
    } else {
        // Other structural operations leave the indices alone; going on would replace the tracks
        // with the empty set.
        return;
    }
    tracks = std::move(out);
}

void layer_edit(core::Session& session, TimelineState& state, LayerEditCode code) {
    state.playing.reset();
    commit_layer_rename(session, state);
    // Read after the rename is committed, so that the comparison below sees the new layer alone.
    const std::uint64_t before = change_count(session);
    const auto renumber = [&](const std::vector<core::Op>& ops) {
        // In the order given, since each operation's indices build on the result of the one
        // before.
        for (const core::Op& op : ops) renumber_unfolded_tracks(state.unfolded_tracks, op);
    };
    switch (code) {
    case LayerEditCode::AddLayer: {
        (void)core::add_layer(session);
        // add_layer's result is not used here, so the insertion is rebuilt from the current
        // layer's index. An unchanged count means that nothing was added, and the tracks stay.
        const std::uint64_t p = session.current_layer;
        if (change_count(session) != before && p < session.document.layers.size())
            renumber_unfolded_tracks(state.unfolded_tracks,
                                     core::Op{core::Structure{core::InsertLayer{p, core::Layer{}, {}}}});
        return;
    }
    case LayerEditCode::DeleteLayer: renumber(core::delete_layer(session)); return;
    case LayerEditCode::MoveLayerUp:
    case LayerEditCode::MoveLayerDown:
        if (auto op = core::move_layer_up_down(session, code == LayerEditCode::MoveLayerUp))
            renumber_unfolded_tracks(state.unfolded_tracks, *op);
        return;
    // Works on the frames of one layer, so the tracks need no renumbering.
    case LayerEditCode::MergeIdenticalFrames: (void)core::merge_identical_frames(session, session.current_layer); return;
    case LayerEditCode::GroupLayer:
        if (auto ops = core::group_layer(session)) renumber(*ops);
        return;
    case LayerEditCode::Ungroup: renumber(core::ungroup_layer(session)); return;
    }
}

}  // namespace quillmere::app
