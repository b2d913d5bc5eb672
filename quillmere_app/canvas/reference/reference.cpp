/*
 * Shows a reference picture over the drawing and lets the Reference tool move and resize it. The
 * placement is kept in canvas pixels, and points_per_pixel links these to screen points for
 * drawing and hit testing alike, so callers must pass the same document rectangle and cell shape
 * to both. drag_reference runs the drag from press to release, recomputing the placement from the
 * state at the press. A drag exists both in the Session and in ReferenceCanvas and counts only
 * while both hold it. reference_placement prepares the picture for painting and keeps its scaled
 * texture in a slot from frame to frame.
 */
#include "quillmere_app/canvas/reference/reference.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_app/widgets/style.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/reference.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

// Held as 64-bit values so that the drag arithmetic can go past the limits and be clamped
// afterwards.
constexpr std::int64_t offset_limit = core::max_reference_offset;
constexpr std::int64_t scale_limit = core::max_reference_width;

bool is_reference_drag(const core::Session& session) {
    return session.interaction && std::holds_alternative<core::ReferenceDrag>(*session.interaction);
}

// The stored drag, when the Session still runs it.
const ReferenceDrag* valid_drag(const core::Session& session, const ReferenceCanvas& state) {
    // The Session can end its interaction without touching this state, so the stored drag alone
    // proves nothing.
    return state.drag && is_reference_drag(session) ? &*state.drag : nullptr;
}

