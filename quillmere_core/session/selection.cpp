#include "quillmere_core/session/selection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <utility>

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
#include "quillmere_core/session/tools.hpp"
#include "quillmere_core/cell_geometry.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::core {
namespace {

std::int32_t clamp_offset(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -max_paste_offset, max_paste_offset));
}

bool current_editable(const Session& s) { return layer_editable(s.document, s.current_layer); }

const Grid* current_cel(const Session& s) { return cel_at(s.document, s.current_layer, s.current_frame); }

const ToolStroke* running_stroke(const Session& s) {
    return s.interaction ? std::get_if<ToolStroke>(&*s.interaction) : nullptr;
}

bool typing_text(const Session& s) { return s.tool == Tool::Text && s.typing.active != 0; }

// Some transform of the layer or an enclosing group scales or turns it.
bool layer_posed(const Session& s) {
    if (s.current_layer >= s.document.layers.size()) return false;
    const std::vector<Transform> chain = transform_chain(s.document, s.current_layer, s.current_frame, std::nullopt);
    return std::ranges::any_of(chain, [](const Transform& t) { return !is_pure_shift(t); });
}

Region canvas_region(const Document& d) { return Region{nullptr, 0, 0, d.width, d.height}; }

// The paste's shape on the canvas.
Region placed_shape(const FloatingPaste& p) {
    Region shape = p.content.region;
    shape.x = saturating_add(p.x, shape.x);
    shape.y = saturating_add(p.y, shape.y);
    return shape;
}

Region shifted(Region region, std::int32_t dx, std::int32_t dy) {
    region.x = saturating_add(region.x, dx);
    region.y = saturating_add(region.y, dy);
    return region;
}

bool inside_canvas(const Document& d, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < std::int64_t{d.width} && y < std::int64_t{d.height};
}

// One SetCells of the entries that differ from the current cel, inside it,
// in row-major order; none when nothing changes.
std::optional<Op> set_cells_op(const Session& s, const CellMap& wanted) {
    const Grid* cel = current_cel(s);
    if (!cel) return std::nullopt;
    SetCells op{s.current_layer, s.current_frame, {}};
    ChangedCellWalk walk = changed_cells(wanted, *cel);
    while (std::optional<PlacedCell> changed = next_changed_cell(walk)) {
        if (!grid_cell(*cel, changed->x, changed->y)) continue;
        op.entries.push_back(CellEntry{changed->cell, changed->x, changed->y});
    }
    if (op.entries.empty()) return std::nullopt;
    return op;
}

void raise_paste_notice(Session& s, PasteRefusal kind) {
    s.paste_notice = PasteNotice{kind, s.edit_count, s.current_layer, s.current_frame, s.revision};
}

