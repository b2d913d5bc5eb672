// The bytes written and the pixels rendered for one busy animation, held
// against digests recorded from a plain single-threaded build: the faster
// readers, writers, renders and exports must not change a single byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/export/export.hpp"
#include "quillmere_io/gif/export.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_render/reduced.hpp"
#include "quillmere_render/render.hpp"

namespace quillmere::io {
namespace {

using core::Cell;
using core::CellGlyph;
using core::EffectInstance;
using core::EffectKind;

// FNV-1a over 64 bits with the length mixed in at the end; the product wraps, as unsigned
// arithmetic allows. An empty input gives the starting value itself, which matches none of the
// recorded digests, so an export that failed and returned no bytes cannot pass.
std::uint64_t digest(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 14'695'981'039'346'656'037ull;
    for (const std::uint8_t b : bytes) h = (h ^ b) * 1'099'511'628'211ull;
    return h ^ bytes.size();
}

// The characters are read as unsigned bytes; a negative char would be sign-extended and change the
// upper bits of the digest.
std::uint64_t digest(std::string_view text) {
    return digest(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}


// Starts from the kind's defaults and overrides the listed rows, given as pairs of row and value.
// A refused value is recorded as a test failure, but the effect is still returned.
EffectInstance effect(EffectKind kind, std::initializer_list<std::pair<std::size_t, std::int32_t>> values) {
    EffectInstance e = core::default_effect_params(kind);
    for (const auto& [row, value] : values) EXPECT_TRUE(core::set_effect_param(e, row, false, 0, value));
    return e;
}

// Bottom first: a hued plain layer, two members of a translucent moving
// group (one waving and turned, one scattered with position keys), a scaled
// translucent jittering layer and a top layer with trails. Five frames, the
// bottom layer's cel shared by the first two.
core::Document animation() {
    // A group's entry stands above its members: entries 1 and 2 at depth 1 belong to entry 3.
    const struct {
        std::uint8_t depth;
        bool group;
    } entries[] = {{0, false}, {1, false}, {1, false}, {0, true}, {0, false}, {0, false}};
    constexpr std::uint32_t w = 40;
    constexpr std::uint32_t h = 20;
    constexpr std::size_t frames = 5;
    core::LoadedParts parts;
    parts.palette = core::default_palette();
    parts.font = core::fixtures::patterned_font(6, 8, 9, U'a');
    parts.width = w;
    parts.height = h;
    // One entry per frame, so their number has to match `frames`, which governs how many slots are
    // made.
    parts.frames = {100, 40, 40, 250, 60};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        core::Layer layer;
        layer.name = "Layer " + std::to_string(i);
        layer.depth = entries[i].depth;
        layer.kind = entries[i].group ? core::LayerKind::OpenGroup : core::LayerKind::Plain;
        parts.layers.push_back(std::move(layer));
    }
    // One slot per layer per frame, frame by frame, each an index into parts.cels: slot f * 6 + l
    // belongs to layer l of frame f.
    std::vector<std::uint32_t> slots;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t l = 0; l < std::size(entries); ++l) {
            // Frame 1 reuses the bottom cel of frame 0: slot 6 holds 0 like slot 0, and no grid is
            // added. Thirty slots therefore point at 29 cels.
            if (l == 0 && f == 1) {
                slots.push_back(slots[0]);
                continue;
            }
            core::Grid grid = core::new_grid(w, h);
            // The group's entry gets an empty grid and still takes its slot, which keeps six slots
            // to a frame.
            if (!entries[l].group) {
                for (std::uint32_t y = 0; y < h; ++y) {
                    for (std::uint32_t x = 0; x < w; ++x) {
                        // Remainders 0 to 2 and 4 give glyphs, 5 gives a cell without a glyph on
                        // the bottom layer only, and the others leave the cell unset. On layer 0
                        // of frame 0, x = 8 and y = 0 give 56 % 11 = 1 and so glyph 1 + (1 + 8) %
                        // 9 = 1.
                        const std::uint32_t v = (x * 7 + y * 13 + static_cast<std::uint32_t>(l * 5 + f * 3)) % 11;
                        std::optional<Cell> cell;
                        if (v < 3) cell = Cell(CellGlyph{1 + (v + x) % 9, (v + static_cast<std::uint32_t>(l)) % 16}, {});
                        else if (v == 4) cell = Cell(CellGlyph{1 + y % 9, 3}, 20 + static_cast<core::ColorId>(l));
                        else if (v == 5 && l == 0) cell = Cell(std::nullopt, 40 + (x % 4));
                        if (cell) core::set_grid_cell(grid, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), *cell);
                    }
                }
            }
            // Taken before the grid is added, so it is the index the grid is about to get.
            slots.push_back(static_cast<std::uint32_t>(parts.cels.size()));
            parts.cels.push_back(std::move(grid));
        }
    }
    parts.slots = std::move(slots);
    core::Document d = *core::finish_loaded_document(std::move(parts));
    d.layers[0].settings.effects.push_back(effect(EffectKind::Hue, {{0, 90}}));
    d.layers[1].settings.effects.push_back(effect(EffectKind::Wave, {{1, 3}, {2, 9}}));
    d.layers[1].settings.rotation.static_value = 90;
    d.layers[1].settings.anchor.static_value = {-3, 2};
    d.layers[2].settings.effects.push_back(effect(EffectKind::Scatter, {{0, 40}, {1, 5}}));
    d.layers[2].settings.position.keys = {{0, {0, 0}}, {4, {6, -3}}};
    // Layer 3 is the group's entry, so these settings come on top of those of layers 1 and 2.
    d.layers[3].settings.opacity.static_value = 70;
    d.layers[3].settings.position.keys = {{1, {-2, 1}}, {3, {4, 2}}};
    d.layers[3].settings.rotation.keys = {{0, 0}, {4, 30}};
    d.layers[4].settings.effects.push_back(effect(EffectKind::Jitter, {{1, 2}}));
    d.layers[4].settings.scale.static_value = 150;
    d.layers[4].settings.opacity.static_value = 60;
    d.layers[5].settings.effects.push_back(effect(EffectKind::Trails, {{0, 2}}));
    d.layers[5].settings.position.keys = {{0, {0, 0}}, {4, {8, 0}}};
    return d;
}

