/*
 * Keeps the current font's glyphs as page textures and answers where one glyph lies in its page. A
 * request enters at glyph_texture, which first refreshes the cache against the pass number and the
 * font, renders the page if its texture is missing, and gives the slot the painting functions draw
 * from. Glyph i lies on page i / per in slot i % per, with per = columns * rows, so a new page
 * layout makes the stored pages useless. The grid navigation at the end shares no state with the
 * cache: it drains queued keys into a selection and a first visible row.
 */
#include "quillmere_app/glyphs/glyphs.hpp"

#include "quillmere_app/glyphs/painting.hpp"

#include <algorithm>
#include <cmath>
#include <format>
#include <limits>

#include "quillmere_core/grid.hpp"
#include "quillmere_render/render.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

using core::Font;
using core::Glyph;

// A half-open range of positions in font.glyphs; equal ends mean an empty run.
struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};

// This is 0 while the font does not fit, since rows is 0 then, so callers test cache.fits before
// dividing by it.
std::uint64_t per_page(const GlyphCache& cache) { return std::uint64_t{cache.columns} * cache.rows; }

// Both ends are cut to the glyph count: with 300 glyphs and 256 per page, page 1 is 256 to 300 and
// page 2 the empty run 300 to 300, by which update_glyph_pages knows that a page has gone.
Run page_run(const Font& font, std::uint64_t page, std::uint64_t per) {
    const std::uint64_t count = font.glyphs.size();
    return {static_cast<std::size_t>(std::min(count, page * per)),
            static_cast<std::size_t>(std::min(count, page * per + per))};
}

// Shared storage settles the question without comparing pixels; contents are compared only when
// both handles hold a bitmap.
bool same_bitmap(const core::SharedBitmap& a, const core::SharedBitmap& b) {
    if (a.shares_with(b)) return true;
    return a && b && *a == *b;
}

// Covers what a page stores of a glyph: its pixels, and the id and character its labels are made
// from.
bool same_glyph(const Glyph& a, const Glyph& b) {
    return a.id == b.id && a.character == b.character && same_bitmap(a.bitmap, b.bitmap);
}

std::vector<GlyphLabels> run_labels(const Font& font, Run run) {
    std::vector<GlyphLabels> labels;
    labels.reserve(run.size());
    for (std::size_t i = run.begin; i < run.end; ++i) labels.push_back(glyph_labels(font.glyphs[i]));
    return labels;
}

// Frees the texture but leaves the page entry and its labels, so the next glyph_texture call
// renders the page again.
void drop_page(GlyphPage& page, ui::Textures& textures) {
    if (page.texture) textures.destroy(*page.texture);
    page.texture.reset();
}

void remove_all(GlyphCache& cache, ui::Textures& textures) {
    for (auto& [number, page] : cache.pages) drop_page(page, textures);
    cache.pages.clear();
}

// The result holds size * 4 bytes in any case; without a bitmap, or past the end of a short one,
// the pixels stay transparent.
std::vector<std::uint8_t> glyph_pixels(const Glyph& glyph, std::size_t size) {
    std::vector<std::uint8_t> rgba(size * 4, 0);
    if (!glyph.bitmap) return rgba;
    const core::Bitmap& bits = *glyph.bitmap;
    for (std::size_t i = 0; i < size && i < bits.size(); ++i)
        if (bits[i]) std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, std::uint8_t{255});
    return rgba;
}

// The glyph's texture region in the rectangle: scaled by whole physical
// pixels when at least one fits, else shrunk to fit; centred.
void paint_glyph_in(ui::Painter& painter, const GlyphSlot& slot, const Font& font, ui::Rect rect, ui::Rgba colour,
                    float ppp) {
    const ui::Rect drawn = glyph_paint_rect(rect, font.cell_width, font.cell_height, ppp);
    painter.image(slot.texture, drawn, slot.uv_min, slot.uv_max, colour);
}

}  // namespace

void paint_glyph_texture(ui::Painter& painter, const GlyphSlot& slot, const Font& font, ui::Rect rect,
                         ui::Rgba colour, float pixels_per_point) {
    paint_glyph_in(painter, slot, font, rect, colour, pixels_per_point);
}

