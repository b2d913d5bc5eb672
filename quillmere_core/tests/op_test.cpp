/*
 * Checks document edits made through apply_op: which ones are refused and with what error, and
 * what an accepted one changes, reports as damage and returns as its inverse. Documents are built
 * from strings, one per layer from the bottom up, with one letter per frame and neighbouring equal
 * letters forming one block held by a single cel. The helpers refusal and accept wrap apply_op and
 * carry the checks common to either outcome. Undo tests copy the document, apply an edit, feed the
 * moved inverse back in and compare with the copy, so anything read from an inverse is read before
 * that move.
 */
#include <gtest/gtest.h>

#include "quillmere_core/op.hpp"
#include "document_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::doc_from_blocks;
using fixtures::glyph_cell;
using fixtures::layer_marks;
using fixtures::marked_grid;
using fixtures::same_document;

const Damage none = Damage::None{};
const Damage everything = Damage::Everything{};

// Copies the document first, so each use also proves that a refused edit leaves it untouched. If
// the edit unexpectedly succeeds, EXPECT_FALSE records the failure and a stand-by kind is
// returned, because r then holds no error to read. Only the kind comes back; tests that care about
// the offending id call apply_op themselves.
OpErrorKind refusal(Document& d, Op op) {
    Document before = d;
    auto r = apply_op(d, std::move(op));
    EXPECT_FALSE(r);
    EXPECT_TRUE(same_document(d, before));
    return r ? OpErrorKind::NoSuchCel : r.error().kind;
}

// Applies the edit to d itself. On failure it prints the error kind as a number and returns a
// harmless result, so the calling test carries on without dereferencing an empty one.
OpResult accept(Document& d, Op op) {
    auto r = apply_op(d, std::move(op));
    EXPECT_TRUE(r) << (r ? 0 : int(r.error().kind));
    return r ? std::move(*r) : OpResult{Op{SetCellShape{}}, none, false};
}

// An inserted frame needs one entry per layer, in layer order; here each layer prolongs the block
// that ends just before the new frame.
std::vector<NewFrameCel> previous_for_all(const Document& d) {
    return std::vector<NewFrameCel>(d.layers.size(), NewFrameCel::with_previous());
}

// The layer holds no cels of its own; InsertLayer takes the runs separately.
Layer plain(std::uint8_t depth = 0) {
    Layer l;
    l.name = "x";
    l.depth = depth;
    return l;
}

// Bottom first: two members at depth 1 and their group on top.
Document grouped() {
    Document d = doc_from_blocks({"AB", "CD", "EF"});
    d.layers[0].depth = 1;
    d.layers[1].depth = 1;
    d.layers[2].kind = LayerKind::OpenGroup;
    return d;
}

// With its second field false, InsertFrame removes the frame at the index instead of adding one.
TEST(FrameOps, RemovalNeedsAFrameToKeep) {
    Document one = doc_from_blocks({"A"});
    EXPECT_EQ(refusal(one, Structure{InsertFrame{0, false, 0, {}, {}, {}}}), OpErrorKind::NoSuchCel);
    Document three = doc_from_blocks({"ABC"});
    // Index 3 is one past the last of three frames. An insertion may use that place to append, a
    // removal may not.
    EXPECT_EQ(refusal(three, Structure{InsertFrame{3, false, 0, {}, {}, {}}}), OpErrorKind::NoSuchCel);
    // The tag list describes the document after the edit: two frames remain, 0 and 1, so a tag
    // ending on 2 is out of bounds.
    EXPECT_EQ(refusal(three, Structure{InsertFrame{1, false, 0, {}, {{"t", 0, 2}}, {}}}),
              OpErrorKind::OutOfBounds);  // the tag ends on the old last frame
}

