// Composing frames into planes: stacking, opacity runs, groups and hidden
// layers, motion, effects, and tiles that match the whole frame.
#include <gtest/gtest.h>

#include <string>

#include "layer_fixtures.hpp"
#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/op.hpp"

namespace quillmere::core {
namespace {

using fixtures::background_of;
using fixtures::char_font;
using fixtures::Entry;
using fixtures::glyph_of;
using fixtures::layered_document;
using fixtures::put;

// Glyphs 1 "┌", 2 "┐", 3 "┘", 4 "└", 5 "a", 6 "b".
FontHandle test_font() { return char_font(2, 2, {U'┌', U'┐', U'┘', U'└', U'a', U'b'}); }

ComposeRect whole(const Document& d) { return {0, 0, d.width, d.height}; }

// A null cache makes this the plain path, which the tile tests compare against the cached one. A
// refused frame is recorded as a failure and comes back as an empty list, so check the size before
// indexing wherever a refusal is possible.
std::vector<Plane> planes_of(const Document& d, std::uint64_t frame = 0, std::optional<std::size_t> root = {},
                             std::optional<std::size_t> raw = {}) {
    std::optional<std::vector<Plane>> planes = compose_frame(d, frame, whole(d), root, raw, nullptr);
    EXPECT_TRUE(planes);
    return planes.value_or(std::vector<Plane>{});
}

// value() throws where grid_cell has nothing to give, so a wrong position in a test cannot pass
// for an empty cell.
Cell at(const Plane& plane, std::int32_t x, std::int32_t y) { return grid_cell(plane.grid, x, y).value(); }

// Keeps the order of the planes, bottom first, so a single comparison checks the number of planes,
// their order and their strengths.
std::vector<std::uint8_t> opacities(const std::vector<Plane>& planes) {
    std::vector<std::uint8_t> out;
    for (const Plane& p : planes) out.push_back(p.opacity);
    return out;
}

// Starts from the defaults of the kind and overwrites the given rows, so rows that are not named
// keep their default. The false and 0 write the fixed value of a row and not a key at a frame. A
// row that refuses its value fails the test here instead of leaving a default unnoticed.
EffectInstance effect(EffectKind kind, std::initializer_list<std::pair<std::size_t, ParamValue>> values) {
    EffectInstance e = default_effect_params(kind);
    for (const auto& [row, value] : values) EXPECT_TRUE(set_effect_param(e, row, false, 0, value));
    return e;
}

EffectInstance replace_color(ColorId from, ColorId to) {
    return effect(EffectKind::ReplaceColor, {{0, ColorParam{from}}, {1, ColorParam{to}}});
}

// Three columns, three outcomes. In column 0 the top glyph replaces the lowest glyph but keeps
// ground 7; in column 1 the ground 3 of the middle layer covers both glyph and ground; column 2
// has nothing above it and comes through as it was put.
TEST(ComposeFrame, StacksGlyphsOverBackgroundsAndHidesWhatLiesBelow) {
    // Bottom first: a background with a glyph, a background, a glyph alone.
    Document d = layered_document(3, 1, test_font(), {{}, {}, {}});
    put(d, 0, 0, 0, 0, Cell(CellGlyph{5, 1}, 7));
    put(d, 0, 0, 1, 0, Cell(CellGlyph{5, 1}, 7));
    put(d, 0, 0, 2, 0, glyph_of(5));
    put(d, 1, 0, 1, 0, background_of(3));
    put(d, 2, 0, 0, 0, glyph_of(6, 2));
    const std::vector<Plane> planes = planes_of(d);
    ASSERT_EQ(planes.size(), 1u) << "opaque layers flatten into one plane";
    EXPECT_EQ(planes[0].opacity, 100);
    EXPECT_EQ(at(planes[0], 0, 0), Cell(CellGlyph{6, 2}, 7)) << "the glyph on the background below";
    EXPECT_EQ(at(planes[0], 1, 0), background_of(3)) << "the background hides the glyph below";
    EXPECT_EQ(at(planes[0], 2, 0), glyph_of(5));
    EXPECT_EQ(planes[0].grid.filled(), 3u);
}

// Callers can rely on at least one plane of the right size, even when there is nothing to show.
// The layer does hold a glyph, so the empty grid comes from the hidden flag and not from an empty
// cel.
TEST(ComposeFrame, WithoutVisibleLayersGivesOneEmptyPlane) {
    Document d = layered_document(2, 2, test_font(), {{}});
    put(d, 0, 0, 0, 0, glyph_of(5));
    d.layers[0].visible = false;
    const std::vector<Plane> planes = planes_of(d);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].opacity, 100);
    EXPECT_EQ(planes[0].grid.filled(), 0u);
    EXPECT_EQ(planes[0].grid.width(), 2u);
}

