#pragma once
// The Session's selection, clipboard and floating paste.
//
// The selection lives in canvas cells, whatever layer or frame is current;
// every command that replaces it goes through set_selection, which keeps it
// inside the canvas and tells the views. The clip is the Session's own
// clipboard: it leaves the process only as text (clipboard_text). A
// floating paste hovers over the current layer until it is set down into
// the current cel as one undo step, or dropped.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/effects/layer.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_text/status_text.hpp"

namespace quillmere::core {

inline constexpr std::int32_t max_paste_offset = 4096;
// A handle step never makes a paste of more cells than this.
inline constexpr std::uint64_t max_transformed_cells = 16'777'216;

void set_selection(Session& session, std::optional<Region> region);

// --- Selection commands -------------------------------------------------

void select_all(Session& session);
// With a floating paste only drops it; else the selection is kept for reselect.
void deselect(Session& session);
void invert_selection(Session& session);
// The selection taken by the last deselect or tool change, back again.
void reselect(Session& session);

// Empties the selected cells of the current cel as one edit.
void delete_selected_cells(Session& session);
// Writes the brush into every selected cell through the paint channels.
void fill_selection(Session& session);
// Moves the floating paste, or the selected cells as one undo step.
void nudge_selection(Session& session, std::int32_t dx, std::int32_t dy);

// The clip: the floating paste's content, else the selected cells. Nothing
// to copy keeps the previous clip.
void copy_selection(Session& session);
// copy_selection, then delete_selected_cells.
void cut_selection(Session& session);

// The selected cells onto a new layer above the current one (with cut, also
// emptied in the source) as one undo step; refused over the cell limit.
std::expected<void, DocumentError> layer_via_copy(Session& session, bool cut);

// Makes the tool current, setting down or dropping what the old one left.
void set_tool(Session& session, Tool tool);

// The cells of the current cel under the selection rectangle, with the
// selection's shape; none without a selection or a cel.
std::optional<Clip> lift_selected_cells(const Session& session);
// The selected cells become a lifted floating paste; the cel is unchanged
// until it is set down.
void lift_selection(Session& session);

// The select tool's grab at a layer cell: lifts the selection, or moves a
// floating paste there when the cell is outside it.
void place_floating_paste_at(Session& session, std::int32_t x, std::int32_t y);
// The select tool's press that starts a gesture (not a move).
void select_press(Session& session, std::int32_t x, std::int32_t y);

// The region the selection bar and the canvas outline show.
std::optional<Region> selection_bounds(const Session& session);
// Flip and turn are enabled.
bool can_transform_selection(const Session& session);

// --- Clipboard text -----------------------------------------------------

// The clip as lines of characters for the system clipboard.
std::optional<std::string> clipboard_text(const Session& session);
// CR LF and lone CR become LF.
std::string normalise_line_ends(std::string_view text);
// The system paste of text at a layer cell: the clip itself when the text
// is its own text form, else the text laid out in the drawing's font.
void paste_text(Session& session, std::string_view text, std::int32_t x, std::int32_t y);

// --- Floating paste -----------------------------------------------------

// Pastes the clip as a floating paste with its grid's top-left at the cell.
void paste_clip(Session& session, std::int32_t x, std::int32_t y);
// The common end of every paste: the value becomes the pasted floating paste
// at (x, y), each clamped to -4096..4096; the select tool becomes current.
void float_clip(Session& session, Clip clip, std::int32_t x, std::int32_t y,
                std::optional<FontHandle> prepared_font);

// How a set-down went.
enum class SetDown : std::uint8_t {
    Nothing = 0,  // no floating paste
    Done = 1,     // written into the current cel (or nothing differed); the paste is gone
    // The current layer cannot take cells (locked, in a locked group, a
    // group, or without a cel here): the paste keeps floating and the paste
    // notice says why. A paste whose set-down would change nothing ends
    // instead, as a set-down would.
    Kept = 2,
    // The drawing's font has no room for the pasted glyphs: the paste keeps
    // floating, with the paste notice.
    FontFull = 3,
};

// Sets the floating paste down into the current cel as one undo step:
// prepared glyphs added to the font first, lifted-from cells emptied, the
// paste's cells written, its shape becoming the selection. The save path
// calls it before writing the drawing.
SetDown set_floating_down(Session& session);

// What set_floating_down hands to add_pasted_glyphs.
struct SetDownContext {
    std::optional<Region> selection_before;
    std::optional<Region> selection_after;
    FloatingPaste paste;
    std::vector<CellEntry> cells;  // row-major, each position once, inside the cel; glyphs of `font`
    // The drawing's font with the pasted glyphs added; none when it has them all.
    std::optional<FontHandle> font;
};

// The body of a set-down, run inside its undo step: the font with the pasted
// glyphs, then the cells (taken from the context), and the selections the
// step restores.
void add_pasted_glyphs(Session& session, SetDownContext& context);

// Before an edit from the interface (settle_pending): the floating paste is
// set down where the layer can take it, else it keeps floating. A lift that
// did not move records nothing; a live big text is placed and stops being
// live, so that the big-text window does not float it a second time.
void settle_floating_paste(Session& session);

// Why the paste still floats after a refused set-down, while that is current.
std::optional<text::StatusText> shown_paste_notice(const Session& session);

// The paste's offset moves by the step, clamped to -4096..4096.
void move_floating_paste(Session& session, std::int32_t dx, std::int32_t dy);
// Flip or quarter turn of the floating paste, or of the selected cells
// (lifted, turned and set down at once).
void transform_selection(Session& session, Turn turn);
// One step of a handle drag: stretch, mirror and turn from the drag's base.
void transform_floating_paste(Session& session, HandleTransform transform, std::int32_t dx, std::int32_t dy);
// The flips and quarter turns that a transform amounts to; none for an
// angle that is not a whole quarter turn.
std::optional<std::vector<Turn>> turn_steps(HandleTransform transform);

// The value flipped or quarter-turned, glyphs turned through their characters.
Clip turn_clip(const Clip& clip, Turn turn);

// --- Overlay ------------------------------------------------------------

enum class PasteViewKind : std::uint8_t {
    Composed = 0,     // the composition of the current frame
    EffectsOnly = 1,  // the current layer's colour and glyph effects alone
    Nothing = 2,      // shows nothing
};

// The view under which the overlay shows the floating paste. It refers to
// the Session, which must outlive it and stay unchanged while it is used.
struct FloatingPasteView {
    const Session* session = nullptr;
    PasteViewKind kind = PasteViewKind::Nothing;
    std::vector<LayerSampler> items;             // Composed
    std::shared_ptr<const CellEffects> effects;  // EffectsOnly; none: no effects
};

std::optional<FloatingPasteView> floating_paste_layer_view(const Session& session);
// What the overlay draws at a canvas cell; none where the paste changes nothing.
std::optional<Cell> floating_paste_cell(const FloatingPasteView& view, std::int32_t x, std::int32_t y);

}  // namespace quillmere::core