TEST(FrameOps, InsertionExtendsBlocksAndChecksItsCels) {
    Document d = doc_from_blocks({"AB", "CC"});
    // Index 2 of two frames appends. Each last block grows by one frame instead of gaining a new
    // cel, so AB becomes ABB.
    OpResult r = accept(d, Structure{InsertFrame{2, true, 40, previous_for_all(d), {}, {}}});
    EXPECT_EQ(layer_marks(d, 0), "ABB");
    EXPECT_EQ(layer_marks(d, 1), "CCC");
    EXPECT_EQ(d.frames, (std::vector<std::uint32_t>{100, 100, 40}));
    EXPECT_EQ(r.damage, everything);

    // One entry for two layers does not cover the new frame.
    std::vector<NewFrameCel> short_list{NewFrameCel::with_previous()};
    EXPECT_EQ(refusal(d, Structure{InsertFrame{0, true, 1, std::move(short_list), {}, {}}}), OpErrorKind::BadCanvas);
    // Inserting at frame 0, the upper layer may join the block that follows; the refusal comes
    // from glyph 5 in the lower layer's fresh grid, which the font does not hold.
    std::vector<NewFrameCel> unknown{NewFrameCel::fresh(new_grid(3, 2)), NewFrameCel::with_next()};
    set_grid_cell(unknown[0].grid, 2, 1, glyph_cell(5, 0));
    EXPECT_EQ(refusal(d, Structure{InsertFrame{0, true, 1, std::move(unknown), {}, {}}}),
              OpError(OpErrorKind::UnknownGlyph, 5).kind);
    // Frame 0 has nothing before it, so there is no block to prolong.
    EXPECT_EQ(refusal(d, Structure{InsertFrame{0, true, 1, previous_for_all(d), {}, {}}}), OpErrorKind::NoSuchCel);
}

TEST(FrameOps, KeysMustFitTheFramesAfterTheEdit) {
    Document d = doc_from_blocks({"ABC"});
    // The key sits on frame 2, the last of three, so losing any one frame puts it out of range.
    d.layers[0].settings.opacity.keys = {{2, 50, easing_bezier, linear_controls}};
    // Growing keeps the key valid; shrinking without new settings does not.
    Document grown = d;
    // Works on a copy, since d must still have three frames for the removal below.
    accept(grown, Structure{InsertFrame{3, true, 1, previous_for_all(d), {}, {}}});
    // The empty settings list means the layers keep the settings they have, and key 2 does not fit
    // the two frames left.
    EXPECT_EQ(refusal(d, Structure{InsertFrame{0, false, 0, {}, {}, {}}}), OpErrorKind::OutOfBounds);
    // Carrying renumbered settings makes it pass.
    std::vector<LayerSettings> renumbered{d.layers[0].settings};
    renumbered[0].opacity.keys[0].frame = 1;
    OpResult r = accept(d, Structure{InsertFrame{0, false, 0, {}, {}, renumbered}});
    EXPECT_EQ(d.layers[0].settings.opacity.keys[0].frame, 1u);
    Document removed = d;
    // The inverse must bring back the old settings along with the frame, or the key would stay on
    // frame 1.
    accept(d, std::move(r.inverse));
    EXPECT_EQ(layer_marks(d, 0), "ABC");
    EXPECT_EQ(d.layers[0].settings.opacity.keys[0].frame, 2u);
}

// Removing frame 1 meets three cases at once: it shortens the block begun before it (AAB),
// shortens the one that begins on it (CDD), and drops a whole cel (EFG). The inverse has to tell
// them apart per layer, and must also bring back the duration 20.
TEST(FrameOps, RemovingAndUndoingKeepsEachLayersBlocks) {
    Document d = doc_from_blocks({"AAB", "CDD", "EFG"});
    d.frames = {10, 20, 30};
    Document before = d;
    OpResult r = accept(d, Structure{InsertFrame{1, false, 0, {}, {}, {}}});
    EXPECT_EQ(layer_marks(d, 0), "AB");
    EXPECT_EQ(layer_marks(d, 1), "CD");
    EXPECT_EQ(layer_marks(d, 2), "EG");
    accept(d, std::move(r.inverse));
    EXPECT_TRUE(same_document(d, before));
}

