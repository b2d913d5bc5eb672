/*
 * Checks effect lists run over whole grids, then the baking of such effects into cels. A base
 * callback supplies a layer's grid for a requested frame; the stack applies the enabled effects in
 * list order, and trails ask the callback for earlier frames too. Results made with a TrailsCache
 * are compared with uncached ones, which serve as the reference. Baking yields ops one at a time,
 * and applying them to a document must show the same cells as the live effect.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quillmere_core/document/compose.hpp"
#include "quillmere_core/effects/colour.hpp"
#include "quillmere_core/effects/stack.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::back_cell;
using fixtures::glyph_cell;

constexpr ChoiceParam writes_color{0};

// Rows not covered by the list keep their defaults, so Scatter with {0} sets just its Amount.
EffectInstance effect(EffectKind kind, std::vector<ParamValue> values, bool enabled = true) {
    EffectInstance e = default_effect_params(kind);
    for (std::size_t row = 0; row < values.size(); ++row) {
        EXPECT_TRUE(set_effect_param(e, row, false, 0, values[row]));
    }
    e.enabled = enabled;
    return e;
}
// Works on a copy, so the effect passed in stays as it was.
EffectInstance off(EffectInstance e) {
    e.enabled = false;
    return e;
}
EffectInstance replace_color(ColorId from, ColorId to) {
    return effect(EffectKind::ReplaceColor, {ColorParam{from}, ColorParam{to}, writes_color});
}
EffectInstance wave(std::int32_t amplitude, std::int32_t wavelength, std::int32_t speed) {
    return effect(EffectKind::Wave, {ChoiceParam{0}, amplitude, wavelength, speed});
}
// Fade 0 is solid and 1 thins the trail out with a dither pattern.
EffectInstance trails(std::int32_t length, std::uint8_t fade) {
    return effect(EffectKind::Trails, {length, ChoiceParam{fade}});
}
EffectInstance jitter(std::uint8_t unit, std::int32_t amount, std::int32_t hold, std::int32_t seed) {
    return effect(EffectKind::Jitter, {ChoiceParam{unit}, amount, hold, seed});
}

// Colours by position along row 1 of a 10 x 3 grid, for reading results.
std::vector<std::optional<ColorId>> row_colours(const Grid& grid, std::int32_t y = 1) {
    // One entry per column; a cell without a glyph gives an empty entry, even if it has a
    // background.
    std::vector<std::optional<ColorId>> out;
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(grid.width()); ++x) {
        const Cell cell = *grid_cell(grid, x, y);
        out.push_back(cell.has_glyph() ? std::optional<ColorId>(cell.glyph()->color) : std::nullopt);
    }
    return out;
}

class EffectStack : public ::testing::Test {
protected:
    FontHandle font = fixtures::test_font();
    Palette palette = default_palette();
    // Members are initialised in the order they are declared, so the palette and font must stay
    // above the context that is built from them.
    EffectContext context{palette, *font};
    // A dot that walks along row 1, coloured by its frame.
    BaseGrid dot = [](std::uint64_t frame) -> std::optional<Grid> {
        Grid g = new_grid(10, 3);
        // Colour and column both tell the frame a glyph came from: a colour 3 at column 3 in a
        // later result is the trail of frame 3.
        set_grid_cell(g, static_cast<std::int32_t>(frame % 10), 1, glyph_cell(1, static_cast<ColorId>(frame)));
        return g;
    };
    // Runs the list without a cache. Tests use it both for direct results and as the reference for
    // cached ones.
    std::optional<Grid> stack(const std::vector<EffectInstance>& list, std::uint64_t frame,
                              const BaseGrid& base) {
        return compose_effect_stack(list, frame, base, context, std::nullopt, false);
    }
};

TEST_F(EffectStack, NothingMovingMeansNoLiveGrid) {
    // The colour-only list matters here: it would alter cells, yet compose_live_effects still
    // returns nothing, because no effect in it moves cells or leaves trails.
    const std::vector<EffectInstance> lists[] = {
        {},
        {replace_color(1, 2)},
        {jitter(0, 0, 2, 0)},
        {effect(EffectKind::Scatter, {0})},
        {wave(2, 12, 50)},  // switched off below
    };
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        std::vector<EffectInstance> list = lists[i];
        if (i == 4) list[0].enabled = false;
        EXPECT_FALSE(compose_live_effects(list, 3, dot, context, std::nullopt)) << i;
        for (const EffectInstance& e : list) EXPECT_FALSE(effect_moves_at(e, 3));
    }
    // Trails count as moving even at frame 0, where nothing lies behind, and a wave of Speed 0
    // counts because its still sine displaces rows.
    EXPECT_TRUE(effect_moves_at(trails(1, 0), 0));
    EXPECT_TRUE(effect_moves_at(wave(1, 12, 0), 0));
    // The Amplitude is judged at the frame asked about: 3 at frame 4 moves cells, 0 at frame 5
    // does not, whatever the static value.
    EffectInstance keyed = wave(0, 12, 50);
    ASSERT_TRUE(set_effect_param(keyed, 1, true, 4, 3));
    ASSERT_TRUE(set_effect_param(keyed, 1, true, 5, 0));
    EXPECT_TRUE(effect_moves_at(keyed, 4));
    EXPECT_FALSE(effect_moves_at(keyed, 5));
}

TEST_F(EffectStack, ColourEffectsKeepTheirPlaceAroundLiveOnes) {
    // Amplitude 2, Wavelength 4, Speed 0: row 1 slides by 2.
    const std::vector<EffectInstance> forward = {replace_color(1, 2), wave(2, 4, 0), replace_color(2, 3)};
    const std::vector<EffectInstance> backward = {replace_color(2, 3), wave(2, 4, 0), replace_color(1, 2)};
    const Grid at1 = *stack(forward, 1, dot);
    const Grid back1 = *stack(backward, 1, dot);
    EXPECT_EQ(grid_cell(at1, 3, 1), glyph_cell(1, 3));
    EXPECT_EQ(grid_cell(back1, 3, 1), glyph_cell(1, 2));
    EXPECT_EQ(at1.filled(), 1u);
    // Disabled effects are passed over; a missing base gives nothing.
    std::vector<EffectInstance> off = forward;
    off[1].enabled = false;
    EXPECT_EQ(grid_cell(*stack(off, 1, dot), 1, 1), glyph_cell(1, 3));
    EXPECT_FALSE(stack(forward, 1, [](std::uint64_t) { return std::optional<Grid>(); }));
}

// Effects listed before the trails act on each earlier frame as it is fetched, and effects after
// them act on the filled grid. Hence in the mixed list the trail dot of frame 3 shows as 9 and
// that of frame 4 as 8.
TEST_F(EffectStack, TrailsLookBackAsFarAsTheyMay) {
    using Row = std::vector<std::optional<ColorId>>;
    const std::optional<ColorId> _;
    // Frame 0 has nothing behind it.
    EXPECT_EQ(row_colours(*stack({trails(8, 0)}, 0, dot)), (Row{0, _, _, _, _, _, _, _, _, _}));
    // Frame 5 with Length 8 looks back 5 frames; Length 3 only 3.
    EXPECT_EQ(row_colours(*stack({trails(8, 0)}, 5, dot)), (Row{0, 1, 2, 3, 4, 5, _, _, _, _}));
    EXPECT_EQ(row_colours(*stack({trails(3, 0)}, 5, dot)), (Row{_, _, 2, 3, 4, 5, _, _, _, _}));
    // What enters the trails at earlier frames went through the effects before it.
    EXPECT_EQ(row_colours(*stack({replace_color(3, 9), trails(3, 0), replace_color(4, 8)}, 5, dot)),
              (Row{_, _, 2, 9, 8, 5, _, _, _, _}));
    // An earlier grid of another size ends the look back.
    const BaseGrid resized = [&](std::uint64_t frame) -> std::optional<Grid> {
        // Looking back goes from the newest frame to the oldest. From frame 5 it takes frame 4 and
        // stops at 3, so frames 0 to 2 stay out although their size fits.
        if (frame == 3) return new_grid(4, 4);
        return dot(frame);
    };
    EXPECT_EQ(row_colours(*stack({trails(8, 0)}, 5, resized)), (Row{_, _, _, _, 4, 5, _, _, _, _}));
    const BaseGrid gap = [&](std::uint64_t frame) -> std::optional<Grid> {
        // A missing grid stops the look back in the same way: with frame 4 gone, only the current
        // dot remains.
        if (frame == 4) return std::nullopt;
        return dot(frame);
    };
    EXPECT_EQ(row_colours(*stack({trails(8, 0)}, 5, gap)), (Row{_, _, _, _, _, 5, _, _, _, _}));
}

TEST_F(EffectStack, TheTrailsCacheChangesNoResult) {
    // The lists put trails after a wave, twice in one stack, and after held jitter, so cached
    // inputs depend on moved cells, on other trails and on the frame. The second list has two
    // trails, hence two positions in the cache.
    const std::vector<std::vector<EffectInstance>> lists = {
        {wave(2, 6, 100), replace_color(2, 7), trails(3, 1), jitter(2, 1, 1, 5)},
        {trails(2, 0), replace_color(5, 1), trails(4, 1), wave(1, 3, -50)},
        {jitter(0, 2, 3, 9), trails(8, 1)},
    };
    // A wider walk so that movement and trails overlap.
    const BaseGrid base = [](std::uint64_t frame) -> std::optional<Grid> {
        Grid g = new_grid(12, 6);
        for (std::int32_t y = 0; y < 6; ++y) {
            set_grid_cell(g, static_cast<std::int32_t>((frame + 2 * y) % 12), y,
                          glyph_cell(1, static_cast<ColorId>((frame + y) % 8)));
        }
        return g;
    };
    // A run forward fills the cache; the jumps back to 17 and 3, on to 30 and back to 0 then ask
    // for frames whose neighbours may have been dropped.
    const std::uint64_t frames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 17, 3,  30, 29, 0};
    for (std::size_t n = 0; n < lists.size(); ++n) {
        TrailsCache cache;
        for (std::uint64_t f : frames) {
            const std::optional<Grid> cached =
                compose_live_effects(lists[n], f, base, context, TrailsCacheUse{cache, 4, 2});
            const std::optional<Grid> plain = compose_effect_stack(lists[n], f, base, context, std::nullopt, false);
            // Each list contains trails, so a live grid must exist at every frame; the check also
            // guards the dereferences below.
            ASSERT_TRUE(cached && plain);
            EXPECT_TRUE(grid_eq(*cached, *plain)) << "list " << n << " frame " << f;
            // Only frames within 13 of this one stay, for each trails position.
            EXPECT_LE(cache.size(), 2u * 27u);
        }
        // An empty cache would pass the comparisons above without testing anything.
        EXPECT_GT(cache.size(), 0u);
    }
}

TEST_F(EffectStack, TheTrailsCacheNeverShowsWhatChanged) {
    TrailsCache cache;
    std::vector<EffectInstance> list = {replace_color(2, 6), trails(4, 0)};
    // Frames 0 to 5 fill the cache with the state before any change. Frame 6 with Length 4 then
    // looks back to frames 2 to 5, so each change below touches something a stale entry could
    // still show.
    for (std::uint64_t f = 0; f < 6; ++f) compose_live_effects(list, f, dot, context, TrailsCacheUse{cache, 0, {}});
    EXPECT_GT(cache.size(), 0u);
    // The list is captured by reference, so edits made between calls are seen. Each check also
    // leaves its own entries in the cache, and the next change has to be noticed against those.
    auto check = [&](const BaseGrid& base, const char* what) {
        const Grid cached = *compose_live_effects(list, 6, base, context, TrailsCacheUse{cache, 0, {}});
        EXPECT_TRUE(grid_eq(cached, *stack(list, 6, base))) << what;
    };
    // A cel of an earlier frame drawn on.
    const BaseGrid edited = [&](std::uint64_t frame) -> std::optional<Grid> {
        std::optional<Grid> g = dot(frame);
        // Frame 3 lies within the trail of frame 6, and the added glyph sits on row 2, away from
        // the dots, so a reused old grid would lack it.
        if (frame == 3) set_grid_cell(*g, 7, 2, glyph_cell(2, 11));
        return g;
    };
    check(edited, "cel");
    // An effect before the trails changed.
    list[0] = replace_color(3, 9);
    check(edited, "effect");
    // A palette colour changed (levels depend on it).
    list[0] = effect(EffectKind::Levels, {0, 120, 100, writes_color});
    check(edited, "levels");
    // The effect list and the cels are unchanged; only palette entry 4, the colour of frame 4's
    // dot, differs. Levels depends on it, so the palette has to count when cached grids are
    // compared.
    palette[4] = Rgb{200, 10, 10};
    check(edited, "palette");
}

TEST_F(EffectStack, CacheEntriesStayApartByLayerAndStop) {
    TrailsCache cache;
    const std::vector<EffectInstance> list = {trails(2, 0)};
    const BaseGrid other = [](std::uint64_t frame) -> std::optional<Grid> {
        Grid g = new_grid(10, 3);
        set_grid_cell(g, static_cast<std::int32_t>(frame), 2, glyph_cell(2, 9));
        return g;
    };
    // Three users share one cache at the same frames: layer 0 without a stop, layer 0 with stop 7,
    // and layer 1. Calls alternate, so leaving either the layer or the stop out of the key would
    // set the dot against the other drawing on the same entry.
    for (std::uint64_t f = 0; f < 4; ++f) {
        compose_live_effects(list, f, dot, context, TrailsCacheUse{cache, 0, std::nullopt});
        compose_live_effects(list, f, other, context, TrailsCacheUse{cache, 0, 7});
        compose_live_effects(list, f, other, context, TrailsCacheUse{cache, 1, std::nullopt});
    }
    const Grid mine = *compose_live_effects(list, 4, dot, context, TrailsCacheUse{cache, 0, std::nullopt});
    EXPECT_TRUE(grid_eq(mine, *stack(list, 4, dot)));
    // The entries belong to frames up to 4, far outside the 13 frames kept around frame 100, so
    // none remains.
    cache.prune(100);
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(EffectStack, BatchesLeaveTheGridAloneWhenNothingChanges) {
    const Grid g = *dot(2);
    const EffectInstance none = replace_color(40, 40);
    const EffectInstance some = replace_color(2, 6);
    // The batch takes pointers, so the effects must outlive the call.
    const EffectInstance* nothing[] = {&none};
    const EffectInstance* changes[] = {&none, &some};
    // When no effect changes a cell the result shares the input's storage, which lets a caller
    // tell "unchanged" without comparing cells.
    EXPECT_TRUE(apply_cell_effect_batch(g, nothing, 0, palette, *font).shares_cells_with(g));
    // An effect that does nothing must not end the batch: the second one still turns 2 into 6.
    const Grid out = apply_cell_effect_batch(g, changes, 0, palette, *font);
    EXPECT_EQ(grid_cell(out, 2, 1), glyph_cell(1, 6));
    EXPECT_EQ(out.filled(), 1u);
}

// A drawing of one layer whose frames hold the cels named by the string
// (same letter, same cel), cel k holding a glyph of colour 2 at (k, 1) and a
// background of colour 5 at (k, 0).
Document walking_doc(const std::string& blocks) {
    // The letters set how frames share cels: "AAAABBBCCC" gives three cels, in use at frames 0 to
    // 3, 4 to 6 and 7 to 9.
    Document d = fixtures::doc_from_blocks({blocks}, 10, 3);
    for (std::size_t k = 0; k < d.cels.size(); ++k) {
        Grid g = new_grid(10, 3);
        set_grid_cell(g, static_cast<std::int32_t>(k), 1, glyph_cell(1, 2));
        set_grid_cell(g, static_cast<std::int32_t>(k), 0, back_cell(5));
        d.cels[k] = g;
    }
    return d;
}

// Pulls until next() returns nothing. An op that is not a Structure fails the test and is skipped;
// a Structure holding something else fails it too, and std::get then throws.
std::vector<SetCelRuns> collect(BakeEffectOps ops) {
    std::vector<SetCelRuns> out;
    while (std::optional<Op> op = ops.next()) {
        const auto* structure = std::get_if<Structure>(&*op);
        EXPECT_TRUE(structure && std::holds_alternative<SetCelRuns>(*structure));
        if (structure) out.push_back(std::get<SetCelRuns>(*structure));
    }
    return out;
}

std::vector<std::uint64_t> run_lengths(const SetCelRuns& op) {
    std::vector<std::uint64_t> out;
    for (const CelRun& run : op.runs.runs) out.push_back(run.length);
    return out;
}

TEST(BakeEffect, SteadyColourEffectsMakeOneRunPerBlock) {
    Document d = walking_doc("AAAAAAAAAA");
    d.palette = {{0, 0, 0}, {255, 255, 255}, {120, 90, 30}, {255, 0, 0}, {9, 9, 9}, {90, 9, 9}};
    const std::size_t layers[] = {0};
    // With both ends of the range at 100, Levels acts as a hard cut: of the brown 120, 90, 30 the
    // first goes to 255 and the others to 0, which is exactly palette entry 3. The value is the
    // same at all ten frames of the one cel, so a single run of 10 is enough.
    const auto ops = collect(bake_effect_ops(layers, d, effect(EffectKind::Levels, {100, 100, 100, writes_color})));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].runs.layer, 0u);
    EXPECT_EQ(ops[0].runs.first, 0u);
    EXPECT_EQ(run_lengths(ops[0]), (std::vector<std::uint64_t>{10}));
    EXPECT_EQ(grid_cell(ops[0].runs.runs[0].grid, 0, 1), glyph_cell(1, 3));  // brown to red
    EXPECT_EQ(grid_cell(ops[0].runs.runs[0].grid, 0, 0), back_cell(5));     // background not written
}

TEST(BakeEffect, BlocksThatStayTheSameYieldNothing) {
    Document d = walking_doc("AAAABBBCCC");
    const std::size_t layers[] = {0};
    // From 5 (backgrounds) written as glyph colour: no cell changes anywhere.
    EXPECT_TRUE(collect(bake_effect_ops(layers, d, replace_color(5, 1))).empty());
    EXPECT_TRUE(collect(bake_effect_ops(layers, d, replace_color(7, 1))).empty());
    EXPECT_TRUE(collect(bake_effect_ops(layers, d, off(replace_color(2, 1)))).empty());
    EXPECT_TRUE(collect(bake_effect_ops(layers, d, jitter(0, 0, 1, 3))).empty());          // moves nothing
    EXPECT_TRUE(collect(bake_effect_ops(layers, d, off(trails(3, 0)))).empty());
    const std::size_t missing[] = {5};
    // A layer index past the end yields nothing and does not fail.
    EXPECT_TRUE(collect(bake_effect_ops(missing, d, replace_color(2, 1))).empty());

    // From keyed to 2 over the frames of block B only.
    EffectInstance keyed = replace_color(9, 1);
    ASSERT_TRUE(set_effect_param(keyed, 0, true, 0, ColorParam{9}));
    ASSERT_TRUE(set_effect_param(keyed, 0, true, 4, ColorParam{2}));
    ASSERT_TRUE(set_effect_param(keyed, 0, true, 7, ColorParam{9}));
    // The source is 9 at frames 0 to 3, 2 at frames 4 to 6 and 9 again from 7. Only block B
    // changes, so the one op starts at frame 4 and the blocks around it are left out.
    const auto ops = collect(bake_effect_ops(layers, d, keyed));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].runs.first, 4u);
    EXPECT_EQ(run_lengths(ops[0]), (std::vector<std::uint64_t>{3}));
}

TEST(BakeEffect, ChangingValuesSplitABlockIntoRuns) {
    Document d = walking_doc("AAAAAAAA");
    EffectInstance e = replace_color(2, 3);
    ASSERT_TRUE(set_effect_param(e, 1, true, 0, ColorParam{3}));
    ASSERT_TRUE(set_effect_param(e, 1, true, 3, ColorParam{2}));  // 2 to 2: the cel itself
    ASSERT_TRUE(set_effect_param(e, 1, true, 5, ColorParam{4}));
    ASSERT_TRUE(set_effect_param(e, 0, true, 0, ColorParam{2}));
    ASSERT_TRUE(set_effect_param(e, 0, true, 6, ColorParam{7}));  // From 7: the cel again
    const std::size_t layers[] = {0};
    const auto ops = collect(bake_effect_ops(layers, d, e));
    ASSERT_EQ(ops.size(), 1u);
    // Frames 0 to 2 turn 2 into 3, frames 3 and 4 turn 2 into 2, frame 5 turns 2 into 4, and
    // frames 6 and 7 look for 7, which is absent. Once a block changes anywhere its runs cover all
    // of it, so the unchanged spans are listed too and the lengths add up to 8.
    EXPECT_EQ(run_lengths(ops[0]), (std::vector<std::uint64_t>{3, 2, 1, 2}));
    EXPECT_TRUE(ops[0].runs.runs[1].grid.shares_cells_with(d.cels[0]));  // identity: the cel itself
    EXPECT_TRUE(grid_eq(ops[0].runs.runs[3].grid, d.cels[0]));
    EXPECT_EQ(grid_cell(ops[0].runs.runs[2].grid, 0, 1), glyph_cell(1, 4));
}

TEST(BakeEffect, ThePulledOpsMayBeAppliedOneByOne) {
    // Trails read earlier frames: baking must read the cels as they were.
    const Document d = walking_doc("ABCDE");
    const std::size_t layers[] = {0};
    const EffectInstance e = trails(2, 0);
    Document collected = d;
    for (const SetCelRuns& op : collect(bake_effect_ops(layers, d, e))) {
        ASSERT_TRUE(apply_op(collected, Op{Structure{op}}));
    }
    Document stepwise = d;
    // The ops are made before the first change and then pulled while the same document is being
    // altered. If next() read cels that were already baked, trails would build up: frame 3 would
    // also show the glyph of frame 0, carried along by the baked frames 1 and 2.
    BakeEffectOps ops = bake_effect_ops(layers, stepwise, e);
    int count = 0;
    while (std::optional<Op> op = ops.next()) {
        ASSERT_TRUE(apply_op(stepwise, std::move(*op)));
        ++count;
    }
    EXPECT_EQ(count, 4);  // frame 0 has no trail
    EXPECT_TRUE(fixtures::same_document(collected, stepwise));
    // Frame 3 shows its own cel and those of frames 1 and 2.
    const Grid* at3 = cel_at(stepwise, 0, 3);
    // The cel must exist before it is read below. Each cel has its glyph in its own column, so
    // columns 1 to 3 filled and column 0 empty prove a look back of exactly two frames.
    ASSERT_NE(at3, nullptr);
    EXPECT_EQ(row_colours(*at3), (std::vector<std::optional<ColorId>>{std::nullopt, 2, 2, 2, std::nullopt,
                                                                     std::nullopt, std::nullopt, std::nullopt,
                                                                     std::nullopt, std::nullopt}));
}

TEST(BakeEffect, BakedCelsEqualTheLiveEffect) {
    // Two layers over blocks of several lengths; every kind, some animated.
    Document d = fixtures::doc_from_blocks({"AABBBCCCCD", "EEEEEEEEEE"}, 10, 4);
    for (std::size_t k = 0; k < d.cels.size(); ++k) {
        Grid g = new_grid(10, 4);
        for (std::int32_t y = 0; y < 4; ++y) {
            // Positions depend on both cel and row, so neighbouring cels differ and movement
            // shows. The background is set second and replaces the glyph where the two fall on one
            // cell.
            set_grid_cell(g, static_cast<std::int32_t>((k * 3 + y) % 10), y,
                          Cell(CellGlyph{y % 2 == 0 ? 1u : 2u, static_cast<ColorId>(k + y)}, std::nullopt));
            set_grid_cell(g, static_cast<std::int32_t>((k + 5 * y) % 10), y, back_cell(static_cast<ColorId>(y + 1)));
        }
        d.cels[k] = g;
    }
    EffectInstance animated_hue = effect(EffectKind::Hue, {40, 20, 0, ChoiceParam{2}});
    ASSERT_TRUE(set_effect_param(animated_hue, 0, true, 2, -90));
    ASSERT_TRUE(set_effect_param(animated_hue, 0, true, 8, 150));
    // Amplitude grows from 0 at frame 1 to 4 at frame 6 while Speed runs from -300 to 250. The
    // bake thus has to split blocks at still frames and use the phase summed over earlier frames,
    // not frame times Speed.
    EffectInstance growing_wave = wave(1, 5, 70);
    ASSERT_TRUE(set_effect_param(growing_wave, 1, true, 1, 0));
    ASSERT_TRUE(set_effect_param(growing_wave, 1, true, 6, 4));
    ASSERT_TRUE(set_effect_param(growing_wave, 3, true, 0, -300));
    ASSERT_TRUE(set_effect_param(growing_wave, 3, true, 9, 250));
    const EffectInstance effects[] = {
        animated_hue,
        effect(EffectKind::Levels, {40, 180, 160, ChoiceParam{1}}),
        replace_color(3, 60),
        effect(EffectKind::ReplaceGlyph, {GlyphParam{1}, GlyphParam{7}}),
        growing_wave,
        jitter(2, 2, 2, 11),
        effect(EffectKind::Scatter, {80, 3, ChoiceParam{0}, 4}),
        trails(3, 1),
    };
    const EffectContext context{d.palette, *d.font};
    const std::size_t layers[] = {0, 1};
    for (const EffectInstance& e : effects) {
        // Each effect starts from a fresh copy, and the ops are made from the untouched original,
        // so no bake builds on another.
        Document baked = d;
        for (const SetCelRuns& op : collect(bake_effect_ops(layers, d, e))) {
            ASSERT_TRUE(apply_op(baked, Op{Structure{op}}));
        }
        const std::vector<EffectInstance> list = {e};
        for (std::size_t layer : layers) {
            // The reference reads the original cels, never the baked ones; otherwise the effect
            // would be counted twice. A frame without a cel becomes a missing grid.
            const BaseGrid base = [&](std::uint64_t f) -> std::optional<Grid> {
                const Grid* g = cel_at(d, layer, f);
                return g ? std::optional<Grid>(*g) : std::nullopt;
            };
            for (std::uint64_t f = 0; f < d.frames.size(); ++f) {
                const std::optional<Grid> live = compose_effect_stack(list, f, base, context, std::nullopt, false);
                ASSERT_TRUE(live);
                const Grid* cel = cel_at(baked, layer, f);
                ASSERT_NE(cel, nullptr);
                // Grids are compared by content at each frame, so it does not matter how the bake
                // divided the blocks into runs.
                EXPECT_TRUE(grid_eq(*cel, *live))
                    << "kind " << static_cast<int>(e.kind) << " layer " << layer << " frame " << f;
            }
        }
    }
}

// The frame as the canvas shows it: the planes' grids, bottom first.
std::vector<Grid> shown(const Document& d, std::uint64_t frame) {
    // Composes the full canvas, so nothing is cut away at the edges of the rectangle. On failure
    // the expectation reports it and the list comes back empty.
    const auto planes = compose_frame(d, frame, ComposeRect{0, 0, d.width, d.height}, std::nullopt,
                                      std::nullopt, nullptr);
    EXPECT_TRUE(planes);
    std::vector<Grid> out;
    if (planes) {
        for (const Plane& plane : *planes) out.push_back(plane.grid);
    }
    return out;
}

TEST(BakeEffect, BakedDrawingShowsWhatTheEffectShowed) {
    // Two plain layers in a group; the effect sits on the group and is
    // baked into both members, as Apply does.
    Document d = fixtures::doc_from_blocks({"AABBBCCCCD", "EEEEEFFFFF", "GGGGGGGGGG"}, 10, 4);
    // Both members sit one level deeper than the group that follows them, which places them inside
    // it.
    d.layers[0].depth = 1;
    d.layers[1].depth = 1;
    d.layers[2].kind = LayerKind::OpenGroup;
    for (std::size_t k = 0; k < d.cels.size(); ++k) {
        Grid g = new_grid(10, 4);
        for (std::int32_t y = 0; y < 4; ++y) {
            set_grid_cell(g, static_cast<std::int32_t>((k * 3 + y) % 10), y,
                          Cell(CellGlyph{y % 2 == 0 ? 1u : 2u, static_cast<ColorId>(k + y)}, std::nullopt));
            // Backgrounds go into every second cel only, so the frames compared include layers
            // with and without them.
            if (k % 2 == 0) set_grid_cell(g, static_cast<std::int32_t>((k + 5 * y) % 10), y, back_cell(static_cast<ColorId>(y + 1)));
        }
        d.cels[k] = g;
    }
    // The second Levels value falls from 200 at frame 3 to 90 at frame 7, so the baked cels must
    // follow a value that changes within the blocks.
    EffectInstance keyed_levels = effect(EffectKind::Levels, {40, 180, 160, ChoiceParam{2}});
    ASSERT_TRUE(set_effect_param(keyed_levels, 1, true, 3, 200));
    ASSERT_TRUE(set_effect_param(keyed_levels, 1, true, 7, 90));
    const EffectInstance effects[] = {
        effect(EffectKind::Hue, {-120, 40, 10, ChoiceParam{0}}),
        keyed_levels,
        replace_color(3, 60),
        effect(EffectKind::ReplaceGlyph, {GlyphParam{2}, GlyphParam{7}}),
        wave(2, 6, 80),
        jitter(1, 3, 2, 17),
        effect(EffectKind::Scatter, {60, 4, ChoiceParam{3}, 2}),
        trails(5, 1),
    };
    const std::size_t members[] = {0, 1};
    for (const EffectInstance& e : effects) {
        Document live = d;
        live.layers[2].settings.effects = {e};
        Document baked = d;
        // The ops are made from the document that carries the effect on its group but applied to
        // one without it. They must start from the plain cels: reading what the group shows would
        // apply the effect twice.
        for (const SetCelRuns& op : collect(bake_effect_ops(members, live, e))) {
            ASSERT_TRUE(apply_op(baked, Op{Structure{op}}));
        }
        bool changed = false;  // the effect shows at all
        for (std::uint64_t f = 0; f < d.frames.size(); ++f) {
            const std::vector<Grid> want = shown(live, f);
            const std::vector<Grid> got = shown(baked, f);
            const std::vector<Grid> plain = shown(d, f);
            // The plane counts must match before the loop indexes both lists.
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t p = 0; p < want.size(); ++p) {
                EXPECT_TRUE(grid_eq(got[p], want[p])) << "kind " << static_cast<int>(e.kind) << " frame " << f;
                // Tracks whether any frame differs from the drawing without the effect. If effect
                // and bake both did nothing, the comparison above would still hold, and the check
                // after the loop catches that.
                changed = changed || !grid_eq(got[p], plain[p]);
            }
        }
        EXPECT_TRUE(changed) << "kind " << static_cast<int>(e.kind);
    }
}

}  // namespace
}  // namespace quillmere::core
