/*
 * Declares a painter that appends to one ImGui draw list, so later calls land on top of earlier
 * ones. It keeps only pointers and a font size, which makes it cheap to create for each window and
 * frame.
 */
#pragma once
// The painter over an ImGui draw list.
#include "quillmere_app/ui/painter.hpp"

// Declared rather than included, as only pointers are needed here; this keeps ImGui's headers away
// from users of the painter.
struct ImDrawList;
struct ImFont;

namespace quillmere::app::ui {

class DrawListPainter final : public Painter {
public:
    // Text is laid out in `font` at `font_size` points.
    DrawListPainter(ImDrawList* list, ImFont* font, float font_size);
    // The current window's draw list in the current font.
    static DrawListPainter for_window();

    void path(std::span<const Point> points, bool closed, std::optional<Rgba> fill,
              std::optional<Stroke> stroke) override;
    void line(Point a, Point b, Stroke stroke) override;
    void rect(Rect rect, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) override;
    void circle(Point centre, float radius, std::optional<Rgba> fill, std::optional<Stroke> stroke) override;
    void ellipse(Point centre, float radius_x, float radius_y, std::optional<Rgba> fill,
                 std::optional<Stroke> stroke) override;
    void dashed_polyline(std::span<const Point> points, float dash, float gap, Stroke stroke) override;
    void text(Point top_left, std::string_view text, Rgba colour) override;
    Point text_size(std::string_view text) const override;
    void image(TextureId texture, Rect rect, Point uv_min, Point uv_max, Rgba tint) override;
    Rect clip() const override;
    void quads(std::optional<TextureId> texture, std::span<const Quad> quads, Rgba colour) override;

private:
    // Borrowed, like the font: both must outlive the painter, and neither is freed here.
    ImDrawList* list_;
    ImFont* font_;
    // Used for both drawing and measuring text.
    float font_size_;
};

}  // namespace quillmere::app::ui
