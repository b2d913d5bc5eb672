/*
 * Runs the drags of a timeline: frames, layers, whole blocks, block edges and keys. The drag in
 * progress is stored as a list of 64-bit words in ImGui's drag-and-drop slot, and grid_drags reads
 * it back each frame, compares its change count with the session's and hands it to the handler for
 * its kind. Frame, layer and block moves only paint a preview until the button is released, then
 * edit once. Edge stretches and key drags edit the session while the pointer moves, so they must
 * store the payload again with the new change count. The geometry and drop rules are separate
 * functions that the handlers combine.
 */
#include "quillmere_app/animation/drag.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_core/session/blocks.hpp"
#include "quillmere_core/session/effect_edits.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_motion.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

// Written with the payload and compared when it is read, so that a payload of another type in
// ImGui's one slot is left alone.
constexpr const char* payload_type = "timeline-drag";
constexpr ui::Rgba refused_colour = WEAK_TEXT;
constexpr ui::Rgba frames_cover{0, 0, 0, 110};  // black at alpha 110, premultiplied
constexpr float edge_zone = 24.0f;
// Applied once per frame, so the scrolling speed follows the frame rate.
constexpr float scroll_step = 8.0f;
// These two indents serve both drop_depth_at, which turns x into a depth, and the drop line in
// layer_drag, which turns the depth back into x. Changing them in one place only would make the
// line disagree with the pointer.
constexpr float name_indent = 104.0f;
constexpr float depth_indent = 14.0f;

struct Screen {
    float left, top, right, bottom;
};

Screen screen_of(const GridLayout& layout) {
    const Rect r = visible_sheet(layout);
    return {r.min.x, r.min.y, r.max.x, r.max.y};
}

// One step of sideways auto-scroll while a drag rests near an edge.
void horizontal_autoscroll(float x, const Screen& v) {
    // The left zone starts at the right edge of the track list, not at the edge of the sheet. The
    // repaint request keeps the scroll going while the pointer rests and no new input arrives.
    if (x < v.left + track_list_width + edge_zone) {
        ImGui::SetScrollX(ImGui::GetScrollX() - scroll_step);
        repaint_now();
    } else if (x > v.right - edge_zone) {
        ImGui::SetScrollX(ImGui::GetScrollX() + scroll_step);
        repaint_now();
    }
}

// Needs ascending frames without duplicates: {2, 3, 4} gives 4 - 2 + 1 = 3, its size, while {2, 4}
// gives 3 against a size of 2. An empty list is no run.
bool one_run(std::span<const std::uint64_t> frames) {
    return !frames.empty() && frames.back() - frames.front() + 1 == frames.size();
}

bool identity(std::span<const std::uint64_t> order) {
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] != i) return false;
    return true;
}

// ---- Frames ----------------------------------------------------------------