TEST(FrameOps, MovingAFrameRecordsTheBlocksItCuts) {
    Document d = doc_from_blocks({"AAB"});
    Document before = d;
    // Taking frame 0 out of AAB leaves AB, and putting it back at position 2 gives ABA, so the
    // two-frame block A is now two separate blocks.
    OpResult r = accept(d, Structure{MoveFrame{0, 2, std::nullopt, {}, {}}});
    EXPECT_EQ(layer_marks(d, 0), "ABA");
    const auto& inverse = std::get<MoveFrame>(std::get<Structure>(r.inverse));
    EXPECT_EQ(inverse.from, 2u);
    EXPECT_EQ(inverse.to, 0u);
    // Moving the frame back would not by itself say that both A frames belong to one cel, so the
    // inverse also carries the layer's earlier runs: A over two frames and B over one.
    ASSERT_TRUE(inverse.restore);
    ASSERT_EQ(inverse.restore->size(), 1u);
    EXPECT_EQ((*inverse.restore)[0].runs.size(), 2u);
    accept(d, std::move(r.inverse));
    EXPECT_TRUE(same_document(d, before));
    // Frames 0 and 1 must point at the same cel slot again, not at two cels that merely look
    // alike.
    EXPECT_EQ(d.cel_slots, (std::vector<std::uint32_t>{0, 0, 1}));
}

TEST(FrameOps, AStandingMoveChangesOnlyWhatItCarries) {
    Document d = doc_from_blocks({"AB"});
    d.tags = {{"t", 0, 1}};
    // Source and target are equal and the tags passed are the current ones, so nothing differs. A
    // standing move still applies the tags and settings it carries, as the next two edits show.
    OpResult same = accept(d, Structure{MoveFrame{1, 1, std::nullopt, d.tags, {}}});
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(same.damage, none);
    OpResult renamed = accept(d, Structure{MoveFrame{1, 1, std::nullopt, {{"u", 0, 1}}, {}}});
    EXPECT_TRUE(renamed.changed);
    EXPECT_EQ(renamed.damage, everything);
    std::vector<LayerSettings> settings{LayerSettings{}};
    settings[0].scale.static_value = 50;
    // d.tags already holds the renamed tag here, so the scale of 50 is the only difference.
    EXPECT_TRUE(accept(d, Structure{MoveFrame{0, 0, std::nullopt, d.tags, settings}}).changed);
}

TEST(FrameOps, ARestoreThatWouldLoseCelsIsRefused) {
    Document d = doc_from_blocks({"AAB"});
    // Fresh runs instead of the ones a move cut: undoing could not bring A back.
    std::vector<LayerRuns> foreign{{{CelRun{marked_grid(3, 2, 9), 3}}, 0, 0}};
    EXPECT_EQ(refusal(d, Structure{MoveFrame{2, 0, std::move(foreign), {}, {}}}), OpErrorKind::NoSuchCel);
}

TEST(FrameOps, DurationsAndCelRuns) {
    Document d = doc_from_blocks({"AABBBBC"});
    // Fixture frames last 100, so this sets the value already there.
    OpResult r = accept(d, Structure{SetDuration{3, 100}});
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.damage, none);
    EXPECT_EQ(refusal(d, Structure{SetDuration{7, 1}}), OpErrorKind::NoSuchCel);

    // Builds runs starting at the given frame. The mark is 20 plus the run length, so runs of
    // equal length get the same mark.
    auto runs = [](std::uint64_t first, std::vector<std::uint64_t> lengths) {
        LayerRuns lr;
        lr.first = first;
        for (std::uint64_t n : lengths) lr.runs.push_back({marked_grid(3, 2, 20 + static_cast<ColorId>(n)), n});
        return Structure{SetCelRuns{std::move(lr)}};
    };
    // A covers frames 0 to 1, B frames 2 to 5 and C frame 6. New runs must replace whole blocks,
    // and these would cover 3 to 5.
    EXPECT_EQ(refusal(d, runs(3, {3})), OpErrorKind::NoSuchCel);  // starts inside a block
    EXPECT_EQ(refusal(d, runs(2, {3})), OpErrorKind::NoSuchCel);  // ends inside one
    EXPECT_EQ(refusal(d, runs(2, {})), OpErrorKind::NoSuchCel);
    // The lengths 0 and 4 add up to exactly block B, yet an empty run is refused on its own
    // account.
    EXPECT_EQ(refusal(d, runs(2, {0, 4})), OpErrorKind::NoSuchCel);
    Document before = d;
    Grid b = d.cels[1];
    // Two runs of two frames fill B's four. Both carry mark 22, shown as W, so the marks cannot
    // tell them apart and the slot comparison proves there are two cels.
    OpResult split = accept(d, runs(2, {2, 2}));
    EXPECT_EQ(layer_marks(d, 0), "AAWWWWC");
    EXPECT_NE(d.cel_slots[2], d.cel_slots[4]);
    accept(d, std::move(split.inverse));
    EXPECT_TRUE(same_document(d, before));
    EXPECT_TRUE(d.cels[1].shares_cells_with(b));  // the old cel itself comes back
}