// Built once, on the first call, and shared as a constant, so no test can disturb what another one
// digests.
const core::Document& drawing() {
    static const core::Document d = animation();
    return d;
}

// Runs a PNG export step by step to its end. A failure is recorded and gives empty bytes, so the
// test goes on to a failed comparison instead of using a missing result.
std::vector<std::uint8_t> png_of(const core::Document& d, std::uint64_t frame, std::uint32_t scale) {
    auto job = start_png_export(std::make_shared<const core::Document>(d), frame, scale);
    EXPECT_TRUE(job);
    if (!job) return {};
    EXPECT_GT(job->steps_total, 2u) << "the export should take several bands";
    for (;;) {
        auto step = step_png_export(*job);
        EXPECT_TRUE(step);
        if (!step) return {};
        // get_if gives null while the step holds anything but the finished bytes, and the loop
        // then takes another step.
        if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*step)) return std::move(*bytes);
    }
}

// Works like png_of, with the pool handed on. The job ends with this function, so the caller's
// pool need only last through the call.
std::vector<std::uint8_t> gif_of(const core::Document& d, std::uint32_t scale, core::WorkerPool* pool = nullptr) {
    auto job = prepare_gif_export(std::make_shared<const core::Document>(d), scale, true, pool);
    EXPECT_TRUE(job);
    if (!job) return {};
    for (;;) {
        auto step = export_gif(*job);
        EXPECT_TRUE(step);
        if (!step) return {};
        if (auto* done = std::get_if<GifFinished>(&*step)) return std::move(done->bytes);
    }
}