void frames_feedback(ui::Painter& painter, const GridLayout& layout, const FramesDrag& drag, Point p,
                     const Screen& v) {
    grabbing_cursor();
    const float w = layout.column_width;
    const float x0 = layout.origin.x + track_list_width;
    {
        // The columns scroll beneath the track list, so the covers are clipped to the part right
        // of it. The scope ends before the label's window begins.
        const ClipScope clip(right_of_track_list(layout));
        for (const FrameRun& run : frame_runs(drag.frames)) {
            // run.last is inclusive, hence the + 1: a run from 2 to 3 covers the columns from 2w
            // to 4w.
            const Rect r{{x0 + static_cast<float>(run.first) * w, v.top},
                         {x0 + static_cast<float>(run.last + 1) * w, v.bottom}};
            painter.rect(r, 0.0f, frames_cover, std::nullopt);
            stroke_inside(painter, {{r.min.x + 1, r.min.y + 1}, {r.max.x - 1, r.max.y - 1}}, 0.0f, 1.0f, ACCENT);
        }
    }
    // The label that follows the pointer.
    ImGui::SetNextWindowPos(ImVec2(p.x + 14.0f, p.y + 18.0f));
    // NoInputs keeps this window, which follows the pointer, from taking the hover away from the
    // sheet.
    ImGui::Begin("timeline-frame-drag", nullptr,
                 ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoDecoration |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    const std::string label =
        text::current_text(text::TimelineText::moving_frames(drag.frames.size()));
    ImGui::TextUnformatted(label.c_str());
    ImGui::End();
}

void frames_drop_marker(ui::Painter& painter, const GridLayout& layout, float x, const Screen& v) {
    const ClipScope clip(visible_sheet(layout));
    painter.line({x, v.top}, {x, v.bottom}, {2.0f, ACCENT});
    const std::array<Point, 3> upper{Point{x - 5, v.top}, Point{x + 5, v.top}, Point{x, v.top + 6}};
    const std::array<Point, 3> lower{Point{x - 5, v.bottom}, Point{x + 5, v.bottom}, Point{x, v.bottom - 6}};
    painter.path(upper, true, ACCENT, std::nullopt);
    painter.path(lower, true, ACCENT, std::nullopt);
}

void frames_drag(ui::Painter& painter, const GridLayout& layout, core::Session& session, TimelineState& state,
                 const FramesDrag& drag, Point p, const Screen& v, bool released) {
    // Comes before the bounds test, so the covers and the label stay visible while the pointer is
    // outside the grid. A release out there returns early and moves nothing.
    frames_feedback(painter, layout, drag, p, v);
    if (!(v.left + track_list_width <= p.x && p.x <= v.right && v.top <= p.y && p.y <= v.bottom)) return;
    horizontal_autoscroll(p.x, v);
    const std::uint64_t g = frame_gap(layout, p.x);
    // No marker is shown where the drop would leave the frames as they are.
    if (!drop_in_place(drag.frames, g)) {
        const float x = layout.origin.x + track_list_width + static_cast<float>(g) * layout.column_width;
        frames_drop_marker(painter, layout, x, v);
    }
    if (released) frame_range_edit(session, state, drag.frames, g);
}

// ---- Layers ----------------------------------------------------------------

void layer_drag(ui::Painter& painter, const GridLayout& layout, core::Session& session, TimelineState& state,
                const LayerDrag& drag, Point p, const Screen& v, bool released) {
    if (!(v.left <= p.x && p.x <= v.right && v.top + timeline_header_height <= p.y && p.y <= v.bottom)) return;
    drag_autoscroll(p.y, v.top + timeline_header_height, v.bottom);
    const auto [gap, line_y] = layer_drop_gap(layout, session.document.layers, p.y);
    const std::uint8_t depth = drop_depth_at(p.x, v.left);
    // The gap from layer_drop_gap counts the layers as they stand, while the target's gap counts
    // them without the dragged subtree. The line is drawn at the first, and the drop uses the
    // second.
    const auto target = layer_drop_target(session, drag.layer, gap, depth);
    if (!target) return;
    // Uses the clamped depth rather than the one under the pointer, so the line shows where the
    // layer will really land: depth 2 starts it at 104 + 2 * 14 = 132 from the left.
    const float x = std::min(v.left + name_indent + depth_indent * static_cast<float>(target->depth), v.right);
    painter.line({x, line_y}, {v.right, line_y}, {2.0f, ACCENT});
    if (released) drop_layer(session, state, drag.layer, target->gap, target->depth);
}

// ---- Blocks ----------------------------------------------------------------

std::size_t layer_row_number(const GridLayout& layout, std::uint64_t layer) {
    // The result counts rows of every kind, not only layer rows, because the caller multiplies it
    // by the row height.
    for (std::size_t r = 0; r < layout.rows.size(); ++r)
        if (const auto* row = std::get_if<LayerRow>(&layout.rows[r]); row && row->layer == layer) return r;
    return 0;
}

void run_block_move(ui::Painter& painter, const GridLayout& layout, core::Session& session, TimelineState& state,
                const BlockDrag& drag, Point p, const Screen& v, bool released) {
    if (!(v.left + track_list_width <= p.x && p.x <= v.right && v.top <= p.y && p.y <= v.bottom)) return;
    horizontal_autoscroll(p.x, v);
    const std::uint64_t count = session.document.frames.size();
    // For a move, drag.anchor is the offset of the grabbed frame within the block; for a stretch
    // the same field is a frame number in the document.
    const std::uint64_t start = moved_block_start(frame_under(layout, p.x), drag.anchor, count, drag.length);
    // Read anew each frame, so Alt can switch between move and copy during the drag, and its state
    // in the frame of the release decides.
    const bool copy = alt_held();
    const std::size_t r = layer_row_number(layout, drag.layer);
    // Only picks the outline colour. The release below calls core::move_block whatever this says.
    const bool allowed = block_move_allowed(session.document, drag.layer, drag.start, drag.length, start, copy);
    const float w = layout.column_width;
    const float x0 = layout.origin.x + track_list_width;
    const float y0 = layout.origin.y + timeline_header_height + timeline_row_height * static_cast<float>(r);
    const Rect preview{{x0 + static_cast<float>(start) * w + 1, y0 + 3},
                       {x0 + static_cast<float>(start + drag.length) * w - 1, y0 + timeline_row_height - 3}};
    {
        const ClipScope clip(right_of_track_list(layout));
        stroke_inside(painter, preview, 4.0f, 2.0f, allowed ? ACCENT : refused_colour);
    }
    if (!released) return;
    state.playing.reset();
    commit_layer_rename(session, state);
    (void)core::move_block(session, drag.layer, drag.start, start, copy);
}

void run_block_stretch(const GridLayout& layout, core::Session& session, TimelineState& state, const BlockDrag& drag,
                   Point p, const Screen& v) {
    resize_horizontal_cursor();
    // Only the scrolling depends on the pointer being over the columns. The stretch goes on
    // outside them, since frame_under clamps to the first or last frame.
    if (v.left + track_list_width <= p.x && p.x <= v.right) horizontal_autoscroll(p.x, v);
    const std::uint64_t f = frame_under(layout, p.x);
    // Looked up again through the anchor each frame, because the first frame and length change
    // with each step; the start and length stored in the payload are not used here.
    const auto block = core::block_at(session.document, drag.layer, drag.anchor);
    if (block) {
        const auto reach = stretched_block(session.document, drag.layer, drag.edge, drag.anchor, f);
        // A pointer resting on the same frame gives the same block, and then no edit is made.
        if (reach && (reach->first != block->first || reach->second != block->length)) {
            state.playing.reset();
            core::begin_block_drag(session);
            state.block_drag_open = true;
            (void)core::stretch_block(session, drag.layer, drag.anchor, reach->first, reach->second);
        }
    }
    BlockDrag back = drag;
    // Has to be read after the edit. With the old count, grid_drags would find the payload stale
    // in the next frame and end the drag.
    back.change_count = change_count(session);
    set_drag_payload(back);
}

// ---- Keys ------------------------------------------------------------------

std::uint64_t key_landing(const core::Session& session, const KeyDrag& drag, std::uint64_t t) {
    // The caller must have checked the layer index; key_drag does so before calling.
    const core::Layer& layer = session.document.layers[drag.layer];
    const std::uint64_t frames = session.document.frames.size();
    const std::uint64_t last = frames == 0 ? 0 : frames - 1;
    if (drag.kind == effect_key_drag) {
        const auto& effects = layer.settings.effects;
        if (drag.effect >= effects.size() || drag.parameter >= effects[drag.effect].tracks.size()) return drag.frame;
        return key_drag_frame(effects[drag.effect].tracks[drag.parameter].keys, drag.frame, t, last)
            .value_or(drag.frame);
    }
    // A motion key's landing is found by making the move on a clone of the settings, so the
    // document stays untouched until the real edit.
    core::LayerSettings copy = core::clone_layer_settings(layer.settings);
    return core::move_track_key(copy, static_cast<core::MotionProperty>(drag.property), drag.frame, t)
        .value_or(drag.frame);
}

void key_drag(const GridLayout& layout, core::Session& session, const KeyDrag& drag, Point p, const Screen& v) {
    grabbing_cursor();
    if (!(v.left + track_list_width <= p.x && p.x <= v.right)) return;
    horizontal_autoscroll(p.x, v);
    const std::uint64_t t = frame_under(layout, p.x);
    if (t == drag.frame || drag.layer >= session.document.layers.size()) return;
    // Must be computed before the move: it searches for the key at drag.frame, where it no longer
    // is once the edit has gone through.
    const std::uint64_t landing = key_landing(session, drag, t);
    // Both core calls return an optional that is filled when the move is refused, so has_value
    // means failure.
    const bool refused =
        drag.kind == effect_key_drag
            ? core::move_layer_effect_key(session, drag.layer, drag.effect, drag.parameter, drag.frame, t).has_value()
            : core::move_layer_motion_key(session, drag.layer, static_cast<core::MotionProperty>(drag.property),
                                          drag.frame, t)
                  .has_value();
    if (refused) {
        clear_drag_payload();
        return;
    }
    KeyDrag back = drag;
    // The next frame looks for the key at this position, so it must be the frame where the key
    // landed, not the pointer's frame t, which a neighbouring key may have blocked.
    back.frame = landing;
    back.change_count = change_count(session);
    set_drag_payload(back);
}

}  // namespace