// One row of the run table. Entries give depth and whether the layer is a group, and members stand
// before the group that holds them. The opacity list must be as long as the entries, since both
// are read with the same index.
struct OpacityCase {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::int32_t> opacity;  // per entry, bottom first
    std::vector<std::uint8_t> planes;   // bottom first
};

TEST(ComposeFrame, CutsTheLayersIntoRunsByOpacity) {
    // The strength of a plane is the product along the chain of groups: a member at 80 in a group
    // at 50 gives 80 * 50 / 100 = 40, its opaque neighbour 50. Opaque members of a translucent
    // group share one plane, while two separate layers at 50 stay two planes, because merging them
    // would lose the blend of the upper one over the lower. Anything whose product is 0 yields no
    // plane at all.
    const OpacityCase cases[] = {
        {"A 100 over B 50 over C 100", {{}, {}, {}}, {100, 50, 100}, {100, 50, 100}},
        {"translucent neighbours are blended one by one", {{}, {}}, {50, 50}, {50, 50}},
        {"a layer at 0 takes no part", {{}, {}, {}}, {100, 0, 100}, {100}},
        {"a group at 50 over two opaque members", {{1}, {1}, {0, true}}, {100, 100, 50}, {50}},
        {"one member at 80", {{1}, {1}, {0, true}}, {100, 80, 50}, {50, 40}},
        {"every layer inside a group at 0 is left out", {{}, {1}, {0, true}}, {100, 100, 0}, {100}},
        {"opaque layers around a group", {{}, {1}, {1}, {0, true}, {}}, {100, 100, 100, 50, 100}, {100, 50, 100}},
    };
    for (const OpacityCase& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = layered_document(1, 1, test_font(), c.entries);
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            d.layers[i].settings.opacity.static_value = c.opacity[i];
            // Groups carry no cells of their own, so only the plain layers get a glyph. They all
            // use the same cell, so the layers truly overlap.
            if (!c.entries[i].group) put(d, i, 0, 0, 0, glyph_of(5));
        }
        EXPECT_EQ(opacities(planes_of(d)), c.planes);
    }
}

TEST(ComposeFrame, KeepsStackingOrderInsideATranslucentGroup) {
    // Group 50 % over [member 80 % (top), member 100 %]; the top member's
    // glyph is in its own plane above the other's.
    Document d = layered_document(1, 1, test_font(), {{1}, {1}, {0, true}});
    d.layers[2].settings.opacity.static_value = 50;
    d.layers[1].settings.opacity.static_value = 80;
    put(d, 1, 0, 0, 0, glyph_of(6));
    put(d, 0, 0, 0, 0, Cell(CellGlyph{5, 1}, 4));
    const std::vector<Plane> planes = planes_of(d);
    // The strengths are 100 * 50 / 100 = 50 for the lower member and 80 * 50 / 100 = 40 for the
    // upper. Being in separate planes, the upper glyph does not pick up ground 4, as it would if
    // both were flattened into one grid.
    ASSERT_EQ(opacities(planes), (std::vector<std::uint8_t>{50, 40}));
    EXPECT_EQ(at(planes[0], 0, 0), Cell(CellGlyph{5, 1}, 4));
    EXPECT_EQ(at(planes[1], 0, 0), glyph_of(6));
}

