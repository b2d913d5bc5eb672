/*
 * Appends one entry to `calls` for each shape, text or image drawn, so the order of the list is
 * the paint order. Values are stored as they come, with no clipping, rounding or check. Points and
 * text arrive as views and are copied, so a record stays valid after the caller's buffers are
 * gone. Measuring text records nothing.
 */
#include "quillmere_app/tests/ui/recording_painter.hpp"

namespace quillmere::app::ui {

void RecordingPainter::path(std::span<const Point> points, bool closed, std::optional<Rgba> fill,
                            std::optional<Stroke> stroke) {
    calls.emplace_back(PathCall{{points.begin(), points.end()}, closed, fill, stroke});
}

void RecordingPainter::line(Point a, Point b, Stroke stroke) { calls.emplace_back(LineCall{a, b, stroke}); }

void RecordingPainter::rect(Rect rect, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) {
    calls.emplace_back(RectCall{rect, radius, fill, stroke});
}

void RecordingPainter::circle(Point centre, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) {
    calls.emplace_back(CircleCall{centre, radius, fill, stroke});
}

void RecordingPainter::ellipse(Point centre, float radius_x, float radius_y, std::optional<Rgba> fill,
                               std::optional<Stroke> stroke) {
    calls.emplace_back(EllipseCall{centre, radius_x, radius_y, fill, stroke});
}

void RecordingPainter::dashed_polyline(std::span<const Point> points, float dash, float gap, Stroke stroke) {
    // Kept whole with its pattern, not cut into dashes.
    calls.emplace_back(DashedCall{{points.begin(), points.end()}, dash, gap, stroke});
}

void RecordingPainter::text(Point top_left, std::string_view text, Rgba colour) {
    calls.emplace_back(TextCall{top_left, std::string(text), colour});
}

Point RecordingPainter::text_size(std::string_view text) const {
    // Counts bytes, not characters: at 7 x 15 "Apply" is 35 wide, and a two-byte "é" is 14. Empty
    // text has no width but keeps the height.
    return {glyph_.x * static_cast<float>(text.size()), glyph_.y};
}

void RecordingPainter::image(TextureId texture, Rect rect, Point uv_min, Point uv_max, Rgba tint) {
    calls.emplace_back(ImageCall{texture, rect, uv_min, uv_max, tint});
}

}  // namespace quillmere::app::ui