// ---- Payloads --------------------------------------------------------------

std::uint64_t payload_change_count(const TimelinePayload& payload) {
    return std::visit([](const auto& p) { return p.change_count; }, payload);
}

// Any difference counts, whichever number is larger, since the indices in the payload only hold
// for the document they were taken from.
bool is_stale(const TimelinePayload& payload, const core::Session& session) {
    return payload_change_count(payload) != change_count(session);
}

// The first word is the index of the variant's alternative, so the case numbers in decode_payload
// depend on the order in which TimelinePayload lists its types. Frames 4 and 5 with change count 9
// become 0, 9, 4, 5. The word order here and there must change together.
std::vector<std::uint64_t> encode_payload(const TimelinePayload& payload) {
    std::vector<std::uint64_t> w{static_cast<std::uint64_t>(payload.index())};
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, FramesDrag>) {
                w.push_back(p.change_count);
                w.insert(w.end(), p.frames.begin(), p.frames.end());
            } else if constexpr (std::is_same_v<P, LayerDrag>) {
                w.insert(w.end(), {p.layer, p.change_count});
            } else if constexpr (std::is_same_v<P, BlockDrag>) {
                w.insert(w.end(), {p.mode, p.edge, p.layer, p.anchor, p.change_count, p.start, p.length});
            } else {
                w.insert(w.end(), {p.kind, p.property, p.effect, p.parameter, p.layer, p.frame, p.change_count});
            }
        },
        payload);
    return w;
}