// Moves the paste's offset to (x, y), clamped; a handle drag's base follows
// by the realised change, so the next handle step starts from here.
void put_paste_at(Session& s, std::int64_t x, std::int64_t y) {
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

// --- Glyphs pasted from another font ----------------------------------

using GlyphKey = std::pair<std::optional<char32_t>, Bitmap>;

struct PreparedCells {
    std::vector<Cell> cells;
    std::optional<FontHandle> prepared;  // present when glyphs were added
};

enum class PrepareRefusal : std::uint8_t { MissingGlyph, FontFull };

// The clip's glyphs renamed into the drawing's font: equal glyphs keep or
// take the drawing's identifiers, the others are added to a copy of it.
std::expected<PreparedCells, PrepareRefusal> prepare_pasted_glyphs(const Clip& clip, const FontHandle& drawing) {
    PreparedCells out{clip.cells, std::nullopt};
    FontHandle prepared = drawing;
    const Font& own = *drawing;
    std::optional<std::map<GlyphKey, GlyphId>> index;  // built on first need
    std::map<GlyphKey, GlyphId> added;
    std::map<GlyphId, GlyphId> renamed;
    for (Cell& cell : out.cells) {
        const std::optional<CellGlyph> glyph = cell.glyph();
        if (!glyph) continue;
        if (auto known = renamed.find(glyph->id); known != renamed.end()) {
            cell.set_glyph(CellGlyph{known->second, glyph->color});
            continue;
        }
        const Glyph* source = find_glyph(*clip.font, glyph->id);
        if (!source) return std::unexpected(PrepareRefusal::MissingGlyph);
        GlyphKey key{source->character, glyph_bitmap_scaled(*clip.font, glyph->id, own.cell_width, own.cell_height)};
        GlyphId id = glyph->id;
        const Glyph* same_id = find_glyph(own, glyph->id);
        if (!same_id || same_id->character != key.first || *same_id->bitmap != key.second) {
            if (!index) {
                index.emplace();
                for (const Glyph& g : own.glyphs) index->try_emplace(GlyphKey{g.character, *g.bitmap}, g.id);
            }
            if (auto found = index->find(key); found != index->end()) {
                id = found->second;
            } else if (auto again = added.find(key); again != added.end()) {
                id = again->second;
            } else {
                std::expected<GlyphId, FontError> made = prepare_glyph(prepared, key.first, key.second);
                if (!made) return std::unexpected(PrepareRefusal::FontFull);
                id = *made;
                added.emplace(std::move(key), id);
            }
        }
        renamed.emplace(glyph->id, id);
        cell.set_glyph(CellGlyph{id, glyph->color});
    }
    if (!added.empty()) out.prepared = std::move(prepared);
    return out;
}

struct PastedGlyphs {
    std::optional<FontHandle> font;      // the drawing's font with the glyphs added
    std::map<GlyphId, GlyphId> renamed;  // pasted id -> id in that font, where they differ
};

bool same_glyph(const Glyph& a, const Glyph& b) { return a.character == b.character && *a.bitmap == *b.bitmap; }

// The glyphs the set-down cells need that the drawing's font lacks, added
// to a copy of it. A prepared glyph whose identifier the drawing's font has
// meanwhile given to another glyph is added under a new identifier, so that
// what was shown floating is what is written.
std::expected<PastedGlyphs, FontError> pasted_glyphs(const FontHandle& drawing, const FloatingPaste& paste,
                                                     const CellMap& cells) {
    const bool prepared = paste.prepared_font.has_value();
    const FontHandle& source = prepared ? *paste.prepared_font : paste.content.font;
    PastedGlyphs out;
    if (!source || source.shares_with(drawing)) return out;
    FontHandle handle = drawing;
    std::set<GlyphId> seen;
    for (const auto& [at, cell] : cells) {
        const std::optional<CellGlyph> glyph = cell.glyph();
        if (!glyph || !seen.insert(glyph->id).second) continue;
        const Glyph* present = find_glyph(*handle, glyph->id);
        const Glyph* pasted = find_glyph(*source, glyph->id);
        if (present && (!prepared || !pasted || same_glyph(*present, *pasted))) continue;
        if (!pasted) text::fail("pasted cells refer to the prepared font");
        Bitmap bitmap = glyph_bitmap_scaled(*source, glyph->id, handle->cell_width, handle->cell_height);
        if (!present) {
            if (auto inserted = insert_font_glyph(handle, glyph->id, pasted->character, std::move(bitmap));
                !inserted) {
                return std::unexpected(inserted.error());
            }
            continue;
        }
        std::expected<GlyphId, FontError> made = prepare_glyph(handle, pasted->character, std::move(bitmap));
        if (!made) return std::unexpected(made.error());
        out.renamed.emplace(glyph->id, *made);
    }
    if (!handle.shares_with(drawing)) out.font = std::move(handle);
    return out;
}

// --- Set-down ---------------------------------------------------------

// The cells a set-down writes: lifted-from cells emptied, the paste's
// filled cells inside its shape and the canvas, without those the cel
// already holds.
CellMap set_down_cells(const Session& s, const FloatingPaste& p) {
    using Entry = std::pair<CellPos, Cell>;
    const Document& d = s.document;
    const Grid* cel = current_cel(s);
    // Both walks go row by row, so the two lists merge in one pass, in the
    // map's own order.
    std::vector<Entry> emptied;
    if (p.kind == FloatingKind::Lifted && p.lifted_from && cel) {
        RegionPointWalk walk = region_points(*p.lifted_from);
        while (std::optional<CellPos> at = next_region_point(walk)) {
            const std::optional<Cell> there = grid_cell(*cel, at->x, at->y);
            if (there && there->is_filled()) emptied.emplace_back(*at, Cell{});
        }
    }
    std::vector<Entry> written;
    const Clip& clip = p.content;
    if (!clip.cells.empty() && clip.width == 0) text::fail("a floating paste of cells has a width");
    for (std::size_t i = 0; i < clip.cells.size(); ++i) {
        const Cell& cell = clip.cells[i];
        if (!cell.is_filled()) continue;
        const auto c = static_cast<std::int64_t>(i % clip.width);
        const auto r = static_cast<std::int64_t>(i / clip.width);
        if (!region_contains(clip.region, static_cast<std::int32_t>(c), static_cast<std::int32_t>(r))) continue;
        const std::int64_t x = c + p.x;
        const std::int64_t y = r + p.y;
        if (!inside_canvas(d, x, y)) continue;
        written.emplace_back(CellPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, cell);
    }
    CellMap map;
    const auto keep = [&map, cel](const Entry& entry) {
        if (cel && grid_cell(*cel, entry.first.x, entry.first.y) == entry.second) return;
        map.emplace_hint(map.end(), entry);
    };
    auto e = emptied.begin();
    auto w = written.begin();
    while (e != emptied.end() || w != written.end()) {
        if (w == written.end() || (e != emptied.end() && e->first < w->first)) {
            keep(*e++);
        } else {
            if (e != emptied.end() && e->first == w->first) ++e;  // the paste's cell wins
            keep(*w++);
        }
    }
    return map;
}

void rename_glyphs(CellMap& cells, const std::map<GlyphId, GlyphId>& renamed) {
    if (renamed.empty()) return;
    for (auto& [at, cell] : cells) {
        const std::optional<CellGlyph> glyph = cell.glyph();
        if (!glyph) continue;
        if (auto to = renamed.find(glyph->id); to != renamed.end()) cell.set_glyph(CellGlyph{to->second, glyph->color});
    }
}

// --- Handle transforms ------------------------------------------------

struct Vote {
    Cell cell;
    std::uint32_t count = 0;
};

// The filled cell with the most votes; the earliest on a tie.
std::optional<Cell> winner(const std::vector<Vote>& votes) {
    const Vote* best = nullptr;
    for (const Vote& v : votes) {
        if (!best || v.count > best->count) best = &v;
    }
    return best ? std::optional<Cell>(best->cell) : std::nullopt;
}

double angle_in_turn(double angle) {
    double a = std::fmod(angle, 360.0);
    if (a < 0.0) a += 360.0;
    return a;
}

}  // namespace