TEST(LayerOps, RemovalKeepsTheTreeAndTheLastLayer) {
    Document one = doc_from_blocks({"A"});
    // InsertLayer without a layer removes the one at the index; the last remaining layer has to
    // stay.
    EXPECT_EQ(refusal(one, Structure{InsertLayer{0, std::nullopt, {}}}), OpErrorKind::NoSuchCel);
    Document two = doc_from_blocks({"A", "B"});
    // A removal must not bring runs along, even ones that would fit the single frame.
    EXPECT_EQ(refusal(two, Structure{InsertLayer{0, std::nullopt, {CelRun{marked_grid(3, 2, 0), 1}}}}),
              OpErrorKind::NoSuchCel);
    Document g = grouped();
    // Without the group at index 2, the two members at depth 1 would have no group above them.
    EXPECT_EQ(refusal(g, Structure{InsertLayer{2, std::nullopt, {}}}), OpErrorKind::NoSuchCel);

    Document before = g;
    OpResult r = accept(g, Structure{InsertLayer{0, std::nullopt, {}}});
    EXPECT_EQ(g.layers.size(), 2u);
    accept(g, std::move(r.inverse));
    EXPECT_TRUE(same_document(g, before));
}

TEST(LayerOps, InsertionChecksRunsSettingsAndPlace) {
    Document g = grouped();
    auto runs = [](std::vector<std::uint64_t> lengths) {
        std::vector<CelRun> out;
        for (std::uint64_t n : lengths) out.push_back({marked_grid(3, 2, 30), n});
        return out;
    };
    // The runs 1 and 1 add up to the document's two frames, and index 2 lies directly beneath the
    // group, where depth 1 is allowed.
    accept(g, Structure{InsertLayer{2, plain(1), runs({1, 1})}});  // under the group
    Document top = grouped();
    // Index 3 is above the group, so a layer at depth 1 would belong to nothing.
    EXPECT_EQ(refusal(top, Structure{InsertLayer{3, plain(1), runs({2})}}), OpErrorKind::NoSuchCel);
    // The runs add up to three frames in a document of two; the empty list after it adds up to
    // none.
    EXPECT_EQ(refusal(top, Structure{InsertLayer{0, plain(1), runs({1, 2})}}), OpErrorKind::BadCanvas);
    EXPECT_EQ(refusal(top, Structure{InsertLayer{0, plain(1), {}}}), OpErrorKind::BadCanvas);
    Layer keyed = plain(1);
    keyed.settings.scale.keys = {{2, 10, easing_bezier, linear_controls}};
    EXPECT_EQ(refusal(top, Structure{InsertLayer{0, keyed, runs({2})}}), OpErrorKind::OutOfBounds);
    // Three layers allow insertion at 0 to 3; index 4 would leave a gap.
    EXPECT_EQ(refusal(top, Structure{InsertLayer{4, plain(0), runs({2})}}), OpErrorKind::NoSuchCel);
}

