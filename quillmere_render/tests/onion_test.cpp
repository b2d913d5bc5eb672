#include "quillmere_render/onion.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quillmere_core/effects/stack.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"
#include "quillmere_core/tests/layer_fixtures.hpp"
#include "quillmere_core/worker_pool.hpp"

namespace quillmere::render {
namespace {

using core::fixtures::back_cell;

// One layer; each string is one frame's row of cells, '.' empty, a digit a
// background of that palette colour. The test font's cells are 2 x 2 pixels.
core::Document strip(const std::vector<std::string>& frames) {
    const auto width = static_cast<std::uint32_t>(frames.front().size());
    std::string letters;
    for (std::size_t f = 0; f < frames.size(); ++f) letters += static_cast<char>('A' + f);
    core::Document d = core::fixtures::doc_from_blocks({letters}, width, 1);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        core::Grid grid = core::new_grid(width, 1);
        for (std::uint32_t x = 0; x < width; ++x)
            if (frames[f][x] != '.')
                core::set_grid_cell(grid, static_cast<std::int32_t>(x), 0,
                                    back_cell(static_cast<core::ColorId>(frames[f][x] - '0')));
        d.cels[d.cel_slots[f * d.slot_stride]] = std::move(grid);
    }
    return d;
}

OnionRender whole(const core::Document& d) { return OnionRender{{0, 0, d.width, d.height}, false, 1, {}}; }

// What the onion skin shows over each cell: "." nothing, "b" or "a" the tint
// of a frame before or after followed by its alpha; "?" anything else.
std::vector<std::string> cells_of(const render::ReducedImage& image) {
    std::vector<std::string> out;
    const render::Picture& p = image.picture;
    for (std::uint32_t x = 0; x < p.width; x += 2) {
        const std::uint8_t* px = &p.pixels[4 * x];
        const std::array<std::uint8_t, 3> rgb{px[0], px[1], px[2]};
        if (px[3] == 0 && rgb == std::array<std::uint8_t, 3>{0, 0, 0})
            out.push_back(".");
        else if (rgb == onion_tint_before)
            out.push_back("b" + std::to_string(px[3]));
        else if (rgb == onion_tint_after)
            out.push_back("a" + std::to_string(px[3]));
        else
            out.push_back("?");
    }
    return out;
}

TEST(OnionSkin, NearerFramesWinAndTheFrameAfterWinsATie) {
    // Cell 0: two before. 1: one before and one after. 2: one before, two
    // after. 3: the same as the current frame. 4: the current frame only.
    // 5: two after.
    const core::Document d = strip({"1.....", ".11...", "...55.", ".1.5..", "..1..1"});
    using Cells = std::vector<std::string>;
    const struct {
        const char* name;
        std::uint64_t frame;
        std::uint8_t before;
        std::uint8_t after;
        Cells cells;
    } cases[] = {
        {"all neighbours", 2, 5, 5, {"b90", "a128", "b128", ".", ".", "a90"}},
        {"one on each side", 2, 1, 1, {".", "a128", "b128", ".", ".", "."}},
        {"none", 2, 0, 0, {".", ".", ".", ".", ".", "."}},
        {"no frame before the first", 0, 3, 0, {".", ".", ".", ".", ".", "."}},
        {"only frame 0 before frame 1", 1, 3, 0, {"b128", ".", ".", ".", ".", "."}},
        {"past the last frame", 4, 0, 5, {".", ".", ".", ".", ".", "."}},
    };
    core::WorkerPool pool(4);
    OnionRender threaded = whole(d);
    threaded.pool = &pool;
    for (const auto& c : cases) {
        const auto image = build_onion_skin(d, c.frame, whole(d), c.before, c.after);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->picture.width, 12u) << c.name;
        EXPECT_EQ(image->picture.height, 2u) << c.name;
        EXPECT_EQ(cells_of(*image), c.cells) << c.name;
        // The frames rendered side by side on a pool give the same pixels.
        const auto on_pool = build_onion_skin(d, c.frame, threaded, c.before, c.after);
        ASSERT_TRUE(on_pool) << c.name;
        EXPECT_EQ(*on_pool, *image) << c.name;
    }
}

TEST(OnionSkin, CountsAboveFiveReadAsFive) {
    const core::Document d = strip({"..", "..", "..", "..", "..", ".1", "1."});
    const auto image = build_onion_skin(d, 0, whole(d), 0, 9);
    ASSERT_TRUE(image);
    EXPECT_EQ(cells_of(*image), (std::vector<std::string>{".", "a15"}));
}

