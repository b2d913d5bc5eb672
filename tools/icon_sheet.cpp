// A window showing every icon at three times its size, at its own size on its
// own and as a lit button, with its number and name, and the window icon; for
// a person to look at.
#include <X11/Xlib.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "quillmere_app/shell/gui_host.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/widgets/stepper.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_text/text_id.hpp"

namespace {

using namespace quillmere::app;
using ui::Point;

// Scales everything drawn through it about an origin.
class ScaledPainter final : public ui::Painter {
public:
    // Holds the inner painter by reference, so it must not outlive it. Positions are scaled about
    // the origin, while lengths such as radii, dashes and stroke widths are only multiplied.
    ScaledPainter(ui::Painter& inner, Point origin, float scale) : inner_(inner), origin_(origin), k_(scale) {}

    void path(std::span<const Point> points, bool closed, std::optional<ui::Rgba> fill,
              std::optional<ui::Stroke> stroke) override {
        inner_.path(map(points), closed, fill, map(stroke));
    }
    // The plain stroke becomes a filled optional on its way into map, which returns empty only for
    // empty, so the dereference always has a value.
    void line(Point a, Point b, ui::Stroke stroke) override { inner_.line(map(a), map(b), *map(stroke)); }
    void rect(ui::Rect r, float radius, std::optional<ui::Rgba> fill, std::optional<ui::Stroke> stroke) override {
        inner_.rect({map(r.min), map(r.max)}, radius * k_, fill, map(stroke));
    }
    void circle(Point c, float r, std::optional<ui::Rgba> fill, std::optional<ui::Stroke> stroke) override {
        inner_.circle(map(c), r * k_, fill, map(stroke));
    }
    void ellipse(Point c, float rx, float ry, std::optional<ui::Rgba> fill, std::optional<ui::Stroke> stroke) override {
        inner_.ellipse(map(c), rx * k_, ry * k_, fill, map(stroke));
    }
    void dashed_polyline(std::span<const Point> points, float dash, float gap, ui::Stroke stroke) override {
        inner_.dashed_polyline(map(points), dash * k_, gap * k_, *map(stroke));
    }
    // Only the corner is mapped. The letters keep the inner painter's size, which is why text_size
    // passes its answer on unscaled.
    void text(Point top_left, std::string_view text, ui::Rgba colour) override {
        inner_.text(map(top_left), text, colour);
    }
    Point text_size(std::string_view text) const override { return inner_.text_size(text); }
    void image(ui::TextureId texture, ui::Rect r, Point uv_min, Point uv_max, ui::Rgba tint) override {
        inner_.image(texture, {map(r.min), map(r.max)}, uv_min, uv_max, tint);
    }
    ui::Rect clip() const override { return inner_.clip(); }

private:
    // The origin stays put and distances from it grow: with origin x 48 and scale 3, a point at 38
    // lands on 48 + (38 - 48) * 3 = 18.
    Point map(Point p) const { return origin_ + (p - origin_) * k_; }
    std::vector<Point> map(std::span<const Point> points) const {
        std::vector<Point> out;
        for (Point p : points) out.push_back(map(p));
        return out;
    }
    std::optional<ui::Stroke> map(std::optional<ui::Stroke> s) const {
        // Works on a copy, so the caller's stroke keeps its width. An empty optional, meaning no
        // outline, passes through unchanged.
        if (s) s->width *= k_;
        return s;
    }

