/*
 * Turns the layer stack into the timeline's rows, maps rows and frames to rectangles, and runs one
 * pass of the grid. timeline_grid takes a ready row list, measures the visible part of the window,
 * fills a GridLayout and hands it to the cells, the track list, the header and the drags in turn.
 * The range and rectangle functions read nothing but their arguments and the shared size
 * constants, so painters given the same layout agree on where a cell is.
 */
#include "quillmere_app/animation/sheet.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/animation/animation.hpp"
#include "quillmere_app/animation/area.hpp"
#include "quillmere_app/animation/layer_rows.hpp"
#include "quillmere_app/animation/drag.hpp"
#include "quillmere_app/animation/header.hpp"
#include "quillmere_app/animation/tracks.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_core/document/groups.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

constexpr ui::Rgba corner_fill = BACKGROUND;
constexpr ui::Rgba corner_line = BORDER;
constexpr float corner_inset = 8.0f;

// A member of a folded group, however deep, has no row.
bool hidden_in_tree(const core::Document& document, std::size_t index) {
    // The walk starts at the enclosing group, not at the layer itself, so a closed group keeps its
    // own row while its members lose theirs.
    for (auto group = core::enclosing_group(document, index); group; group = core::enclosing_group(document, *group))
        if (document.layers[*group].kind == core::LayerKind::ClosedGroup) return true;
    return false;
}

// Adds a row for every motion property, keyed or not, then one for each effect track that holds a
// key. Skipped tracks still count in e and k, so an EffectParamRow indexes straight back into the
// effects and their tracks.
void append_track_rows(std::vector<TimelineRow>& rows, const core::Layer& layer, std::uint64_t index) {
    for (std::size_t p = 0; p < core::motion_property_count; ++p)
        rows.push_back(MotionRow{static_cast<core::MotionProperty>(p), index});
    const auto& effects = layer.settings.effects;
    for (std::size_t e = 0; e < effects.size(); ++e) {
        const auto& tracks = effects[e].tracks;
        for (std::size_t k = 0; k < tracks.size(); ++k)
            if (!tracks[k].keys.empty()) rows.push_back(EffectParamRow{e, k, index});
    }
}

std::size_t clamp_index(double value, std::size_t count) {
    // Written as a negation so that NaN gives 0, as zero and negative values do. Both bounds are
    // tested before the cast, which is undefined for a double out of range.
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(count)) return count;
    return static_cast<std::size_t>(value);
}

VisibleRange range_of(float vmin, float vmax, float sticky, float step, std::size_t count) {
    if (!(step > 0)) return {};
    // The pinned strip hides as much beyond vmin as the cells are offset by, so the two cancel at
    // the start and sticky counts at the end alone. For rows with vmin 45 and vmax 200, floor(45 /
    // 30) = 1 and ceil((200 - 40) / 30) = 6, so rows 1 to 5 are laid out.
    const std::size_t first = clamp_index(std::floor(static_cast<double>(vmin) / step), count);
    const std::size_t end = clamp_index(std::ceil((static_cast<double>(vmax) - sticky) / step), count);
    return {first, end};
}

}  // namespace

std::uint64_t row_layer(const TimelineRow& row) {
    return std::visit([](const auto& r) { return r.layer; }, row);
}

std::uint8_t row_code(const TimelineRow& row) { return static_cast<std::uint8_t>(row.index()); }

std::vector<TimelineRow> timeline_rows(const core::Document& document, const std::set<std::uint64_t>& unfolded) {
    std::vector<TimelineRow> rows;
    // The last layer is the top of the stack. Testing i before the decrement lets the unsigned
    // index reach 0 without wrapping, and an empty document yields no rows.
    for (std::size_t i = document.layers.size(); i-- > 0;) {
        if (hidden_in_tree(document, i)) continue;
        rows.push_back(LayerRow{i});
        if (unfolded.contains(i)) append_track_rows(rows, document.layers[i], i);
    }
    return rows;
}

float column_width_from(float body_width, float small_width) {
    // Rounding up keeps the columns a whole number of points wide: samples of 31.2 and 29 give
    // 43.2, hence 44.
    return std::ceil(std::max(body_width, small_width) + column_padding);
}

float small_text_width(std::string_view text) {
    // The small style is the body font at 80 % of its size.
    return text_width_in(ImGui::GetFont(), ImGui::GetFontSize() * small_text_scale, text);
}

float column_width() {
    return column_width_from(text_width(column_sample_body), small_text_width(column_sample_small));
}

