/*
 * Paints the pinned left column and turns clicks on it into edits. track_list walks the visible
 * rows, paints each row's plate, hands it to layer_row_content or track_row_content, and then lays
 * a cover over it. Those two act on a click at once, through the toggle functions and
 * pick_track_row, so the document can change while the column is still being painted. For that
 * reason layer indices are checked again after such steps. Solo is kept on the session as a layer
 * index, from which row_veiled works out the dimmed rows.
 */
#include "quillmere_app/animation/tracks.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/name.hpp"
#include "quillmere_app/animation/panel.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/layer_panel/layer_panel.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/layer_text.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::app {
namespace {

using text::TimelineText;
using text::TimelineTextKind;
using ui::Point;
using ui::Rect;
using ui::Rgba;

constexpr Rgba current_row_fill = WIDGET_FILL;
constexpr Rgba row_fill = BACKGROUND;
constexpr Rgba track_row_line{22, 26, 31, 140};
constexpr Rgba faint{56, 61, 66, 102};
constexpr Rgba solo_veil{7, 9, 13, 140};
constexpr float label_left = 116.0f;
// Leaves 6 points free before the right edge of the 266-point column.
constexpr float column_end = 260.0f;

// The offsets from and to count from the column's left edge. The button is 24 high, which leaves 3
// points above and below in a 30-point row.
Rect button_rect(float left, float from, float to, float centre) {
    return {{left + from, centre - 12}, {left + to, centre + 12}};
}

void layer_row_content(ui::Painter& painter, core::Session& session, TimelineState& state, std::uint64_t i,
                       Rect row, float left, Rect clip) {
    // Good up to the click handling: an edit there can replace or move the layer, so the code
    // after it looks the layer up again by index.
    const core::Layer& layer = session.document.layers[i];
    const float c = row.centre().y;
    const std::uint64_t number = i + 1;
    const bool shown = layer.visible;
    const bool locked = layer.locked;
    const bool solo = session.solo == i;
    const bool open = state.unfolded_tracks.contains(i);

    const auto eye = track_button(painter, button_rect(left, 6, 30, c), IconFace{shown ? Icon::Eye : Icon::EyeStruck},
                                  shown ? TEXT : WEAK_TEXT, text::current_text(TimelineText::layer_visible(number)),
                                  text::current_text(shown ? TimelineTextKind::HideLayer : TimelineTextKind::ShowLayer),
                                  shown, clip);
    const auto lock = track_button(
        painter, button_rect(left, 32, 56, c), IconFace{locked ? Icon::LockClosed : Icon::LockOpen},
        locked ? TEXT : faint, text::current_text(TimelineText::layer_locked(number)),
        text::current_text(locked ? TimelineTextKind::UnlockLayer : TimelineTextKind::LockLayer), locked, clip);
    const auto solo_button = track_button(
        painter, button_rect(left, 58, 82, c), LetterFace{text::current_text(TimelineTextKind::SoloLetter)},
        solo ? ACCENT : faint, text::current_text(TimelineText::layer_solo(number)),
        text::current_text(solo ? TimelineTextKind::ShowEveryLayer : TimelineTextKind::ShowOnlyThisLayer), solo, clip);
    const auto tracks = track_button(
        painter, button_rect(left, 84, 100, c), FoldArrowFace{open}, layer_has_keys(layer) ? TEXT : WEAK_TEXT,
        text::current_text(TimelineText::layer_tracks(number)),
        text::current_text(open ? TimelineTextKind::HideTracks : TimelineTextKind::ShowTracks), open, clip);

    // Unfolding changes the state but not the row list of this pass, which is already built. The
    // repaint request brings the pass in which the track rows appear or go.
    if (tracks.clicked) {
        toggle_unfolded(state, i);
        repaint_now();
    }
    if (solo_button.clicked) toggle_solo(session, state, i);
    else if (eye.clicked) toggle_layer_flag(session, state, i, false);
    else if (lock.clicked) toggle_layer_flag(session, state, i, true);

    // A clicked button may have committed a rename or made an edit, so the index is tested again
    // before use.
    if (i >= session.document.layers.size()) return;
    const core::Layer& now = session.document.layers[i];
    if (core::is_group(now.kind)) {
        // Each level of depth shifts the arrow by 14 points: at depth 2 it runs from left + 132 to
        // left + 146.
        const float x = left + 104 + 14 * static_cast<float>(now.depth);
        const bool group_open = now.kind == core::LayerKind::OpenGroup;
        const auto fold = track_button(
            painter, {{x, c - 12}, {x + 14, c + 12}}, FoldArrowFace{group_open}, TEXT,
            text::current_text(TimelineText::layer_content(number)),
            text::current_text(group_open ? TimelineTextKind::HideGroupLayers : TimelineTextKind::ShowGroupLayers),
            group_open, clip);
        if (fold.clicked) toggle_group_fold(session, state, i);
    }
    if (i >= session.document.layers.size()) return;
    // Fetched once more because the fold click above replaces the layer's entry.
    const core::Layer& entry = session.document.layers[i];
    name_column(painter, session, state, i, row, name_left(left, entry), left, clip);
}

void track_row_content(ui::Painter& painter, core::Session& session, TimelineState& state, const TimelineRow& row,
                       Rect rect, float left, Rect clip) {
    const TrackRowText texts = track_row_text(session.document, row);
    const Point size = painter.text_size(texts.label);
    painter.text({left + label_left, rect.centre().y - size.y * 0.5f}, texts.label, WEAK_TEXT);
    const std::uint64_t layer = row_layer(row);
    // Together with the layer and the row code, a and b tell the track rows apart. A motion row
    // puts its property in a and leaves b at 0, so the row code is what separates motion property
    // 1 from parameter 0 of effect 1.
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (const auto* motion = std::get_if<MotionRow>(&row)) a = static_cast<std::uint64_t>(motion->property);
    if (const auto* effect = std::get_if<EffectParamRow>(&row)) {
        a = effect->effect;
        b = effect->parameter;
    }
    const AreaResponse area =
        sense_area(area_id("timeline-track", {layer, row_code(row), a, b}),
                   {{left + label_left, rect.min.y}, {left + column_end, rect.max.y}}, clip, false);
    if (area.clicked) pick_track_row(session, state, layer);
}

// A layer row's cover is keyed by its position r in the list. A track row's cover uses the same
// four values as its label area, but under another name, since both areas exist in the same pass.
std::uint32_t cover_id(const TimelineRow& row, std::size_t r) {
    if (std::holds_alternative<LayerRow>(row)) return area_id("timeline-row-cover", {r});
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (const auto* motion = std::get_if<MotionRow>(&row)) a = static_cast<std::uint64_t>(motion->property);
    if (const auto* effect = std::get_if<EffectParamRow>(&row)) {
        a = effect->effect;
        b = effect->parameter;
    }
    return area_id("timeline-track-cover", {row_layer(row), row_code(row), a, b});
}

}  // namespace

