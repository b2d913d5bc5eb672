/*
 * Checks how colour and glyph effects on a layer and its enclosing group are gathered for one
 * frame and applied to single cells. The fixture holds a small document whose effect lists each
 * test fills; gathering then yields a shared CellEffects, or null when nothing would change a
 * cell. That result is applied to hand-made cells, so its order of operations shows up in the
 * colour or glyph that comes out. Gathering comes after the lists are set, because the result
 * reflects the values read at that moment.
 */
#include <gtest/gtest.h>

#include "quillmere_core/effects/layer.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::back_cell;
using fixtures::glyph_cell;

constexpr ChoiceParam writes_color{0};
constexpr ChoiceParam writes_both{2};

// Values fill the parameter rows from row 0 in order, as unkeyed values; rows beyond the end of
// the list keep their defaults, so an empty list gives the default effect.
EffectInstance effect(EffectKind kind, std::vector<ParamValue> values, bool enabled = true) {
    EffectInstance e = default_effect_params(kind);
    for (std::size_t row = 0; row < values.size(); ++row) {
        EXPECT_TRUE(set_effect_param(e, row, false, 0, values[row]));
    }
    e.enabled = enabled;
    return e;
}
EffectInstance replace_color(ColorId from, ColorId to, ChoiceParam writes = writes_color) {
    return effect(EffectKind::ReplaceColor, {ColorParam{from}, ColorParam{to}, writes});
}
EffectInstance replace_glyph(std::optional<GlyphId> from, std::optional<GlyphId> to) {
    return effect(EffectKind::ReplaceGlyph, {GlyphParam{from}, GlyphParam{to}});
}

// Layer 0 (plain, depth 1) inside group 1 (depth 0), over black, white, red.
class LayerEffects : public ::testing::Test {
protected:
    // The group has the higher index and follows its member. Six palette entries make 5 the last
    // valid colour and 6 the first invalid one, which the cases below rely on.
    Document doc = [] {
        Document d = fixtures::doc_from_blocks({"A", "B"});
        d.layers[0].depth = 1;
        d.layers[1].kind = LayerKind::OpenGroup;
        d.palette = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {9, 9, 9}, {90, 9, 9}};
        return d;
    }();
    std::vector<EffectInstance>& own() { return doc.layers[0].settings.effects; }
    std::vector<EffectInstance>& group() { return doc.layers[1].settings.effects; }
    // Reads layer 0 at frame 0. Tests that expect a result must check for null before applying it.
    std::shared_ptr<const CellEffects> gather(std::optional<std::size_t> stop = std::nullopt) {
        return layer_cell_effects(doc, 0, 0, stop);
    }
};

TEST_F(LayerEffects, EffectsThatChangeNothingGiveNone) {
    const std::vector<EffectInstance> cases[] = {
        {},
        {replace_color(1, 2, writes_both)},  // then switched off below
        {effect(EffectKind::Hue, {0, 0, 0, writes_color})},
        {effect(EffectKind::Levels, {0, 255, 100, ChoiceParam{1}})},
        {replace_color(3, 3)},
        {replace_color(3, 6)},  // one past the palette
        {replace_glyph(1, 5)},  // the font has no glyph 5
        {replace_glyph(1, 1), replace_glyph(std::nullopt, 2)},
        {effect(EffectKind::Wave, {})},  // moves cells, never recolours them
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        own() = cases[i];
        // Switched on, case 1 would turn colour 1 into 2, so its null result comes from the flag
        // alone.
        if (i == 1) own()[0].enabled = false;
        EXPECT_EQ(gather(), nullptr) << "case " << i;
    }
    // A glyph the font lacks may still be the one replaced.
    own() = {replace_glyph(5, 7)};
    ASSERT_NE(gather(), nullptr);
    EXPECT_EQ(gather()->glyph_pairs, (std::vector<GlyphPair>{{5, 7}}));
}

// Colour 2 becomes 5 in the layer and the group finds no 1 to replace. Colour 1 passes the layer
// untouched and becomes 2 in the group; with the order reversed it would go on to 5.
TEST_F(LayerEffects, TheLayerActsBeforeItsGroups) {
    own() = {replace_color(2, 5)};
    group() = {replace_color(1, 2)};
    const auto fx = gather();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(apply_cell_effects(*fx, glyph_cell(0, 2)), glyph_cell(0, 5));
    EXPECT_EQ(apply_cell_effects(*fx, glyph_cell(0, 1)), glyph_cell(0, 2));
    // With the group as the stop only the layer's own effect counts.
    const auto stopped = gather(1);
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(apply_cell_effects(*stopped, glyph_cell(0, 1)), glyph_cell(0, 1));
    EXPECT_EQ(apply_cell_effects(*stopped, glyph_cell(0, 2)), glyph_cell(0, 5));
}

