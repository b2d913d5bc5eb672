#pragma once
// The reference picture as undoable edits: setting, fitting, placing, hiding
// and removing it. A drag with the reference tool (or in the reference
// window) keeps one record open, so however many placements it makes it is
// one undo step. Requests that cannot apply (no picture, a placement out of
// its limits, the present placement) are ignored.
//
// The reference tool's gesture: press -> begin_reference_drag, every drag ->
// place_reference with the moved position, release -> end_interaction.
#include <cstdint>
#include <optional>

#include "quillmere_core/document.hpp"
#include "quillmere_core/op.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

// Width and height of the canvas in pixels of the drawing's own font (also
// while a font trial shows another one); square cells take the larger cell
// side for both. Each limited to 4294967295.
struct CanvasPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const CanvasPixels&, const CanvasPixels&) = default;
};
CanvasPixels reference_canvas_pixels(const Session& session);

// Where a new picture goes: fitted into the canvas, centred, half opaque,
// shown.
PlaceReference fitted_reference_placement(CanvasPixels canvas, std::uint32_t pixel_width,
                                          std::uint32_t pixel_height);

// A new picture (its placement is not read), placed fitted and centred.
void fit_reference(Session& session, Reference picture);

// Sets, replaces or (none) removes the picture as one undo step, ending a
// reference drag first.
void set_reference(Session& session, std::optional<Reference> reference);

// A new placement of the present picture: joins a running reference drag,
// else one undo step of its own.
void place_reference(Session& session, PlaceReference placement);

// Shows a hidden picture or hides a shown one.
void toggle_reference_visibility(Session& session);

// Starts a reference drag, which ends with end_interaction, settle_pending,
// a new interaction, set_reference or toggle_reference_visibility.
void begin_reference_drag(Session& session);

}  // namespace quillmere::core