TrackButtonResponse track_button(ui::Painter& painter, Rect rect, const TrackButtonFace& face, Rgba colour,
                                 std::string_view accessible, std::string_view tooltip, bool selected, Rect clip) {
    (void)selected;  // reported to assistive technology, which ImGui 1.86 does not reach; never drawn
    // The id rests on the accessible text alone, so two buttons on the sheet must not share that
    // text. The layer rows build theirs from the layer number.
    const AreaResponse area = sense_area(area_id(accessible, {}), rect, clip, false);
    Rgba ink = colour;
    if (area.hovered) {
        ui::pointing_hand();
        painter.rect(rect, 4.0f, WIDGET_FILL, std::nullopt);
        // Hovering overrides the caller's colour, so the on and off colours show while the pointer
        // is elsewhere.
        ink = ACCENT;
    }
    std::visit(
        [&](const auto& f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, IconFace>) {
                paint_icon(painter, rect, f.icon, ink);
            } else if constexpr (std::is_same_v<F, LetterFace>) {
                const Point size = painter.text_size(f.text);
                const Point c = rect.centre();
                painter.text({c.x - size.x * 0.5f, c.y - size.y * 0.5f}, f.text, ink);
            } else {
                // Reached for FoldArrowFace alone. A further face type would land here too, and
                // would not compile unless it had an open member.
                paint_fold_arrow(painter, rect, f.open, ink);
            }
        },
        face);
    if (area.shown) ui::hover_tooltip(tooltip);
    return {area.clicked, area.hovered};
}