void set_selection(Session& s, std::optional<Region> region) {
    if (region) {
        const std::int64_t right = std::int64_t{region->x} + region->width;
        const std::int64_t bottom = std::int64_t{region->y} + region->height;
        if (region->x < 0 || region->y < 0 || right > s.document.width || bottom > s.document.height) {
            region = clip_region(*region, s.document.width, s.document.height);
        }
    }
    s.selection = std::move(region);
    ++s.revision;
}

// --- Selection commands -------------------------------------------------

void select_all(Session& s) {
    drop_floating_paste(s);
    set_selection(s, canvas_region(s.document));
}

namespace {
// The selection goes, kept for reselect.
void keep_and_clear_selection(Session& s) {
    if (!s.selection) return;
    s.previous_selection = std::exchange(s.selection, std::nullopt);
    ++s.revision;
}
}  // namespace

void deselect(Session& s) {
    if (drop_floating_paste(s)) return;
    keep_and_clear_selection(s);
}

void invert_selection(Session& s) {
    drop_floating_paste(s);
    const Region canvas = canvas_region(s.document);
    if (!s.selection) {
        set_selection(s, canvas);
        return;
    }
    std::optional<Region> rest = region_without(canvas, *s.selection);
    if (!rest) {
        keep_and_clear_selection(s);
        return;
    }
    set_selection(s, std::move(rest));
}

void reselect(Session& s) {
    if (!s.previous_selection) return;
    std::optional<Region> kept = s.previous_selection;
    drop_floating_paste(s);
    set_selection(s, std::move(kept));
}

void delete_selected_cells(Session& s) {
    // Deleting while a paste floats discards the paste.
    if (drop_floating_paste(s)) return;
    if (!s.selection || !current_editable(s) || !current_cel(s)) return;
    CellMap emptied;
    RegionPointWalk walk = region_points(*s.selection);
    while (std::optional<CellPos> at = next_region_point(walk)) emptied[*at] = Cell{};
    if (std::optional<Op> op = set_cells_op(s, emptied)) (void)apply_edit(s, std::move(*op));
}

void fill_selection(Session& s) {
    // A paste the layer refused keeps floating over the selection: no fill under it.
    if (set_floating_down(s) != SetDown::Nothing && s.floating) return;
    if (!current_editable(s) || !s.selection) return;
    commit_palette_edit(s);
    std::vector<StrokeCell> cells;
    RegionPointWalk walk = region_points(*s.selection);
    while (std::optional<CellPos> at = next_region_point(walk)) cells.push_back(StrokeCell{*at, 0});
    const BrushVariants brush = brush_variants(s, cells);
    if (std::optional<Op> op = paint_cells(s, s.current_frame, cells, brush)) (void)apply_edit(s, std::move(*op));
}

void nudge_selection(Session& s, std::int32_t dx, std::int32_t dy) {
    if (!current_editable(s) || (dx == 0 && dy == 0)) return;
    if (s.floating) {
        move_floating_paste(s, dx, dy);
        return;
    }
    if (!s.selection) return;
    // Lifted, moved and set down at once: one undo step, and the selection
    // follows the cells.
    place_floating_paste_at(s, s.selection->x, s.selection->y);
    if (!s.floating) return;
    move_floating_paste(s, dx, dy);
    set_floating_down(s);
}

