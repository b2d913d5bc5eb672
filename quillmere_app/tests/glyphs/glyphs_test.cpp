// The glyph cache: page layout, the sweep of unused pages, mending a page in
// place after a font change, paint_cell and the glyph grids' helpers.
#include <gtest/gtest.h>

#include "quillmere_app/glyphs/glyphs.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_app/tests/recording_textures.hpp"

namespace quillmere::app {
namespace {

using testing::RecordingTextures;
using Kind = RecordingTextures::Kind;

// A font of `count` glyphs with ids from 1, characters from 'A'.
core::FontHandle font_of(std::uint32_t width, std::uint32_t height, std::uint32_t count) {
    core::FontHandle font = *core::new_font(width, height);
    for (std::uint32_t i = 0; i < count; ++i) {
        core::Bitmap bits(std::size_t{width} * height, 0);
        bits[i % bits.size()] = 1;
        EXPECT_TRUE(core::insert_font_glyph(font, i + 1, char32_t('A' + i), std::move(bits)));
    }
    return font;
}

// A new font object with glyph `index` changed by `change`.
template <class Change>
core::FontHandle changed(const core::FontHandle& font, std::size_t index, Change change) {
    core::FontHandle copy = font;
    change(copy.make_private().glyphs[index]);
    return copy;
}

struct CacheFixture {
    RecordingTextures gpu;
    GlyphCache cache;
    GlyphPass pass{&gpu, 1};
    std::optional<GlyphSlot> ask(const core::FontHandle& font, std::size_t index) {
        return glyph_texture(cache, pass, font, index);
    }
};

TEST(GlyphCache, PageLayoutFollowsTheTextureLimit) {
    CacheFixture f;
    const core::FontHandle font = font_of(8, 16, 300);
    f.gpu.side = 2048;
    ASSERT_TRUE(f.ask(font, 0));
    EXPECT_EQ(std::pair(f.cache.columns, f.cache.rows), std::pair(16u, 16u));
    ASSERT_EQ(f.gpu.calls.size(), 1u);
    EXPECT_EQ(f.gpu.calls[0].name, "glyphs");
    EXPECT_EQ(std::pair(f.gpu.calls[0].width, f.gpu.calls[0].height), std::pair(128u, 256u));
    EXPECT_EQ(f.gpu.calls[0].options, glyph_texture_options);

    CacheFixture small;
    small.gpu.side = 100;
    const auto slot = small.ask(font, 75);
    ASSERT_TRUE(slot);
    EXPECT_EQ(std::pair(small.cache.columns, small.cache.rows), std::pair(12u, 6u));
    EXPECT_TRUE(small.cache.pages.contains(1));
    EXPECT_FLOAT_EQ(slot->uv_min.x, 0.25f);
    EXPECT_FLOAT_EQ(slot->uv_min.y, 0.0f);
    EXPECT_NEAR(slot->uv_max.x, 0.3333f, 1e-4);
    EXPECT_NEAR(slot->uv_max.y, 0.1667f, 1e-4);
    // Past the last glyph, and a cell that no texture can hold.
    EXPECT_FALSE(small.ask(font, 300));
    CacheFixture tiny;
    tiny.gpu.side = 48;
    EXPECT_FALSE(tiny.ask(font_of(64, 64, 2), 0));
    EXPECT_TRUE(tiny.cache.pages.empty());
    EXPECT_EQ(cached_glyph_labels(tiny.cache, 0), nullptr);
}

TEST(GlyphCache, PagesUnusedForTwoPassesAreDropped) {
    CacheFixture f;
    const core::FontHandle font = font_of(8, 8, 300);
    f.pass.pass = 7;
    f.ask(font, 0);
    f.pass.pass = 8;
    refresh_glyph_cache(f.cache, f.pass, font);
    EXPECT_TRUE(f.cache.pages.contains(0));
    f.pass.pass = 9;
    refresh_glyph_cache(f.cache, f.pass, font);
    EXPECT_FALSE(f.cache.pages.contains(0));
    EXPECT_EQ(f.gpu.of(Kind::Destroy).size(), 1u);
}

TEST(GlyphCache, OneChangedGlyphIsUploadedAlone) {
    CacheFixture f;
    const core::FontHandle font = font_of(8, 8, 20);
    f.ask(font, 0);
    const ui::TextureId page = *f.cache.pages.at(0).texture;
    f.gpu.calls.clear();
    // New pixels: glyph 17 alone, at its slot (17 mod 16, 17 / 16), labels kept.
    const core::FontHandle inked = changed(font, 17, [](core::Glyph& g) { g.bitmap = core::SharedBitmap(core::Bitmap(64, 1)); });
    f.ask(inked, 0);
    ASSERT_EQ(f.gpu.calls.size(), 1u);
    EXPECT_EQ(f.gpu.calls[0].kind, Kind::Update);
    EXPECT_EQ(f.gpu.calls[0].id, page);
    EXPECT_EQ(std::tie(f.gpu.calls[0].x, f.gpu.calls[0].y, f.gpu.calls[0].width), std::tuple(8u, 8u, 8u));
    EXPECT_EQ(cached_glyph_labels(f.cache, 17)->text, "R");
    f.gpu.calls.clear();
    // A new character with the same bitmap: the label changes and the glyph
    // is uploaded again.
    const core::FontHandle renamed = changed(inked, 17, [](core::Glyph& g) { g.character = U'é'; });
    f.ask(renamed, 0);
    EXPECT_EQ(f.gpu.of(Kind::Update).size(), 1u);
    EXPECT_EQ(cached_glyph_labels(f.cache, 17)->text, "é");
    EXPECT_EQ(cached_glyph_labels(f.cache, 17)->tooltip, "Glyph é");
    f.gpu.calls.clear();
    // Two glyphs changed: the page is rendered again at its next use.
    const core::FontHandle two = changed(changed(renamed, 1, [](core::Glyph& g) { g.id = 500; }), 2,
                                         [](core::Glyph& g) { g.id = 501; });
    refresh_glyph_cache(f.cache, f.pass, two);
    EXPECT_FALSE(f.cache.pages.at(0).texture);
    f.ask(two, 1);
    EXPECT_EQ(f.gpu.of(Kind::Create).size(), 1u);
}

TEST(GlyphCache, GlyphsAddedOrRemovedAtTheEnd) {
    CacheFixture f;
    f.gpu.side = 32;  // 4 x 4 glyphs a page
    const core::FontHandle font = font_of(8, 8, 16);
    f.ask(font, 0);
    f.gpu.calls.clear();
    // The only page was full: a glyph appended changes nothing on it.
    core::FontHandle more = font;
    ASSERT_TRUE(core::insert_font_glyph(more, 99, U'z', core::Bitmap(64, 1)));
    refresh_glyph_cache(f.cache, f.pass, more);
    EXPECT_TRUE(f.cache.pages.at(0).texture);
    EXPECT_TRUE(f.gpu.calls.empty());
    // Appending to a short last page drops its texture.
    f.ask(more, 16);
    core::FontHandle again = more;
    ASSERT_TRUE(core::insert_font_glyph(again, 100, U'y', core::Bitmap(64, 1)));
    refresh_glyph_cache(f.cache, f.pass, again);
    EXPECT_FALSE(f.cache.pages.at(1).texture);
    // A font without glyphs for a page removes it; another cell size drops all.
    refresh_glyph_cache(f.cache, f.pass, font);
    EXPECT_FALSE(f.cache.pages.contains(1));
    refresh_glyph_cache(f.cache, f.pass, font_of(8, 16, 16));
    EXPECT_TRUE(f.cache.pages.empty());
}

TEST(GlyphCache, PaintCellLooks) {
    CacheFixture f;
    const core::FontHandle font = font_of(8, 8, 4);
    const core::Palette palette{{0, 0, 0}, {200, 10, 10}, {10, 200, 10}};
    const ui::Rect rect{{0, 0}, {30, 30}};
    auto paint = [&](CellLook look, const core::Palette* p) {
        ui::RecordingPainter painter;
        paint_cell(f.cache, f.pass, painter, font, p, look, rect, 1.0f);
        return painter.calls;
    };
    const auto nothing = paint({convert::ShadeKind::nothing, 1, 0, 0}, &palette);
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_EQ(std::get<ui::RectCall>(nothing[0]).fill, ui::Rgba::opaque(22, 27, 34));
    const auto background = paint({convert::ShadeKind::background, 1, 1, 2}, &palette);
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(std::get<ui::RectCall>(background[0]).fill, ui::Rgba::opaque(10, 200, 10));
    EXPECT_EQ(std::get<ui::RectCall>(background[0]).radius, 3.0f);
    // A glyph: scaled by a whole 3 into the rectangle less 3 points a side.
    const auto glyph = paint({convert::ShadeKind::glyph, 2, 1, 0}, &palette);
    ASSERT_EQ(glyph.size(), 2u);
    const auto& image = std::get<ui::ImageCall>(glyph[1]);
    EXPECT_EQ(image.tint, ui::Rgba::opaque(200, 10, 10));
    EXPECT_EQ(image.rect, (ui::Rect{{3, 3}, {27, 27}}));
    // An index past the palette: the neutral box with its border.
    const auto neutral = paint({convert::ShadeKind::background, 1, 1, 9}, &palette);
    ASSERT_EQ(neutral.size(), 2u);
    EXPECT_EQ(std::get<ui::RectCall>(neutral[0]).fill, ui::Rgba::opaque(28, 35, 44));
    EXPECT_EQ(std::get<ui::RectCall>(neutral[1]).stroke, (ui::Stroke{1.0f, ui::Rgba::opaque(40, 48, 57)}));
}

TEST(GlyphGrid, ListIsRebuiltOnlyForNewGlyphsOrCharacters) {
    GlyphGridNav grid;
    const core::FontHandle font = font_of(8, 8, 3);
    glyph_grid_list(grid, *font);
    ASSERT_TRUE(grid.keys);
    grid.groups.clear();
    const core::FontHandle inked = changed(font, 0, [](core::Glyph& g) { g.bitmap = core::SharedBitmap(core::Bitmap(64, 1)); });
    glyph_grid_list(grid, *inked);
    EXPECT_TRUE(grid.groups.empty());  // bitmaps alone: kept
    glyph_grid_list(grid, *changed(font, 0, [](core::Glyph& g) { g.character.reset(); }));
    EXPECT_FALSE(grid.groups.empty());
    EXPECT_EQ((*grid.keys)[0].second, no_code_point);
}

TEST(GlyphGrid, KeyboardNavigation) {
    struct Case {
        const char* name;
        std::uint64_t from;
        std::vector<GridKey> keys;
        GridChoice answer;
        std::uint64_t selection;
    };
    using enum GridKey;
    const std::vector<Case> cases{
        {"up from the first row stays", 5, {Up}, {}, 5},
        {"down from the last row stays", 20, {Down}, {}, 20},
        {"right from the last glyph stays", 24, {Right}, {}, 24},
        {"left, left, choose", 3, {Left, Left, Choose, Right}, {true, 1}, 1},
        {"left at the first stays", 0, {Left}, {}, 0},
    };
    for (const Case& c : cases) {
        GlyphGridNav grid;
        grid.selection = c.from;
        grid.queued = c.keys;
        const GridChoice got = move_glyph_grid_selection(grid, 0, 10, 25, 2);
        EXPECT_EQ(std::pair(got.chosen, got.position), std::pair(c.answer.chosen, c.answer.position)) << c.name;
        EXPECT_EQ(grid.selection, c.selection) << c.name;
        EXPECT_TRUE(grid.queued.empty()) << c.name;
    }
    // Moving below the visible rows scrolls them.
    GlyphGridNav grid;
    grid.queued = {Down, Down};
    move_glyph_grid_selection(grid, 2, 10, 25, 2);
    EXPECT_EQ(grid.selection, 22u);
    EXPECT_EQ(grid.first_visible_row, 1u);
    EXPECT_TRUE(grid.scroll);
}

}  // namespace
}  // namespace quillmere::app