TEST(LayerOps, MovesKeepDepths) {
    Document g = grouped();
    OpResult still = accept(g, Structure{MoveLayer{1, 1}});
    EXPECT_FALSE(still.changed);
    EXPECT_EQ(still.damage, none);
    // A member moved above its group would stay at depth 1 on top.
    EXPECT_EQ(refusal(g, Structure{MoveLayer{1, 2}}), OpErrorKind::NoSuchCel);
    // Both layers are members at depth 1, so swapping them leaves the tree valid.
    OpResult swapped = accept(g, Structure{MoveLayer{0, 1}});
    EXPECT_EQ(layer_marks(g, 0), "CD");
    EXPECT_EQ(swapped.damage, everything);
}

// A new name counts as a change but needs no redraw, while visibility damages everything. Through
// the kind field an entry edit can only open or fold an existing group; it cannot turn a plain
// layer into a group or back, and such a request is accepted without effect.
TEST(LayerOps, EntryEditsReportWhatChanged) {
    Document d = grouped();
    Layer renamed = d.layers[0];
    renamed.name = "new";
    OpResult r = accept(d, Structure{SetLayerEntry{0, renamed}});
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.damage, none);

    Layer hidden = d.layers[0];
    hidden.visible = false;
    EXPECT_EQ(accept(d, Structure{SetLayerEntry{0, hidden}}).damage, everything);

    Layer open = d.layers[1];
    open.kind = LayerKind::OpenGroup;  // open state 1 on a plain layer
    r = accept(d, Structure{SetLayerEntry{1, open}});
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(d.layers[1].kind, LayerKind::Plain);

    Layer folded = d.layers[2];
    folded.kind = LayerKind::ClosedGroup;
    EXPECT_TRUE(accept(d, Structure{SetLayerEntry{2, folded}}).changed);
    EXPECT_EQ(d.layers[2].kind, LayerKind::ClosedGroup);
    Layer keep = d.layers[2];
    keep.kind = LayerKind::Plain;  // open state 2: keep
    EXPECT_FALSE(accept(d, Structure{SetLayerEntry{2, keep}}).changed);
    EXPECT_EQ(d.layers[2].kind, LayerKind::ClosedGroup);
}

// The entry also carries the layer's settings, so a difference there must count as a change, be
// undone by the inverse, and pass the same key range check.
TEST(LayerOps, EntryEditsNeverHideASettingsChange) {
    Document d = doc_from_blocks({"AB"});
    Layer entry = d.layers[0];
    entry.settings.rotation.static_value = 90;
    Document before = d;
    OpResult r = accept(d, Structure{SetLayerEntry{0, entry}});
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.damage, everything);
    accept(d, std::move(r.inverse));
    EXPECT_TRUE(same_document(d, before));

    entry.settings.rotation.keys = {{2, 5, easing_bezier, linear_controls}};
    EXPECT_EQ(refusal(d, Structure{SetLayerEntry{0, entry}}), OpErrorKind::OutOfBounds);
}

TEST(LayerOps, RearrangementsNameEachLayerOnce) {
    Document d = doc_from_blocks({"AB", "CD", "EF"});
    // Each pair gives an old layer index and its new depth, listed in the new order from the
    // bottom. Here layer 0 appears twice and layer 1 is lost.
    EXPECT_EQ(refusal(d, Structure{RearrangeLayers{{{0, 0}, {0, 0}, {2, 0}}}}), OpErrorKind::NoSuchCel);
    EXPECT_EQ(refusal(d, Structure{RearrangeLayers{{{0, 0}, {1, 0}}}}), OpErrorKind::NoSuchCel);
    // Layer 0 goes to depth 1 while no layer above it is a group.
    EXPECT_EQ(refusal(d, Structure{RearrangeLayers{{{0, 1}, {1, 0}, {2, 0}}}}), OpErrorKind::NoSuchCel);
    EXPECT_FALSE(accept(d, Structure{RearrangeLayers{{{0, 0}, {1, 0}, {2, 0}}}}).changed);

    Document before = d;
    OpResult r = accept(d, Structure{RearrangeLayers{{{1, 0}, {0, 0}, {2, 0}}}});
    EXPECT_EQ(layer_marks(d, 0), "CD");
    EXPECT_EQ(d.layers[0].name, "L1");
    accept(d, std::move(r.inverse));
    EXPECT_TRUE(same_document(d, before));

    // Grouping: two layers go under a new depth beneath the top entry.
    d.layers[2].kind = LayerKind::OpenGroup;
    r = accept(d, Structure{RearrangeLayers{{{0, 1}, {1, 1}, {2, 0}}}});
    EXPECT_EQ(d.layers[0].depth, 1);
    const auto& back = std::get<RearrangeLayers>(std::get<Structure>(r.inverse));
    // The inverse restores depths as well as order: layer 0 returns to depth 0.
    EXPECT_EQ(back.pairs[0], (LayerPlace{0, 0}));
}

