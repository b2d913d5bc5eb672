#pragma once
// The timeline sheet: a track list of rows on the left, a header of frame
// numbers on top and a cell where every row meets every frame column. The
// row list and the geometry live here; the cells, the track list, the header
// and the drags paint themselves from the GridLayout handed to them.
//
// Positions are in points. Content coordinates have their origin at the
// sheet's top-left corner; a screen position is the content origin (which
// moves as the area scrolls) plus the content coordinates.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere_app/ui/painter.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/motion/motion.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct TimelineState;

inline constexpr float timeline_row_height = 30.0f;
inline constexpr float timeline_header_height = 40.0f;
inline constexpr float track_list_width = 266.0f;
// Added to the wider of the two frame-number samples.
inline constexpr float column_padding = 12.0f;
inline constexpr std::string_view column_sample_body = "9999";
inline constexpr std::string_view column_sample_small = "99999";
// The small text style: the body font at this share of its size.
inline constexpr float small_text_scale = 0.8f;

// The kinds of row, in the order of their codes: the variant index is the code.
struct MotionRow {
    core::MotionProperty property = core::MotionProperty::Position;
    std::uint64_t layer = 0;
    friend bool operator==(const MotionRow&, const MotionRow&) = default;
};
struct EffectParamRow {
    std::uint64_t effect = 0;
    std::uint64_t parameter = 0;
    std::uint64_t layer = 0;
    friend bool operator==(const EffectParamRow&, const EffectParamRow&) = default;
};
struct LayerRow {
    std::uint64_t layer = 0;
    friend bool operator==(const LayerRow&, const LayerRow&) = default;
};
using TimelineRow = std::variant<MotionRow, EffectParamRow, LayerRow>;

inline constexpr std::uint8_t motion_row_code = 0;
inline constexpr std::uint8_t effect_param_row_code = 1;
inline constexpr std::uint8_t layer_row_code = 2;

std::uint64_t row_layer(const TimelineRow& row);
std::uint8_t row_code(const TimelineRow& row);

// What the grid hands to its painters in one frame, unchanged.
struct GridLayout {
    std::vector<TimelineRow> rows;
    ui::Point origin;   // screen position of the sheet's top-left corner
    ui::Rect viewport;  // the visible part of the sheet, content coordinates
    std::uint64_t frames = 0;  // frame columns: none while the band is folded
    float column_width = 0;
};

// A half-open range of rows or columns.
struct VisibleRange {
    std::size_t first = 0;
    std::size_t end = 0;
    bool empty() const { return first >= end; }
    bool contains(std::size_t i) const { return i >= first && i < end; }
    friend bool operator==(const VisibleRange&, const VisibleRange&) = default;
};

// The rows of the sheet, top row first: one walk of the layer list from the
// top of the stack, members of folded groups left out, the five motion rows
// and the keyed effect-parameter rows under every unfolded layer.
std::vector<TimelineRow> timeline_rows(const core::Document& document, const std::set<std::uint64_t>& unfolded);

// The column width from the measured widths of the two samples.
float column_width_from(float body_width, float small_width);
// The column width measured with the interface's fonts.
float column_width();
// The text width in the small text style (the body style's is text_width).
float small_text_width(std::string_view text);

ui::Point content_size(float column_width, std::uint64_t frames, std::size_t rows);

// Only these rows and columns are laid out: floor(vmin / step) up to
// ceil((vmax - sticky part) / step), clamped to the counts.
VisibleRange visible_rows(const GridLayout& layout);
VisibleRange visible_columns(const GridLayout& layout);

// Screen rectangles.
ui::Rect cell_rect(const GridLayout& layout, std::size_t row, std::uint64_t frame);
// The visible part of the sheet.
ui::Rect visible_sheet(const GridLayout& layout);
// The visible part right of the track list and below the header: where the
// cells take the pointer.
ui::Rect cells_area(const GridLayout& layout);
// The visible part right of the track list, header included.
ui::Rect right_of_track_list(const GridLayout& layout);
// The corner where the track list and the header meet.
ui::Rect corner_rect(const GridLayout& layout);

// The grid's read-only inputs from the panel.
struct GridInputs {
    ui::Point content;
    float column_width = 0;
    std::uint64_t frames = 0;
    const std::vector<TimelineRow>* rows = nullptr;
};

// The content of the panel's scroll area, in the current ImGui window.
void timeline_grid(const GridInputs& inputs, core::Session& session, TimelineState& state);

// Drawn by the other timeline modules into the current ImGui window.
// The transport strip above the sheet (animation/transport.cpp).
void transport_bar(core::Session& session, TimelineState& state);
// The buttons in the sheet's corner (animation/layer_buttons.cpp).
void layer_buttons(core::Session& session, TimelineState& state);
// The content of the context menus of a layer name, a frame number and a
// cel, inside the open popup (animation/menus.cpp).
void layer_menu(core::Session& session, TimelineState& state);
void frame_menu(core::Session& session, TimelineState& state);
void block_menu(core::Session& session, TimelineState& state, std::uint64_t layer, std::uint64_t frame);
// The cells of one MotionRow or EffectParamRow over the visible columns,
// painted on the grid's content painter (animation/key_rows.cpp).
void key_row_cells(ui::Painter& painter, core::Session& session, TimelineState& state, const GridLayout& layout,
                   std::size_t row);

}  // namespace quillmere::app