TEST(OnionSkin, ARectangleIsPlacedLikeTheFrameRenderAndAFailedRenderGivesNothing) {
    const core::Document d = strip({"1.....", ".11...", "...55.", ".1.5..", "..1..1"});
    const OnionRender middle{{1, 0, 2, 1}, false, 1, {}};
    const auto image = build_onion_skin(d, 2, middle, 1, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->x, 2u);
    EXPECT_EQ(image->y, 0u);
    EXPECT_EQ(cells_of(*image), (std::vector<std::string>{"a128", "b128"}));

    core::WorkerPool pool(3);
    for (core::WorkerPool* threads : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
        OnionRender missing = whole(d);
        missing.pool = threads;
        EXPECT_FALSE(build_onion_skin(d, 5, missing, 1, 1)) << "no such frame";
        const OnionRender outside{{5, 0, 2, 1}, false, 1, {}, threads};
        EXPECT_FALSE(build_onion_skin(d, 2, outside, 1, 1));
    }
}

// Nine frames of 40 x 3 cells (two tiles across), or as asked, in a 4 x 6 font, bottom
// first: a group of a plain layer and one whose opacity falls to 60 % by
// frame 2 and 50 % from frame 3 on, a layer moving with the frames and one with a wave. Frames 2, 3 and
// 5 hold the cels of frame 4 in the group, frame 6 the left half of them.
core::Document busy_animation(std::int32_t width = 40, std::int32_t height = 3) {
    core::Document d = core::fixtures::layered_document(width, height, core::fixtures::patterned_font(4, 6, 3, U'A'),
                                                         {{1, false}, {1, false}, {0, true}, {}, {}}, 9);
    d.layers[1].settings.opacity.keys = {{0, 100}, {2, 60}, {3, 50}};
    d.layers[3].settings.position.keys = {{0, {0, 0}}, {8, {8, 1}}};
    d.layers[4].settings.effects.push_back(core::default_effect_params(core::EffectKind::Wave));
    std::uint32_t h = 7;
    for (std::uint64_t f = 0; f < 9; ++f) {
        for (std::uint64_t layer : {0, 1, 3, 4}) {
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    h = h * 1664525u + 1013904223u;
                    const std::uint32_t roll = h >> 28;
                    const core::GlyphId glyph = 1 + (h >> 8) % 3;
                    const core::ColorId colour = (h >> 12) % 8;
                    if (roll < 4) core::fixtures::put(d, layer, f, x, y, core::fixtures::glyph_of(glyph, colour));
                    else if (roll < 6) core::fixtures::put(d, layer, f, x, y, core::Cell(core::CellGlyph{glyph, colour}, colour + 1));
                    else if (roll < 7) core::fixtures::put(d, layer, f, x, y, core::fixtures::background_of(colour));
                }
            }
        }
    }
    for (std::uint64_t layer : {0, 1}) {
        const core::Grid current = *core::cel_at(d, layer, 4);
        for (std::uint64_t f : {2, 3, 5}) *core::cel_at_mut(d, layer, f) = current;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width / 2; ++x) core::fixtures::put(d, layer, 6, x, y, *core::grid_cell(current, x, y));
    }
    return d;
}

// Every frame rendered whole; each pixel takes the ink of the nearest
// neighbour, the frame after first at one distance, whose pixel is neither
// transparent nor the current frame's.
render::ReducedImage onion_by_hand(const core::Document& d, std::uint64_t frame, const OnionRender& s,
                                   std::uint8_t before, std::uint8_t after) {
    const auto render_at = [&](std::uint64_t f) {
        return *render::render_reduced(d, f, s.rect, s.square, s.divisor, {s.compose.root, s.compose.raw_layer});
    };
    const render::ReducedImage current = render_at(frame);
    struct Shown {
        render::Picture picture;
        std::array<std::uint8_t, 4> ink;
    };
    std::vector<Shown> order;
    for (std::uint64_t distance = 1; distance <= 5; ++distance) {
        const std::uint8_t alpha = onion_alphas[distance - 1];
        if (distance <= after && frame + distance < d.frames.size()) {
            const auto& t = onion_tint_after;
            order.push_back({render_at(frame + distance).picture, {t[0], t[1], t[2], alpha}});
        }
        if (distance <= before && distance <= frame) {
            const auto& t = onion_tint_before;
            order.push_back({render_at(frame - distance).picture, {t[0], t[1], t[2], alpha}});
        }
    }
    render::ReducedImage out = current;
    for (std::size_t i = 0; i < out.picture.pixels.size(); i += 4) {
        std::array<std::uint8_t, 4> shown{};
        for (const Shown& n : order) {
            const std::uint8_t* theirs = &n.picture.pixels[i];
            if (theirs[3] != 0 && std::memcmp(theirs, &current.picture.pixels[i], 4) != 0) {
                shown = n.ink;
                break;
            }
        }
        std::memcpy(&out.picture.pixels[i], shown.data(), 4);
    }
    return out;
}