void copy_selection(Session& s) {
    std::optional<Clip> copied;
    if (s.floating) {
        copied = s.floating->content;
    } else {
        copied = lift_selected_cells(s);
    }
    if (copied) s.clip = std::move(copied);
}

void cut_selection(Session& s) {
    copy_selection(s);
    delete_selected_cells(s);
}

std::expected<void, DocumentError> layer_via_copy(Session& s, bool cut) {
    set_floating_down(s);
    if (!s.selection) return {};
    const Region region = *s.selection;
    if (cut && !current_editable(s)) return {};
    const Grid* cel = current_cel(s);
    if (!cel) return {};
    std::vector<PlacedCell> cells;
    RegionCellWalk walk = region_cells(*cel, region);
    while (std::optional<PlacedCell> cell = next_region_grid_cell(walk)) cells.push_back(*cell);

    const Document& d = s.document;
    const std::uint64_t needed = canvas_cells(d.layers.size() + 1, d.frames.size(), d.width, d.height);
    if (needed > s.cell_limit) {
        raise_notice(s, NoticeKind::TooManyCells, needed, s.cell_limit);
        return std::unexpected(DocumentError::too_many_cells(needed, s.cell_limit));
    }
    cells_to_new_layer(s, cut, cells);
    set_selection(s, region);
    return {};
}

void set_tool(Session& s, Tool tool) {
    end_glyph_stroke(s);
    if (std::exchange(s.big_text_point, std::nullopt)) {
        if (s.floating) {
            s.floating.reset();
            ++s.revision;
            ++s.floating_revision;
        }
        s.text_notice.reset();
    }
    if (tool != s.tool) {
        switch (tool) {
            case Tool::Pencil:
            case Tool::Eraser:
            case Tool::Rectangle:
            case Tool::Ellipse:
            case Tool::Text:
                if (s.floating) {
                    // A paste the layer or the font refused keeps floating, and
                    // the select tool with it: the notice says why.
                    if (set_floating_down(s) != SetDown::Done) return;
                } else {
                    drop_floating_paste(s);
                }
                keep_and_clear_selection(s);
                break;
            default: drop_floating_paste(s); break;
        }
    }
    stop_typing(s);
    s.erase_notice.reset();
    s.tool = tool;
}

std::optional<Clip> lift_selected_cells(const Session& s) {
    if (!s.selection) return std::nullopt;
    const Grid* cel = current_cel(s);
    if (!cel) return std::nullopt;
    const Region& sel = *s.selection;
    Clip clip;
    clip.cells.reserve(std::size_t{sel.width} * sel.height);
    // Every cell under the rectangle, masked or not: the shape says which belong.
    RegionCutWalk walk =
        region_cut(*cel, Region{nullptr, sel.x, sel.y, sel.width, sel.height}, sel.width, sel.height, sel.x, sel.y);
    while (std::optional<Cell> cell = next_region_cell(walk)) clip.cells.push_back(*cell);
    clip.font = drawing_font(s);
    clip.region = Region{sel.mask, 0, 0, sel.width, sel.height};
    clip.width = sel.width;
    clip.height = sel.height;
    return clip;
}

void lift_selection(Session& s) {
    if (!s.selection) return;
    const Region selection = *s.selection;
    std::optional<Clip> clip = lift_selected_cells(s);
    if (!clip) return;
    if (s.floating) s.text_notice.reset();
    s.floating = FloatingPaste{FloatingKind::Lifted, selection, std::move(*clip), std::nullopt, selection.x,
                               selection.y, std::nullopt};
    ++s.revision;
    ++s.floating_revision;
}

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

void select_press(Session& s, std::int32_t x, std::int32_t y) {
    const ToolStroke* stroke = running_stroke(s);
    if (!stroke) return;
    const SelectCombine combine = stroke->combine;
    switch (stroke->select_mode) {
        case SelectMode::MagicWand: {
            std::optional<Region> found;
            const Grid* cel = current_cel(s);
            const std::optional<Cell> start = cel ? grid_cell(*cel, x, y) : std::nullopt;
            if (start) {
                const MatchChannels channels = match_channels(s.write_glyph, s.write_colour, s.write_background);
                found = s.fill_everywhere ? matching_region(*cel, *start, channels)
                                          : flood_region(*cel, x, y, channels);
            }
            set_selection(s, combine_regions(s.selection, std::move(found), combine));
            return;
        }
        case SelectMode::Rectangle:
        case SelectMode::Lasso:
            if (combine == SelectCombine::Replace) {
                set_selection(s, std::nullopt);
            } else if (stroke->select_mode == SelectMode::Rectangle) {
                update_rect_selection_preview(s);
            }
            return;
    }
}