bool inside(Rect r, Point p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

// The width of one cell in canvas pixels, 1 when there is no font. A font of 8 by 16 gives 8, or
// 16 when cells are square, since the longer side is used then.
std::uint32_t pixel_width(const core::Session& session, std::uint8_t cell_shape) {
    const core::FontHandle& font = core::drawing_font(session);
    const std::uint32_t cw = font ? font->cell_width : 1;
    const std::uint32_t ch = font ? font->cell_height : 1;
    return cell_shape == core::cell_shape_square ? std::max(cw, ch) : cw;
}

// Screen points per canvas pixel.
float points_per_pixel(const core::Session& session, Rect document, std::uint8_t cell_shape) {
    // For example, 80 columns of 8 pixels shown 1280 points wide give 2 points per pixel. The
    // product is formed in 64 bits, and a zero is raised to 1 to avoid dividing by it.
    std::uint64_t across = std::uint64_t{session.document.width} * pixel_width(session, cell_shape);
    if (across == 0) across = 1;
    return document.width() / static_cast<float>(across);
}

std::int64_t clamp_offset(std::int64_t v) { return std::clamp(v, -offset_limit, offset_limit); }
std::int64_t clamp_i32(std::int64_t v) {
    return std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

void end_drag(core::Session& session, ReferenceCanvas& state) {
    // The drag's record goes onto the undo history when it holds a change.
    if (is_reference_drag(session)) core::take_interaction(session);
    state.drag.reset();
}

// Corners 0 and 3 lie on the diagonal that falls from top left to bottom right, 1 and 2 on the one
// that rises.
ReferenceCursor corner_cursor(std::uint8_t corner) {
    return corner == 0 || corner == 3 ? ReferenceCursor::ResizeDown : ReferenceCursor::ResizeUp;
}

// The order is top left, top right, bottom left, bottom right. A corner's index is also its drag
// mode, and corner_cursor and dragged_placement rely on this order.
std::array<Point, 4> corners(Rect r) {
    return {r.min, Point{r.max.x, r.min.y}, Point{r.min.x, r.max.y}, r.max};
}

// The placement a drag gives at the pointer's travel (dx, dy) in canvas pixels.
core::PlaceReference dragged_placement(const ReferenceDrag& drag, std::int32_t dx, std::int32_t dy) {
    // Everything derives from the placement at the press, so repeated calls during a drag do not
    // build up rounding. Opacity and visibility are carried over from it as well.
    const core::Reference& r = drag.at_press;
    const std::int64_t rx = r.x;
    const std::int64_t ry = r.y;
    const std::int64_t w0 = r.shown_width;
    const std::int64_t h0 = reference_shown_height(r.pixel_width, r.pixel_height, r.shown_width);
    core::PlaceReference out{r.x, r.y, r.shown_width, r.opacity, r.visible};
    if (drag.mode == reference_move) {
        out.x = static_cast<std::int32_t>(clamp_offset(rx + dx));
        out.y = static_cast<std::int32_t>(clamp_offset(ry + dy));
        return out;
    }
    // These name the edges that follow the pointer; the opposite corner is the anchor.
    const bool left = drag.mode == 0 || drag.mode == 2;
    const bool top = drag.mode == 0 || drag.mode == 1;
    // The dragged corner's new position, held to the 32-bit range after each addition.
    const std::int64_t cx = clamp_i32(clamp_i32(left ? rx : rx + w0) + dx);
    const std::int64_t cy = clamp_i32(clamp_i32(top ? ry : ry + h0) + dy);
    // The size wanted, measured from the anchor. Pulling the corner past the anchor gives zero and
    // does not flip the picture.
    const std::int64_t wc = std::max<std::int64_t>(left ? rx + w0 - cx : cx - rx, 0);
    const std::int64_t hc = std::max<std::int64_t>(top ? ry + h0 - cy : cy - ry, 0);
    // The picture keeps its proportions, so the wanted height is converted to a width and the
    // larger one wins. A picture of 200 by 100 shown at 200 and pulled from corner 3 by (10, 20)
    // wants 210 by 120; the height asks for (120 * 200 + 50) / 100 = 240, so it is shown 240 wide.
    // The division is valid because reference_shown_height returns at least 1.
    std::int64_t scale = std::max(wc, (hc * w0 + h0 / 2) / h0);
    if (scale == 0) scale = 1;
    scale = std::min(scale, scale_limit);
    // The height is worked out again from the final width, since hc may belong to a different
    // width; the top edge below needs the height that will really be shown.
    const std::int64_t h1 =
        reference_shown_height(r.pixel_width, r.pixel_height, static_cast<std::uint32_t>(scale));
    out.shown_width = static_cast<std::uint32_t>(scale);
    // When the left or top edge moves, the offset is set back from the anchor by the new size, so
    // the right or bottom edge stays in place unless the offset limit cuts in.
    out.x = static_cast<std::int32_t>(clamp_offset(left ? rx + w0 - scale : rx));
    out.y = static_cast<std::int32_t>(clamp_offset(top ? ry + h0 - h1 : ry));
    return out;
}

}  // namespace

// A shape being previewed takes precedence over the document's own.
std::uint8_t reference_cell_shape(const core::Session& session, std::optional<std::uint8_t> preview_shape) {
    return preview_shape ? *preview_shape : session.document.cell_shape;
}

// The height that keeps the picture's proportions at the shown width, rounded to nearest: 300 by
// 200 pixels shown 100 wide gives (200 * 100 + 150) / 300 = 67. A very flat picture still gets a
// height of 1, and a pixel width of zero is treated as 1.
std::uint32_t reference_shown_height(std::uint32_t pixel_width, std::uint32_t pixel_height, std::uint32_t scale) {
    const std::uint64_t w = pixel_width == 0 ? 1 : pixel_width;
    // Shown widths stay within 65,536, so the product fits.
    const std::uint64_t h = (std::uint64_t{pixel_height} * scale + w / 2) / w;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(h, 1, std::numeric_limits<std::uint32_t>::max()));
}

// Empty only when the document has no reference. Callers that have checked for one rely on this
// and read the result without testing it.
std::optional<Rect> reference_rect(const core::Session& session, Rect document, std::uint8_t cell_shape) {
    const auto& reference = session.document.reference;
    if (!reference) return std::nullopt;
    const float s = points_per_pixel(session, document, cell_shape);
    const std::uint32_t h = reference_shown_height(reference->pixel_width, reference->pixel_height,
                                                   reference->shown_width);
    const Point min{document.min.x + static_cast<float>(reference->x) * s,
                    document.min.y + static_cast<float>(reference->y) * s};
    return Rect{min, {min.x + static_cast<float>(reference->shown_width) * s, min.y + static_cast<float>(h) * s}};
}

// The inverse of the mapping in reference_rect. The result keeps its fraction, so the travel of a
// drag is rounded once, after the subtraction.
Point canvas_pixel_at(const core::Session& session, Rect document, std::uint8_t cell_shape, Point p) {
    const float s = points_per_pixel(session, document, cell_shape);
    return {(p.x - document.min.x) / s, (p.y - document.min.y) / s};
}