std::optional<TimelinePayload> decode_payload(std::span<const std::uint64_t> w) {
    if (w.empty()) return std::nullopt;
    // Refuses values over 255 instead of cutting them down: 256 would otherwise turn into 0 and
    // pass as another mode or kind.
    const auto byte = [](std::uint64_t v) -> std::optional<std::uint8_t> {
        if (v > 255) return std::nullopt;
        return static_cast<std::uint8_t>(v);
    };
    switch (w[0]) {
    case 0: {
        // Only the tag and the change count are required; the remaining words are the frames, and
        // there may be none.
        if (w.size() < 2) return std::nullopt;
        return FramesDrag{{w.begin() + 2, w.end()}, w[1]};
    }
    case 1:
        if (w.size() != 3) return std::nullopt;
        return LayerDrag{w[1], w[2]};
    case 2: {
        if (w.size() != 8) return std::nullopt;
        const auto mode = byte(w[1]);
        const auto edge = byte(w[2]);
        if (!mode || !edge) return std::nullopt;
        return BlockDrag{*mode, *edge, w[3], w[4], w[5], w[6], w[7]};
    }
    case 3: {
        if (w.size() != 8) return std::nullopt;
        const auto kind = byte(w[1]);
        const auto property = byte(w[2]);
        if (!kind || !property) return std::nullopt;
        return KeyDrag{*kind, *property, w[3], w[4], w[5], w[6], w[7]};
    }
    default: return std::nullopt;
    }
}