TEST(LayerOps, SettingsMustFitTheFrames) {
    Document d = doc_from_blocks({"ABC"});
    LayerSettings s;
    // Three frames are numbered 0 to 2, so a key on 3 is just past the end.
    s.position.keys = {{3, {1, 1}, easing_bezier, linear_controls}};
    EXPECT_EQ(refusal(d, Structure{SetLayerSettings{0, s}}), OpErrorKind::OutOfBounds);
    EXPECT_EQ(refusal(d, Structure{SetLayerSettings{1, LayerSettings{}}}), OpErrorKind::NoSuchCel);
    OpResult same = accept(d, Structure{SetLayerSettings{0, LayerSettings{}}});
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(same.damage, none);
}

TEST(CanvasOps, ReplaceCelAndResizeCheckSizesAndCells) {
    Document d = doc_from_blocks({"AB"});
    EXPECT_EQ(refusal(d, ReplaceCel{0, 2, new_grid(3, 2)}), OpErrorKind::NoSuchCel);
    // The canvas is 3 by 2. A 2 by 3 grid has six cells as well, so width and height must match,
    // not just the count.
    EXPECT_EQ(refusal(d, ReplaceCel{0, 0, new_grid(2, 3)}), OpErrorKind::BadCanvas);
    Grid colourful = new_grid(3, 2);
    // The fixture palette has 64 colours, 0 to 63, making 64 the first unknown one.
    set_grid_cell(colourful, 1, 0, glyph_cell(1, 64));
    auto r = apply_op(d, ReplaceCel{0, 0, colourful});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), OpError(OpErrorKind::UnknownColor, 64));
    EXPECT_FALSE(accept(d, ReplaceCel{0, 0, d.cels[0]}).changed);

    EXPECT_EQ(refusal(d, Resize{0, 10, {new_grid(0, 10), new_grid(0, 10)}}), OpErrorKind::BadCanvas);
    EXPECT_EQ(refusal(d, Resize{1025, 10, {}}), OpErrorKind::BadCanvas);
    OpResult same = accept(d, Resize{3, 2, d.cels});
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(same.damage, none);
    // An axis must stay below twice the canvas width: 5 fits width 3, but at width 2 the highest
    // is 3. The resize is refused rather than moving the axis.
    d.mirror_x = 5;
    EXPECT_EQ(refusal(d, Resize{2, 2, {resize_grid(d.cels[0], 2, 2, 0, 0), resize_grid(d.cels[1], 2, 2, 0, 0)}}),
              OpErrorKind::BadMirror);
}

TEST(CanvasOps, MirrorAxesStayOnTheCanvas) {
    Document d = doc_from_blocks({"A"}, 4, 3);
    // On a 4 by 3 canvas the horizontal axis runs from 1 to 7, so both 0 and 8 fall outside; 7 and
    // 5 are the highest values for the two directions.
    EXPECT_EQ(refusal(d, SetMirror{0, std::nullopt}), OpErrorKind::BadMirror);
    EXPECT_EQ(refusal(d, SetMirror{8, std::nullopt}), OpErrorKind::BadMirror);
    OpResult r = accept(d, SetMirror{7, 5});
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.damage, none);
    EXPECT_FALSE(accept(d, SetMirror{7, 5}).changed);
}

