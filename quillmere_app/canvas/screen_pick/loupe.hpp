#pragma once
// The eyedropper's loupe: a dark box beside the pointer with the 11 x 11
// screen pixels around it magnified, the centre pixel framed, a swatch of
// the colour under the pointer with its hexadecimal code, and the key hints.
// Sizes follow the DPI of the screen under the pointer.
//
// Everything here is in physical pixels of the eyedropper window. The layout
// and the box's pixels are plain functions; fonts, text measuring and
// repainting go through the window's PickSurface.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/colour.hpp"

namespace quillmere::app {

// The frozen screen: 0x00RRGGBB, row after row from the top.
struct ScreenCapture {
    std::vector<std::uint32_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct TextSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const TextSize&, const TextSize&) = default;
};

struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

enum class LoupeFont : std::uint8_t { Label, Hint };

// What the loupe needs of the window it is drawn in.
class PickSurface {
public:
    virtual ~PickSurface() = default;
    // The DPI of the monitor nearest the screen point; none when unknown.
    virtual std::optional<std::uint32_t> dpi_at(std::int32_t x, std::int32_t y) = 0;
    // Makes the two fonts for a DPI, freeing the ones made before.
    virtual void make_fonts(std::uint32_t dpi) = 0;
    virtual TextSize measure(LoupeFont font, std::string_view text) = 0;
    // Asks a repaint of a window rectangle, without erasing.
    virtual void invalidate(PixelRect rect) = 0;
    // Puts the system cursor at a screen point.
    virtual void move_cursor(std::int32_t x, std::int32_t y) = 0;
};

inline constexpr std::uint32_t loupe_base_dpi = 96;
inline constexpr std::int32_t loupe_cells = 11;  // pixels across the magnifier
inline constexpr std::uint32_t loupe_fill = 0x191919;        // rgb(25,25,25)
inline constexpr std::uint32_t loupe_frame = 0xFAFAFA;       // rgb(250,250,250)
inline constexpr std::uint32_t loupe_label_colour = 0xFAFAFA;
inline constexpr std::uint32_t loupe_hint_colour = 0xBEBEBE;  // rgb(190,190,190)
// Character heights of the two fonts at 96 DPI.
inline constexpr std::int32_t loupe_label_height = 13;
inline constexpr std::int32_t loupe_hint_height = 10;

// Made once per DPI: the label's box is fixed so it does not change with the colour.
struct LoupeMetrics {
    std::uint32_t dpi = loupe_base_dpi;
    TextSize label;
    std::vector<TextSize> hints;
};

struct LoupeLayout {
    std::int32_t cell = 10;
    std::int32_t pad = 8;
    std::int32_t swatch_side = 16;
    std::int32_t gap = 24;
    PixelRect box;
    PixelRect magnifier;
    PixelRect swatch;
    PixelPoint label;
    std::vector<PixelPoint> hints;
};

// The loupe's share of the eyedropper's state.
struct LoupeState {
    ScreenCapture capture;
    PixelPoint origin;  // the virtual screen's top-left in screen coordinates
    PixelPoint pointer;  // window coordinates
    std::vector<std::string> hint_lines;
    std::optional<LoupeMetrics> metrics;
    std::optional<LoupeLayout> layout;
};

// round(10 s) and the like, halves away from zero, at least 1 (NaN counts as 0).
std::int32_t loupe_size(float scale, std::int32_t base);

LoupeLayout loupe_layout(std::int32_t pointer_x, std::int32_t pointer_y, std::int32_t window_width,
                         std::int32_t window_height, float scale, TextSize label, const std::vector<TextSize>& hints);

// The box's pixels, box width x box height, in the capture's format.
std::vector<std::uint32_t> paint_loupe(const ScreenCapture& capture, std::int32_t pointer_x, std::int32_t pointer_y,
                                       const LoupeLayout& layout);

// The colour at a point, clamped into the capture (which is never empty).
core::Rgb loupe_pixel(const ScreenCapture& capture, std::int32_t x, std::int32_t y);

// The metrics for the DPI under the pointer, remade when it changed.
const LoupeMetrics& loupe_metrics(LoupeState& state, PickSurface& surface);

// Moves the loupe: the old and the new box are repainted.
void move_loupe(LoupeState& state, PickSurface& surface, std::int32_t x, std::int32_t y);

}  // namespace quillmere::app
