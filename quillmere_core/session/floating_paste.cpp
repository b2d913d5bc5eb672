#include "quillmere_core/session/selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "quillmere_core/document/groups.hpp"
#include "quillmere_core/mirror.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/groups.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/layer_copy.hpp"
#include "quillmere_core/session/paint.hpp"
#include "quillmere_core/session/selection_parts.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_core/cell_geometry.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::core {

using namespace selection_parts;

void selection_parts::raise_paste_notice(Session& s, PasteRefusal kind) {
    s.paste_notice = PasteNotice{kind, s.edit_count, s.current_layer, s.current_frame, s.revision};
}

// Moves the paste's offset to (x, y), clamped; a handle drag's base follows
// by the realised change, so the next handle step starts from here.
void selection_parts::put_paste_at(Session& s, std::int64_t x, std::int64_t y) {
    FloatingPaste& p = *s.floating;
    const std::int32_t nx = clamp_offset(x);
    const std::int32_t ny = clamp_offset(y);
    if (nx == p.x && ny == p.y) return;
    if (p.transform_base) {
        p.transform_base->x = saturating_add(p.transform_base->x, nx - p.x);
        p.transform_base->y = saturating_add(p.transform_base->y, ny - p.y);
    }
    p.x = nx;
    p.y = ny;
    ++s.revision;
}

// --- Set-down ---------------------------------------------------------

