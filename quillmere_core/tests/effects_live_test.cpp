/*
 * Checks the integer arithmetic that moves cells and the functions that use it on whole grids. The
 * sine table and hashes are pinned first, then the offsets that wave, jitter and scatter derive
 * for a position, then move_cells, which shifts a grid's cells by such offsets. A wave also needs
 * a phase, the sum of its Speed over earlier frames, computed either directly or through a memo
 * that must agree with it. Trails are tested last, on grids handed over with the most recent frame
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "quillmere_core/effects/live.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"

namespace quillmere::core {
namespace {

using fixtures::back_cell;
using fixtures::glyph_cell;

// These are values already read for one frame, without keys, listed in parameter row order.
// Direction 0 slides rows sideways; direction 1 slides columns up and down.
EffectValues wave(std::uint8_t direction, std::int32_t amplitude, std::int32_t wavelength,
                  std::int32_t speed) {
    return {EffectKind::Wave, {ChoiceParam{direction}, amplitude, wavelength, speed}};
}
// Unit 0 gives the whole layer one offset, 1 gives each row its own, and 2 gives each cell its
// own.
EffectValues jitter(std::uint8_t unit, std::int32_t amount, std::int32_t hold, std::int32_t seed) {
    return {EffectKind::Jitter, {ChoiceParam{unit}, amount, hold, seed}};
}
// Amount is the percentage of Distance a cell may travel. Direction 0 scatters on both axes; 1 to
// 4 mean up, down, left and right.
EffectValues scatter(std::int32_t amount, std::int32_t distance, std::uint8_t direction,
                     std::int32_t seed) {
    return {EffectKind::Scatter, {amount, distance, ChoiceParam{direction}, seed}};
}

// Where each filled cell of the grid is, by its glyph colour.
std::map<ColorId, CellPos> places(const Grid& grid) {
    // Colours serve as names for cells, so a test should give each cell its own: of two cells with
    // one colour, the later in row order replaces the earlier. Cells with only a background are
    // not listed.
    std::map<ColorId, CellPos> out;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(grid.height()); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(grid.width()); ++x) {
            const Cell cell = *grid_cell(grid, x, y);
            if (cell.has_glyph()) out[cell.glyph()->color] = CellPos{x, y};
        }
    }
    return out;
}

TEST(LiveHashes, MatchTheirFormulas) {
    EXPECT_EQ(SIN256[0], 0);
    EXPECT_EQ(SIN256[1], 25);
    EXPECT_EQ(SIN256[2], 50);
    EXPECT_EQ(SIN256[64], 1024);
    EXPECT_EQ(SIN256[128], 0);
    EXPECT_EQ(SIN256[192], -1024);
    EXPECT_EQ(SIN256[255], -25);
    for (std::size_t i = 0; i < 256; ++i) {
        // Entry i is 1024 times the sine of i/256 of a turn, rounded to the nearest integer: entry
        // 1 is 1024 x 0.0245 = 25.1, hence 25.
        EXPECT_EQ(SIN256[i], std::lround(1024.0 * std::sin(2.0 * 3.14159265358979323846 * i / 256.0))) << i;
    }

    // The expected words fix the 32-bit wrapping arithmetic exactly. Zero input stays zero in
    // hash_step and fmix, while seed_state(0) is not zero, so Seed 0 does not begin from that
    // fixed point.
    EXPECT_EQ(hash_step(0, 0), 0u);
    EXPECT_EQ(hash_step(1, 2), 0x84247598u);
    EXPECT_EQ(hash_step(0xFFFFFFFFu, 7), 0x3F7F53A7u);
    EXPECT_EQ(fmix(0), 0u);
    EXPECT_EQ(fmix(1), 0x514E28B7u);  // the published MurmurHash3 finaliser of 1
    EXPECT_EQ(fmix(0xDEADBEEFu), 0x0DE5C6A9u);
    EXPECT_EQ(hash_draw(0, 0), -1000);
    EXPECT_EQ(hash_draw(1, 2), 672);
    EXPECT_EQ(hash_draw(12345, 3), -899);
    EXPECT_EQ(seed_state(0), 0xEBF0D65Bu);
    EXPECT_EQ(seed_state(1), 0x5A4D0512u);
    EXPECT_EQ(seed_state(999), 0xFAD411BBu);
}

TEST(LiveOffsets, WaveFollowsTheSineTable) {
    struct Case {
        std::uint8_t direction;
        std::int32_t amplitude, wavelength;
        std::int64_t phase;
        std::vector<std::int32_t> by_place;  // row or column 0, 1, ...
    };
    // Phase counts hundredths of a cell. With phase 150 the rows on either side of the crossing
    // differ: half a cell is 256 x 0.5 / 12 = 10.67 table steps, and the results agree with
    // rounding down. Entry 10 gives 2 x 0.243 = 0.49, so row 2 stays; entry -11 gives -0.53, so
    // row 1 moves by -1. Wavelength 2 samples the sine at 0 and at half a turn, both zero,
    // whatever the amplitude.
    const Case cases[] = {
        // Row 3 moves by 1024 x 2 / 1024, row 9 by -2.
        {0, 2, 12, 0, {0, 1, 2, 2, 2, 1, 0, -1, -2, -2, -2, -1}},
        // Three frames at Speed 50: the wave has travelled 1.5 cells.
        {0, 2, 12, 150, {-1, -1, 0, 1, 2, 2, 1, 1, 0, -1, -2, -2}},
        {1, 5, 7, -230, {4, 1, -3, -5, -3, 1, 5, 4}},
        {0, 16, 2, 0, {0, 0, 0, 0}},
        // A wavelength below 2 counts as 1.
        {0, 3, 1, 37, {-2, -2, -2, -2}},
    };
    for (const Case& c : cases) {
        for (std::size_t p = 0; p < c.by_place.size(); ++p) {
            const auto at = static_cast<std::int32_t>(p);
            // The 99 stands in the coordinate that must not matter: x for waves that slide rows, y
            // for waves that slide columns. An offset that depended on it would miss the expected
            // value.
            const CellOffset d = wave_offset(c.direction, c.amplitude, c.wavelength, c.phase, 99, at);
            const CellOffset e = wave_offset(c.direction, c.amplitude, c.wavelength, c.phase, at, 99);
            const CellOffset got = c.direction == 0 ? d : e;
            const CellOffset want = c.direction == 0 ? CellOffset{c.by_place[p], 0}
                                                     : CellOffset{0, c.by_place[p]};
            EXPECT_EQ(got, want) << "amplitude " << c.amplitude << " place " << p;
        }
    }
}

// Offsets are functions of the parameters, frame and position, with no stored generator, so frames
// can be drawn in any order and still agree. The tables pin exact draws, so a change to the
// hashing or to the scaling of a draw appears here.
TEST(LiveOffsets, JitterAndScatterDrawFromTheSeed) {
    // Layer unit, Amount 8, Hold 3, Seed 0: frames 0-2 share one offset.
    const CellOffset layer[] = {{-1, 6}, {-1, 6}, {-1, 6}, {0, -5}, {0, -5}, {0, -5}, {5, -6}};
    for (std::uint64_t f = 0; f < 7; ++f) {
        EXPECT_EQ(jitter_offset(0, 8, 3, 0, f, 0, 0), layer[f]) << f;
        EXPECT_EQ(jitter_offset(0, 8, 3, 0, f, 17, 5), layer[f]) << f;  // the cell takes no part
    }
    // Rows unit: one sideways offset per row.
    const std::int32_t rows[] = {2, 2, 3, 1};
    for (std::int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(jitter_offset(1, 4, 1, 1, 0, 0, y), (CellOffset{rows[y], 0}));
        EXPECT_EQ(jitter_offset(1, 4, 1, 1, 0, 9, y), (CellOffset{rows[y], 0}));
    }
    // Hold below 1 counts as 1.
    EXPECT_EQ(jitter_offset(0, 1, 0, 5, 2, 0, 0), jitter_offset(0, 1, 1, 5, 2, 0, 0));

    struct Case {
        const char* what;
        std::function<CellOffset(std::int32_t, std::int32_t)> offset;
        std::vector<CellOffset> cells;  // (0,0) (1,0) (2,0) (0,1) (1,1) (2,1)
    };
    // The scatter rows also show how far cells may go: 50 % of 12 allows 6 cells, 100 % of 4
    // allows 4, and 30 % of 7 is 2.1, which leaves 2.
    const Case cases[] = {
        {"jitter cells", [](std::int32_t x, std::int32_t y) { return jitter_offset(2, 3, 1, 2, 7, x, y); },
         {{-1, -2}, {2, -1}, {2, -1}, {0, -2}, {-2, -2}, {0, 2}}},
        {"scatter all", [](std::int32_t x, std::int32_t y) { return scatter_offset(50, 12, 0, 0, x, y); },
         {{-2, 0}, {1, -3}, {3, -3}, {-2, 2}, {4, 0}, {-3, -3}}},
        {"scatter up", [](std::int32_t x, std::int32_t y) { return scatter_offset(100, 4, 1, 3, x, y); },
         {{0, -3}, {0, -4}, {0, -3}, {0, -1}, {0, -1}, {0, -3}}},
        {"scatter right", [](std::int32_t x, std::int32_t y) { return scatter_offset(30, 7, 4, 9, x, y); },
         {{2, 0}, {2, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        // Index i walks the table row by row, three columns wide: i = 4 is the cell (1,1).
        for (std::int32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(c.offset(i % 3, i / 3), c.cells[static_cast<std::size_t>(i)]) << c.what << " " << i;
        }
    }
}

TEST(LiveOffsets, ScatterStaysOnItsSideWithinItsReach) {
    // Distance 12 at 50 %: never beyond 6 cells.
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const CellOffset all = scatter_offset(50, 12, 0, 7, x, y);
            EXPECT_LE(std::abs(all.dx), 6);
            EXPECT_LE(std::abs(all.dy), 6);
            const CellOffset up = scatter_offset(50, 12, 1, 7, x, y);
            EXPECT_EQ(up.dx, 0);
            EXPECT_LE(up.dy, 0);
            EXPECT_GE(up.dy, -6);
            // Down is the mirror of up for the same seed and cell: one draw supplies the distance
            // and the direction only its sign. Left and right pair up in the same way.
            EXPECT_EQ(scatter_offset(50, 12, 2, 7, x, y), (CellOffset{0, -up.dy}));
            const CellOffset left = scatter_offset(50, 12, 3, 7, x, y);
            EXPECT_EQ(left.dy, 0);
            EXPECT_LE(left.dx, 0);
            EXPECT_EQ(scatter_offset(50, 12, 4, 7, x, y), (CellOffset{-left.dx, 0}));
        }
    }
}

TEST(MoveCells, WaveSlidesRowsAndDropsWhatLeaves) {
    // One cell per row in column 3 of a 6 x 12 grid, coloured by its row.
    Grid grid = new_grid(6, 12);
    for (std::int32_t y = 0; y < 12; ++y) set_grid_cell(grid, 3, y, glyph_cell(1, static_cast<ColorId>(y)));
    // The phase given is 0, so the Speed of 50 in the values adds no travel and the shifts are
    // those of the still sine. Column 3 shifted by at most 2 stays within columns 1 to 5, so no
    // cell is lost.
    const Grid moved = move_cells(EffectKind::Wave, wave(0, 2, 12, 50), 0, 0, grid);
    const std::int32_t shift[] = {0, 1, 2, 2, 2, 1, 0, -1, -2, -2, -2, -1};
    const auto at = places(moved);
    ASSERT_EQ(at.size(), 12u);
    for (std::int32_t y = 0; y < 12; ++y) EXPECT_EQ(at.at(static_cast<ColorId>(y)), (CellPos{3 + shift[y], y}));
    EXPECT_EQ(moved.filled(), 12u);

    // Amplitude 3 on a cell at the right edge pushes it out; so do shifts
    // past the whole width, however large.
    Grid edge = new_grid(4, 4);
    set_grid_cell(edge, 3, 3, glyph_cell(1, 1));
    set_grid_cell(edge, 0, 2, glyph_cell(1, 3));
    set_grid_cell(edge, 0, 0, back_cell(2));
    // With amplitude 3, row 2 moves by 2.57, rounded to 3, and its glyph lands in the last column,
    // while the glyph of row 3 leaves. With 100 both leave. With 2,000,000,000 the product with a
    // table entry near 1024 needs more than 32 bits, so it must be formed in wider arithmetic.
    for (const std::int32_t amplitude : {3, 100, 2'000'000'000}) {
        const Grid cut = move_cells(EffectKind::Wave, wave(0, amplitude, 12, 50), 0, 0, edge);
        EXPECT_EQ(cut.filled(), amplitude == 3 ? 2u : 1u) << amplitude;
        EXPECT_EQ(grid_cell(cut, 0, 0), back_cell(2)) << amplitude;  // row 0 does not move
        if (amplitude == 3) {
            EXPECT_EQ(grid_cell(cut, 3, 2), glyph_cell(1, 3));
        }
    }
}

TEST(MoveCells, LaterCellsWinAndStillEffectsGiveTheGridBack) {
    // Jitter "Cells", Amount 2, Seed 4 at frame 0 over a full 4 x 4 grid
    // coloured y x 4 + x: (0,2) and (2,2) both land on (2,1); (2,2) comes later.
    Grid grid = new_grid(4, 4);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            set_grid_cell(grid, x, y, Cell(CellGlyph{2, static_cast<ColorId>(y * 4 + x)}, 1));
        }
    }
    // Source cells are visited row by row, and a later one overwrites an earlier one on the same
    // target. Of 16 cells 6 remain; the others were overwritten or moved off the grid.
    const Grid moved = move_cells(EffectKind::Jitter, jitter(2, 2, 1, 4), 0, 0, grid);
    const std::map<ColorId, CellPos> want = {{3, {2, 0}},  {10, {2, 1}}, {9, {1, 2}},
                                             {11, {2, 3}}, {13, {2, 2}}, {15, {3, 2}}};
    EXPECT_EQ(places(moved), want);
    EXPECT_EQ(moved.filled(), 6u);
    EXPECT_EQ(grid_cell(moved, 2, 1), Cell(CellGlyph{2, 10}, 1));  // moved whole

    // A zero Amplitude or Amount must return the input's own cell storage, not an equal copy, even
    // though the other parameters are set.
    for (const EffectValues& still : {wave(0, 0, 12, 50), jitter(2, 0, 1, 4), scatter(0, 12, 0, 1)}) {
        EXPECT_TRUE(move_cells(still.kind, still, 3, 0, grid).shares_cells_with(grid));
    }
}

// The default is a Bezier curve with linear controls, so two keys made without further arguments
// are joined by a straight line.
ParamKey key(std::uint64_t frame, ParamValue value, std::uint16_t easing = easing_bezier,
             BezierControls controls = linear_controls) {
    return {frame, value, easing, controls};
}

// The reference result: it adds Speed, row 3, for frames 0 to frame - 1. The frame itself does not
// count, so frame 0 has phase 0. std::get throws on another type, so the track with a colour key
// depends on effect_param_at yielding an integer there.
std::int64_t naive_phase(const EffectInstance& wave, std::uint64_t frame) {
    std::int64_t sum = 0;
    for (std::uint64_t f = 0; f < frame; ++f) sum += std::get<std::int32_t>(*effect_param_at(wave, 3, f));
    return sum;
}

TEST(WavePhase, SumsTheSpeedOfEveryEarlierFrameExactly) {
    // The tracks cover the shapes a sum could shortcut: constant, held, straight and curved. The
    // straight line from -400 to 400 over three frames passes -133.3, which must become an integer
    // at each frame, so summing the ideal line instead could drift from the reference. One curve
    // has controls far outside the range of its keys.
    std::vector<std::pair<std::string, std::vector<ParamKey>>> tracks = {
        {"static", {}},
        {"one key", {key(7, 120)}},
        {"straight line", {key(0, -400), key(3, 400)}},
        {"hold", {key(2, 30, easing_hold), key(9, -70, easing_hold), key(20, 5)}},
        {"eased, equal ends", {key(4, 33, easing_bezier, ease_in_out_controls), key(40, 33)}},
        {"eased", {key(3, -250, easing_bezier, ease_in_controls), key(11, 390, easing_bezier, ease_out_controls),
                   key(12, 0), key(30, 17, easing_bezier, {100, -2000, 900, 3000}), key(45, -3)}},
        {"not an integer", {key(5, ColorParam{3}), key(15, 200)}},
    };
    for (const auto& [name, keys] : tracks) {
        EffectInstance w = default_effect_params(EffectKind::Wave);
        w.tracks[3].keys = keys;
        WavePhaseMemo memo;
        // The order jumps back, from 60 to 59 and then 5, so the memo has to answer for frames
        // before the last one it was asked about as well as after it.
        for (std::uint64_t f : {0, 1, 2, 3, 4, 12, 13, 60, 59, 5, 44, 45, 46, 11, 100}) {
            EXPECT_EQ(wave_phase_sum(w, f), naive_phase(w, f)) << name << " frame " << f;
            EXPECT_EQ(memo.sum(w, f), naive_phase(w, f)) << name << " frame " << f;
        }
    }
    // The static Speed at frame 4: 4 x 50.
    EXPECT_EQ(wave_phase_sum(default_effect_params(EffectKind::Wave), 4), 200);
    // A wave without a Speed track reads the default.
    EffectInstance short_wave = default_effect_params(EffectKind::Wave);
    // Only rows 0 to 2 are left, so Speed comes from its default of 50: 10 frames give 500.
    short_wave.tracks.resize(3);
    EXPECT_EQ(wave_phase_sum(short_wave, 10), 500);

    // Frames no drawing reaches saturate instead of overflowing.
    EffectInstance fast = default_effect_params(EffectKind::Wave);
    fast.tracks[3].static_value = -400;
    // -400 times nearly 2^64 frames is far below the 64-bit range, so the sum stops at its
    // minimum. wave_offset must then take that extreme phase without overflowing and keep the
    // shift within the amplitude.
    const std::int64_t far = wave_phase_sum(fast, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(far, std::numeric_limits<std::int64_t>::min());
    const CellOffset d = wave_offset(0, 16, 200, far, 0, 1023);
    EXPECT_LE(std::abs(d.dx), 16);
}

// The same effect object is edited in place between calls, so the memo cannot go by its address;
// it has to compare the Speed track itself, both the static value and the keys with their curves.
TEST(WavePhase, MemoNoticesAChangedSpeed) {
    EffectInstance w = default_effect_params(EffectKind::Wave);
    WavePhaseMemo memo;
    EXPECT_EQ(memo.sum(w, 10), 500);
    w.tracks[3].static_value = 100;
    EXPECT_EQ(memo.sum(w, 10), 1000);
    w.tracks[3].keys = {key(0, 0), key(10, 100)};
    EXPECT_EQ(memo.sum(w, 10), naive_phase(w, 10));
    w.tracks[3].keys[1].controls = ease_in_controls;  // the last key's curve is never used
    // The first key's curve shapes the stretch from frame 0 to 10, so this edit does alter the
    // sum, and a memo that compared only key frames and values would return the old one.
    w.tracks[3].keys[0].controls = ease_out_controls;
    EXPECT_EQ(memo.sum(w, 10), naive_phase(w, 10));
    // Many frames in both directions keep the checkpoints bounded and exact.
    for (std::uint64_t f = 0; f < 200; f += 3) EXPECT_EQ(memo.sum(w, 200 - f), naive_phase(w, 200 - f));
}

TEST(Trails, FillEmptyCellsFromEarlierFrames) {
    const Grid now = [] {
        Grid g = new_grid(4, 4);
        set_grid_cell(g, 0, 0, glyph_cell(1, 9));
        set_grid_cell(g, 1, 0, back_cell(9));  // a background alone is not empty
        return g;
    }();
    auto filled_with = [](ColorId color) {
        Grid g = new_grid(4, 4);
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 4; ++x) set_grid_cell(g, x, y, glyph_cell(2, color));
        return g;
    };
    const Grid age1 = filled_with(1);
    const Grid age2 = filled_with(2);

    // For each empty cell the most recent grid with content there supplies the trail. Age 1 fills
    // the whole grid, so age 2 never shows.
    const Grid solid = fill_trails(now, std::vector<Grid>{age1, age2}, 3, trails_solid);
    EXPECT_EQ(solid.filled(), 16u);
    EXPECT_EQ(grid_cell(solid, 0, 0), glyph_cell(1, 9));
    EXPECT_EQ(grid_cell(solid, 1, 0), back_cell(9));
    EXPECT_EQ(grid_cell(solid, 2, 0), glyph_cell(2, 1));

    // Thin out, Length 1: age 1 shows where the dither value is 8 or more.
    const Grid thin = fill_trails(now, std::vector<Grid>{age1}, 1, trails_thin_out);
    const char* rows[] = {"GB.#", "#.#.", ".#.#", "#.#."};  // G, B: the cells of now
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            const char want = rows[y][x];
            const Cell cell = *grid_cell(thin, x, y);
            if (want == '#') {
                EXPECT_EQ(cell, glyph_cell(2, 1)) << x << "," << y;
            } else if (want == '.') {
                EXPECT_FALSE(cell.is_filled()) << x << "," << y;
            }
        }
    }
    // A trail cell held back by the dither is not looked for in older grids.
    Grid gap = new_grid(4, 4);
    set_grid_cell(gap, 0, 0, glyph_cell(2, 1));  // dither 0: shown only when solid
    const Grid none = fill_trails(new_grid(4, 4), std::vector<Grid>{gap, age2}, 8, trails_thin_out);
    EXPECT_FALSE(grid_cell(none, 0, 0)->is_filled());
    // Past an empty age 1, Length 8 shows age 2 where d x 9 >= 32.
    const Grid older = fill_trails(new_grid(4, 4), std::vector<Grid>{new_grid(4, 4), age2}, 8, trails_thin_out);
    EXPECT_EQ(grid_cell(older, 1, 0), glyph_cell(2, 2));  // d = 8
    EXPECT_EQ(grid_cell(older, 1, 1), glyph_cell(2, 2));  // d = 4
    EXPECT_FALSE(grid_cell(older, 0, 2)->is_filled());   // d = 3
}

}  // namespace
}  // namespace quillmere::core