std::optional<TimelinePayload> drag_payload() {
    // The slot empties once the button is up: still readable in the frame of
    // the release, so that the drop happens, and gone after it, even when a
    // live drag put the payload back in that frame.
    if (ImGui::GetDragDropPayload() && !ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
        !ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        ImGui::ClearDragDrop();
        return std::nullopt;
    }
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    if (!payload || !payload->IsDataType(payload_type) || payload->DataSize < 0) return std::nullopt;
    // The division drops an incomplete trailing word, so the copy never reads past DataSize.
    const std::size_t words = static_cast<std::size_t>(payload->DataSize) / sizeof(std::uint64_t);
    std::vector<std::uint64_t> w(words);
    // Copied bytewise because the payload is untyped memory. The test avoids handing memcpy the
    // null pointer that an empty vector may return.
    if (words > 0) std::memcpy(w.data(), payload->Data, words * sizeof(std::uint64_t));
    return decode_payload(w);
}

void set_drag_payload(const TimelinePayload& payload) {
    const std::vector<std::uint64_t> w = encode_payload(payload);
    // A source of its own, not tied to the item under the pointer: the
    // payload outlives that item while the button stays down.
    if (!ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceExtern | ImGuiDragDropFlags_SourceNoPreviewTooltip))
        return;
    // ImGui copies the bytes into its own buffer, so the local vector may go away afterwards.
    // ImGuiCond_Always replaces the data even when a drag is already running.
    ImGui::SetDragDropPayload(payload_type, w.data(), w.size() * sizeof(std::uint64_t), ImGuiCond_Always);
    ImGui::EndDragDropSource();
}

void clear_drag_payload() {
    if (ImGui::GetDragDropPayload()) ImGui::ClearDragDrop();
}

// ---- Geometry ----------------------------------------------------------------

std::uint64_t frame_under(const GridLayout& layout, float x) {
    if (layout.frames == 0 || !(layout.column_width > 0)) return 0;
    const double f = std::floor((static_cast<double>(x) - layout.origin.x - track_list_width) / layout.column_width);
    if (!(f > 0)) return 0;
    return std::min(static_cast<std::uint64_t>(std::min(f, 1e18)), layout.frames - 1);
}

// Rounds to the nearest column edge instead of flooring: with columns 20 wide, 45 gives gap 2 and
// 55 gives gap 3. The largest result is layout.frames, the gap after the last frame, one more than
// frame_under can return.
std::uint64_t frame_gap(const GridLayout& layout, float x) {
    if (!(layout.column_width > 0)) return 0;
    const double g = std::round((static_cast<double>(x) - layout.origin.x - track_list_width) / layout.column_width);
    if (!(g > 0)) return 0;
    return std::min(static_cast<std::uint64_t>(std::min(g, 1e18)), layout.frames);
}

// Turns a gap among all frames into an index among those left once the picked ones are taken out.
// Frames {1, 4} dropped at gap 5 give 5 - 2 = 3: of six frames, 0, 2, 3 and 5 remain, and the
// picked ones go in before 5.
std::uint64_t drop_destination(std::span<const std::uint64_t> frames, std::uint64_t gap) {
    const auto below = static_cast<std::uint64_t>(std::count_if(frames.begin(), frames.end(),
                                                                [gap](std::uint64_t f) { return f < gap; }));
    return gap - below;
}

// For the run {2, 3}, gaps 2, 3 and 4 all give destination 2, its present start. Scattered frames
// are never in place, because a drop gathers them into one run.
bool drop_in_place(std::span<const std::uint64_t> frames, std::uint64_t gap) {
    return one_run(frames) && drop_destination(frames, gap) == frames.front();
}

// ---- Drops -------------------------------------------------------------------