// The cells a set-down writes: lifted-from cells emptied, the paste's
// filled cells inside its shape and the canvas, without those the cel
// already holds. A flat list, not a map: a paste of a whole canvas is a
// million cells, and a tree of them cost most of a set-down.
std::vector<CellEntry> selection_parts::set_down_cells(const Session& s, const FloatingPaste& p) {
    const Document& d = s.document;
    const Grid* cel = current_cel(s);
    const std::span<const Cell> cells = cel ? cel->cells() : std::span<const Cell>{};
    // The cel's cell at a position inside the canvas; none outside the cel.
    const auto cel_cell = [cel, cells](std::int64_t x, std::int64_t y) -> const Cell* {
        if (!cel || x < 0 || y < 0 || x >= cel->width() || y >= cel->height()) return nullptr;
        return &cells[static_cast<std::size_t>(y) * cel->width() + static_cast<std::size_t>(x)];
    };
    // Both walks go row by row, so the two lists merge in one pass, in
    // row-major order.
    std::vector<CellPos> emptied;
    if (p.kind == FloatingKind::Lifted && p.lifted_from && cel) {
        const Region& from = *p.lifted_from;
        emptied.reserve(std::min(std::uint64_t{from.width} * from.height, std::uint64_t{d.width} * d.height));
        const auto empty_if_filled = [&](CellPos at) {
            if (const Cell* there = cel_cell(at.x, at.y); there && there->is_filled()) emptied.push_back(at);
        };
        if (!from.mask) {
            // A plain rectangle, the common lift, is walked row by row.
            for (std::int64_t y = from.y; y < std::int64_t{from.y} + from.height; ++y)
                for (std::int64_t x = from.x; x < std::int64_t{from.x} + from.width; ++x)
                    empty_if_filled(CellPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        } else {
            RegionPointWalk walk = region_points(from);
            while (std::optional<CellPos> at = next_region_point(walk)) empty_if_filled(*at);
        }
    }
    const Clip& clip = p.content;
    if (!clip.cells.empty() && clip.width == 0) text::fail("a floating paste of cells has a width");
    std::vector<CellEntry> out;
    // At most every emptied cell and every paste cell: growing the list
    // moved a million entries twice over for a busy paste of a whole canvas.
    out.reserve(emptied.size() + clip.cells.size());
    auto e = emptied.begin();
    const auto empty_before = [&](CellPos at) {
        for (; e != emptied.end() && *e < at; ++e) out.push_back(CellEntry{Cell{}, e->x, e->y});
        if (e != emptied.end() && *e == at) ++e;  // the paste's cell wins
    };
    const std::size_t rows = clip.width == 0 ? 0 : clip.cells.size() / clip.width;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::int64_t y = static_cast<std::int64_t>(r) + p.y;
        if (y < 0 || y >= std::int64_t{d.height}) continue;
        for (std::size_t c = 0; c < clip.width; ++c) {
            const Cell& cell = clip.cells[r * clip.width + c];
            if (!cell.is_filled()) continue;
            if (!region_contains(clip.region, static_cast<std::int32_t>(c), static_cast<std::int32_t>(r))) continue;
            const std::int64_t x = static_cast<std::int64_t>(c) + p.x;
            if (x < 0 || x >= std::int64_t{d.width}) continue;
            const CellPos at{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
            empty_before(at);
            const Cell* there = cel_cell(x, y);
            if (cel && !there) continue;  // the cel cannot take it
            if (!there || *there != cell) out.push_back(CellEntry{cell, at.x, at.y});
        }
    }
    for (; e != emptied.end(); ++e) out.push_back(CellEntry{Cell{}, e->x, e->y});
    return out;
}

void selection_parts::rename_glyphs(std::vector<CellEntry>& cells, const std::map<GlyphId, GlyphId>& renamed) {
    if (renamed.empty()) return;
    for (CellEntry& placed : cells) {
        const std::optional<CellGlyph> glyph = placed.cell.glyph();
        if (!glyph) continue;
        if (auto to = renamed.find(glyph->id); to != renamed.end())
            placed.cell.set_glyph(CellGlyph{to->second, glyph->color});
    }
}

// --- Floating paste -----------------------------------------------------

void place_floating_paste_at(Session& s, std::int32_t x, std::int32_t y) {
    if (!current_editable(s)) return;
    if (!s.floating) {
        lift_selection(s);
        return;
    }
    const FloatingPaste& p = *s.floating;
    const std::int64_t gx = std::int64_t{x} - p.x;
    const std::int64_t gy = std::int64_t{y} - p.y;
    if (gx >= 0 && gy >= 0 && gx < std::int64_t{p.content.width} && gy < std::int64_t{p.content.height}) return;
    put_paste_at(s, x, y);
}

void paste_clip(Session& s, std::int32_t x, std::int32_t y) {
    // Every early end without a paste floating clears the text note.
    const auto give_up = [&s] {
        if (!s.floating) s.text_notice.reset();
    };
    if (!current_editable(s)) return give_up();
    if (layer_posed(s)) {
        raise_notice(s, NoticeKind::PosedLayer);
        return give_up();
    }
    if (!s.clip || std::ranges::none_of(s.clip->cells, [](const Cell& c) { return c.is_filled(); })) {
        return give_up();
    }
    Clip copy = *s.clip;
    std::optional<FontHandle> prepared;
    const FontHandle& font = drawing_font(s);
    if (!copy.font.shares_with(font)) {
        std::expected<PreparedCells, PrepareRefusal> made = prepare_pasted_glyphs(copy, font);
        if (!made) {
            if (made.error() == PrepareRefusal::FontFull) raise_paste_notice(s, PasteRefusal::FontFullNothingPasted);
            return give_up();
        }
        copy.cells = std::move(made->cells);
        prepared = std::move(made->prepared);
        copy.font = prepared ? *prepared : font;
    }
    float_clip(s, std::move(copy), x, y, std::move(prepared));
}

void float_clip(Session& s, Clip clip, std::int32_t x, std::int32_t y, std::optional<FontHandle> prepared_font) {
    drop_floating_paste(s);
    if (!s.interaction || !std::holds_alternative<DurationDrag>(*s.interaction)) (void)take_interaction(s);
    stop_typing(s);
    s.tool = Tool::Select;
    s.floating = FloatingPaste{FloatingKind::Pasted, std::nullopt, std::move(clip), std::nullopt, clamp_offset(x),
                               clamp_offset(y), std::move(prepared_font)};
    ++s.revision;
    ++s.floating_revision;
}

SetDown set_floating_down(Session& s) {
    if (!s.floating) return SetDown::Nothing;
    std::vector<CellEntry> cells = set_down_cells(s, *s.floating);
    const bool writable = current_editable(s) && current_cel(s) != nullptr;
    // Pasted work is never lost on the way down: what the layer cannot take
    // keeps floating. A paste that would change nothing simply ends.
    if (!writable && !cells.empty()) {
        raise_paste_notice(s, PasteRefusal::LayerRefuses);
        return SetDown::Kept;
    }
    PastedGlyphs glyphs;
    if (writable) {
        std::expected<PastedGlyphs, FontError> planned = pasted_glyphs(drawing_font(s), *s.floating, cells);
        if (!planned) {
            raise_paste_notice(s, PasteRefusal::FontFull);
            return SetDown::FontFull;
        }
        glyphs = std::move(*planned);
        rename_glyphs(cells, glyphs.renamed);
    }

    s.text_notice.reset();
    FloatingPaste paste = std::move(*s.floating);
    s.floating.reset();
    ++s.revision;
    if (running_stroke(s)) (void)take_interaction(s);
    if (!writable) return SetDown::Done;

    commit_palette_edit(s);
    std::optional<Region> after = placed_shape(paste);
    if (!inside_canvas(s.document, after->x, after->y) ||
        std::int64_t{after->x} + after->width > s.document.width ||
        std::int64_t{after->y} + after->height > s.document.height) {
        after = clip_region(*after, s.document.width, s.document.height);
    }
    SetDownContext context{s.selection, after, std::move(paste), std::move(cells), std::move(glyphs.font)};
    const EditResult written = record_edit(s, [&] { add_pasted_glyphs(s, context); });
    if (!written) {
        // The drawing refused the cells: the paste floats again, unchanged.
        s.floating = std::move(context.paste);
        ++s.revision;
        raise_paste_notice(s, PasteRefusal::LayerRefuses);
        return SetDown::Kept;
    }
    set_selection(s, std::move(context.selection_after));
    return SetDown::Done;
}

void add_pasted_glyphs(Session& s, SetDownContext& context) {
    if (s.open_record) s.open_record->selections = SelectionPair{context.selection_before, context.selection_after};
    // The font first: the cells need its glyphs.
    if (context.font) (void)apply_edit(s, SetFont{*context.font});
    if (!current_editable(s)) return;
    // The cells were taken against this cel and the font changes none of them.
    if (!context.cells.empty())
        (void)apply_edit(s, SetCells{s.current_layer, s.current_frame, std::move(context.cells)});
}

void settle_floating_paste(Session& s) {
    if (!s.floating) return;
    if (s.big_text_point) {
        // A live big text is placed as the big-text window places it: its
        // colour pick settled, the live state over, so that it is not
        // floated a second time.
        settle_colour_picks(s, true, false);
        for (Cell& cell : s.floating->content.cells) {
            if (const std::optional<CellGlyph> glyph = cell.glyph()) {
                cell.set_glyph(CellGlyph{glyph->id, s.brush.glyph_colour});
            }
        }
        s.big_text_point.reset();
    }
    set_floating_down(s);
}

std::optional<text::StatusText> shown_paste_notice(const Session& s) {
    if (!s.paste_notice) return std::nullopt;
    const PasteNotice& n = *s.paste_notice;
    if (n.edit_count != s.edit_count || n.layer != s.current_layer || n.frame != s.current_frame ||
        n.revision != s.revision) {
        return std::nullopt;
    }
    switch (n.kind) {
        case PasteRefusal::LayerRefuses: return text::StatusText(text::StatusTextKind::PasteLayerRefuses);
        case PasteRefusal::FontFull: return text::StatusText(text::StatusTextKind::PasteFontFull);
        case PasteRefusal::FontFullNothingPasted:
            return text::StatusText(text::StatusTextKind::PasteFontFullNothingPasted);
    }
    text::fail();
}

void move_floating_paste(Session& s, std::int32_t dx, std::int32_t dy) {
    if (!s.floating) return;
    put_paste_at(s, saturating_add(s.floating->x, dx), saturating_add(s.floating->y, dy));
}

}  // namespace quillmere::core
