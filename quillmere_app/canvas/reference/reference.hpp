#pragma once
// The reference picture on the canvas: where it lies on screen and with
// which tint, its texture, and the reference tool's drag that moves the
// picture or resizes it by a corner, keeping its proportions. A drag is one
// undo step. The picture itself is painted with the backdrop.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

inline constexpr float reference_corner_reach = 4.0f;
inline constexpr float reference_handle_side = 8.0f;
inline constexpr std::uint8_t reference_move = 255;
// Nearest up close, smooth when shrunk, clamped at the edges.
inline constexpr ui::TextureOptions reference_texture_options{0, 1, 0, 1};

// The texture cache of one view.
struct ReferenceTextureSlot {
    std::optional<ui::TextureId> texture;
    core::SharedBytes picture;  // the pixel buffer the texture was made from
    std::uint32_t max_side = 0;
    ui::Point uv_extent{1.0f, 1.0f};
};

struct ReferencePlacement {
    ui::TextureId texture;
    ui::Rect rect;  // the picture on screen
    ui::Rect crop;  // the document rectangle
    ui::Point uv_extent{1.0f, 1.0f};
    ui::Rgba tint;  // white at the picture's opacity, premultiplied
};

// A drag of the picture: what it saw at the press.
struct ReferenceDrag {
    ui::Point press;  // canvas pixels
    core::Reference at_press;
    std::uint8_t mode = reference_move;  // 0 to 3 a corner (tl, tr, bl, br), 255 moving
};

// The canvas view's reference state: its texture and the drag in progress
// (valid only while the Session's interaction is a reference drag).
struct ReferenceCanvas {
    ReferenceTextureSlot slot;
    std::optional<ReferenceDrag> drag;
};

// The cell shape that places the picture: a size preview's, else the drawing's.
std::uint8_t reference_cell_shape(const core::Session& session, std::optional<std::uint8_t> preview_shape);

// The shown height in canvas pixels of a picture at a shown width.
std::uint32_t reference_shown_height(std::uint32_t pixel_width, std::uint32_t pixel_height, std::uint32_t scale);

std::optional<ui::Rect> reference_rect(const core::Session& session, ui::Rect document, std::uint8_t cell_shape);
ui::Point canvas_pixel_at(const core::Session& session, ui::Rect document, std::uint8_t cell_shape, ui::Point p);
std::optional<std::uint8_t> hit_reference_corner(ui::Rect rect, ui::Point p);

// The picture's texels as the texture keeps them: whole, or reduced by the
// factor with averaged colours. Straight alpha, as the toolkit blends.
struct ReferenceTexels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    ui::Point uv_extent{1.0f, 1.0f};
};
ReferenceTexels reference_texels(const core::Reference& reference, std::uint32_t max_side);

void reference_texture(ReferenceTextureSlot& slot, ui::Textures& textures, const core::Reference& reference);
std::optional<ReferencePlacement> reference_placement(ReferenceTextureSlot& slot, ui::Textures* textures,
                                                      ui::Rect document, const core::Session& session,
                                                      std::uint8_t cell_shape);

// What the drag reads of the canvas's pointer in one pass.
struct ReferencePointer {
    bool drag_started = false;  // the canvas's drag began with a press in this pass
    bool primary_down = false;
    bool primary_pressed = false;  // a press of the primary button among the pass's events
    bool primary_released = false;
    std::optional<ui::Point> position;
};

// The press, drag and release of the reference tool on the canvas; true
// when it took the pointer in this pass.
bool drag_reference(const ReferencePointer& pointer, core::Session& session, ReferenceCanvas& state,
                    ui::Rect document, std::uint8_t cell_shape);
// Ends a drag without a further placement.
void stop_reference_drag(core::Session& session, ReferenceCanvas& state);

enum class ReferenceCursor : std::uint8_t { Move, ResizeDown, ResizeUp };  // down: tl-br, up: tr-bl
std::optional<ReferenceCursor> reference_cursor(const core::Session& session, const ReferenceCanvas& state,
                                                ui::Rect document, std::uint8_t cell_shape,
                                                std::optional<ui::Point> pointer);

void paint_reference_handles(ui::Painter& painter, const core::Session& session, const ReferenceCanvas& state,
                             ui::Rect document, std::uint8_t cell_shape, std::optional<ui::Point> pointer);

}  // namespace quillmere::app