TEST(OnionSkin, GivesWhatEveryFrameRenderedWholeGives) {
    const core::Document narrow = busy_animation();
    // Wide enough for divisors that divide no side of the cells to take
    // several tiles each way.
    const core::Document wide = busy_animation(120, 40);
    const core::ComposeRect all{0, 0, 40, 3};
    const core::ComposeRect all_wide{0, 0, 120, 40};
    const struct {
        const char* name;
        const core::Document* d;
        std::uint64_t frame;
        std::uint8_t before;
        std::uint8_t after;
        core::ComposeRect rect;
        std::uint32_t divisor;
        bool square;
        std::optional<std::size_t> root;
        std::optional<std::size_t> raw_layer;
    } cases[] = {
        {"every layer, five each side", &narrow, 4, 5, 5, all, 1, false, {}, {}},
        {"the group alone, neighbours like the current frame", &narrow, 4, 5, 5, all, 1, false, 2, {}},
        {"the wave's layer raw", &narrow, 4, 3, 2, all, 1, false, {}, 4},
        {"the first frame", &narrow, 0, 5, 5, all, 1, false, {}, {}},
        {"the last frame", &narrow, 8, 5, 5, all, 1, false, 2, {}},
        {"the second frame, fewer before than asked", &narrow, 1, 4, 1, all, 1, false, {}, {}},
        {"a rectangle off the origin across two tiles", &narrow, 5, 2, 5, {3, 1, 35, 2}, 1, false, {}, {}},
        {"halved", &narrow, 4, 5, 5, all, 2, false, {}, {}},
        {"halved, a rectangle off the origin", &narrow, 3, 5, 5, {5, 1, 33, 2}, 2, false, 2, {}},
        {"blocks across cells", &narrow, 4, 5, 5, {1, 0, 38, 3}, 3, false, {}, {}},
        {"square cells", &narrow, 4, 5, 5, {2, 1, 36, 2}, 1, true, {}, {}},
        {"square cells in thirds", &narrow, 6, 5, 5, all, 3, true, 2, {}},
        {"thirds over tiles each way", &wide, 4, 5, 5, all_wide, 3, false, {}, {}},
        {"blocks over two cells each way", &wide, 3, 5, 5, {7, 3, 101, 35}, 7, false, {}, {}},
        {"fifths, the group alone", &wide, 6, 5, 5, all_wide, 5, false, 2, {}},
        {"fifths, the wave's layer raw", &wide, 8, 2, 3, {1, 2, 117, 31}, 5, false, {}, 4},
        {"square cells in fifths, the first frame", &wide, 0, 5, 5, all_wide, 5, true, {}, {}},
    };
    core::WorkerPool pool(4);
    for (const auto& c : cases) {
        const core::Document& d = *c.d;
        const OnionRender alone{c.rect, c.square, c.divisor, {c.root, c.raw_layer, nullptr}};
        const render::ReducedImage expected = onion_by_hand(d, c.frame, alone, c.before, c.after);
        const auto image = build_onion_skin(d, c.frame, alone, c.before, c.after);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->x, expected.x) << c.name;
        EXPECT_EQ(image->y, expected.y) << c.name;
        EXPECT_TRUE(image->picture == expected.picture) << c.name;

        // The pool's threads and a view's cache give the same, the cache
        // kept from one build to the next.
        core::LiveCache cache;
        for (core::LiveCache* kept : {static_cast<core::LiveCache*>(nullptr), &cache, &cache}) {
            OnionRender threaded = alone;
            threaded.pool = &pool;
            threaded.compose.cache = kept;
            const auto on_pool = build_onion_skin(d, c.frame, threaded, c.before, c.after);
            ASSERT_TRUE(on_pool) << c.name;
            EXPECT_TRUE(*on_pool == expected) << c.name;
        }
    }
}

}  // namespace
}  // namespace quillmere::render