Point content_size(float column_width, std::uint64_t frames, std::size_t rows) {
    return {track_list_width + static_cast<float>(frames) * column_width,
            timeline_header_height + static_cast<float>(rows) * timeline_row_height};
}

VisibleRange visible_rows(const GridLayout& layout) {
    return range_of(layout.viewport.min.y, layout.viewport.max.y, timeline_header_height, timeline_row_height,
                    layout.rows.size());
}

VisibleRange visible_columns(const GridLayout& layout) {
    return range_of(layout.viewport.min.x, layout.viewport.max.x, track_list_width, layout.column_width,
                    static_cast<std::size_t>(layout.frames));
}

Rect cell_rect(const GridLayout& layout, std::size_t row, std::uint64_t frame) {
    // With columns 44 wide, row 2 and frame 3 start at x = 266 + 132 = 398 and y = 40 + 60 = 100
    // from the origin.
    const float x0 = layout.origin.x + track_list_width + layout.column_width * static_cast<float>(frame);
    const float y0 = layout.origin.y + timeline_header_height + timeline_row_height * static_cast<float>(row);
    return {{x0, y0}, {x0 + layout.column_width, y0 + timeline_row_height}};
}

Rect visible_sheet(const GridLayout& layout) {
    return {layout.origin + layout.viewport.min, layout.origin + layout.viewport.max};
}

Rect cells_area(const GridLayout& layout) {
    Rect r = visible_sheet(layout);
    r.min.x += track_list_width;
    r.min.y += timeline_header_height;
    return r;
}

Rect right_of_track_list(const GridLayout& layout) {
    Rect r = visible_sheet(layout);
    r.min.x += track_list_width;
    return r;
}

Rect corner_rect(const GridLayout& layout) {
    // Based on the viewport as well as the origin, so the corner stays put on screen while the
    // sheet scrolls.
    const Point min = layout.origin + layout.viewport.min;
    return {min, min + Point{track_list_width, timeline_header_height}};
}

void timeline_grid(const GridInputs& inputs, core::Session& session, TimelineState& state) {
    // Claim the whole extent so that the scroll area knows it.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(std::max(inputs.content.x, 1.0f), std::max(inputs.content.y, 1.0f)));

    GridLayout layout;
    // A copy, so the rows stay the same for the whole pass even when a click edits the document. A
    // row can then name a layer that no longer exists.
    layout.rows = *inputs.rows;
    layout.origin = {start.x, start.y};
    // The visible part is the window's inner clip rectangle (scroll bars excluded).
    const ImVec2 clip_min = ImGui::GetWindowDrawList()->GetClipRectMin();
    const ImVec2 clip_max = ImGui::GetWindowDrawList()->GetClipRectMax();
    // Scrolled down by 60, start lies 60 above the clip rectangle, so viewport.min.y is 60.
    layout.viewport = {{clip_min.x - start.x, clip_min.y - start.y}, {clip_max.x - start.x, clip_max.y - start.y}};
    layout.frames = inputs.frames;
    layout.column_width = inputs.column_width;

    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    // Later calls paint over earlier ones: the track list and the header must cover the cells that
    // scroll beneath them.
    grid_cells(painter, session, state, layout);
    track_list(painter, session, state, layout);
    frame_header(painter, session, state, layout);

    // The corner swallows the pointer so that nothing under it reacts.
    const Rect corner = corner_rect(layout);
    sense_area(area_id("timeline-corner-cover", {}), corner, painter.clip(), true);
    painter.rect(corner, 0.0f, corner_fill, std::nullopt);
    painter.line({corner.min.x, corner.max.y - 0.5f}, {corner.max.x, corner.max.y - 0.5f}, {1.0f, corner_line});
    painter.line({corner.max.x - 0.5f, corner.min.y}, {corner.max.x - 0.5f, corner.max.y}, {1.0f, corner_line});

    // The layer buttons in the corner, left to right, centred vertically.
    const Rect buttons{{corner.min.x + corner_inset, corner.min.y}, {corner.max.x - corner_inset, corner.max.y}};
    if (buttons.width() > 0) {
        const ImVec2 back = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(buttons.min.x, buttons.min.y));
        ImGui::BeginChild("timeline-corner", ImVec2(buttons.width(), buttons.height()), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_NoBackground);
        layer_buttons(session, state);
        ImGui::EndChild();
        ImGui::SetCursorScreenPos(back);
    }

    grid_drags(painter, layout, session, state);
}

}  // namespace quillmere::app