std::optional<Region> selection_bounds(const Session& s) {
    if (s.floating) return placed_shape(*s.floating);
    const ToolStroke* stroke = running_stroke(s);
    if (!stroke || stroke->tool != Tool::Select) return s.selection;
    if (stroke->selection_move) {
        if (!s.selection || !current_editable(s)) return s.selection;
        return shifted(*s.selection, saturating_sub(stroke->last_point.x, stroke->press.x),
                       saturating_sub(stroke->last_point.y, stroke->press.y));
    }
    if (stroke->select_mode != SelectMode::Rectangle) return s.selection;
    if (stroke->combine != SelectCombine::Replace) return stroke->selection_preview;
    const CellPos a = stroke->press;
    const CellPos b = stroke->last_point;
    const std::int64_t left = std::max<std::int64_t>(std::min(a.x, b.x), 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(a.x, b.x), std::int64_t{s.document.width} - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(a.y, b.y), 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(a.y, b.y), std::int64_t{s.document.height} - 1);
    if (right < left || bottom < top) return std::nullopt;
    return rect_region(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                       static_cast<std::uint32_t>(right - left + 1), static_cast<std::uint32_t>(bottom - top + 1));
}

bool can_transform_selection(const Session& s) {
    return (s.selection || s.floating) && current_editable(s) && !running_stroke(s) && !typing_text(s);
}

// --- Clipboard text -----------------------------------------------------

std::optional<std::string> clipboard_text(const Session& s) {
    if (!s.clip) return std::nullopt;
    const Clip& clip = *s.clip;
    const std::uint32_t width = std::max<std::uint32_t>(clip.width, 1);
    std::string out;
    for (std::uint32_t r = 0; r < clip.height; ++r) {
        if (r > 0) out += '\n';
        for (std::uint32_t c = 0; c < width; ++c) {
            const std::size_t i = std::size_t{r} * width + c;
            const std::optional<CellGlyph> glyph =
                i < clip.cells.size() ? clip.cells[i].glyph() : std::optional<CellGlyph>{};
            if (!glyph || !region_contains(clip.region, static_cast<std::int32_t>(c), static_cast<std::int32_t>(r))) {
                out += ' ';
                continue;
            }
            const Glyph* g = clip.font ? find_glyph(*clip.font, glyph->id) : nullptr;
            if (g && g->character && is_visible_char(*g->character)) {
                text::append_utf8(out, *g->character);
            } else {
                out += '?';
            }
        }
    }
    return out;
}

std::string normalise_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else {
            out += '\n';
        }
    }
    return out;
}

void paste_text(Session& s, std::string_view text, std::int32_t x, std::int32_t y) {
    if (s.clip) {
        const std::optional<std::string> own = clipboard_text(s);
        if (own && normalise_line_ends(*own) == normalise_line_ends(text)) {
            paste_clip(s, x, y);
            return;
        }
    }
    if (!current_editable(s)) {
        if (!s.floating) s.text_notice.reset();
        return;
    }
    if (layer_posed(s)) {
        raise_notice(s, NoticeKind::PosedLayer);
        if (!s.floating) s.text_notice.reset();
        return;
    }
    const FontHandle& font = drawing_font(s);
    TextArt art = text_to_cells(text, *font, s.brush.glyph_colour);
    if (art.width == 0 || art.height == 0) {
        if (!s.floating) s.text_notice = NothingToPaste{};
        return;
    }
    Clip clip{std::move(art.cells), font, Region{nullptr, 0, 0, art.width, art.height}, art.width, art.height};
    settle_colour_picks(s, true, false);
    for (Cell& cell : clip.cells) {
        if (const std::optional<CellGlyph> glyph = cell.glyph()) {
            cell.set_glyph(CellGlyph{glyph->id, s.brush.glyph_colour});
        }
    }
    float_clip(s, std::move(clip), x, y, std::nullopt);
    if (art.missing != 0 || art.truncated) s.text_notice = TextNote{art.truncated, art.missing};
}

// --- Floating paste -----------------------------------------------------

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
    CellMap cells = set_down_cells(s, *s.floating);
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

