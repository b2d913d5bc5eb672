/*
 * Places, paints and samples the loupe over a frozen screen capture. move_loupe is the entry for
 * each pointer move: it stores the pointer, gets text sizes from loupe_metrics, lets loupe_layout
 * place the box and marks the old and the new box for repainting. The window later hands that
 * stored layout to paint_loupe, which builds the box's pixels from the capture, while texts are
 * drawn by the window itself. loupe_pixel gives the colour at a point, clamped into the capture as
 * in the swatch, so code, swatch and picked colour agree.
 */
#include "quillmere_app/canvas/screen_pick/loupe.hpp"

#include <algorithm>
#include <cmath>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_core/numbers.hpp"

namespace quillmere::app {

namespace {

// The first position that keeps the box on screen: after the pointer when it
// fits there, else before it; then held inside the window.
std::int32_t box_start(std::int32_t pointer, std::int32_t gap, std::int32_t extent, std::int32_t window) {
    // The sums are 64-bit so that a pointer near the int32 limits cannot overflow. With pointer
    // 900, gap 24, extent 126 and window 1000, after is 924 and would end at 1050, so the box
    // starts at 900 - 24 - 126 = 750.
    const std::int64_t after = std::int64_t{pointer} + gap;
    std::int64_t start = after + extent <= window ? after : std::int64_t{pointer} - gap - extent;
    // A box larger than the window gives last = 0, so it starts at the window's edge and runs out
    // at the far side; clamp also needs last not below 0.
    const std::int64_t last = std::max<std::int64_t>(0, std::int64_t{window} - extent);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(start, 0, last));
}

// Cells of the magnifier that lie beyond the screen's edge read as the box's fill colour, so they
// blend into the box instead of repeating edge pixels.
std::uint32_t at(const ScreenCapture& capture, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= capture.width || y >= capture.height) return loupe_fill;
    return capture.pixels[static_cast<std::size_t>(y) * capture.width + static_cast<std::size_t>(x)];
}

// Takes three quarters of each channel, rounded down, so 0xFF becomes 191. Used for the grid
// lines, which keep the hue of their cell.
std::uint32_t darker(std::uint32_t c) {
    const std::uint32_t r = ((c >> 16) & 0xFF) * 3 / 4;
    const std::uint32_t g = ((c >> 8) & 0xFF) * 3 / 4;
    const std::uint32_t b = (c & 0xFF) * 3 / 4;
    return (r << 16) | (g << 8) | b;
}

// The sizes are raised to at least 1 because std::clamp needs its low bound not above its high
// one; an empty capture then gives {0, 0}.
PixelPoint clamped(const ScreenCapture& capture, std::int32_t x, std::int32_t y) {
    const std::int32_t w = static_cast<std::int32_t>(std::max<std::uint32_t>(capture.width, 1));
    const std::int32_t h = static_cast<std::int32_t>(std::max<std::uint32_t>(capture.height, 1));
    return {std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)};
}

constexpr std::string_view label_digits = "0123456789ABCDEF";

}  // namespace

std::int32_t loupe_size(float scale, std::int32_t base) {
    const float product = scale * static_cast<float>(base);
    return std::max<std::int32_t>(1, core::saturating_round<std::int32_t>(product));
}

// Stacks magnifier, swatch row and hints from the top, with the magnifier centred across. At scale
// 1.5 the cell is 15, the pad 12, the swatch 24 and the gap 36.
LoupeLayout loupe_layout(std::int32_t pointer_x, std::int32_t pointer_y, std::int32_t window_width,
                         std::int32_t window_height, float scale, TextSize label, const std::vector<TextSize>& hints) {
    LoupeLayout l;
    l.cell = loupe_size(scale, 10);
    l.pad = loupe_size(scale, 8);
    l.swatch_side = loupe_size(scale, 16);
    l.gap = loupe_size(scale, 24);
    const std::int32_t side = loupe_cells * l.cell;
    const std::int32_t row = std::max(l.swatch_side, label.height);

    // The swatch row needs a pad left of the swatch, one between it and the label, and one on the
    // right. At scale 1 the magnifier asks for 16 + 110 = 126, so a label up to 86 wide does not
    // widen the box.
    std::int32_t width = std::max(l.swatch_side + 3 * l.pad + label.width, 2 * l.pad + side);
    std::int32_t hint_heights = 0;
    for (const TextSize& hint : hints) {
        width = std::max(width, 2 * l.pad + hint.width);
        hint_heights += hint.height;
    }
    // The four pads lie above the magnifier, between it and the swatch row, below that row, and
    // under the last hint. The tops computed below must use up the same pads.
    const std::int32_t height = 4 * l.pad + side + row + hint_heights;

    const std::int32_t left = box_start(pointer_x, l.gap, width, window_width);
    const std::int32_t top = box_start(pointer_y, l.gap, height, window_height);
    l.box = {left, top, width, height};
    l.magnifier = {left + (width - side) / 2, top + l.pad, side, side};
    const std::int32_t row_top = top + 2 * l.pad + side;
    l.swatch = {left + l.pad, row_top + (row - l.swatch_side) / 2, l.swatch_side, l.swatch_side};
    l.label = {left + 2 * l.pad + l.swatch_side, row_top + (row - label.height) / 2};
    std::int32_t hint_top = row_top + row + l.pad;
    for (const TextSize& hint : hints) {
        l.hints.push_back({left + l.pad, hint_top});
        hint_top += hint.height;
    }
    return l;
}