void frame_range_edit(core::Session& session, TimelineState& state, std::vector<std::uint64_t> frames,
                      std::uint64_t gap) {
    if (frames.empty()) return;
    const std::size_t n = frames.size();
    const std::uint64_t d = drop_destination(frames, gap);
    if (drop_in_place(frames, gap)) return;
    state.playing.reset();
    const std::uint64_t count = session.document.frames.size();
    const auto norm = normalized_frames(frames, count);
    // The gathered run must fit: its last frame lands at d + size - 1, which has to be below
    // count.
    if (norm && d + norm->size() <= count) {
        const auto order = core::frame_move_order(count, *norm, d);
        if (order && !identity(*order)) {
            core::settle_pending(session);
            core::set_selection(session, std::nullopt);
            // Copied before anything moves, since relink_moved_blocks needs the slots as they
            // were.
            const std::vector<std::uint32_t> old_slots = session.document.cel_slots;
            const std::uint64_t old_current = session.current_frame;
            const std::vector<std::uint64_t>& list = *norm;
            std::size_t k = 0;
            while (k < list.size() && list[k] < d + k) ++k;
            (void)core::record_edit(session, [&] {
                // The first k frames move right and the others left. Left-movers go in ascending
                // order, then right-movers in descending order, so no move shifts a frame still
                // waiting. For {1, 4} with d = 2, k is 1: 4 goes to 3 first, then 1 to 2.
                for (std::size_t i = k; i < list.size(); ++i) core::move_frame(session, list[i], d + i);
                for (std::size_t i = k; i-- > 0;) core::move_frame(session, list[i], d + i);
                core::relink_moved_blocks(session, old_slots, *order);
            });
            // The order lists old frame numbers by new position, so the place where old_current is
            // found is its new number; the same picture stays current.
            const auto at = std::find(order->begin(), order->end(), old_current);
            if (at != order->end()) session.current_frame = static_cast<std::uint64_t>(at - order->begin());
        }
    }
    // Several frames stay picked at their new places, from d to d + n - 1, under the change count
    // read after the edit. A single frame clears the selection instead.
    if (n > 1) {
        std::vector<std::uint64_t> picked(n);
        for (std::size_t i = 0; i < n; ++i) picked[i] = d + i;
        set_picked_frames(state.selection, std::move(picked), session.current_frame, frame_change_count(session));
    } else {
        state.selection.reset();
    }
}

// Finds the row edge nearest to y, with its gap as an index into the layers. Rows run from the
// highest layer index down, so the edge above layer L is gap L + 1: with layers 2, 1, 0 shown, the
// top of layer 1's row is gap 2. Rows that are no layer rows offer no edge but still take up
// height. Without any layer row the answer is gap 0 at the top.
std::pair<std::uint64_t, float> layer_drop_gap(const GridLayout& layout, std::span<const core::Layer> layers,
                                               float y) {
    const float top = layout.origin.y + timeline_header_height;
    std::optional<std::pair<std::uint64_t, float>> best;
    float best_distance = 0;
    std::optional<std::uint64_t> last_layer;
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const auto* row = std::get_if<LayerRow>(&layout.rows[r]);
        if (!row) continue;
        last_layer = row->layer;
        const float edge = top + timeline_row_height * static_cast<float>(r);
        const float distance = std::abs(edge - y);
        if (!best || distance < best_distance) {  // a tie keeps the upper row
            best = {row->layer + 1, edge};
            best_distance = distance;
        }
    }
    if (!best) return {0, top};
    // Under the list: below the bottom-most shown layer's whole subtree.
    std::uint64_t bottom_gap = 0;
    // A group's members have lower indices than the group itself, so the walk goes down past the
    // deeper layers. With depths 1, 1, 0 and layer 2 the last one shown, the gap goes from 2 to 0,
    // below the hidden members.
    if (*last_layer < layers.size()) {
        bottom_gap = *last_layer;
        while (bottom_gap > 0 && layers[bottom_gap - 1].depth > layers[*last_layer].depth) --bottom_gap;
    }
    const float bottom = top + timeline_row_height * static_cast<float>(layout.rows.size());
    // The strict comparison leaves a tie with the nearest row edge.
    if (std::abs(bottom - y) < best_distance) return {bottom_gap, bottom};
    return *best;
}

