/*
 * Applies changes to the reference picture as SetReference and PlaceReference Ops, so that the
 * document's history can take them back. Requests are first checked against the present picture;
 * then whatever is still open, a drag or a palette edit, is closed before the new edit starts.
 * While a drag runs, place_reference instead adds its Op to the drag's open record. Fitting works
 * out a placement from the canvas size in pixels and then goes the same way as setting.
 */
#include "quillmere_core/session/reference.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"

namespace quillmere::core {
namespace {

constexpr std::uint8_t fitted_opacity = 50;

bool reference_drag_runs(const Session& s) {
    return s.interaction && std::holds_alternative<ReferenceDrag>(*s.interaction);
}

// Closes a running reference drag, pushing its record when it holds Ops.
void end_reference_drag(Session& s) {
    if (reference_drag_runs(s)) take_interaction(s);
}

// Multiplied in 64 bits and then limited: 65536 cells of 65536 pixels would wrap to 0 in 32 bits,
// but here give 4294967295.
std::uint32_t side_pixels(std::uint32_t cells, std::uint32_t cell) {
    const std::uint64_t pixels = std::uint64_t{cells} * cell;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(pixels, std::numeric_limits<std::uint32_t>::max()));
}

bool same_placement(const Reference& r, const PlaceReference& p) {
    return r.x == p.x && r.y == p.y && r.shown_width == p.shown_width && r.opacity == p.opacity &&
           r.visible == p.visible;
}

}  // namespace

CanvasPixels reference_canvas_pixels(const Session& s) {
    const FontHandle& font = drawing_font(s);
    // Without a font a cell counts as one pixel, so the size equals the cell counts.
    std::uint32_t cell_w = font ? font->cell_width : 1;
    std::uint32_t cell_h = font ? font->cell_height : 1;
    if (s.document.cell_shape == cell_shape_square) cell_w = cell_h = std::max(cell_w, cell_h);
    return {side_pixels(s.document.width, cell_w), side_pixels(s.document.height, cell_h)};
}

PlaceReference fitted_reference_placement(CanvasPixels canvas, std::uint32_t pixel_width,
                                          std::uint32_t pixel_height) {
    // Zero sides count as 1, which keeps the divisions by ph and pw below defined.
    const std::uint64_t w = std::max<std::uint64_t>(canvas.width, 1);
    const std::uint64_t h = std::max<std::uint64_t>(canvas.height, 1);
    const std::uint64_t pw = std::max<std::uint64_t>(pixel_width, 1);
    const std::uint64_t ph = std::max<std::uint64_t>(pixel_height, 1);
    const std::uint64_t max_width = max_reference_width;

    std::uint64_t shown = 0;
    // Compares pw/ph with w/h by cross-multiplying, so nothing is lost to rounding. For a
    // 1000x1000 picture on a 640x400 canvas, 400000 < 640000: it is shown 400 wide, with x = 120
    // and y = 0, if the limits allow that.
    if (pw * h < w * ph) {
        // Relatively taller than the canvas: it fills the height.
        shown = std::clamp<std::uint64_t>((pw * h + ph / 2) / ph, 1, max_width);
    } else {
        shown = std::min(w, max_width);
    }
    const std::uint64_t shown_height = std::max<std::uint64_t>((ph * shown + pw / 2) / pw, 1);

    const std::int64_t limit = max_reference_offset;
    // The shown width never exceeds w, so x cannot be negative and needs only the upper limit. The
    // height can exceed h: a 1x10000 picture on a 100 pixel high canvas is kept 1 wide, hence
    // 10000 high, and y is -4950 before clamping.
    const std::int64_t x = std::min((static_cast<std::int64_t>(w) - static_cast<std::int64_t>(shown)) / 2, limit);
    const std::int64_t y = std::clamp((static_cast<std::int64_t>(h) - static_cast<std::int64_t>(shown_height)) / 2,
                                      -limit, limit);
    return PlaceReference{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                          static_cast<std::uint32_t>(shown), fitted_opacity, true};
}

void fit_reference(Session& s, Reference picture) {
    const PlaceReference at =
        fitted_reference_placement(reference_canvas_pixels(s), picture.pixel_width, picture.pixel_height);
    picture.x = at.x;
    picture.y = at.y;
    picture.shown_width = at.shown_width;
    picture.opacity = at.opacity;
    picture.visible = at.visible;
    set_reference(s, std::move(picture));
}

void set_reference(Session& s, std::optional<Reference> reference) {
    end_reference_drag(s);
    commit_palette_edit(s);
    // A placement out of its limits is refused by the Op and changes nothing.
    (void)apply_edit(s, SetReference{std::move(reference)});
}

void place_reference(Session& s, PlaceReference placement) {
    // These three checks come before the palette commit, so an ignored request leaves an open
    // palette edit open.
    if (!s.document.reference) return;
    if (!placement_valid(placement.x, placement.y, placement.shown_width, placement.opacity)) return;
    if (same_placement(*s.document.reference, placement)) return;
    if (reference_drag_runs(s)) {
        (void)apply_op_recorded(s, placement);
        return;
    }
    commit_palette_edit(s);
    (void)apply_edit(s, placement);
}

void toggle_reference_visibility(Session& s) {
    if (!s.document.reference) return;
    end_reference_drag(s);
    commit_palette_edit(s);
    // The palette commit cannot remove the picture, but read it afresh.
    if (!s.document.reference) return;
    const Reference& r = *s.document.reference;
    (void)apply_edit(s, PlaceReference{r.x, r.y, r.shown_width, r.opacity, !r.visible});
}

void begin_reference_drag(Session& s) {
    commit_palette_edit(s);
    // No picture is needed here: place_reference then ignores the moves and the drag ends without
    // Ops to push.
    begin_interaction(s, ReferenceDrag{});
}

}  // namespace quillmere::core
