// Writing cells: SetCells with its inverse, refusals and damage, and the
// offset by which a cel change shows on the canvas.
#include <gtest/gtest.h>

#include <limits>

#include "document_fixtures.hpp"
#include "quillmere_core/op.hpp"

namespace quillmere::core {
namespace {

using fixtures::back_cell;
using fixtures::glyph_cell;

// The result of new_document is dereferenced unchecked, so callers must ask for a size it accepts.
Document canvas(std::uint32_t w = 10, std::uint32_t h = 10) { return *new_document(w, h, fixtures::test_font()); }

// Reads back from layer 0. The value() call makes a position outside the cel fail loudly.
Cell cell_of(const Document& d, std::int32_t x, std::int32_t y, std::uint64_t frame = 0) {
    return grid_cell(*cel_at(d, 0, frame), x, y).value();
}

// Throws if the Op holds another kind, so it also checks that the inverse of a SetCells is itself
// a SetCells.
SetCells& cells_of(Op& op) { return std::get<SetCells>(op); }

TEST(SetCells, WritesTheEntriesAndGivesTheOldCellsBack) {
    Document d = canvas();
    auto first = apply_op(d, SetCells{0, 0, {{glyph_cell(1, 2), 1, 1}, {back_cell(3), 2, 1}}});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->changed);
    // The rectangle is x, y, width, height: the cells (1, 1) and (2, 1) make one two wide and one
    // high.
    EXPECT_EQ(first->damage, (Damage{Damage::Rect{1, 1, 2, 1}}));
    EXPECT_EQ(cell_of(d, 1, 1), glyph_cell(1, 2));

    // The same position twice: the last write stays, the inverse restores the first old cell.
    auto twice = apply_op(d, SetCells{0, 0, {{glyph_cell(2, 0), 1, 1}, {glyph_cell(7, 1), 1, 1}}});
    ASSERT_TRUE(twice);
    EXPECT_EQ(cell_of(d, 1, 1), glyph_cell(7, 1));
    const SetCells& inverse = std::get<SetCells>(twice->inverse);
    ASSERT_EQ(inverse.entries.size(), 2u);
    // The inverse lists the old cells in reverse order of writing. Undoing first puts back (2, 0),
    // which the second write had covered, and then (1, 2), which was there before both. In the
    // other order the cell would end as (2, 0).
    EXPECT_EQ(inverse.entries[0].cell, glyph_cell(2, 0));
    EXPECT_EQ(inverse.entries[1].cell, glyph_cell(1, 2));
    ASSERT_TRUE(apply_op(d, std::move(twice->inverse)));
    EXPECT_EQ(cell_of(d, 1, 1), glyph_cell(1, 2));

    // A write of the cell that is already there still counts as a change.
    auto same = apply_op(d, SetCells{0, 0, {{back_cell(3), 2, 1}}});
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->changed);
    EXPECT_EQ(same->damage, (Damage{Damage::Rect{2, 1, 1, 1}}));
}

TEST(SetCells, AnEmptyListChangesNothingAndCopiesNoBuffer) {
    Document d = canvas();
    // Copying a Grid shares its cell buffer, so this copy later tells whether the Op gave the
    // document a buffer of its own.
    const Grid before = d.cels[0];
    auto result = apply_op(d, SetCells{0, 0, {}});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->changed);
    EXPECT_EQ(result->damage, Damage{Damage::None{}});
    EXPECT_TRUE(cells_of(result->inverse).entries.empty());
    EXPECT_TRUE(d.cels[0].shares_cells_with(before));
}