std::optional<LayerDropTarget> layer_drop_target(const core::Session& session, std::uint64_t layer,
                                                 std::uint64_t gap, std::uint8_t depth) {
    const core::Document& document = session.document;
    // The dragged subtree spans s to layer, with the layer itself at the top end.
    const std::uint64_t s = layer < document.layers.size() ? core::subtree_start(document, layer) : 0;
    // Recounts the gap without the dragged subtree. For layer 4 with s = 2, gap 3 becomes 2, gap 6
    // becomes 6 - 3 = 3, and gap 1 stays as it is.
    std::uint64_t counted = gap;
    if (gap > s && gap <= layer) counted = s;  // into its own subtree: in place
    else if (gap > layer) counted = gap - (layer + 1 - s);
    const auto range = core::drop_depth_range(document, layer, counted);
    if (!range) return std::nullopt;
    return LayerDropTarget{counted, std::clamp(depth, range->first, range->second)};
}

// Each 14 units past the name indent add a level: 135 from the left gives floor(31 / 14) = 2. The
// cap at 255 keeps the cast within a byte.
std::uint8_t drop_depth_at(float x, float left) {
    const double levels = std::floor((static_cast<double>(x) - left - name_indent) / depth_indent);
    if (!(levels > 0)) return 0;
    return static_cast<std::uint8_t>(std::min(levels, 255.0));
}

void drop_layer(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t gap,
                std::uint8_t depth) {
    // drop_layer_into moves the current layer: never another one in its place.
    if (layer >= session.document.layers.size()) return;
    state.playing.reset();
    commit_layer_rename(session, state);
    core::select_layer(session, layer);
    // Takes the gap as layer_drop_target returns it, already counted without the subtree; a raw
    // gap from layer_drop_gap would land too high when the layer moves up.
    const auto op = core::drop_layer_into(session, gap, depth);
    // The tracks' unfolded state is kept by layer number, so it has to follow the renumbering that
    // the drop caused.
    if (op) renumber_unfolded_tracks(state.unfolded_tracks, *op);
}

// Keeps a key strictly between its neighbours, so keys never meet or swap. With keys at 3, 7 and
// 12, dragging 7 to 20 gives 11 and dragging it to 1 gives 4. The keys must be sorted by frame,
// and the result is empty when none lies at the given frame.
std::optional<std::uint64_t> key_drag_frame(std::span<const core::ParamKey> keys, std::uint64_t frame,
                                            std::uint64_t target, std::uint64_t last) {
    const auto at = std::lower_bound(keys.begin(), keys.end(), frame,
                                     [](const core::ParamKey& k, std::uint64_t f) { return k.frame < f; });
    if (at == keys.end() || at->frame != frame) return std::nullopt;
    const std::uint64_t lower = at == keys.begin() ? 0 : std::prev(at)->frame + 1;
    const auto next = std::next(at);
    const std::uint64_t reach = std::min(target, last);
    if (next == keys.end()) return std::max(reach, lower);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not permit.
    return std::clamp(reach, lower, std::max(lower, next->frame - 1));
}

// Both differences are guarded because unsigned subtraction would wrap. Pointer 10 with anchor 2
// wants start 8, but 12 frames and length 5 allow 7 at most; pointer 1 with anchor 2 gives 0.
std::uint64_t moved_block_start(std::uint64_t pointer_frame, std::uint64_t anchor, std::uint64_t frame_count,
                                std::uint64_t length) {
    const std::uint64_t wanted = pointer_frame > anchor ? pointer_frame - anchor : 0;
    const std::uint64_t latest = frame_count > length ? frame_count - length : 0;
    return std::min(wanted, latest);
}

// A cel that cannot be found counts as not empty, so moves and stretches stop there.
bool empty_cel_at(const core::Document& document, std::uint64_t layer, std::uint64_t frame) {
    const core::Grid* cel = core::cel_at(document, layer, frame);
    return cel && cel->filled() == 0;
}

