/*
 * Paints the band of frame numbers above the timeline sheet and turns pointer input on it into
 * frame changes, picks, drags and a menu. frame_header reads the picked frames once and hands that
 * list to each visible column, so a click handled midway does not change which later cells count
 * as picked in the same pass. A cell paints first, then senses the pointer, then acts through
 * header_click or header_press, which write the Session's current frame and the selection in
 * TimelineState. The rate and duration helpers supply the text for labels and tooltips.
 */
#include "quillmere_app/animation/header.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/drag.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;
using ui::Rgba;

constexpr Rgba band_fill = BACKGROUND;
constexpr Rgba current_cell{14, 27, 41, 41};
constexpr Rgba picked_cell{9, 17, 26, 26};
constexpr Rgba column_line{22, 26, 31, 140};
constexpr Rgba bottom_line = BORDER;
constexpr Rgba duration_colour = WEAK_TEXT;
// The most decimals a rate is written with; far more than any duration needs.
constexpr std::int64_t most_decimals = 65535;

// Keeps about three significant digits: 12.5 has floor(log10) 1 and gets 1 decimal, 0.5 has -1 and
// gets 3, and 1000 has 3 and gets 0 after the clamp. A negative or NaN rate has no logarithm and
// falls back to 2.
std::uint32_t rate_decimals(double rate) {
    const double magnitude = std::floor(std::log10(rate));
    if (std::isnan(magnitude)) return 2;
    const double p = 2.0 - magnitude;
    // A rate of 0 makes p infinite, and casting that to an integer is undefined, so the double is
    // limited before the cast.
    const double limited = std::clamp(p, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(limited), 0, most_decimals));
}

void centred_text(ui::Painter& painter, Point centre, std::string_view s, Rgba colour) {
    const Point size = painter.text_size(s);
    painter.text({centre.x - size.x * 0.5f, centre.y - size.y * 0.5f}, s, colour);
}

bool contains(const std::vector<std::uint64_t>& list, std::uint64_t f) {
    return std::find(list.begin(), list.end(), f) != list.end();
}

void header_cell(ui::Painter& painter, ui::Painter& small, core::Session& session, TimelineState& state,
                 const GridLayout& layout, const std::vector<std::uint64_t>& picked, std::uint64_t k, float top) {
    const core::Document& d = session.document;
    const float x0 = layout.origin.x + track_list_width + layout.column_width * static_cast<float>(k);
    const Rect cell{{x0, top}, {x0 + layout.column_width, top + timeline_header_height}};
    const bool current = k == session.current_frame;
    {
        // Clipping to the cell keeps a wide number or duration out of the neighbouring columns.
        // The scope ends before the hover outline is drawn.
        const ClipScope clip(intersect(cell, painter.clip()));
        if (current) {
            // The current frame wins over a picked one, so a frame that is both gets the current
            // fill and the accent bar.
            painter.rect(cell, 0.0f, current_cell, std::nullopt);
            painter.rect({cell.min, {cell.max.x, cell.min.y + 3}}, 0.0f, ACCENT, std::nullopt);
        } else if (contains(picked, k)) {
            painter.rect(cell, 0.0f, picked_cell, std::nullopt);
        }
        painter.line({cell.max.x - 0.5f, cell.min.y}, {cell.max.x - 0.5f, cell.max.y}, {1.0f, column_line});
        const float mid = (cell.min.x + cell.max.x) * 0.5f;
        centred_text(painter, {mid, top + 15}, std::to_string(k + 1), current ? ACCENT : TEXT);
        if (shows_duration(d.frames, k))
            centred_text(small, {mid, top + 30}, duration_label(d.frames[k], state.fps_durations), duration_colour);
    }
    const AreaResponse area = sense_area(area_id("timeline-frame", {k}), cell, right_of_track_list(layout), true);
    if (area.hovered)
        stroke_inside(painter, {{cell.min.x + 1, cell.min.y + 1}, {cell.max.x - 1, cell.max.y - 1}}, 3.0f, 1.0f,
                      ACCENT);
    if (area.shown)
        ui::hover_tooltip(text::current_text(text::TimelineText::frame_named(
            k + 1, duration_text(d.frames[k], state.fps_durations))));
    if (area.clicked) header_click(session, state, k, shift_held(), command_held());
    // A secondary click goes through the same press as a drag, because frame_menu is not told k
    // and can only work from the current frame and the selection.
    if (area.drag_started || area.secondary) {
        const std::vector<std::uint64_t> frames = header_press(session, state, k, picked);
        // The change count is read after header_press, so a change made by the press itself cannot
        // make the new payload stale.
        if (area.drag_started) set_drag_payload(FramesDrag{frames, change_count(session)});
    }
    if (area.shown && begin_area_menu(area_id("timeline-frame-menu", {k}))) {
        frame_menu(session, state);
        end_area_menu();
    }
}

}  // namespace