TEST(SetCells, RefusesWholeAndWritesNothing) {
    struct Refusal {
        const char* what;
        SetCells op;
        OpError error;
    };
    // Apart from the two cases with no cel, a good entry comes before the bad one. An apply_op
    // that wrote while it checked would leave that first cell behind.
    const Cell fine = glyph_cell(1, 0);
    const Refusal cases[] = {
        {"no such layer", {1, 0, {{fine, 0, 0}}}, OpErrorKind::NoSuchCel},
        {"no such frame", {0, 1, {{fine, 0, 0}}}, OpErrorKind::NoSuchCel},
        {"left of the cel", {0, 0, {{fine, 0, 0}, {fine, -1, 0}}}, OpErrorKind::OutOfBounds},
        {"right of the cel", {0, 0, {{fine, 0, 0}, {fine, 10, 0}}}, OpErrorKind::OutOfBounds},
        {"below the cel", {0, 0, {{fine, 0, 0}, {fine, 0, 10}}}, OpErrorKind::OutOfBounds},
        {"a glyph the font lacks, last", {0, 0, {{fine, 0, 0}, {glyph_cell(5, 0), 1, 0}}},
         OpError{OpErrorKind::UnknownGlyph, 5}},
        {"a colour past the palette", {0, 0, {{fine, 0, 0}, {back_cell(64), 1, 0}}},
         OpError{OpErrorKind::UnknownColor, 64}},
    };
    // Every case starts from a fresh canvas, so one refusal cannot hide what another did. Besides
    // equal content, the cel must still share its buffer, which shows that not even a copy was
    // made.
    for (const Refusal& c : cases) {
        Document d = canvas();
        const Grid before = d.cels[0];
        auto result = apply_op(d, c.op);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
        EXPECT_TRUE(d.cels[0].shares_cells_with(before)) << c.what;
        EXPECT_EQ(d.cels[0].filled(), 0u) << c.what;
    }
}

struct DamageCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set_up)(Document&);
    Damage expected;
};

// Written cells: (0, 0), (5, 5), (8, 9) of frame 3, on a 10 x 10 canvas.
const DamageCase damage_cases[] = {
    {"unmoved", [](Document&) {}, Damage::Rect{0, 0, 9, 10}},
    {"shifted: the cells moved, those past the canvas left out",
     [](Document& d) { d.layers[0].settings.position.static_value = {3, -2}; }, Damage::Rect{8, 3, 1, 1}},
    {"shifted and turned by whole turns",
     [](Document& d) {
         // The cells land on (-5, 0), (0, 5) and (3, 9). The first is off the canvas, and the
         // other two span x 0 to 3 and y 5 to 9. A rotation of -360 leaves cells in place, so it
         // does not force full damage.
         d.layers[0].settings.position.static_value = {-5, 0};
         d.layers[0].settings.rotation.static_value = -360;
     },
     Damage::Rect{0, 5, 4, 5}},
    {"turned a quarter", [](Document& d) { d.layers[0].settings.rotation.static_value = 90; }, Damage::Everything{}},
    {"scaled to 99 %", [](Document& d) { d.layers[0].settings.scale.static_value = 99; }, Damage::Everything{}},
    {"an enabled wave",
     [](Document& d) { d.layers[0].settings.effects.push_back(default_effect_params(EffectKind::Wave)); },
     Damage::Everything{}},
    {"a disabled wave",
     [](Document& d) {
         d.layers[0].settings.effects.push_back(default_effect_params(EffectKind::Wave));
         // A disabled effect must not count. What remains is the shift by -5 in y, which puts the
         // cells at (0, -5), (5, 0) and (8, 4).
         d.layers[0].settings.effects[0].enabled = false;
         d.layers[0].settings.position.static_value = {0, -5};
     },
     Damage::Rect{5, 0, 4, 5}},
    {"animated, in a cel shown by frames 2 to 5",
     [](Document& d) {
         d.layers[0].settings.opacity.keys = {{0, 50, easing_bezier, linear_controls}};
         // Frames 2 to 5 now share cel 2, so a write at frame 3 shows in all four. With an
         // animated track they may show it differently, and one frame's rectangle would not cover
         // them.
         d.cel_slots = {0, 1, 2, 2, 2, 2};
         compact_cels(d);
     },
     Damage::Everything{}},
    {"animated, in a cel of its own",
     [](Document& d) {
         // Past its only key the track keeps that key's value, so frame 3 is shifted by (0, -5).
         // No other frame shows this cel, so the rectangle for that one frame is enough.
         d.layers[0].settings.position.keys = {{1, {0, -5}, easing_bezier, linear_controls}};
     },
     Damage::Rect{5, 0, 4, 5}},
    {"not animated, in a shared cel",
     [](Document& d) {
         // Sharing alone does not widen the damage: with a static position, the four frames show
         // the cells at the same place.
         d.layers[0].settings.position.static_value = {0, -5};
         d.cel_slots = {0, 1, 2, 2, 2, 2};
         compact_cels(d);
     },
     Damage::Rect{5, 0, 4, 5}},
};