bool layer_has_keys(const core::Layer& layer) {
    if (core::has_motion_keys(layer.settings)) return true;
    for (const auto& effect : layer.settings.effects)
        for (const auto& track : effect.tracks)
            if (!track.keys.empty()) return true;
    return false;
}

std::optional<SoloClear> solo_clear_range(const core::Session& session) {
    // A solo index past the end of the layer list counts as no solo, so no row is veiled.
    if (!session.solo || *session.solo >= session.document.layers.size()) return std::nullopt;
    // A group comes after its members in the layer list, so the range ends at the solo layer
    // itself. With a solo group at 5 whose subtree starts at 2, layers 2 to 5 stay clear and the
    // rest are veiled.
    return SoloClear{core::subtree_start(session.document, *session.solo), *session.solo};
}

bool row_veiled(const core::Session& session, std::uint64_t layer) {
    const auto clear = solo_clear_range(session);
    return clear && (layer < clear->start || layer > clear->last);
}

void toggle_unfolded(TimelineState& state, std::uint64_t layer) {
    // erase returns how many entries it removed; 0 means the layer was folded, so it is added.
    if (!state.unfolded_tracks.erase(layer)) state.unfolded_tracks.insert(layer);
}

void toggle_solo(core::Session& session, TimelineState& state, std::uint64_t layer) {
    if (layer >= session.document.layers.size()) return;
    commit_layer_rename(session, state);
    core::select_layer(session, layer);
    // Solo holds at most one layer: a click on another layer's button moves it there, and a click
    // on the solo layer's own button clears it.
    if (session.solo == layer) session.solo.reset();
    else session.solo = layer;
    // Solo is a plain field with no edit behind it, so the views have to be told to redraw here.
    core::damage_views(session, core::Damage::Everything{});
}

void toggle_layer_flag(core::Session& session, TimelineState& state, std::uint64_t layer, bool lock) {
    if (layer >= session.document.layers.size()) return;
    core::Layer entry = core::clone_layer(session.document.layers[layer]);
    if (lock) entry.locked = !entry.locked;
    else entry.visible = !entry.visible;
    // The seen count follows the edit when it was up to date before. If both are 7 and the edit
    // raises the count to 8, seen becomes 8 and the change goes unnoticed. If seen was still 6, it
    // stays 6, so the earlier change is still picked up.
    const std::uint64_t before = change_count(session);
    core::set_layer_entry(session, layer, std::move(entry));
    if (state.seen_change_count == before) state.seen_change_count = change_count(session);
}

void toggle_group_fold(core::Session& session, TimelineState& state, std::uint64_t layer) {
    if (layer >= session.document.layers.size()) return;
    state.playing.reset();
    // The rename first: an entry copied before it would write the old name back.
    commit_layer_rename(session, state);
    // Committing the rename can itself change the document, so both the index and the kind are
    // tested again.
    if (layer >= session.document.layers.size() || !core::is_group(session.document.layers[layer].kind)) return;
    core::Layer entry = core::clone_layer(session.document.layers[layer]);
    entry.kind = entry.kind == core::LayerKind::OpenGroup ? core::LayerKind::ClosedGroup : core::LayerKind::OpenGroup;
    core::set_layer_entry(session, layer, std::move(entry));
}

// The rename is committed before the selection moves to another layer. The index is not tested
// here; track_list skips rows whose layer is gone.
void pick_track_row(core::Session& session, TimelineState& state, std::uint64_t layer) {
    state.playing.reset();
    commit_layer_rename(session, state);
    core::select_layer(session, layer);
}