// Glyph 0 becomes 1 and then 2 in the first order. In the second, the pair 1 to 2 has already
// passed when 0 becomes 1. A cell without a glyph matches no pair, even when its background colour
// is 0.
TEST_F(LayerEffects, GlyphPairsApplyInSequence) {
    own() = {replace_glyph(0, 1), replace_glyph(1, 2)};
    EXPECT_EQ(apply_cell_effects(*gather(), glyph_cell(0, 3)), glyph_cell(2, 3));
    own() = {replace_glyph(1, 2), replace_glyph(0, 1)};
    EXPECT_EQ(apply_cell_effects(*gather(), glyph_cell(0, 3)), glyph_cell(1, 3));
    EXPECT_EQ(apply_cell_effects(*gather(), back_cell(0)), back_cell(0));
}

TEST_F(LayerEffects, WritesDecideWhichColoursMove) {
    // Full lightness takes red to white.
    own() = {effect(EffectKind::Hue, {0, 0, 100, writes_color})};
    const auto colour_only = gather();
    ASSERT_NE(colour_only, nullptr);
    EXPECT_EQ(apply_cell_effects(*colour_only, back_cell(2)), back_cell(2));
    EXPECT_EQ(apply_cell_effects(*colour_only, Cell(CellGlyph{0, 2}, 2)), Cell(CellGlyph{0, 1}, 2));
    own() = {effect(EffectKind::Hue, {0, 0, 100, writes_both})};
    EXPECT_EQ(apply_cell_effects(*gather(), back_cell(2)), back_cell(1));
    // Both colours go through the same mapping: red and blue at full lightness each land on white,
    // entry 1.
    EXPECT_EQ(apply_cell_effects(*gather(), Cell(CellGlyph{0, 2}, 3)), Cell(CellGlyph{0, 1}, 1));
    EXPECT_EQ(apply_cell_effects(*gather(), Cell()), Cell());
    // Indices past the palette are left alone.
    EXPECT_EQ(apply_cell_effects(*gather(), back_cell(40)), back_cell(40));
}

// The ops run layer Levels, layer Hue, group Levels. Equal parameters must give the same transform
// object, whether they sit on another layer or are read at another frame, so the test compares
// addresses while both results are alive.
TEST_F(LayerEffects, HueAndLevelsShareTheProcessMemo) {
    own() = {effect(EffectKind::Levels, {10, 250, 120, writes_both}),
             effect(EffectKind::Hue, {33, 0, 0, writes_both})};
    group() = {effect(EffectKind::Levels, {10, 250, 120, writes_both})};
    const auto first = gather();
    const auto again = layer_cell_effects(doc, 0, 5, std::nullopt);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->ops.size(), 3u);
    const auto entry = [](const ColourOp& op) { return std::get<SharedTransform>(op.mapping).transform.get(); };
    EXPECT_EQ(entry(first->ops[0]), entry(first->ops[2]));
    EXPECT_EQ(entry(first->ops[0]), entry(again->ops[0]));
    EXPECT_EQ(entry(first->ops[1]), entry(again->ops[1]));
    EXPECT_TRUE(colour_memo_cache().holds(entry(first->ops[1])));
}

// At frame 5 the target is still the 4 keyed at frame 4: colour indices are held until the next
// key, not blended towards 2.
TEST_F(LayerEffects, ValuesAreReadAtTheFrame) {
    EffectInstance e = replace_color(2, 3);
    ASSERT_TRUE(set_effect_param(e, 1, true, 4, ColorParam{4}));
    ASSERT_TRUE(set_effect_param(e, 1, true, 8, ColorParam{2}));
    own() = {e};
    EXPECT_EQ(apply_cell_effects(*layer_cell_effects(doc, 0, 5, std::nullopt), glyph_cell(0, 2)), glyph_cell(0, 4));
    EXPECT_EQ(layer_cell_effects(doc, 0, 9, std::nullopt), nullptr);  // 2 to 2
}

}  // namespace
}  // namespace quillmere::core