// With a root given, composing stops at that root: its own position, opacity and effects count,
// those of the groups around it do not. The hidden flag is ignored for the root itself but still
// obeyed for what lies inside it.
TEST(ComposeFrame, ComposesASubtreeWithItsRootsSettingsOnly) {
    // Bottom first: member (depth 2), inner group (depth 1, hidden),
    // outer group (depth 0, shifted right by 1, 50 %), a top layer.
    Document d = layered_document(4, 1, test_font(), {{2}, {1, true}, {0, true}, {}});
    put(d, 0, 0, 0, 0, glyph_of(5, 2));
    put(d, 3, 0, 3, 0, glyph_of(6));
    d.layers[1].visible = false;
    d.layers[1].settings.position.static_value = {1, 0};
    d.layers[1].settings.opacity.static_value = 60;
    d.layers[1].settings.effects.push_back(replace_color(2, 3));
    // These values are chosen to show up if they leak into the subtree: the glyph would land on
    // column 1 + 2 = 3 instead of 1, and the opacity would be 60 * 50 / 100 = 30 instead of 60.
    d.layers[2].settings.position.static_value = {2, 0};
    d.layers[2].settings.opacity.static_value = 50;

    // The whole frame: the hidden group hides its member.
    std::vector<Plane> planes = planes_of(d);
    ASSERT_EQ(planes.size(), 1u);
    // The one filled cell belongs to the top layer, which lies outside both groups.
    EXPECT_EQ(planes[0].grid.filled(), 1u);

    // The hidden group alone: its own shift, opacity and effect; not the outer group's.
    planes = planes_of(d, 0, std::size_t{1});
    ASSERT_EQ(opacities(planes), (std::vector<std::uint8_t>{60}));
    EXPECT_EQ(at(planes[0], 1, 0), glyph_of(5, 3));
    EXPECT_EQ(planes[0].grid.filled(), 1u);

    // A hidden member is not composed even in its group's subtree.
    d.layers[0].visible = false;
    EXPECT_EQ(planes_of(d, 0, std::size_t{1})[0].grid.filled(), 0u);
    // A hidden plain root is composed.
    EXPECT_EQ(planes_of(d, 0, std::size_t{0})[0].grid.filled(), 1u);
}

// The document is changed between the checks, so planes_of is called anew for each of them.
// Position is added to the cell: (1, 2) moved by (2, -1) shows at (3, 1).
TEST(ComposeFrame, ShowsLayersMovedShiftedTurnedAndScaled) {
    Document d = layered_document(5, 5, test_font(), {{}});
    put(d, 0, 0, 1, 2, glyph_of(1));
    d.layers[0].settings.position.static_value = {2, -1};
    EXPECT_EQ(at(planes_of(d)[0], 3, 1), glyph_of(1));
    EXPECT_EQ(planes_of(d)[0].grid.filled(), 1u);

    // A quarter turn about the centre: left of the centre goes above it.
    d.layers[0].settings.position.static_value = {0, 0};
    // The centre of a 5 by 5 canvas is cell (2, 2), so the glyph sits at offset (-1, 0). A turn of
    // 90 takes it to offset (0, -1), cell (2, 1), and -90 to (0, 1), cell (2, 3). The glyph itself
    // is exchanged too: corner 1 becomes 2 one way and 4 the other, which keeps box drawings
    // joined after a turn.
    d.layers[0].settings.rotation.static_value = 90;
    EXPECT_EQ(at(planes_of(d)[0], 2, 1), glyph_of(2)) << "moved and turned right";
    d.layers[0].settings.rotation.static_value = -90;
    EXPECT_EQ(at(planes_of(d)[0], 2, 3), glyph_of(4));

    // Twice the size about the centre: one cell shows on four.
    Document big = layered_document(10, 10, test_font(), {{}});
    put(big, 0, 0, 4, 4, glyph_of(5));
    // The centre of a 10 by 10 canvas is the corner point (5, 5). Cell 4 spans 4 to 5, that is -1
    // to 0 from the centre; doubled it spans -2 to 0, so it covers columns 3 and 4, and likewise
    // rows 3 and 4.
    big.layers[0].settings.scale.static_value = 200;
    const std::vector<Plane> planes = planes_of(big);
    EXPECT_EQ(planes[0].grid.filled(), 4u);
    EXPECT_EQ(at(planes[0], 3, 3), glyph_of(5));
    EXPECT_EQ(at(planes[0], 4, 4), glyph_of(5));
}