std::vector<std::uint32_t> paint_loupe(const ScreenCapture& capture, std::int32_t pointer_x, std::int32_t pointer_y,
                                       const LoupeLayout& layout) {
    const PixelRect& box = layout.box;
    const std::size_t w = static_cast<std::size_t>(std::max(box.width, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(box.height, 0));
    std::vector<std::uint32_t> out(w * h, loupe_fill);
    auto put = [&](std::int64_t x, std::int64_t y, std::uint32_t c) {
        // Relative to the box; parts that fall outside it are left out.
        if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(w) || y >= static_cast<std::int64_t>(h)) return;
        out[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = c;
    };

    // The clamped pointer serves both swatch and magnifier, so the centre cell shows the swatch's
    // colour even when the pointer is off the capture.
    const PixelPoint p = clamped(capture, pointer_x, pointer_y);
    const std::uint32_t under = at(capture, p.x, p.y);
    for (std::int32_t y = 0; y < layout.swatch.height; ++y)
        for (std::int32_t x = 0; x < layout.swatch.width; ++x)
            put(std::int64_t{layout.swatch.left} - box.left + x, std::int64_t{layout.swatch.top} - box.top + y, under);

    const std::int32_t cell = layout.cell;
    // Frame and ring are a tenth of a cell thick but at least one pixel, so they stay visible at
    // small scales.
    const std::int32_t t = std::max(1, cell / 10);
    // The centre is cell 5 of 0 to 10. With a cell of 10 it covers offsets 50 to 59.
    const std::int32_t centre_lo = 5 * cell;
    const std::int32_t centre_hi = 6 * cell;  // exclusive
    for (std::int32_t dy = 0; dy < layout.magnifier.height; ++dy) {
        for (std::int32_t dx = 0; dx < layout.magnifier.width; ++dx) {
            // Dividing by the cell is sound because loupe_size never returns less than 1.
            const std::int32_t i = dx / cell, j = dy / cell;
            const std::int32_t u = dx % cell, v = dy % cell;
            const std::uint32_t source = at(capture, std::int64_t{p.x} - 5 + i, std::int64_t{p.y} - 5 + j);
            std::uint32_t colour = source;
            const bool in_centre_rows = dy >= centre_lo && dy < centre_hi;
            const bool in_centre_columns = dx >= centre_lo && dx < centre_hi;
            // The order of the cases decides who wins: frame, then ring, then grid line. With cell
            // 10 and t 1, the ring takes offsets 49 and 60 beside the centre, where a grid line
            // would otherwise fall at 49.
            if (i == 5 && j == 5) {
                if (u < t || v < t || u >= cell - t || v >= cell - t) colour = loupe_frame;
            } else if ((in_centre_rows && dx >= centre_lo - t && dx < centre_hi + t) ||
                       (in_centre_columns && dy >= centre_lo - t && dy < centre_hi + t)) {
                colour = loupe_fill;  // the dark ring around the frame
            } else if (u == cell - 1 || v == cell - 1) {
                colour = darker(source);
            }
            put(std::int64_t{layout.magnifier.left} - box.left + dx, std::int64_t{layout.magnifier.top} - box.top + dy,
                colour);
        }
    }
    return out;
}

core::Rgb loupe_pixel(const ScreenCapture& capture, std::int32_t x, std::int32_t y) {
    if (capture.pixels.empty()) return {0, 0, 0};
    const PixelPoint p = clamped(capture, x, y);
    const std::uint32_t c = at(capture, p.x, p.y);
    return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

// Keeps the fonts and text sizes while the DPI stays the same; new hint lines alone do not cause a
// new measuring. The returned reference points into state.metrics and holds until that is
// replaced.
const LoupeMetrics& loupe_metrics(LoupeState& state, PickSurface& surface) {
    const std::int64_t sx = std::int64_t{state.pointer.x} + state.origin.x;
    const std::int64_t sy = std::int64_t{state.pointer.y} + state.origin.y;
    const std::optional<std::uint32_t> asked = surface.dpi_at(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(sx, INT32_MIN, INT32_MAX)),
        static_cast<std::int32_t>(std::clamp<std::int64_t>(sy, INT32_MIN, INT32_MAX)));
    // An unknown DPI counts as 96 and a zero is raised to 1, so the scale stays above zero.
    const std::uint32_t dpi = !asked ? loupe_base_dpi : std::max<std::uint32_t>(*asked, 1);
    if (state.metrics && state.metrics->dpi == dpi) return *state.metrics;

    // The fonts must be made before the measuring below, which uses them.
    surface.make_fonts(dpi);
    LoupeMetrics m;
    m.dpi = dpi;
    std::int32_t widest = 0;
    for (const char c : label_digits) widest = std::max(widest, surface.measure(LoupeFont::Label, {&c, 1}).width);
    const TextSize hash = surface.measure(LoupeFont::Label, "#");
    // Room for "#" and six of the widest digit: with both 7 wide the label is 49, whatever the
    // colour.
    m.label = {6 * widest + hash.width, hash.height};
    for (const std::string& line : state.hint_lines) m.hints.push_back(surface.measure(LoupeFont::Hint, line));
    state.metrics = std::move(m);
    return *state.metrics;
}

void move_loupe(LoupeState& state, PickSurface& surface, std::int32_t x, std::int32_t y) {
    // The pointer is stored first because loupe_metrics reads it to find the DPI.
    state.pointer = {x, y};
    const LoupeMetrics& m = loupe_metrics(state, surface);
    const float scale = static_cast<float>(m.dpi) / static_cast<float>(loupe_base_dpi);
    LoupeLayout layout = loupe_layout(x, y, static_cast<std::int32_t>(state.capture.width),
                                      static_cast<std::int32_t>(state.capture.height), scale, m.label, m.hints);
    // The old box must be repainted too, or its picture would stay behind on the window.
    if (state.layout) surface.invalidate(state.layout->box);
    surface.invalidate(layout.box);
    state.layout = std::move(layout);
}

}  // namespace quillmere::app