void add_pasted_glyphs(Session& s, const SetDownContext& context) {
    if (s.open_record) s.open_record->selections = SelectionPair{context.selection_before, context.selection_after};
    // The font first: the cells need its glyphs.
    if (context.font) (void)apply_edit(s, SetFont{*context.font});
    if (!current_editable(s)) return;
    if (std::optional<Op> op = set_cells_op(s, context.cells)) (void)apply_edit(s, std::move(*op));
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

void transform_selection(Session& s, Turn turn) {
    if (!can_transform_selection(s)) return;
    const bool quarter = turn == Turn::RotateRight || turn == Turn::RotateLeft;
    if (!s.floating) {
        const Region selection = *s.selection;
        std::optional<Clip> clip = lift_selected_cells(s);
        if (!clip) return;
        std::int64_t x = selection.x;
        std::int64_t y = selection.y;
        if (quarter) {
            const std::int64_t d = (std::int64_t{selection.width} - selection.height) / 2;
            x += d;
            y -= d;
        }
        s.floating = FloatingPaste{FloatingKind::Lifted, selection, turn_clip(*clip, turn), std::nullopt,
                                   clamp_offset(x), clamp_offset(y), std::nullopt};
        set_floating_down(s);
        return;
    }
    FloatingPaste& p = *s.floating;
    if (quarter) {
        const std::int64_t d = (std::int64_t{p.content.width} - p.content.height) / 2;
        p.x = clamp_offset(std::int64_t{p.x} + d);
        p.y = clamp_offset(std::int64_t{p.y} - d);
    }
    p.content = turn_clip(p.content, turn);
    p.transform_base.reset();
    ++s.revision;
    ++s.floating_revision;
}

std::optional<std::vector<Turn>> turn_steps(HandleTransform t) {
    const double a = angle_in_turn(t.angle);
    const double q = std::round(a / 90.0);
    if (!(std::abs(a - 90.0 * q) < 1e-9)) return std::nullopt;
    std::vector<Turn> steps;
    if (t.x_scale < 0.0) steps.push_back(Turn::FlipHorizontal);
    if (t.y_scale < 0.0) steps.push_back(Turn::FlipVertical);
    const int quarters = static_cast<int>(std::clamp(q, 0.0, 255.0)) % 4;
    for (int i = 0; i < quarters; ++i) steps.push_back(Turn::RotateRight);
    return steps;
}

void transform_floating_paste(Session& s, HandleTransform t, std::int32_t dx, std::int32_t dy) {
    if (!current_editable(s) || typing_text(s)) return;
    if (!s.floating) lift_selection(s);
    if (!s.floating) return;
    FloatingPaste& p = *s.floating;

    const CellGeometry geometry = cell_geometry(s.document);
    const double cw = geometry.width;
    const double ch = geometry.height;
    HandleDragBase base = p.transform_base ? *p.transform_base : HandleDragBase{p.content, p.x, p.y, {}, 0, 0};
    const std::uint32_t w = base.clip.width;
    const std::uint32_t h = base.clip.height;
    if (w == 0 || h == 0) return;
    const auto usable = [](double v) { return std::isfinite(v) && std::abs(v) >= 1e-6; };
    if (!usable(t.x_scale) || !usable(t.y_scale) || !std::isfinite(t.angle)) return;

    const double a = angle_in_turn(t.angle);
    const double q = std::round(a / 90.0);
    const bool whole_quarter = std::abs(a - 90.0 * q) < 1e-9;
    const bool odd_quarter = static_cast<int>(std::clamp(q, 0.0, 255.0)) % 2 == 1;
    // An odd quarter turn of a block with an odd width-plus-height lands on the grid.
    const double cx = (whole_quarter && odd_quarter && cw == ch && (std::uint64_t{w} + h) % 2 == 1)
                          ? cw * (w / 2.0 - 0.5)
                          : cw * (w / 2.0);
    const double cy = ch * h / 2.0;
    const double turn = a * std::numbers::pi / 180.0;
    const double cos_t = std::cos(turn);
    const double sin_t = std::sin(turn);

    double minx = std::numeric_limits<double>::infinity();
    double maxx = -minx;
    double miny = minx;
    double maxy = -minx;
    for (const auto& [px, py] : {std::pair{0.0, 0.0}, std::pair{cw * w, 0.0}, std::pair{0.0, ch * h},
                                 std::pair{cw * w, ch * h}}) {
        const double ddx = (px - cx) * t.x_scale;
        const double ddy = (py - cy) * t.y_scale;
        const double x = ddx * cos_t - ddy * sin_t + cx;
        const double y = ddx * sin_t + ddy * cos_t + cy;
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    const std::int64_t nw = std::max<std::int64_t>(saturating_round<std::int64_t>((maxx - minx) / cw), 1);
    const std::int64_t nh = std::max<std::int64_t>(saturating_round<std::int64_t>((maxy - miny) / ch), 1);
    if (nw > static_cast<std::int64_t>(max_transformed_cells) ||
        nh > static_cast<std::int64_t>(max_transformed_cells / static_cast<std::uint64_t>(nw))) {
        return;
    }
    const std::int64_t ox = saturating_round<std::int64_t>(minx / cw - 1e-7);
    const std::int64_t oy = saturating_round<std::int64_t>(miny / ch - 1e-7);
    const int n = static_cast<int>(
        std::clamp(std::ceil(std::max(1.0 / std::abs(t.x_scale), 1.0 / std::abs(t.y_scale))), 1.0, 8.0));

    const auto cells_count = static_cast<std::size_t>(nw * nh);
    std::vector<Cell> cells(cells_count);
    RegionBits bits((cells_count + 63) / 64, 0);
    bool any_inside = false;
    std::vector<Vote> votes;
    for (std::int64_t row = 0; row < nh; ++row) {
        for (std::int64_t col = 0; col < nw; ++col) {
            votes.clear();
            bool inside = false;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const double px = ((i + 0.5) / n + static_cast<double>(col + ox)) * cw - cx;
                    const double py = ((j + 0.5) / n + static_cast<double>(row + oy)) * ch - cy;
                    const double sc = std::floor(((px * cos_t + py * sin_t) / t.x_scale + cx) / cw + 1e-7);
                    const double sr = std::floor(((py * cos_t - px * sin_t) / t.y_scale + cy) / ch + 1e-7);
                    if (!(sc >= 0.0 && sr >= 0.0 && sc < w && sr < h)) continue;
                    const auto c = static_cast<std::int32_t>(sc);
                    const auto r = static_cast<std::int32_t>(sr);
                    if (!region_contains(base.clip.region, c, r)) continue;
                    inside = true;
                    const std::size_t from = static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c);
                    const Cell& cell = from < base.clip.cells.size() ? base.clip.cells[from] : Cell{};
                    if (!cell.is_filled()) continue;
                    auto vote = std::ranges::find_if(votes, [&cell](const Vote& v) { return v.cell == cell; });
                    if (vote == votes.end()) {
                        votes.push_back(Vote{cell, 1});
                    } else {
                        ++vote->count;
                    }
                }
            }
            if (!inside) continue;
            const auto at = static_cast<std::size_t>(row * nw + col);
            if (std::optional<Cell> won = winner(votes)) cells[at] = *won;
            bits[at / 64] |= std::uint64_t{1} << (at % 64);
            any_inside = true;
        }
    }
    if (!any_inside) return;

    // Characters turn only by whole quarter turns; at any other angle they stay upright.
    if (const std::optional<std::vector<Turn>> steps = turn_steps(t); steps && !steps->empty() && base.clip.font) {
        std::map<GlyphId, GlyphId> turned;
        for (Cell& cell : cells) {
            const std::optional<CellGlyph> glyph = cell.glyph();
            if (!glyph) continue;
            auto [entry, fresh] = turned.try_emplace(glyph->id, glyph->id);
            if (fresh) {
                for (Turn step : *steps) entry->second = turned_glyph(*base.clip.font, entry->second, step);
            }
            cell.set_glyph(CellGlyph{entry->second, glyph->color});
        }
    }
    std::optional<Region> shape =
        region_from_bits(0, 0, static_cast<std::uint32_t>(nw), static_cast<std::uint32_t>(nh), std::move(bits));
    if (!shape) return;

    const std::int32_t nx = clamp_offset(saturating_add(saturating_add(std::int64_t{base.x}, ox), std::int64_t{dx}));
    const std::int32_t ny = clamp_offset(saturating_add(saturating_add(std::int64_t{base.y}, oy), std::int64_t{dy}));
    base.last = t;
    base.dx = dx;
    base.dy = dy;
    p.content = Clip{std::move(cells), base.clip.font, std::move(*shape), static_cast<std::uint32_t>(nw),
                     static_cast<std::uint32_t>(nh)};
    p.transform_base = std::move(base);
    p.x = nx;
    p.y = ny;
    ++s.revision;
    ++s.floating_revision;
}