// Gives each of the six frames its own cel, so that a case has sharing only where its set_up adds
// it. With a single layer, the slot index is the frame number.
Document six_frames() {
    Document d = canvas();
    d.frames.assign(6, 100);
    d.cel_slots = {0, 1, 2, 3, 4, 5};
    d.cels.clear();
    for (int i = 0; i < 6; ++i) d.cels.push_back(new_grid(10, 10));
    return d;
}

TEST(SetCells, DamagesTheCellsWhereTheFrameShowsThem) {
    for (const DamageCase& c : damage_cases) {
        Document d = six_frames();
        c.set_up(d);
        // Guards the table itself: a set_up that broke the document would make the damage below
        // meaningless.
        ASSERT_TRUE(validate_document(d)) << c.what;
        const Cell cell = glyph_cell(1, 0);
        auto result = apply_op(d, SetCells{0, 3, {{cell, 0, 0}, {cell, 5, 5}, {cell, 8, 9}}});
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->damage, c.expected) << c.what;
    }
}

TEST(CelChangeDamage, SumsTheShiftsOfTheChainAndCanSkipTheLiveTest) {
    Document d = fixtures::doc_from_blocks({"A", "B"});
    // Layer 0 at depth 1 sits inside the group above it in the list, so both positions count: (2,
    // 1) + (1, 1) = (3, 2).
    d.layers[0].depth = 1;
    d.layers[1].kind = LayerKind::OpenGroup;
    d.layers[0].settings.position.static_value = {2, 1};
    d.layers[1].settings.position.static_value = {1, 1};
    EXPECT_EQ(cel_change_damage(d, 0, 0, false), (CellOffset{3, 2}));
    d.layers[1].settings.effects.push_back(default_effect_params(EffectKind::Scatter));
    EXPECT_FALSE(cel_change_damage(d, 0, 0, false));
    // The last argument skips the test for effects, so the offset comes back although Scatter is
    // on. It does not excuse a scale of 50, which no plain offset can describe.
    EXPECT_EQ(cel_change_damage(d, 0, 0, true), (CellOffset{3, 2}));
    d.layers[1].settings.scale.static_value = 50;
    EXPECT_FALSE(cel_change_damage(d, 0, 0, true));
}

TEST(MovedCellsDamage, LeavesOutCellsPastTheCanvasWithoutOverflow) {
    constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
    // Shifting by big would overflow 32 bits for 5 and for big itself. With -big only the second
    // entry comes back onto the canvas, at 0. On the canvas of height 4, the third moves from row
    // 3 to row 4 and drops out.
    const std::vector<CellEntry> entries{{Cell{}, 5, 0}, {Cell{}, big, 0}, {Cell{}, 0, 3}};
    EXPECT_EQ(moved_cells_damage(10, 10, big, 0, entries), Damage{Damage::None{}});
    EXPECT_EQ(moved_cells_damage(10, 10, -big, 0, entries), (Damage{Damage::Rect{0, 0, 1, 1}}));
    EXPECT_EQ(moved_cells_damage(10, 4, 0, 1, entries), (Damage{Damage::Rect{5, 1, 1, 1}}));
}

}  // namespace
}  // namespace quillmere::core