TEST(PaletteOps, AddAndTruncateAreEachOthersInverse) {
    Document d = doc_from_blocks({"A"});
    OpResult add = accept(d, AddColors{{{1, 2, 3}, {4, 5, 6}}});
    EXPECT_EQ(add.damage, none);  // no effect to recolour
    // Points into add.inverse, so the length is checked before that operation is moved away.
    const auto* back = std::get_if<TruncatePalette>(&add.inverse);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->length, 64u);
    OpResult cut = accept(d, std::move(add.inverse));
    const auto* again = std::get_if<AddColors>(&cut.inverse);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->colors, (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}}));

    // Adding no colours is accepted without change, and so is its inverse, which truncates to the
    // current length.
    OpResult empty = accept(d, AddColors{});
    EXPECT_FALSE(empty.changed);
    EXPECT_FALSE(accept(d, std::move(empty.inverse)).changed);

    // A hue effect depends on the palette, so with it enabled even an added colour can alter cells
    // that do not name it. Disabled, it no longer counts.
    d.layers[0].settings.effects.push_back(default_effect_params(EffectKind::Hue));
    EXPECT_EQ(accept(d, AddColors{{{0, 0, 0}}}).damage, everything);
    d.layers[0].settings.effects[0].enabled = false;
    EXPECT_EQ(accept(d, AddColors{{{0, 0, 0}}}).damage, none);
}

TEST(PaletteOps, TruncationSparesColoursInUse) {
    Document d = doc_from_blocks({"A"});
    d.palette.resize(16);
    set_grid_cell(d.cels[0], 2, 1, fixtures::back_cell(12));
    // Cutting to 10 would drop colours 10 to 15, and the error names the one still used, 12.
    auto r = apply_op(d, TruncatePalette{10});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), OpError(OpErrorKind::ColorInUse, 12));
    // Truncation cannot lengthen the palette: 20 exceeds the 16 colours present.
    r = apply_op(d, TruncatePalette{20});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), OpError(OpErrorKind::UnknownColor, 20));
    EXPECT_EQ(refusal(d, SetColor{16, 0, 0, 0}), OpErrorKind::UnknownColor);
    Rgb c = d.palette[3];
    EXPECT_FALSE(accept(d, SetColor{3, c.red, c.green, c.blue}).changed);
}

TEST(FontOps, GlyphEditsCarryTheirDamage) {
    Document d = doc_from_blocks({"A"}, 4, 3);
    set_grid_cell(d.cels[0], 2, 1, glyph_cell(1, 0));
    EXPECT_EQ(refusal(d, SetGlyph{9, {}, nullptr}), OpErrorKind::UnknownGlyph);
    // Glyphs here have four pixels, numbered 0 to 3.
    EXPECT_EQ(refusal(d, SetGlyph{1, {{4, 1}}, nullptr}), OpErrorKind::OutOfBounds);

    // Pixel 0 of glyph 1 is already ink.
    OpResult same = accept(d, SetGlyph{1, {{0, 1}}, std::make_shared<const Damage>(everything)});
    EXPECT_FALSE(same.changed);
    EXPECT_TRUE(std::get<SetGlyph>(same.inverse).cached_damage);

    Document before = d;
    // Pixel edits apply in order, so for a pixel named twice the last value stands. The damage is
    // the one cell that shows glyph 1, at column 2, row 1.
    OpResult r = accept(d, SetGlyph{1, {{3, 1}, {3, 0}}, nullptr});
    EXPECT_EQ(r.damage, (Damage{Damage::Rect{2, 1, 1, 1}}));
    EXPECT_EQ((*find_glyph(*d.font, 1)->bitmap)[3], 0);
    auto box = std::get<SetGlyph>(r.inverse).cached_damage;
    // The box travels with the undo, which does not walk the cels again.
    set_grid_cell(d.cels[0], 0, 0, glyph_cell(1, 0));
    OpResult undo = accept(d, std::move(r.inverse));
    EXPECT_EQ(undo.damage, (Damage{Damage::Rect{2, 1, 1, 1}}));
    EXPECT_EQ(std::get<SetGlyph>(undo.inverse).cached_damage, box);
    EXPECT_TRUE(font_eq(*d.font, *before.font));
}