Clip turn_clip(const Clip& clip, Turn turn) {
    const std::uint32_t w = clip.width;
    const std::uint32_t h = clip.height;
    const bool quarter = turn == Turn::RotateRight || turn == Turn::RotateLeft;
    const std::uint32_t nw = quarter ? h : w;
    const std::uint32_t nh = quarter ? w : h;
    Clip out;
    out.font = clip.font;
    out.width = nw;
    out.height = nh;
    out.cells.reserve(std::size_t{nw} * nh);
    std::map<GlyphId, GlyphId> turned;
    for (std::uint32_t i = 0; i < nh; ++i) {
        for (std::uint32_t j = 0; j < nw; ++j) {
            std::uint32_t c = j;
            std::uint32_t r = i;
            switch (turn) {
                case Turn::FlipHorizontal: c = w - 1 - j; break;
                case Turn::FlipVertical: r = h - 1 - i; break;
                case Turn::RotateRight: c = i; r = h - 1 - j; break;
                case Turn::RotateLeft: c = w - 1 - i; r = j; break;
            }
            const std::size_t from = std::size_t{r} * w + c;
            Cell cell = from < clip.cells.size() ? clip.cells[from] : Cell{};
            if (const std::optional<CellGlyph> glyph = cell.glyph(); glyph && clip.font) {
                auto [entry, fresh] = turned.try_emplace(glyph->id, glyph->id);
                if (fresh) entry->second = turned_glyph(*clip.font, glyph->id, turn);
                cell.set_glyph(CellGlyph{entry->second, glyph->color});
            }
            out.cells.push_back(cell);
        }
    }
    // The shape turns inside its rectangle, and the rectangle moves with the
    // cells it covers, so a shape that does not fill the grid stays on them.
    const Region& from = clip.region;
    out.region = turn_region(from, turn);
    const std::int64_t right_gap = std::int64_t{w} - from.x - from.width;
    const std::int64_t bottom_gap = std::int64_t{h} - from.y - from.height;
    switch (turn) {
        case Turn::FlipHorizontal: out.region.x = static_cast<std::int32_t>(right_gap); break;
        case Turn::FlipVertical: out.region.y = static_cast<std::int32_t>(bottom_gap); break;
        case Turn::RotateRight:
            out.region.x = static_cast<std::int32_t>(bottom_gap);
            out.region.y = from.x;
            break;
        case Turn::RotateLeft:
            out.region.x = from.y;
            out.region.y = static_cast<std::int32_t>(right_gap);
            break;
    }
    return out;
}