// The nearest corner within reach. On a small picture several corners can be in reach at once; the
// shortest distance decides, and on a tie the lower index stays.
std::optional<std::uint8_t> hit_reference_corner(Rect rect, Point p) {
    std::optional<std::uint8_t> best;
    float best_distance = 0;
    const std::array<Point, 4> c = corners(rect);
    for (std::uint8_t i = 0; i < c.size(); ++i) {
        const float dx = p.x - c[i].x;
        const float dy = p.y - c[i].y;
        // Reach is tested per axis, so the sensitive area is a square around the corner.
        if (std::abs(dx) > reference_corner_reach || std::abs(dy) > reference_corner_reach) continue;
        const float d = dx * dx + dy * dy;
        if (!best || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// Shrinks the picture by a whole factor until both sides fit max_side, averaging blocks of f by f
// pixels. For 5000 by 3000 pixels and a limit of 2048 the factors are 3 and 2, so f is 3 and the
// result is 1667 by 1000 texels.
ReferenceTexels reference_texels(const core::Reference& reference, std::uint32_t max_side) {
    const std::uint64_t w = reference.pixel_width;
    const std::uint64_t h = reference.pixel_height;
    const std::uint64_t m = max_side == 0 ? 1 : max_side;
    const std::uint64_t f = std::max((w + m - 1) / m, (h + m - 1) / m);
    ReferenceTexels out;
    const std::vector<std::uint8_t> empty;
    // A reference without pixel data is read as an empty buffer and comes out transparent.
    const std::vector<std::uint8_t>& pixels = reference.pixels ? *reference.pixels : empty;
    if (f <= 1) {
        out.width = static_cast<std::uint32_t>(w);
        out.height = static_cast<std::uint32_t>(h);
        out.rgba.assign(w * h * 4, 0);
        // Copies no more than both buffers hold; where the source is short, the rest stays
        // transparent black.
        std::copy_n(pixels.begin(), std::min(pixels.size(), out.rgba.size()), out.rgba.begin());
        return out;
    }
    const std::uint64_t tw = (w + f - 1) / f;
    const std::uint64_t th = (h + f - 1) / f;
    out.width = static_cast<std::uint32_t>(tw);
    out.height = static_cast<std::uint32_t>(th);
    out.rgba.assign(tw * th * 4, 0);
    for (std::uint64_t ty = 0; ty < th; ++ty)
        for (std::uint64_t tx = 0; tx < tw; ++tx) {
            std::uint64_t n = 0, alpha = 0;
            std::array<std::uint64_t, 3> colour{};
            // Blocks at the right and bottom edges may reach past the picture. The bounds cut
            // them, and n counts just the pixels that are inside.
            for (std::uint64_t y = ty * f; y < std::min(h, (ty + 1) * f); ++y)
                for (std::uint64_t x = tx * f; x < std::min(w, (tx + 1) * f); ++x) {
                    const std::uint64_t i = (y * w + x) * 4;
                    ++n;
                    // A pixel missing from a short buffer has already been counted in n, so it
                    // weighs in as a transparent one.
                    if (i + 3 >= pixels.size()) continue;
                    const std::uint64_t a = pixels[i + 3];
                    alpha += a;
                    // Colours are weighted by alpha, so the hidden colour of transparent pixels
                    // does not tint the edges. One opaque pixel with red 255 among three
                    // transparent ones gives alpha (255 + 2) / 4 = 64 and still red 255.
                    for (std::size_t c = 0; c < 3; ++c) colour[c] += std::uint64_t{pixels[i + c]} * a;
                }
            if (n == 0) continue;
            const std::uint64_t a = std::min<std::uint64_t>((alpha + n / 2) / n, 255);
            if (a == 0) continue;  // transparent black
            std::uint8_t* texel = &out.rgba[(ty * tw + tx) * 4];
            for (std::size_t c = 0; c < 3; ++c)
                texel[c] = static_cast<std::uint8_t>(
                    std::min<std::uint64_t>((colour[c] + alpha / 2) / std::max<std::uint64_t>(alpha, 1), 255));
            texel[3] = static_cast<std::uint8_t>(a);
        }
    // The share of the texture that the picture covers, as the last blocks may be partial. In the
    // example of 5000 pixels, 1667 blocks of 3 span 5001, so the extent across is 5000 / 5001.
    // Sampling up to 1 would stretch the picture slightly.
    out.uv_extent = {static_cast<float>(w) / static_cast<float>(f * tw),
                     static_cast<float>(h) / static_cast<float>(f * th)};
    return out;
}

void reference_texture(ReferenceTextureSlot& slot, ui::Textures& textures, const core::Reference& reference) {
    const std::uint32_t side = textures.max_side();
    // The texture is reused while the picture's buffer and the size limit are the same. Moving,
    // resizing or fading the reference therefore uploads nothing.
    if (slot.texture && slot.picture == reference.pixels && slot.max_side == side) return;
    if (slot.texture) textures.destroy(*slot.texture);
    const ReferenceTexels texels = reference_texels(reference, side);
    slot.texture = textures.create(texels.width, texels.height, texels.rgba, reference_texture_options, "reference");
    slot.picture = reference.pixels;
    slot.max_side = side;
    slot.uv_extent = texels.uv_extent;
}

// Says what to paint this frame, and creates the texture on the way when it is needed. An empty
// result means that there is nothing to draw.
std::optional<ReferencePlacement> reference_placement(ReferenceTextureSlot& slot, ui::Textures* textures,
                                                      Rect document, const core::Session& session,
                                                      std::uint8_t cell_shape) {
    const auto& reference = session.document.reference;
    if (!reference) {
        if (slot.texture && textures) textures->destroy(*slot.texture);
        slot = ReferenceTextureSlot{};
        return std::nullopt;
    }
    // A hidden or fully transparent reference keeps its texture, so showing it again needs no new
    // upload.
    if (reference->opacity == 0 || !reference->visible || !textures) return std::nullopt;
    const std::optional<Rect> rect = reference_rect(session, document, cell_shape);
    // Strict comparisons: a picture that just touches the drawing's edge does not overlap it. The
    // test comes before reference_texture, so a picture out of sight is not scaled or uploaded.
    const bool overlaps = rect && std::min(rect->max.x, document.max.x) > std::max(rect->min.x, document.min.x) &&
                          std::min(rect->max.y, document.max.y) > std::max(rect->min.y, document.min.y);
    if (!overlaps) return std::nullopt;
    reference_texture(slot, *textures, *reference);
    // Opacity is a percentage, capped at 100; 50 gives 255 * 50 / 100 = 127. The tint uses that
    // value in all four channels, so colour fades together with alpha.
    const auto v = static_cast<std::uint8_t>(255u * std::min<std::uint32_t>(reference->opacity, 100) / 100u);
    return ReferencePlacement{*slot.texture, *rect, document, slot.uv_extent, ui::Rgba{v, v, v, v}};
}

// Runs one frame of the drag and returns true when one was running at the start or is running at
// the end. The frame of the release therefore still counts as the drag's.
bool drag_reference(const ReferencePointer& input, core::Session& session, ReferenceCanvas& state, Rect document,
                    std::uint8_t cell_shape) {
    // Clears a drag that the Session no longer runs before anything else, so a stale one can
    // neither place the picture nor block a new press.
    if (!valid_drag(session, state)) state.drag.reset();
    const bool existed = state.drag.has_value();
    const bool tool = session.tool == core::Tool::Reference;
    if (!state.drag) {
        const std::optional<Point> p = input.position;
        const auto& reference = session.document.reference;
        if (tool && input.drag_started && input.primary_down && input.primary_pressed && p &&
            reference && reference->visible) {
            const std::optional<Rect> rect = reference_rect(session, document, cell_shape);
            // Corners are tested before the inside, because their reach extends into the picture
            // and a move would otherwise win there.
            std::optional<std::uint8_t> mode = hit_reference_corner(*rect, *p);
            if (!mode && inside(*rect, *p)) mode = reference_move;
            if (mode) {
                // The Session copies the picture only by its shared buffers.
                const core::Reference at_press = *reference;
                // The placement is copied above before the Session begins its interaction, and the
                // press point is stored in canvas pixels, so zooming during the drag does not
                // distort the travel.
                core::begin_reference_drag(session);
                state.drag = ReferenceDrag{canvas_pixel_at(session, document, cell_shape, *p), at_press, *mode};
            }
        }
    } else {
        const bool down = input.primary_down;
        // Changing the tool, or finding the button up without a release this frame, ends the drag
        // at its last placement and ignores the current pointer.
        if (!tool || (!down && !input.primary_released)) {
            end_drag(session, state);
        } else {
            // On the frame of the release the picture is placed once more before the drag ends, so
            // the last movement is not lost.
            if (const std::optional<Point> p = input.position) {
                const Point at = canvas_pixel_at(session, document, cell_shape, *p);
                const auto dx = core::saturating_round<std::int32_t>(at.x - state.drag->press.x);
                const auto dy = core::saturating_round<std::int32_t>(at.y - state.drag->press.y);
                core::place_reference(session, dragged_placement(*state.drag, dx, dy));
            }
            if (!down) end_drag(session, state);
        }
    }
    // Also covers a press for which the Session did not start its interaction: the new drag is
    // dropped at once and does not count in the result.
    if (!valid_drag(session, state)) state.drag.reset();
    return existed || state.drag.has_value();
}

// Ends a drag from outside the pointer handling. The Session's interaction is taken only when this
// state has a drag to match; a leftover local one is simply cleared.
void stop_reference_drag(core::Session& session, ReferenceCanvas& state) {
    if (valid_drag(session, state)) end_drag(session, state);
    state.drag.reset();
}

std::optional<ReferenceCursor> reference_cursor(const core::Session& session, const ReferenceCanvas& state,
                                                Rect document, std::uint8_t cell_shape,
                                                std::optional<Point> pointer) {
    if (session.tool != core::Tool::Reference) return std::nullopt;
    // A running drag keeps its cursor wherever the pointer is, even off the picture or over
    // another corner.
    if (const ReferenceDrag* drag = valid_drag(session, state))
        return drag->mode == reference_move ? ReferenceCursor::Move : corner_cursor(drag->mode);
    const auto& reference = session.document.reference;
    if (!pointer || !reference || !reference->visible) return std::nullopt;
    const std::optional<Rect> rect = reference_rect(session, document, cell_shape);
    if (const auto corner = hit_reference_corner(*rect, *pointer)) return corner_cursor(*corner);
    if (inside(*rect, *pointer)) return ReferenceCursor::Move;
    return std::nullopt;
}

void paint_reference_handles(ui::Painter& painter, const core::Session& session, const ReferenceCanvas& state,
                             Rect document, std::uint8_t cell_shape, std::optional<Point> pointer) {
    const auto& reference = session.document.reference;
    if (session.tool != core::Tool::Reference || !reference || !reference->visible) return;
    const Rect rect = *reference_rect(session, document, cell_shape);
    // The corner drawn in the accent colour: the one being dragged, or else the one under the
    // pointer. During a move no corner is marked, even with the pointer close to one.
    std::optional<std::uint8_t> active;
    if (const ReferenceDrag* drag = valid_drag(session, state)) {
        if (drag->mode != reference_move) active = drag->mode;
    } else if (pointer) {
        active = hit_reference_corner(rect, *pointer);
    }
    // Strokes are centred on their path: half a point out lies outside.
    painter.rect({{rect.min.x - 0.5f, rect.min.y - 0.5f}, {rect.max.x + 0.5f, rect.max.y + 0.5f}}, 0.0f,
                 std::nullopt, ui::Stroke{1.0f, ACCENT});
    const std::array<Point, 4> c = corners(rect);
    const float half = reference_handle_side / 2.0f;
    for (std::uint8_t i = 0; i < c.size(); ++i) {
        const Rect square{{c[i].x - half, c[i].y - half}, {c[i].x + half, c[i].y + half}};
        painter.rect(square, 2.0f, WIDGET_FILL, std::nullopt);
        // Moved in by half a point, so the one-point outline stays within the filled square.
        const Rect inset{{square.min.x + 0.5f, square.min.y + 0.5f}, {square.max.x - 0.5f, square.max.y - 0.5f}};
        painter.rect(inset, 2.0f, std::nullopt, ui::Stroke{1.0f, active == i ? ACCENT : BORDER});
    }
}

}  // namespace quillmere::app