// Bad requests must come back as no value. On a 4 by 3 canvas the cases are an empty rectangle,
// one past the right edge (1 + 4 = 5), one past the bottom (1 + 3 = 4), a frame and a root one
// past the last, and a text rectangle of width 5. The accepted one is the last cell, where 3 + 1
// and 2 + 1 just meet the edges.
TEST(ComposeFrame, RefusesWhatTheDocumentDoesNotHave) {
    Document d = layered_document(4, 3, test_font(), {{}});
    EXPECT_FALSE(compose_frame(d, 0, {0, 0, 0, 3}, std::nullopt, std::nullopt, nullptr));
    EXPECT_FALSE(compose_frame(d, 0, {1, 0, 4, 3}, std::nullopt, std::nullopt, nullptr));
    EXPECT_FALSE(compose_frame(d, 0, {0, 1, 4, 3}, std::nullopt, std::nullopt, nullptr));
    // The sum of x and width wraps to 1 in 32 bits, so a bounds check that adds them in that width
    // would let this rectangle through.
    EXPECT_FALSE(compose_frame(d, 0, {0xFFFF'FFFF, 0, 2, 1}, std::nullopt, std::nullopt, nullptr));
    EXPECT_FALSE(compose_frame(d, 1, whole(d), std::nullopt, std::nullopt, nullptr));
    EXPECT_FALSE(compose_frame(d, 0, whole(d), std::size_t{1}, std::nullopt, nullptr));
    EXPECT_FALSE(compose_text_rect(d, 0, {0, 0, 5, 1}, std::nullopt));
    EXPECT_TRUE(compose_frame(d, 0, {3, 2, 1, 1}, std::nullopt, std::nullopt, nullptr));
    // A cel of the wrong size fails the run.
    d.cels[0] = new_grid(3, 3);
    EXPECT_FALSE(compose_frame(d, 0, whole(d), std::nullopt, std::nullopt, nullptr));
}

// The raw argument names a layer whose cells must stay where they are stored, while effects that
// only change colours still apply. The column of glyphs fills all eight rows, so the shift of a
// row by the wave can be read from where its glyph lands.
TEST(ComposeFrame, LeavesTheRawLayersLiveEffectsOutButKeepsItsColours) {
    Document d = layered_document(8, 8, test_font(), {{}});
    for (std::int32_t y = 0; y < 8; ++y) put(d, 0, 0, 0, y, glyph_of(5, 2));
    d.layers[0].settings.effects.push_back(effect(EffectKind::Wave, {{1, 2}}));
    d.layers[0].settings.effects.push_back(replace_color(2, 6));
    // Guards the setup: without a live effect on the layer, shown and raw would agree and the
    // comparison below would prove nothing.
    ASSERT_TRUE(has_live_effect(d, 0, std::nullopt));

    const std::vector<Plane> shown = planes_of(d);
    const std::vector<Plane> raw = planes_of(d, 0, std::nullopt, std::size_t{0});
    // Row 3 of the wave moves by 2; the raw layer stays in place, recoloured.
    EXPECT_EQ(at(shown[0], 2, 3), glyph_of(5, 6));
    EXPECT_EQ(at(raw[0], 0, 3), glyph_of(5, 6));
    EXPECT_EQ(at(raw[0], 2, 3), Cell{});
}

// The chain runs from the layer up through the groups that hold it, here 0, 1, 2, so a jitter on
// the outermost group already counts for the innermost layer. A disabled effect does not count,
// nor does a hue, which changes colours without moving cells. A layer index past the end answers
// false instead of failing.
TEST(HasLiveEffect, LooksAtTheEnabledEffectsOfTheChain) {
    Document d = layered_document(2, 2, test_font(), {{2}, {1, true}, {0, true}});
    EXPECT_FALSE(has_live_effect(d, 0, std::nullopt));
    d.layers[2].settings.effects.push_back(effect(EffectKind::Jitter, {}));
    EXPECT_TRUE(has_live_effect(d, 0, std::nullopt));
    EXPECT_FALSE(has_live_effect(d, 0, std::size_t{2})) << "the stop and above take no part";
    d.layers[2].settings.effects[0].enabled = false;
    d.layers[1].settings.effects.push_back(effect(EffectKind::Hue, {{0, 30}}));
    EXPECT_FALSE(has_live_effect(d, 0, std::nullopt));
    EXPECT_FALSE(has_live_effect(d, 7, std::nullopt));
}

// Text has no blending, so a layer at 30 covers like one at 100: its glyph 6 replaces glyph 5 and
// takes over ground 4 from below. The last check shows that the same document still gives two
// planes when composed as a frame.
TEST(ComposeTextRect, TreatsEveryShownLayerAsOpaque) {
    Document d = layered_document(2, 1, test_font(), {{}, {}});
    put(d, 0, 0, 0, 0, Cell(CellGlyph{5, 1}, 4));
    put(d, 0, 0, 1, 0, glyph_of(5));
    put(d, 1, 0, 0, 0, glyph_of(6));
    d.layers[1].settings.opacity.static_value = 30;
    std::optional<Grid> text = compose_text_rect(d, 0, {0, 0, 2, 1}, std::nullopt);
    ASSERT_TRUE(text);
    EXPECT_EQ(grid_cell(*text, 0, 0), Cell(CellGlyph{6, 1}, 4));
    EXPECT_EQ(grid_cell(*text, 1, 0), glyph_of(5));
    EXPECT_EQ(planes_of(d).size(), 2u);
}

// The single cell path must agree with the layers seen together: glyph 5 moves from column 0 to 1,
// its colour goes from 2 to 3, and it takes ground 4 from the layer below. An override replaces
// what its layer shows at a canvas position, given here as layer index and cell.
TEST(ComposeCell, ShowsAnOverrideInPlaceThroughItsLayersColours) {
    Document d = layered_document(4, 1, test_font(), {{}, {}});
    put(d, 0, 0, 1, 0, background_of(4));
    put(d, 1, 0, 0, 0, glyph_of(5, 2));
    d.layers[1].settings.position.static_value = {1, 0};
    d.layers[1].settings.effects.push_back(replace_color(2, 3));
    const std::vector<LayerSampler> items = layer_items(d, 0, std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(compose_cell(d, items, 0, {1, 0}, std::nullopt), Cell(CellGlyph{5, 3}, 4));
    // The override stands in place (not moved) and takes the layer's colour effect.
    EXPECT_EQ(compose_cell(d, items, 0, {3, 0}, CellOverride{1, glyph_of(6, 2)}), glyph_of(6, 3));
    // An empty override counts as a real replacement: it clears the glyph of layer 1 at this
    // position and lets the ground below show, rather than falling back to the stored cell.
    EXPECT_EQ(compose_cell(d, items, 0, {1, 0}, CellOverride{1, Cell{}}), background_of(4));
    // Column 4 is one past the canvas and frame 1 one past the only frame; both give no value,
    // which is different from an empty cell.
    EXPECT_FALSE(compose_cell(d, items, 0, {4, 0}, std::nullopt));
    EXPECT_FALSE(compose_cell(d, items, 1, {0, 0}, std::nullopt));
}

// A layer sampled alone drops opacity, so the group at 10 still leaves it at 100. The shift of the
// group always counts, so stored column 0 is read at canvas column 2, but its recolouring counts
// only when the root does not cut the group off.
TEST(LayerSampler, ShowsOneLayerWithEveryGroupsMotionAndTheRootsEffects) {
    Document d = layered_document(4, 1, test_font(), {{1}, {0, true}});
    put(d, 0, 0, 0, 0, glyph_of(5, 2));
    d.layers[1].settings.position.static_value = {2, 0};
    d.layers[1].settings.opacity.static_value = 10;
    d.layers[1].settings.effects.push_back(replace_color(2, 3));
    const LayerSampler alone = layer_sampler(d, 0, 0, std::nullopt);
    EXPECT_EQ(alone.opacity, 100);
    EXPECT_FALSE(alone.translucent_root);
    EXPECT_EQ(sample_layer_cell(d, alone, 0, {2, 0}), glyph_of(5, 3));
    // With the layer itself as root, the group's effect stays out; its motion does not.
    const LayerSampler own = layer_sampler(d, 0, 0, std::size_t{0});
    EXPECT_EQ(sample_layer_cell(d, own, 0, {2, 0}), glyph_of(5, 2));
    EXPECT_FALSE(sample_layer_cell(d, own, 0, {-1, 0}));
}

// A drawing that exercises every path: shifted, turned, scaled and plain
// layers, a translucent group, colour and live effects.
Document busy_document(std::uint32_t w, std::uint32_t h) {
    // By index: 0 and 1 are plain, 2 and 3 are members of group 4, and 5 to 7 are plain above it.
    // The settings below address layers by these numbers, and so do the tests that change this
    // drawing, so a new layer belongs at the end.
    Document d = layered_document(w, h, test_font(), {{}, {}, {1}, {1}, {0, true}, {}, {}, {}});
    for (std::uint64_t l = 0; l < d.layers.size(); ++l) {
        if (d.layers[l].kind != LayerKind::Plain) continue;
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(h); ++y) {
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(w); ++x) {
                // A fixed pattern in place of random cells, so failures repeat. v runs from 0 to
                // 10 and differs between neighbours and layers. At x 1, y 0, layer 1 it is (7 + 5)
                // % 11 = 1, which puts glyph 1 + (1 + 1) % 6 = 3 in colour 1.
                const std::uint32_t v = (static_cast<std::uint32_t>(x) * 7 + static_cast<std::uint32_t>(y) * 13 +
                                         static_cast<std::uint32_t>(l) * 5) % 11;
                // Values 0 to 2 give a glyph, and 4 gives a bare ground on layers 0, 3 and 6; the
                // remaining cells stay empty, so lower layers can show through. Layer 3 at x 0, y
                // 0 has 15 % 11 = 4 and gets ground 13.
                if (v < 3) put(d, l, 0, x, y, glyph_of(1 + (v + static_cast<std::uint32_t>(l)) % 6, v));
                else if (v == 4 && l % 3 == 0) put(d, l, 0, x, y, background_of(10 + static_cast<ColorId>(l)));
            }
        }
    }
    d.layers[0].settings.effects.push_back(effect(EffectKind::Hue, {{0, 90}}));
    d.layers[1].settings.position.static_value = {5, -7};
    d.layers[2].settings.rotation.static_value = 90;
    d.layers[2].settings.anchor.static_value = {-3, 4};
    d.layers[3].settings.scale.static_value = 150;
    // Inside the group at 60 this member comes to 70 * 60 / 100 = 42 and its neighbour to 60, so
    // the two need separate planes between the opaque ones.
    d.layers[3].settings.opacity.static_value = 70;
    d.layers[4].settings.opacity.static_value = 60;
    d.layers[4].settings.rotation.static_value = 30;
    d.layers[5].settings.effects.push_back(effect(EffectKind::Wave, {{1, 3}, {2, 9}}));
    d.layers[6].settings.effects.push_back(effect(EffectKind::Jitter, {{1, 2}}));
    d.layers[6].settings.position.static_value = {-2, 1};
    d.layers[7].settings.rotation.static_value = 180;
    d.layers[7].settings.scale.static_value = 75;
    return d;
}

// The reference frame is composed without a cache, and the tiles with whatever cache is passed in,
// so a stale entry shows up as a differing cell. An ASSERT here ends only this helper, not the
// test that called it.
void expect_tiles_match_frame(const Document& d, LiveCache* cache) {
    const std::vector<Plane> frame = *compose_frame(d, 0, whole(d), std::nullopt, std::nullopt, nullptr);
    for (std::uint32_t ty = 0; ty < d.height; ty += 32) {
        for (std::uint32_t tx = 0; tx < d.width; tx += 32) {
            // Tiles at the right and bottom edges are cut to the canvas: with a height of 70 the
            // third row starts at 64 and is 6 cells high.
            const ComposeRect rect{tx, ty, std::min(32u, d.width - tx), std::min(32u, d.height - ty)};
            SCOPED_TRACE(std::to_string(tx) + ", " + std::to_string(ty));
            const auto tile = compose_frame(d, 0, rect, std::nullopt, std::nullopt, cache);
            ASSERT_TRUE(tile);
            // Must come before the loop, which uses the plane index of the frame on the tile as
            // well.
            ASSERT_EQ(opacities(*tile), opacities(frame));
            for (std::size_t p = 0; p < frame.size(); ++p) {
                for (std::uint32_t y = 0; y < rect.height; ++y) {
                    for (std::uint32_t x = 0; x < rect.width; ++x) {
                        ASSERT_EQ(grid_cell((*tile)[p].grid, x, y),
                                  grid_cell(frame[p].grid, rect.x + x, rect.y + y))
                            << "plane " << p << " cell " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(ComposeFrame, ATileIsTheFrameCutOut) {
    const Document d = busy_document(96, 70);
    const std::vector<Plane> frame = *compose_frame(d, 0, whole(d), std::nullopt, std::nullopt, nullptr);
    ASSERT_GE(frame.size(), 3u);
    expect_tiles_match_frame(d, nullptr);
    // The same cache serves both passes, so the second meets what the first left in it and must
    // still give the same cells.
    LiveCache cache;
    expect_tiles_match_frame(d, &cache);
    expect_tiles_match_frame(d, &cache);
}

// Each plane of a frame against its own layers sampled cell by cell, with a
// layer alone in a plane that is turned a quarter and recoloured.
TEST(ComposeFrame, EachPlaneShowsWhatItsLayersSampledAloneShow) {
    Document d = busy_document(75, 70);
    // Layer 2 gets 80 * 60 / 100 = 48, different from the 42 of layer 3, so it forms a plane of
    // its own.
    d.layers[2].settings.opacity.static_value = 80;
    d.layers[2].settings.effects.push_back(effect(EffectKind::Hue, {{0, 45}}));
    const std::optional<FramePlan> plan = plan_frame(d, 0, std::nullopt, std::nullopt, nullptr);
    ASSERT_TRUE(plan);
    const std::optional<std::vector<Plane>> planes = compose_planned(d, whole(d), *plan);
    ASSERT_TRUE(planes);
    // Without one plane per run the reversed index below would go out of range.
    ASSERT_EQ(planes->size(), plan->runs.size());
    bool turned_alone = false;
    for (std::size_t r = 0; r < plan->runs.size(); ++r) {
        const PlaneRun& run = plan->runs[r];
        const auto items = std::span(plan->items).subspan(run.begin, run.end - run.begin);
        turned_alone = turned_alone || (items.size() == 1 && items[0].layer == 2);
        // Runs are listed top first and planes bottom first, so run r belongs to plane size - 1 -
        // r: with four runs, run 0 is plane 3.
        const Grid& grid = (*planes)[plan->runs.size() - 1 - r].grid;
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(d.height); ++y) {
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(d.width); ++x) {
                ASSERT_EQ(grid_cell(grid, x, y), compose_cell(d, items, 0, {x, y}, std::nullopt))
                    << "plane " << r << " cell " << x << ", " << y;
            }
        }
    }
    // Makes sure the loop really met a plane holding just the turned layer; a change to
    // busy_document could otherwise drop that case without notice.
    EXPECT_TRUE(turned_alone);
}

// Whole rectangles of moved layers, composed in bands, against each cell
// sampled on its own; with tiles that start off the bands and a scale of 0.
TEST(ComposeRun, MovedLayersShowWhatEachCellSampledAloneShows) {
    Document d = busy_document(75, 70);
    const std::vector<LayerSampler> items = layer_items(d, 0, std::nullopt, std::nullopt, nullptr);
    // The second rectangle covers columns 13 to 62 and rows 29 to 66, so it touches no edge of the
    // 75 by 70 canvas and starts on no multiple of 32.
    for (const ComposeRect rect : {whole(d), ComposeRect{13, 29, 50, 38}}) {
        const std::optional<Grid> run = compose_text_rect(d, 0, rect, std::nullopt);
        ASSERT_TRUE(run);
        for (std::uint32_t y = 0; y < rect.height; ++y) {
            for (std::uint32_t x = 0; x < rect.width; ++x) {
                const CellPos canvas{static_cast<std::int32_t>(rect.x + x), static_cast<std::int32_t>(rect.y + y)};
                ASSERT_EQ(grid_cell(*run, x, y), compose_cell(d, items, 0, canvas, std::nullopt))
                    << "cell " << canvas.x << ", " << canvas.y;
            }
        }
    }
    // A scale of 0 has no inverse, so a canvas cell cannot be traced back to a stored one by
    // dividing. Both paths have to agree on the result, and the samplers are built again below
    // because the document has changed.
    d.layers[7].settings.scale.static_value = 0;
    const std::optional<Grid> run = compose_text_rect(d, 0, whole(d), std::nullopt);
    ASSERT_TRUE(run);
    EXPECT_EQ(grid_cell(*run, 40, 40), compose_cell(d, layer_items(d, 0, std::nullopt, std::nullopt, nullptr), 0,
                                                    {40, 40}, std::nullopt));
}

// The first pass fills the cache. Then the cells, a parameter of the wave and a palette entry
// change in turn, with the cache kept throughout, and after each change the tiles must equal a
// frame composed without it.
TEST(LiveCache, NeverShowsALiveGridOfCellsThatChanged) {
    Document d = busy_document(40, 40);
    LiveCache cache;
    expect_tiles_match_frame(d, &cache);
    // An edit of the wave layer's cel, through the one way cells change.
    SetCells op{5, 0, {{glyph_of(6, 3), 4, 4}, {Cell{}, 5, 5}}};
    ASSERT_TRUE(apply_op(d, Op{std::move(op)}));
    expect_tiles_match_frame(d, &cache);
    // The settings are written directly here, with no op involved, so the cache has to notice the
    // new value by itself.
    d.layers[5].settings.effects[0].tracks[1].static_value = 5;
    expect_tiles_match_frame(d, &cache);
    d.palette[3] = {1, 2, 3};
    expect_tiles_match_frame(d, &cache);
}

}  // namespace
}  // namespace quillmere::core