TEST(FontOps, GlyphDamageWidensForEffects) {
    Document d = doc_from_blocks({"A"});
    EffectInstance swap = default_effect_params(EffectKind::ReplaceGlyph);
    // The effect can put glyph 2 in place of others, so editing it may show anywhere although the
    // cels need not contain it. Glyph 1 is neither in a cel nor named by the effect.
    swap.tracks[1].keys = {{0, GlyphParam{2}, easing_hold, linear_controls}};
    d.layers[0].settings.effects.push_back(swap);
    EXPECT_EQ(glyph_damage(d, 2), everything);
    EXPECT_EQ(glyph_damage(d, 1), none);
    // While a wave effect is enabled, damage cannot be limited to the cells holding the glyph, so
    // even an unused glyph damages everything.
    d.layers[0].settings.effects.push_back(default_effect_params(EffectKind::Wave));
    EXPECT_EQ(glyph_damage(d, 1), everything);
    d.layers[0].settings.effects[1].enabled = false;
    EXPECT_EQ(glyph_damage(d, 1), none);
}

TEST(FontOps, FontsMustHoldEveryGlyphInUse) {
    Document d = doc_from_blocks({"A", "B"});
    // Hidden layers count too: glyph 7 appears only on this one, and a font without it is still
    // refused.
    d.layers[1].visible = false;
    set_grid_cell(d.cels[1], 0, 1, glyph_cell(7, 0));
    FontHandle smaller = *new_font(2, 2);
    insert_font_glyph(smaller, 1, std::nullopt, Bitmap(4, 0));
    auto r = apply_op(d, SetFont{smaller});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), OpError(OpErrorKind::UnknownGlyph, 7));

    FontHandle equal = fixtures::test_font();
    OpResult same = accept(d, SetFont{equal});
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(same.damage, none);
    // Though reported as unchanged, the edit leaves the document sharing its font with the handle
    // passed in.
    EXPECT_TRUE(d.font.shares_with(equal));
}

TEST(ReferenceOps, PlacementNeedsAPictureAndLimits) {
    Document d = doc_from_blocks({"A"});
    EXPECT_EQ(refusal(d, PlaceReference{0, 0, 10, 50, true}), OpErrorKind::NoReference);
    EXPECT_FALSE(accept(d, SetReference{std::nullopt}).changed);
    // One pixel by one, with four bytes of picture data.
    Reference r = *new_reference(1, 1, std::make_shared<const std::vector<std::uint8_t>>(4, 1), nullptr);
    // Opacity runs from 0 to 100. SetReference checks the limit on the picture it is given, just
    // as PlaceReference does below.
    r.opacity = 101;
    EXPECT_EQ(refusal(d, SetReference{r}), OpErrorKind::OutOfBounds);
    r.opacity = 100;
    EXPECT_TRUE(accept(d, SetReference{r}).changed);
    EXPECT_EQ(refusal(d, PlaceReference{0, 0, 10, 101, true}), OpErrorKind::OutOfBounds);
    EXPECT_EQ(refusal(d, PlaceReference{0, 0, 0, 50, true}), OpErrorKind::OutOfBounds);
    // Negative offsets and zero opacity are valid, and placing the reference counts as a change
    // without damage.
    OpResult placed = accept(d, PlaceReference{-5, 3, 65'536, 0, false});
    EXPECT_TRUE(placed.changed);
    EXPECT_EQ(placed.damage, none);
}

// Unknown glyph and colour errors keep their id in the conversion, while a bad canvas turns into
// the general Outdated error.
TEST(OpErrors, ReadAsDocumentErrors) {
    EXPECT_EQ(document_error_from_op(OpError(OpErrorKind::UnknownGlyph, 4)), DocumentError::unknown_glyph(4));
    EXPECT_EQ(document_error_from_op(OpError(OpErrorKind::UnknownColor, 9)), DocumentError::unknown_color(9));
    EXPECT_EQ(document_error_from_op(OpErrorKind::BadCanvas), DocumentError(DocumentErrorKind::Outdated));
}

}  // namespace
}  // namespace quillmere::core