// --- Overlay ------------------------------------------------------------

std::optional<FloatingPasteView> floating_paste_layer_view(const Session& s) {
    if (!s.floating) return std::nullopt;
    FloatingPasteView view;
    view.session = &s;
    if (s.live_edit_layer) {
        // Live effects are not run under a floating paste.
        if (*s.live_edit_layer == s.current_layer) {
            view.kind = PasteViewKind::EffectsOnly;
            view.effects = layer_cell_effects(s.document, s.current_layer, s.current_frame, std::nullopt);
        } else {
            view.kind = PasteViewKind::Nothing;
        }
        return view;
    }
    view.kind = PasteViewKind::Composed;
    view.items = layer_items(s.document, s.current_frame, std::nullopt, s.current_layer, nullptr);
    return view;
}

std::optional<Cell> floating_paste_cell(const FloatingPasteView& view, std::int32_t x, std::int32_t y) {
    if (!view.session || !view.session->floating) return std::nullopt;
    const Session& s = *view.session;
    const FloatingPaste& p = *s.floating;
    if (!inside_canvas(s.document, x, y)) return std::nullopt;
    const CellOffset shift = layer_offset(s);
    std::int32_t lx = 0;
    std::int32_t ly = 0;
    if (__builtin_sub_overflow(x, shift.dx, &lx) || __builtin_sub_overflow(y, shift.dy, &ly)) return std::nullopt;
    const Grid* cel = current_cel(s);
    const std::optional<Cell> under = cel ? grid_cell(*cel, lx, ly) : std::nullopt;
    if (!under) return std::nullopt;

    std::optional<Cell> answer;
    bool covered = false;
    const std::int64_t gx = std::int64_t{lx} - p.x;
    const std::int64_t gy = std::int64_t{ly} - p.y;
    const Clip& clip = p.content;
    if (gx >= 0 && gy >= 0 && gx < std::int64_t{clip.width} && gy < std::int64_t{clip.height} &&
        region_contains(clip.region, static_cast<std::int32_t>(gx), static_cast<std::int32_t>(gy))) {
        const std::size_t i = static_cast<std::size_t>(gy) * clip.width + static_cast<std::size_t>(gx);
        Cell cell = i < clip.cells.size() ? clip.cells[i] : Cell{};
        if (const std::optional<CellGlyph> glyph = cell.glyph();
            glyph && s.big_text_point && s.colour_picks[static_cast<std::size_t>(ColourSlot::Glyph)]) {
            // The pending pick will take the next palette index.
            cell.set_glyph(CellGlyph{glyph->id, static_cast<ColorId>(s.document.palette.size())});
        }
        if (cell.is_filled()) {
            covered = true;
            if (cell == *under) return std::nullopt;
            answer = cell;
        }
    }
    if (!covered && p.kind == FloatingKind::Lifted && p.lifted_from && region_contains(*p.lifted_from, lx, ly) &&
        under->is_filled()) {
        answer = Cell{};
    }
    if (!answer) return std::nullopt;
    switch (view.kind) {
        case PasteViewKind::Composed:
            return compose_cell(s.document, view.items, s.current_frame, CellPos{x, y},
                                CellOverride{s.current_layer, *answer});
        case PasteViewKind::EffectsOnly: return view.effects ? apply_cell_effects(*view.effects, *answer) : *answer;
        case PasteViewKind::Nothing: return std::nullopt;
    }
    text::fail();
}

}  // namespace quillmere::core