// A duration of 0 counts as 1 and gives 1000, which avoids a division by zero.
double frame_rate(std::uint32_t duration) { return 1000.0 / static_cast<double>(std::max<std::uint32_t>(duration, 1)); }

std::string frame_rate_text(double rate) {
    return text::current_text(text::TimelineText::decimal_number(rate, rate_decimals(rate)));
}

std::string duration_text(std::uint32_t duration, bool fps) {
    if (!fps) return text::current_text(text::TimelineText::milliseconds(duration));
    const double rate = frame_rate(duration);
    // 100000 ms gives 0.01 and is still written as a number; longer durations fall below it.
    if (rate < 0.01) return text::current_text(text::TimelineTextKind::BelowLowestRate);
    return text::current_text(text::TimelineText::frames_per_second(rate, rate_decimals(rate)));
}

std::string duration_label(std::uint32_t duration, bool fps) {
    return fps ? frame_rate_text(frame_rate(duration)) : std::to_string(duration);
}

// Durations 100, 100, 40 are labelled at frames 0 and 2. The range check also guards the caller's
// own read of the duration.
bool shows_duration(const std::vector<std::uint32_t>& durations, std::uint64_t k) {
    if (k >= durations.size()) return false;
    return k == 0 || durations[k] != durations[k - 1];
}

void header_click(core::Session& session, TimelineState& state, std::uint64_t k, bool shift, bool ctrl) {
    state.playing.reset();
    commit_layer_rename(session, state);
    const std::uint64_t current = session.current_frame;
    const std::uint64_t count = frame_change_count(session);
    std::uint64_t candidate = k;
    // Shift wins when both modifiers are held. A run makes k current, while a toggle may name
    // another frame, which is why its result replaces the candidate.
    if (shift) {
        pick_frame_run(state.selection, current, k, count);
    } else if (ctrl) {
        candidate = toggle_picked_frame(state.selection, current, k, count);
    } else {
        state.selection.reset();
    }
    if (candidate < session.document.frames.size() && candidate != current)
        (void)core::set_current_frame(session, candidate);
}

std::vector<std::uint64_t> header_press(core::Session& session, TimelineState& state, std::uint64_t k,
                                        const std::vector<std::uint64_t>& picked) {
    // With frames 2, 3 and 4 picked, a press on 3 returns all three and changes nothing; a press
    // on 7 drops the selection, makes 7 current and returns only 7.
    if (contains(picked, k)) return picked;
    state.playing.reset();
    commit_layer_rename(session, state);
    state.selection.reset();
    if (k < session.document.frames.size() && k != session.current_frame) (void)core::set_current_frame(session, k);
    return {k};
}

void frame_header(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout) {
    const std::vector<std::uint64_t> picked = picked_frames(state, session);
    // The band's top follows the viewport, so the header stays in view while the rows scroll
    // vertically.
    const Point top_left = layout.origin + layout.viewport.min;
    const Rect band{top_left, {layout.origin.x + layout.viewport.max.x, top_left.y + timeline_header_height}};
    painter.rect(band, 0.0f, band_fill, std::nullopt);
    ui::DrawListPainter small(ImGui::GetWindowDrawList(), ImGui::GetFont(), ImGui::GetFontSize() * small_text_scale);
    const VisibleRange columns = visible_columns(layout);
    for (std::uint64_t k = columns.first; k < columns.end; ++k)
        header_cell(painter, small, session, state, layout, picked, k, band.min.y);
    // Drawn last, since the cell fills reach the bottom of the band and would cover it.
    painter.line({band.min.x, band.max.y - 0.5f}, {band.max.x, band.max.y - 0.5f}, {1.0f, bottom_line});
}

}  // namespace quillmere::app
