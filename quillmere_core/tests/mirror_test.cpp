/*
 * Checks mirrored drawing in two stages. mirror_expand turns the drawn cells into one copy per
 * active variant, and resolve_mirror_copies then picks which copy writes each cell reached. The
 * choice depends on which side of the axes the cell lies on, compared with the stroke's origin. A
 * claimed set is passed from call to call, so cells won by their own side's copy stay closed to
 * the others later in a stroke.
 */
#include "quillmere_core/mirror.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

namespace quillmere::core {
namespace {

using Resolved = std::vector<StrokeCell>;

// Takes the cells as a vector by value so that the tests can pass a braced list.
std::vector<MirrorCopy> copies_of(const MirrorAxes& axes, std::vector<CellPos> cells) {
    return mirror_expand(axes, cells);
}

// A variant is a bit set: bit 0 flips x, bit 1 flips y. A flip maps x to axis - 1 - x, so axis 10
// sends 4 to 5, while axis 9 sends 4 to itself because column 4 is the middle.
TEST(MirrorCopies, VariantsAndPositions) {
    EXPECT_EQ(mirror_variants({}), (std::vector<MirrorVariant>{0}));
    EXPECT_EQ(mirror_variants({10, std::nullopt}), (std::vector<MirrorVariant>{0, 1}));
    EXPECT_EQ(mirror_variants({std::nullopt, 4}), (std::vector<MirrorVariant>{0, 2}));
    EXPECT_EQ(mirror_variants({10, 4}), (std::vector<MirrorVariant>{0, 1, 2, 3}));

    const MirrorAxes even{10, std::nullopt};
    EXPECT_EQ(mirror_position(even, 1, {0, 3}), (CellPos{9, 3}));
    EXPECT_EQ(mirror_position(even, 1, {4, 3}), (CellPos{5, 3}));
    EXPECT_EQ(mirror_position({9, std::nullopt}, 1, {4, 3}), (CellPos{4, 3}));
    EXPECT_EQ(mirror_position({10, 6}, 3, {1, 1}), (CellPos{8, 4}));
    // Without its axis a variant leaves that coordinate alone.
    EXPECT_EQ(mirror_position({}, 3, {1, 1}), (CellPos{1, 1}));
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    // 4,000,000,000 - 1 + 5 does not fit in 32 signed bits, so the result must stop at the largest
    // value instead of wrapping.
    EXPECT_EQ(mirror_position({4'000'000'000U, std::nullopt}, 1, {-5, 0}).x, most);

    const auto copies = copies_of({}, {{1, 2}, {3, 4}});
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(copies[0].cells, (std::vector<CellPos>{{1, 2}, {3, 4}}));
}

// The second (2, 0) is dropped, and the order of first appearance is kept.
TEST(MirrorResolution, WithoutAxesCopyZeroWritesInOrder) {
    std::set<CellPos> claimed;
    const Resolved out = resolve_mirror_copies({}, {0, 0}, copies_of({}, {{2, 0}, {1, 0}, {2, 0}}), claimed);
    EXPECT_EQ(out, (Resolved{{{2, 0}, 0}, {{1, 0}, 0}}));
}

// With the origin at column 2, column 4 is on its side and goes to copy 0, while column 5 is
// across and goes to copy 1, whichever copy reached it first.
TEST(MirrorResolution, EachSideShowsItsOwnCopy) {
    const MirrorAxes axes{10, std::nullopt};
    std::set<CellPos> claimed;
    // Copy 0 reaches column 5 across the axis; copy 1 reaches it too (from 4).
    const Resolved out = resolve_mirror_copies(axes, {2, 0}, copies_of(axes, {{4, 0}, {5, 0}}), claimed);
    EXPECT_EQ(out, (Resolved{{{4, 0}, 0}, {{5, 0}, 1}}));
    EXPECT_EQ(claimed, (std::set<CellPos>{{4, 0}, {5, 0}}));
}

TEST(MirrorResolution, ClaimedCellsAreNotTakenByOtherCopies) {
    const MirrorAxes axes{10, std::nullopt};
    std::set<CellPos> claimed;
    // Column 6 reached only by copy 0: the other side's copy is missing, so copy 0 writes it.
    EXPECT_EQ(resolve_mirror_copies(axes, {2, 0}, {{MirrorCopy{0, {{5, 1}}}}}, claimed), (Resolved{{{5, 1}, 0}}));
    EXPECT_TRUE(claimed.empty());
    // Once copy 1 wrote (5, 0), copy 0 alone reaching it later leaves it out.
    resolve_mirror_copies(axes, {2, 0}, copies_of(axes, {{4, 0}}), claimed);
    EXPECT_TRUE(resolve_mirror_copies(axes, {2, 0}, {{MirrorCopy{0, {{5, 0}}}}}, claimed).empty());
}

// 9 - 1 - 4 is 4, so both copies reach the middle column. Copy 0 must win even though the origin,
// 7, lies in the right half.
TEST(MirrorResolution, CellOnTheAxisCountsAsTheOriginsSide) {
    const MirrorAxes axes{9, std::nullopt};
    std::set<CellPos> claimed;
    const Resolved out = resolve_mirror_copies(axes, {7, 0}, copies_of(axes, {{4, 0}}), claimed);
    EXPECT_EQ(out, (Resolved{{{4, 0}, 0}}));
}

// A cell's side code has the bits of the axes that separate it from the origin. When the copy with
// that code is missing, the others are tried as code ^ 1, then code ^ 2: for (3, 3) the code is 0,
// so copy 1 comes before copy 2.
TEST(MirrorResolution, FallsBackInFlipOrder) {
    const MirrorAxes axes{10, 10};
    std::set<CellPos> claimed;
    const std::vector<MirrorCopy> copies{{1, {{3, 3}}}, {2, {{3, 3}}}};
    EXPECT_EQ(resolve_mirror_copies(axes, {1, 1}, copies, claimed), (Resolved{{{3, 3}, 1}}));
    EXPECT_TRUE(claimed.empty());
    // Side code 3 (across both axes) reached by 1 and 2: 3 ^ 1 = 2 comes first.
    EXPECT_EQ(resolve_mirror_copies(axes, {1, 1}, {{MirrorCopy{1, {{7, 7}}}, MirrorCopy{2, {{7, 7}}}}}, claimed),
              (Resolved{{{7, 7}, 2}}));
}

// One copy going forward row by row must resolve as it does among other
// copies that reach nothing, claimed cells and sides across the axes included.
TEST(MirrorResolution, LoneCopyInRowOrderResolvesAsAmongOthers) {
    struct Case {
        const char* name;
        MirrorAxes axes;
        CellPos origin;
        MirrorCopy copy;
        std::set<CellPos> claimed;
    };
    const std::vector<Case> cases{
        {"no axes", {}, {0, 0}, {0, {{0, 0}, {3, 0}, {1, 1}, {2, 4}}}, {}},
        {"copy zero across the axis", {10, std::nullopt}, {2, 0}, {0, {{3, 0}, {5, 0}, {7, 0}, {6, 1}}}, {}},
        {"claimed across the axis", {10, std::nullopt}, {2, 0}, {0, {{4, 0}, {5, 0}, {6, 0}, {5, 1}}}, {{5, 0}, {4, 0}}},
        {"flipped copy on both axes", {10, 6}, {1, 1}, {3, {{1, 1}, {8, 1}, {2, 4}, {8, 4}}}, {{8, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<CellPos> alone_claimed = c.claimed;
        std::set<CellPos> among_claimed = c.claimed;
        const std::vector<MirrorCopy> alone{c.copy};
        // The added copy has no cells and a variant other than the tested one (0 gives 1, 3 gives
        // 2), so it can change the route through the code but not the expected result.
        const std::vector<MirrorCopy> among{c.copy, MirrorCopy{static_cast<MirrorVariant>(c.copy.variant ^ 1U), {}}};
        EXPECT_EQ(resolve_mirror_copies(c.axes, c.origin, alone, alone_claimed),
                  resolve_mirror_copies(c.axes, c.origin, among, among_claimed));
        EXPECT_EQ(alone_claimed, among_claimed);
        // The overload that takes a pointer gets a const set here, so it can read the claims but
        // not add to them.
        EXPECT_EQ(resolve_mirror_copies(c.axes, c.origin, alone, &c.claimed),
                  resolve_mirror_copies(c.axes, c.origin, among, &c.claimed));
    }
}

}  // namespace
}  // namespace quillmere::core
