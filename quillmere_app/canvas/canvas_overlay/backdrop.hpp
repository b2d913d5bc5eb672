#pragma once
// What shows behind cells without a background: a flat dark colour, or the
// checkerboard while transparency shows, and over it the reference picture.
// The canvas paints it under the frame textures and again inside the single
// cells that previews and the floating paste leave without a background.
#include <optional>
#include <span>

#include "quillmere_app/canvas/reference/reference.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {

inline constexpr ui::Rgba backdrop_colour = WINDOW_FILL;
// One texel of the checkerboard covers this many points.
inline constexpr float checker_square = 8.0f;

// Nearest both ways, repeated, no mipmaps.
inline constexpr ui::TextureOptions checkerboard_options{0, 0, 1, 2};

struct Backdrop {
    std::optional<ReferencePlacement> reference;
    bool transparency = false;
    std::optional<ui::TextureId> checkerboard;  // needed while transparency shows
};

// The 2 x 2 checkerboard, made once for the life of the textures' owner.
ui::TextureId checkerboard_texture(std::optional<ui::TextureId>& kept, ui::Textures& textures);

void paint_backdrop(const Backdrop& backdrop, ui::Painter& painter, ui::Rect rect);
// The same for many small rectangles, as one mesh.
void paint_cell_backdrops(const Backdrop& backdrop, ui::Painter& painter, std::span<const ui::Rect> rects);

void paint_reference_picture(const ReferencePlacement& placement, ui::Painter& painter, ui::Rect clip);
void paint_reference_in_rects(const ReferencePlacement& placement, ui::Painter& painter,
                              std::span<const ui::Rect> rects);

}  // namespace quillmere::app