// The digest pins what is written; reading that text and writing it again shows that nothing the
// writer puts down is lost on the way.
TEST(UnchangedOutput, ProjectTextReadsBackToTheSameBytes) {
    const std::string text = write_project_text(drawing());
    EXPECT_EQ(digest(text), 16715408307565230601u) << "project text";
    auto back = open_project_bytes(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(write_project_text(*back), text);
}

TEST(UnchangedOutput, ThePoolChangesNeitherTheTextNorWhatIsRead) {
    core::WorkerPool pool(4);
    const std::string text = write_project_text(drawing(), &pool);
    EXPECT_EQ(digest(text), 16715408307565230601u);
    auto back = open_project_bytes(text, &pool);
    ASSERT_TRUE(back);
    EXPECT_EQ(write_project_text(*back), text);
    // Of several faulty rows the first is named, whoever read it.
    std::string faulty = text;
    const std::size_t cel = faulty.find("cel 2 3\n");
    ASSERT_NE(cel, std::string::npos);
    // Takes the offset of a row's first byte, skips the indent of two blanks and replaces
    // everything up to the next blank. The new token may differ in length, which shifts the
    // offsets after it.
    const auto replace_first_token = [&](std::size_t row, std::string_view token) {
        const std::size_t start = row + 2;
        faulty.replace(start, faulty.find(' ', start) - start, token);
    };
    // The first line feed ends the "cel 2 3" line and the next ends the first row, so the second
    // row starts one past it.
    const std::size_t second_row = faulty.find('\n', faulty.find('\n', cel) + 1) + 1;
    replace_first_token(second_row, "99:1:-");
    // Searched after the first replacement, so the offset fits the changed text. The + 1 steps
    // from the line feed to the start of the row, a later one than the row changed above.
    replace_first_token(faulty.find("\n  ", second_row + 40) + 1, "1:999:-");
    const auto alone = open_project_bytes(faulty);
    const auto shared = open_project_bytes(faulty, &pool);
    ASSERT_FALSE(alone);
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error(), alone.error());
    // The unknown glyph stands in the earlier row, so it is reported and not the 999 further down.
    EXPECT_EQ(alone.error().message, text::ErrorMessage::unknown_glyph(99));
}

TEST(UnchangedOutput, FrameRendersKeepTheirPixels) {
    const core::Document& d = drawing();
    const core::ComposeRect all{0, 0, d.width, d.height};
    const std::uint64_t full[] = {18095913296562167941u, 9000213425293630173u, 16677224314182153237u,
                                  2311119082385219797u, 8546793435614838581u};
    const std::uint64_t reduced[] = {3391430296459832133u, 7021801939593538249u, 17555764084479622828u,
                                     15787731365114995479u, 10574102406179474730u};
    core::WorkerPool pool(4);
    // The cast gives both list entries one type, without which the loop's list could not be
    // deduced.
    for (core::WorkerPool* threads : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
        // Made anew for each pass, so nothing from the pass without a pool carries over to the one
        // with it, while the frames of one pass share it.
        core::LiveCache cache;
        for (std::uint64_t f = 0; f < d.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f) + (threads ? " over the pool" : ""));
            auto picture = render::render_frame(d, f, all, {2, false}, {}, threads);
            ASSERT_TRUE(picture);
            EXPECT_EQ(digest(picture->pixels), full[f]);
            auto small = render::render_reduced(d, f, all, true, 3, {std::nullopt, std::nullopt, &cache}, threads);
            ASSERT_TRUE(small);
            EXPECT_EQ(digest(small->picture.pixels), reduced[f]);
        }
    }
    auto tile = render::render_reduced(d, 2, {7, 3, 17, 11}, false, 2);
    ASSERT_TRUE(tile);
    // The tile's position is mixed in, x in the upper 32 bits and y in the lower, so the right
    // pixels in the wrong place fail too. x is widened before the shift so that none of it is
    // lost.
    EXPECT_EQ(digest(tile->picture.pixels) ^ (std::uint64_t{tile->x} << 32 | tile->y), 16749052014657572293u);
}

TEST(UnchangedOutput, ExportsKeepTheirBytes) {
    const core::Document& d = drawing();
    // The PNG's bytes are those of the writer that compresses bands on every
    // core, with or without a pool; its pixels are the frame's.
    EXPECT_EQ(digest(png_of(d, 3, 8)), 689221363589534595u) << "PNG";
    // The GIF's images are made over the pool when there is one, into the
    // same bytes.
    core::WorkerPool pool(4);
    // One recorded digest per scale serves both passes, which holds the pool to the same bytes.
    for (core::WorkerPool* threads : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
        SCOPED_TRACE(threads ? "with a pool" : "without a pool");
        EXPECT_EQ(digest(gif_of(d, 1, threads)), 10970682604006243085u) << "GIF at scale 1";
        EXPECT_EQ(digest(gif_of(d, 2, threads)), 15189723312348757375u) << "GIF at scale 2";
    }
}

}  // namespace
}  // namespace quillmere::io