bool block_move_allowed(const core::Document& document, std::uint64_t layer, std::uint64_t start,
                        std::uint64_t length, std::uint64_t new_start, bool copy) {
    const std::uint64_t end = start + length;
    const std::uint64_t new_end = new_start + length;
    if (new_end > document.frames.size()) return false;
    if (copy && new_start < end && start < new_end) return false;
    for (std::uint64_t f = new_start; f < new_end; ++f) {
        // A move vacates its own frames, so they need not be empty: a block on 3 to 5 moved to
        // start 4 only needs frame 6 free. A copy keeps the original, and the overlap was already
        // refused above.
        if (!copy && f >= start && f < end) continue;
        if (!empty_cel_at(document, layer, f)) return false;
    }
    return true;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> stretched_block(const core::Document& document,
                                                                       std::uint64_t layer, std::uint8_t edge,
                                                                       std::uint64_t anchor,
                                                                       std::uint64_t pointer_frame) {
    const auto block = core::block_at(document, layer, anchor);
    if (!block) return std::nullopt;
    const std::uint64_t start = block->first;
    const std::uint64_t end = start + block->length - 1;
    const std::uint64_t count = document.frames.size();
    std::uint64_t new_start = start;
    std::uint64_t new_end = end;
    // Shrinking stops at a length of one frame, and growing stops before the first filled cel or
    // the end of the document. A block on 3 to 6 with 7 and 8 empty and 9 filled, pulled to 12,
    // ends at 8 and gives {3, 6}.
    if (edge == end_edge) {
        if (pointer_frame <= end) {
            new_end = std::max(pointer_frame, start);
        } else {
            while (new_end < pointer_frame && new_end + 1 < count && empty_cel_at(document, layer, new_end + 1))
                ++new_end;
        }
    } else {
        if (pointer_frame >= start) {
            new_start = std::min(pointer_frame, end);
        } else {
            while (new_start > pointer_frame && empty_cel_at(document, layer, new_start - 1)) --new_start;
        }
    }
    return std::pair{new_start, new_end - new_start + 1};
}

// The vertical counterpart of horizontal_autoscroll; the caller passes a top that already lies
// below the header.
void drag_autoscroll(float y, float top, float bottom) {
    if (y < top + edge_zone) {
        ImGui::SetScrollY(ImGui::GetScrollY() - scroll_step);
        repaint_now();
    } else if (y > bottom - edge_zone) {
        ImGui::SetScrollY(ImGui::GetScrollY() + scroll_step);
        repaint_now();
    }
}

void grid_drags(ui::Painter& painter, const GridLayout& layout, core::Session& session, TimelineState& state) {
    // Called last in the sheet's frame: what it paints lies above the sheet.
    Point p;
    if (!pointer_position(p)) return;
    const auto payload = drag_payload();
    if (!payload) return;
    const Screen v = screen_of(layout);
    const bool released = primary_released();
    // A stale frame, layer or block move is ignored, with its payload left until the button is up.
    // A stale stretch or key drag is cleared at once: those store a fresh count after each edit of
    // their own, so a mismatch means that something else changed the session.
    const bool stale = is_stale(*payload, session);
    if (const auto* frames = std::get_if<FramesDrag>(&*payload)) {
        if (!stale) frames_drag(painter, layout, session, state, *frames, p, v, released);
    } else if (const auto* layer = std::get_if<LayerDrag>(&*payload)) {
        if (!stale) layer_drag(painter, layout, session, state, *layer, p, v, released);
    } else if (const auto* block = std::get_if<BlockDrag>(&*payload)) {
        if (block->mode == block_move) {
            if (!stale) run_block_move(painter, layout, session, state, *block, p, v, released);
        } else if (stale) {
            clear_drag_payload();
        } else {
            run_block_stretch(layout, session, state, *block, p, v);
        }
    } else if (const auto* key = std::get_if<KeyDrag>(&*payload)) {
        if (stale) clear_drag_payload();
        else key_drag(layout, session, *key, p, v);
    }
}

}  // namespace quillmere::app