    ui::Painter& inner_;
    Point origin_;
    float k_;
};

constexpr int columns = 10;
constexpr float cell_w = 124;
constexpr float cell_h = 108;

// Draws the picture with no texture, as rectangles one pixel high. Neighbouring pixels of one
// colour in a row share a rectangle, which keeps the shape count far below one a pixel.
void draw_window_icon(ImDrawList* list, Point at, std::uint32_t side) {
    const std::vector<std::uint8_t> px = window_icon_pixels(side);
    for (std::uint32_t y = 0; y < side; ++y) {
        std::uint32_t x = 0;
        while (x < side) {
            // Byte offset of the pixel at four bytes each, widened to size_t before multiplying.
            // For side 16, the pixel at x 2, y 1 starts at (16 + 2) * 4 = 72.
            const std::size_t i = (static_cast<std::size_t>(y) * side + x) * 4;
            std::uint32_t end = x + 1;
            // Stretches the run while all four bytes match the first pixel. The side test comes
            // first, so the comparison never reads into the next row or past the last one.
            while (end < side && std::equal(px.begin() + i, px.begin() + i + 4,
                                            px.begin() + (static_cast<std::size_t>(y) * side + end) * 4))
                ++end;
            // Runs with zero alpha would show nothing, so they add no rectangle.
            if (px[i + 3] != 0)
                list->AddRectFilled(ImVec2(at.x + x, at.y + y), ImVec2(at.x + end, at.y + y + 1),
                                    IM_COL32(px[i], px[i + 1], px[i + 2], px[i + 3]));
            x = end;
        }
    }
}

// The widgets built on the icons, in their resting looks.
void draw_widgets(Point at) {
    using quillmere::text::TextIdKind;
    auto text = [](TextIdKind kind) { return quillmere::text::english_text(kind); };
    // The state and value are static because the sheet is redrawn from scratch each frame; as
    // plain locals they would reset and the stepper could not be changed.
    static StepperState stepper;
    static std::uint32_t value = 80;
    static quillmere::text::UiText less = text(TextIdKind::LessDither), more = text(TextIdKind::MoreDither),
                                   label = text(TextIdKind::DitherStrength), none = text(TextIdKind::NoDitherSharpSteps),
                                   full = text(TextIdKind::FullDither);
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y));
    icon_button(Icon::Floppy, 32, "Save", "", false, true);
    ImGui::SameLine();
    icon_button(Icon::Trash, 32, "Delete", "", true, true);
    ImGui::SameLine();
    icon_button(Icon::Cross, 32, "Close", "", false, false);
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 44));
    icon_text_button(Icon::ImportTray, "Import", "", true, standard_button_height());
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 90));
    const StepperTexts texts{less, more, label, none, full, std::nullopt, std::nullopt};
    const StepperResult r = stepper_field(stepper, value, {0, 100}, 3, texts);
    // The stepper hands back the new value instead of storing it, so it is kept here for the next
    // frame to show.
    if (r.changed) value = r.value;
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 124));
    icon_choice_row(220, 24, Icon::DotRound, "Round", std::string_view("1"), true);
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 150));
    icon_choice_row(220, 24, Icon::DotSquare, "Square", std::string_view("2"), false);
}

void draw_sheet() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Pushed before Begin because that is where the window background is drawn, and matched by the
    // single pop after End.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(BACKGROUND)));
    ImGui::Begin("icons", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    for (std::size_t i = 0; i < icon_count; ++i) {
        const Icon icon = static_cast<Icon>(i);
        // Cells fill row by row. Icon 23 is in column 3 of row 2, at x 8 + 3 * 124 = 380 and y 8 +
        // 2 * 108 = 224. The division by columns must stay in integers, or the rows would slope.
        const Point cell{8 + cell_w * static_cast<float>(i % columns), 8 + cell_h * static_cast<float>(i / columns)};
        painter.rect({cell, cell + Point{cell_w - 4, cell_h - 4}}, 4, std::nullopt, ui::Stroke{1, BORDER});
        const ui::Rect big = ui::Rect::from_size(cell + Point{4, 4}, {72, 72});
        // Scaling about the centre of big keeps the enlarged icon in the middle of its box: a
        // shape 24 wide around that centre comes out 72 wide, the full box.
        ScaledPainter scaled(painter, big.centre(), 3.0f);
        paint_icon(scaled, big, icon, TEXT);
        const ui::Rect plain = ui::Rect::from_size(cell + Point{84, 6}, {32, 32});
        paint_icon_button(painter, plain, icon, icon_button_look(false, false, false, true));
        // Same size and icon as the plain button above, differing only in the second flag of the
        // look, so the two can be compared directly.
        const ui::Rect lit = ui::Rect::from_size(cell + Point{84, 42}, {32, 32});
        paint_icon_button(painter, lit, icon, icon_button_look(false, true, false, true));
        const std::string label = std::to_string(i) + " " + icon_name(icon);
        painter.text(cell + Point{4, 82}, label, WEAK_TEXT);
    }
    // Right of the last column: 8 + 10 * 124 + 12 = 1260.
    const Point icon_at{8 + cell_w * columns + 12, 8};
    draw_window_icon(ImGui::GetWindowDrawList(), icon_at, 256);
    // The three smaller sizes share a row 14 pixels below the large one, which ends at 256. The
    // tallest of them ends at 334, clear of the widgets at 360.
    draw_window_icon(ImGui::GetWindowDrawList(), icon_at + Point{0, 270}, 64);
    draw_window_icon(ImGui::GetWindowDrawList(), icon_at + Point{80, 270}, 32);
    draw_window_icon(ImGui::GetWindowDrawList(), icon_at + Point{120, 270}, 16);
    // Places real ImGui items through the window's cursor, so it has to run between Begin and End.
    draw_widgets(icon_at + Point{0, 360});
    ImGui::End();
    ImGui::PopStyleColor();
}

}  // namespace

int main() {
    // Xlib requires this before any other Xlib call in the process when threads may share it, so
    // it comes ahead of the host.
    XInitThreads();
    WindowOptions options;
    options.title = "Quillmere icons";
    // Tied to the layout in draw_sheet: the large window icon spans x 1260 to 1516, just inside
    // this width. The height holds eight rows of cells, ending at 8 + 8 * 108 = 872, so more than
    // 80 icons need a taller window.
    options.width = 1520;
    options.height = 880;
    return run_gui_host(options, draw_sheet);
}