TrackRowText track_row_text(const core::Document& document, const TimelineRow& row) {
    const std::uint64_t number = row_layer(row) + 1;
    if (const auto* motion = std::get_if<MotionRow>(&row)) {
        // The cast goes by number, so the core and text enums must list the properties in the same
        // order.
        const auto property = static_cast<text::MotionProperty>(motion->property);
        return {std::string(text::motion_property_name(property, text::current_language())),
                text::current_text(TimelineText::layer_property(number, property))};
    }
    if (std::holds_alternative<EffectParamRow>(row)) {
        const auto names = effect_key_label(document.layers, row_layer(row), row);
        // Without names for the parameter both texts stay empty; the row is still drawn and can
        // still be clicked.
        if (!names) return {};
        return {text::current_text(TimelineText::label_value(names->first, names->second)),
                text::current_text(TimelineText::layer_named_row(number, names->first, names->second))};
    }
    return {};
}

void commit_rename_out_of_view(core::Session& session, TimelineState& state, const GridLayout& layout,
                               VisibleRange rows) {
    if (!state.rename) return;
    std::size_t index = 0;
    for (std::size_t r = 0; r < layout.rows.size(); ++r)
        if (const auto* row = std::get_if<LayerRow>(&layout.rows[r]); row && row->layer == state.rename->layer) {
            index = r;
            break;
        }
    // The visible range includes rows that are partly scrolled off, so a rename goes on until its
    // row has left the view completely.
    if (rows.contains(index)) return;
    state.playing.reset();
    commit_layer_rename(session, state);
}

void track_list(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout) {
    // The left edge comes from the viewport, so the column stays in place when the sheet scrolls
    // sideways. The rows' heights come from cell_rect and do scroll.
    const float left = layout.origin.x + layout.viewport.min.x;
    const VisibleRange rows = visible_rows(layout);
    // Done before the rows are painted, so that they show the committed name.
    commit_rename_out_of_view(session, state, layout, rows);
    const Rect sheet = visible_sheet(layout);
    // Starts below the header, so the part of a row scrolled under the header takes no pointer
    // there.
    const Rect clip{{left, sheet.min.y + timeline_header_height}, {left + track_list_width, sheet.max.y}};
    for (std::size_t r = rows.first; r < rows.end; ++r) {
        const TimelineRow& row = layout.rows[r];
        const std::uint64_t layer = row_layer(row);
        // The list was made before this pass, and a click on an earlier row may have removed
        // layers since.
        if (layer >= session.document.layers.size()) continue;
        const Rect cell = cell_rect(layout, r, 0);
        const Rect rect{{left, cell.min.y}, {left + track_list_width, cell.max.y}};
        const bool layer_kind = std::holds_alternative<LayerRow>(row);
        const bool current = layer_kind && layer == session.current_layer;
        painter.rect(rect, 0.0f, current ? current_row_fill : row_fill, std::nullopt);
        painter.line({rect.min.x, rect.max.y - 0.5f}, {rect.max.x, rect.max.y - 0.5f},
                     {1.0f, layer_kind ? BORDER : track_row_line});
        // Half a point inside the column width of 266, so the one-point line fills the last point.
        // It has to move with track_list_width.
        painter.line({left + 265.5f, rect.min.y}, {left + 265.5f, rect.max.y}, {1.0f, BORDER});
        if (layer_kind) layer_row_content(painter, session, state, layer, rect, left, clip);
        else track_row_content(painter, session, state, row, rect, left, clip);
        // After the row's own areas, so that they keep the pointer.
        sense_area(cover_id(row, r), rect, clip, true);
        // Painted last, over the row's content. The solo is read afresh for each row, so a click
        // on a solo button already affects its own row and the rows below in this pass; the rows
        // above follow in the next.
        if (row_veiled(session, layer)) painter.rect(rect, 0.0f, solo_veil, std::nullopt);
    }
}

}  // namespace quillmere::app
