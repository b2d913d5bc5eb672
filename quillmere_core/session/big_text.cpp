/*
 * Turns rows of text into the session's floating paste and ties that paste to a live anchor,
 * big_text_point. Setting the anchor makes the text live, new rows then replace the paste there,
 * and the final placing recolours its glyphs, clears the anchor and leaves the paste to the select
 * tool. Without an anchor, rendering and placing do nothing. Dropping, replacing or recolouring
 * the paste here raises both the session's revision and its floating revision.
 */
#include "quillmere_core/session/big_text.hpp"

#include <algorithm>
#include <utility>

#include "quillmere_core/big_pixels.hpp"
#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/region.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/text_art.hpp"

namespace quillmere::core {
namespace {

constexpr char32_t no_ink = 0xFFFF'FFFF;
constexpr char32_t full_block = U'\u2588';

void floating_changed(Session& s) {
    ++s.revision;
    ++s.floating_revision;
}

// The sum saturates before the clamp, so an anchor near the end of the int32 range cannot wrap.
// Anchor 5 with offset 2 gives 7.
std::int32_t paste_offset(std::int32_t anchor, std::uint32_t offset) {
    const std::int32_t sum = saturating_add(anchor, static_cast<std::int32_t>(offset));
    return std::clamp(sum, -max_paste_offset, max_paste_offset);
}

}  // namespace

void place_big_text_anchor(Session& s, std::optional<CellPos> cell) {
    // The anchor is cleared before the cell is looked at, so a call without a cell, or on a locked
    // layer, still ends the live text. A paste that floats while no anchor is live is left alone.
    if (std::exchange(s.big_text_point, std::nullopt)) {
        if (s.floating) {
            s.floating.reset();
            floating_changed(s);
        }
        s.text_notice.reset();
    }
    if (!cell) return;
    if (!layer_editable(s.document, s.current_layer)) {
        raise_notice(s, NoticeKind::LayerLocked);
        return;
    }
    s.big_text_point = *cell;
}

char32_t big_pixel_ink_glyph(const Session& s) {
    const Font& font = *drawing_font(s);
    const char32_t chosen = s.big_pixel_glyph;
    if (chosen != no_ink && glyph_for_character(font, chosen)) return chosen;
    if (glyph_for_character(font, full_block)) return full_block;
    return U'#';
}

std::vector<std::string> big_pixels_clip(const Session& s, std::string_view text) {
    // The size the cells are shown at: the tried font's while a trial runs.
    const Font& shown = *s.document.font;
    std::uint32_t width = shown.cell_width;
    std::uint32_t height = shown.cell_height;
    // Square cells take the longer side: a font of 8 by 16 is rendered for 16 by 16.
    if (s.document.cell_shape == cell_shape_square) width = height = std::max(width, height);
    return big_pixels(*drawing_font(s), width, height, text, big_pixel_ink_glyph(s));
}

void float_big_text(Session& s, std::span<const std::string> rows) {
    if (!s.big_text_point) return;
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += '\n';
        text += rows[i];
    }
    // During a font trial the document shows the preview; the paste is the drawing's own.
    const FontHandle& font = drawing_font(s);
    TextArt art = text_to_cells(text, *font, s.brush.glyph_colour);

    if (art.missing > 0 || art.truncated) s.text_notice = TextNote{art.truncated, art.missing};
    else s.text_notice.reset();

    // The old paste goes without touching the note just set.
    s.floating.reset();
    // Art without width or height leaves no paste, but the anchor stays live, so later rows can
    // float again.
    if (art.width > 0 && art.height > 0) {
        std::optional<Region> shape = rect_region(0, 0, art.width, art.height);
        if (!shape) text::fail("text art block without a shape");
        Clip clip{std::move(art.cells), font, std::move(*shape), art.width, art.height};
        s.floating = FloatingPaste{FloatingKind::Pasted,
                                   std::nullopt,
                                   std::move(clip),
                                   std::nullopt,
                                   paste_offset(s.big_text_point->x, art.left),
                                   paste_offset(s.big_text_point->y, art.top),
                                   std::nullopt};
    }
    floating_changed(s);
}

Palette live_text_palette(const Session& s) {
    const std::optional<Rgb>& pick = s.colour_picks[static_cast<std::size_t>(ColourSlot::Glyph)];
    Palette palette = s.document.palette;
    // Appended at the end, the pick leaves the indices of the existing colours as they were.
    if (pick && s.big_text_point && s.floating) palette.push_back(*pick);
    return palette;
}

void place_big_text(Session& s) {
    if (!s.big_text_point) return;
    // Settling comes first because the brush colour read below is the one the glyphs get.
    settle_colour_picks(s, true, false);
    if (s.floating) {
        const ColorId colour = s.brush.glyph_colour;
        for (Cell& cell : s.floating->content.cells) {
            if (const auto glyph = cell.glyph()) cell.set_glyph(CellGlyph{glyph->id, colour});
        }
        floating_changed(s);
    }
    // Once the anchor is gone, a later place_big_text_anchor no longer counts this paste as live
    // text and leaves it floating.
    s.big_text_point.reset();
    // The paste stays: set_tool would drop it.
    stop_typing(s);
    s.erase_notice.reset();
    s.tool = Tool::Select;
}

}  // namespace quillmere::core