GlyphLabels glyph_labels(const Glyph& glyph) { return {glyph_tooltip_text(glyph), glyph_char_text(glyph)}; }

void refresh_glyph_cache(GlyphCache& cache, const GlyphPass& pass, const core::FontHandle& font) {
    ui::Textures& textures = *pass.textures;
    if (pass.pass != cache.last_pass) {
        cache.last_pass = pass.pass;
        // Pages used in this pass or the one before survive: in pass 10 keep_from is 9, and a page
        // last used in pass 8 goes. Pass 0 is set apart because the unsigned subtraction would
        // wrap.
        const std::uint64_t keep_from = pass.pass == 0 ? 0 : pass.pass - 1;
        for (auto it = cache.pages.begin(); it != cache.pages.end();) {
            if (it->second.last_used < keep_from) {
                drop_page(it->second, textures);
                it = cache.pages.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Compares handles, not contents; a new handle with equal glyphs costs one walk through
    // update_glyph_pages, which then changes nothing.
    const bool changed = !cache.font || !cache.font->shares_with(font);
    const std::uint32_t max = textures.max_side();
    const std::uint32_t cw = font->cell_width;
    const std::uint32_t ch = font->cell_height;
    // With a largest side of 100 and cells 32 wide, 3 fit; with 2048 and cells 8 wide, 256 would
    // fit and the cap leaves 16.
    const std::uint32_t columns = std::min(max / cw, max_page_side);
    const bool fits = cw <= max && ch <= max;
    const std::uint32_t rows = fits ? std::min(max / ch, max_page_side) : 0;
    const bool same_cell = cache.font && (*cache.font)->cell_width == cw && (*cache.font)->cell_height == ch;
    if (same_cell && cache.fits && fits && cache.columns == columns && cache.rows == rows) {
        if (changed) update_glyph_pages(cache, pass, *font, columns, rows);
    } else if (!(same_cell && !cache.fits && !fits)) {
        // Another layout or the first font: old slot positions no longer hold. If the same cell
        // size did not fit before and does not now, neither branch runs, as there are no pages to
        // drop.
        remove_all(cache, textures);
        cache.fits = fits;
        cache.columns = columns;
        cache.rows = rows;
    }
    // This comes last because update_glyph_pages compares the new font with the one still held
    // here.
    if (changed) cache.font = font;
}

// Compares each cached page's run in the old and new font, position by position, and picks the
// least work: nothing, one glyph's upload, or a fresh render. The page layout must be the one the
// pages were built with.
void update_glyph_pages(GlyphCache& cache, const GlyphPass& pass, const Font& font, std::uint32_t columns,
                        std::uint32_t rows) {
    if (!cache.font) return;
    const Font& old = **cache.font;
    const std::uint64_t per = std::uint64_t{columns} * rows;
    for (auto it = cache.pages.begin(); it != cache.pages.end();) {
        GlyphPage& page = it->second;
        const Run before = page_run(old, it->first, per);
        const Run after = page_run(font, it->first, per);
        if (after.size() == 0) {
            drop_page(page, *pass.textures);
            it = cache.pages.erase(it);
            continue;
        }
        const bool same_length = before.size() == after.size();
        std::size_t differing = 0;
        std::size_t d = 0;
        bool names_differ = !same_length;
        if (same_length)
            for (std::size_t k = 0; k < after.size(); ++k) {
                const Glyph& a = old.glyphs[before.begin + k];
                const Glyph& b = font.glyphs[after.begin + k];
                if (same_glyph(a, b)) continue;
                ++differing;
                // Read only when exactly one glyph differs, so the last position written is that
                // glyph's.
                d = k;
                if (a.id != b.id || a.character != b.character) names_differ = true;
            }
        if (same_length && differing == 0) {
            ++it;
            continue;
        }
        if (same_length && differing == 1) {
            if (page.texture) {
                const std::size_t size = std::size_t{font.cell_width} * font.cell_height;
                const auto pixels = glyph_pixels(font.glyphs[after.begin + d], size);
                // The pixel corner of slot d: with 8 x 12 cells in 16 columns, d = 18 is column 2,
                // row 1, so x = 16 and y = 12.
                const auto x = static_cast<std::uint32_t>(font.cell_width * (d % columns));
                const auto y = static_cast<std::uint32_t>(font.cell_height * (d / columns));
                pass.textures->update(*page.texture, x, y, font.cell_width, font.cell_height, pixels);
            }
        } else {
            drop_page(page, *pass.textures);  // rendered again at its next use
        }
        // Needed for dropped textures too, since glyph_texture fills labels only for a newly
        // inserted page.
        if (names_differ) page.labels = run_labels(font, after);
        ++it;
    }
}

// Gives nothing when a cell exceeds the largest texture, the index is past the font's end, or
// rendering fails. Ask again in each pass that paints the glyph: the call renews last_used, and a
// page left out is soon destroyed with its texture.
std::optional<GlyphSlot> glyph_texture(GlyphCache& cache, const GlyphPass& pass, const core::FontHandle& font,
                                       std::size_t index) {
    refresh_glyph_cache(cache, pass, font);
    if (!cache.fits || index >= font->glyphs.size()) return std::nullopt;
    const std::uint64_t per = per_page(cache);
    const std::uint64_t number = index / per;
    const auto slot = static_cast<std::uint32_t>(index % per);
    const Run run = page_run(*font, number, per);
    auto [it, inserted] = cache.pages.try_emplace(number);
    GlyphPage& page = it->second;
    if (inserted) page.labels = run_labels(*font, run);
    page.last_used = cache.last_pass;
    if (!page.texture) {
        // The page is drawn as an ordinary grid with one glyph per cell in row order; on a short
        // last page the remaining cells stay as new_grid made them.
        core::Grid grid = core::new_grid(cache.columns, cache.rows);
        for (std::size_t k = 0; k < run.size(); ++k) {
            core::Cell cell;
            cell.set_glyph(core::CellGlyph{font->glyphs[run.begin + k].id, 0});
            core::set_grid_cell(grid, static_cast<std::int32_t>(k % cache.columns),
                                static_cast<std::int32_t>(k / cache.columns), cell);
        }
        const core::Palette white{core::Rgb{255, 255, 255}};
        auto picture = render::render_cells(grid, *font, white, render::RenderOptions{1, false});
        if (!picture) return std::nullopt;
        page.texture = pass.textures->create(picture->width, picture->height, picture->pixels, glyph_texture_options,
                                             "glyphs");
    }
    const auto c = static_cast<float>(cache.columns);
    const auto r = static_cast<float>(cache.rows);
    const auto column = static_cast<float>(slot % cache.columns);
    const auto row = static_cast<float>(slot / cache.columns);
    // Fractions of the whole page, even when it is partly filled: slot 18 of 16 x 16 runs from
    // (2/16, 1/16) to (3/16, 2/16).
    return GlyphSlot{*page.texture, {column / c, row / r}, {(column + 1) / c, (row + 1) / r}};
}

// The pointer leads into the page's label vector, so it ends with the next renewal of those labels
// or the page's removal. Null means that the page is not cached.
const GlyphLabels* cached_glyph_labels(const GlyphCache& cache, std::size_t index) {
    if (!cache.fits) return nullptr;
    const std::uint64_t per = per_page(cache);
    const auto it = cache.pages.find(index / per);
    if (it == cache.pages.end()) return nullptr;
    const std::uint64_t slot = index % per;
    if (slot >= it->second.labels.size()) return nullptr;
    return &it->second.labels[slot];
}

void release_glyph_cache(GlyphCache& cache, ui::Textures& textures) { remove_all(cache, textures); }

// Without a palette, or with either colour past its end, the cell becomes a bordered box instead
// of reading outside the palette.
void paint_cell(GlyphCache& cache, const GlyphPass& pass, ui::Painter& painter, const core::FontHandle& font,
                const core::Palette* palette, CellLook look, ui::Rect rect, float ppp) {
    constexpr float radius = 3.0f;
    if (look.kind == convert::ShadeKind::nothing) {
        painter.rect(rect, radius, WINDOW_FILL, std::nullopt);
        return;
    }
    if (palette && look.glyph_colour < palette->size() && look.background < palette->size()) {
        const core::Rgb bg = (*palette)[look.background];
        painter.rect(rect, radius, ui::Rgba::opaque(bg), std::nullopt);
        if (look.kind != convert::ShadeKind::glyph) return;
        // From here a glyph id the font lacks, or a missing texture, leaves just the background
        // already painted.
        const auto at = font->ids.find(look.glyph);
        if (at == font->ids.end()) return;
        const auto slot = glyph_texture(cache, pass, font, at->second);
        if (!slot) return;
        const core::Rgb fg = (*palette)[look.glyph_colour];
        const ui::Rect inner{{rect.min.x + 3, rect.min.y + 3}, {rect.max.x - 3, rect.max.y - 3}};
        paint_glyph_in(painter, *slot, *font, inner, ui::Rgba::opaque(fg), ppp);
        return;
    }
    painter.rect(rect, radius, WIDGET_FILL, std::nullopt);
    const ui::Rect inset{{rect.min.x + 0.5f, rect.min.y + 0.5f}, {rect.max.x - 0.5f, rect.max.y - 0.5f}};
    painter.rect(inset, radius, std::nullopt, ui::Stroke{1.0f, BORDER});
}

// Regroups only when ids, characters or their order change; an edit of pixels alone keeps the
// groups.
void glyph_grid_list(GlyphGridNav& grid, const Font& font) {
    auto key_of = [](const Glyph& g) { return std::pair{g.id, g.character.value_or(no_code_point)}; };
    if (grid.keys && grid.keys->size() == font.glyphs.size() &&
        std::equal(grid.keys->begin(), grid.keys->end(), font.glyphs.begin(),
                   [&](const auto& k, const Glyph& g) { return k == key_of(g); }))
        return;
    std::vector<std::pair<core::GlyphId, char32_t>> keys;
    keys.reserve(font.glyphs.size());
    for (const Glyph& g : font.glyphs) keys.push_back(key_of(g));
    grid.keys = std::move(keys);
    grid.groups = core::glyphs_by_category(font);
}

// Plays the queued keys in order, starting at fallback when nothing is selected. columns must be
// at least 1, because rows come from a division by it.
GridChoice move_glyph_grid_selection(GlyphGridNav& grid, std::uint64_t fallback, std::uint64_t columns,
                                     std::uint64_t glyph_count, std::uint64_t visible_rows) {
    // Empties the queue at once, so keys queued behind a Choose are discarded by its early return.
    const std::vector<GridKey> keys = std::exchange(grid.queued, {});
    if (keys.empty()) return {};
    const std::uint64_t last = glyph_count == 0 ? 0 : glyph_count - 1;
    std::uint64_t current = std::min(last, grid.selection.value_or(fallback));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) current = std::min(last, current);
        if (keys[i] == GridKey::Choose) {
            grid.selection = current;
            return {true, current};
        }
        std::optional<std::uint64_t> target;
        switch (keys[i]) {
        case GridKey::Left:
            if (current > 0) target = current - 1;
            break;
        case GridKey::Right: target = current + 1; break;
        case GridKey::Up:
            if (current >= columns) target = current - columns;
            break;
        default: target = current + columns; break;
        }
        // A move past the end is ignored, not shortened: with 20 glyphs in 8 columns, Down from 11
        // reaches 19, but from 13 it would reach 21 and stays.
        if (target && *target < glyph_count) current = *target;
        grid.selection = current;
        const std::uint64_t row = current / columns;
        // Scrolls no further than needed: with rows 2 to 5 visible, row 6 makes the first visible
        // row 6 - 4 + 1 = 3.
        if (row < grid.first_visible_row) grid.first_visible_row = row;
        else if (row >= grid.first_visible_row + visible_rows) grid.first_visible_row = row - visible_rows + 1;
        // Set after a blocked move as well, so the selection is brought back into view.
        grid.scroll = true;
    }
    return {};
}

}  // namespace quillmere::app
