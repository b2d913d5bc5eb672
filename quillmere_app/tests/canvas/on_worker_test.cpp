// Large frames rendered on a worker thread: the texture keeps what it showed
// until the frame finishes, edits made meanwhile are drawn over it, and the
// texture ends with the very pixels a render in the pass gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <format>
#include <map>
#include <thread>

#include "quillmere_app/canvas/frame.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_io/builtin.hpp"

namespace quillmere::app {
namespace {

// Keeps each texture's pixels, so that the tests can compare them.
class PixelTextures final : public ui::Textures {
public:
    struct Image {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> pixels;
        friend bool operator==(const Image&, const Image&) = default;
    };
    std::map<std::uint32_t, Image> images;
    std::uint32_t whole_uploads = 0;
    std::vector<Image> smaller_levels;  // of the last upload that brought them
    bool in_memory = false;

    ui::TextureId create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                         ui::TextureOptions = {}, std::string_view = {}) override {
        images[++next_] = Image{width, height, {rgba.begin(), rgba.end()}};
        ++whole_uploads;
        return ui::TextureId{next_};
    }
    void update(ui::TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> rgba) override {
        write(images.at(id.value), x, y, width, height, rgba);
    }
    void replace(ui::TextureId id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                 ui::TextureOptions) override {
        images.at(id.value) = Image{width, height, {rgba.begin(), rgba.end()}};
        ++whole_uploads;
    }
    void set_options(ui::TextureId, ui::TextureOptions) override {}
    void replace_levels(ui::TextureId id, std::span<const ui::TextureLevel> levels,
                        ui::TextureOptions options) override {
        replace(id, levels[0].width, levels[0].height, levels[0].rgba, options);
        smaller_levels.clear();
        for (const ui::TextureLevel& level : levels.subspan(1))
            smaller_levels.push_back(Image{level.width, level.height, {level.rgba.begin(), level.rgba.end()}});
    }
    ui::TextureId create_with_levels(std::span<const ui::TextureLevel> levels, ui::TextureOptions options,
                                     std::string_view name) override {
        const ui::TextureId id = create(levels[0].width, levels[0].height, levels[0].rgba, options, name);
        smaller_levels.clear();
        for (const ui::TextureLevel& level : levels.subspan(1))
            smaller_levels.push_back(Image{level.width, level.height, {level.rgba.begin(), level.rgba.end()}});
        return id;
    }
    void update_levels(ui::TextureId id, std::uint32_t x, std::uint32_t y,
                       std::span<const ui::TextureLevel> levels) override {
        update(id, x, y, levels[0].width, levels[0].height, levels[0].rgba);
        for (std::size_t k = 1; k < levels.size(); ++k)
            write(smaller_levels.at(k - 1), x >> k, y >> k, levels[k].width, levels[k].height, levels[k].rgba);
    }
    ui::TextureId create_levels(std::span<const ui::LevelSize> sizes, ui::TextureOptions,
                                std::string_view) override {
        const auto blank = [](ui::LevelSize size) {
            return Image{size.width, size.height, std::vector<std::uint8_t>(std::size_t{size.width} * size.height * 4)};
        };
        images[++next_] = blank(sizes[0]);
        smaller_levels.clear();
        for (const ui::LevelSize& size : sizes.subspan(1)) smaller_levels.push_back(blank(size));
        return ui::TextureId{next_};
    }
    void update_level(ui::TextureId id, std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                      std::uint32_t height, std::span<const std::uint8_t> rgba) override {
        write(level == 0 ? images.at(id.value) : smaller_levels.at(level - 1), x, y, width, height, rgba);
    }
    void destroy(ui::TextureId id) override { images.erase(id.value); }
    std::uint32_t max_side() const override { return 16384; }
    bool textures_in_memory() const override { return in_memory; }

private:
    static void write(Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> rgba) {
        for (std::uint32_t row = 0; row < height; ++row) {
            std::memcpy(&image.pixels[(std::size_t{y + row} * image.width + x) * 4], &rgba[std::size_t{row} * width * 4],
                        std::size_t{width} * 4);
        }
    }
    std::uint32_t next_ = 0;
};

struct Canvas {
    PixelTextures gpu;
    FrameTextures textures;
    FramePass pass;

    explicit Canvas(std::optional<std::uint64_t> on_worker) {
        pass.textures = &gpu;
        pass.session_identity = 1;
        pass.worker_texels = on_worker;
    }
    void refresh(core::Session& session) { ASSERT_TRUE(frame_textures(textures, {}, pass, session)); }
    // Passes until no frame renders on a worker thread any more.
    void settle(core::Session& session) {
        for (int i = 0; i < 5000 && (i == 0 || textures.on_worker || textures.band_upload); ++i) {
            refresh(session);
            if (textures.on_worker) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(textures.on_worker);
        ASSERT_FALSE(textures.band_upload);
    }
    // Passes until the frame rendering on a worker thread has finished.
    void until_finished(core::Session& session) {
        for (int i = 0; i < 5000 && textures.on_worker; ++i) {
            refresh(session);
            if (textures.on_worker) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(textures.on_worker);
    }
    PixelTextures::Image shown() const {
        if (!textures.canvas.texture) return {};
        return gpu.images.at(textures.canvas.texture->value);
    }
};

// 40 x 30 cells (by default) of the built-in 8 x 8 font in two layers, the
// upper one partly covering the lower.
core::Session two_layers(std::uint32_t columns = 40, std::uint32_t rows = 30) {
    core::Document d = *core::new_document(columns, rows, io::default_builtin_font());
    d.layers.resize(2);
    d.slot_stride = 2;
    d.cel_slots = {0, 1};
    d.cels = {core::new_grid(columns, rows), core::new_grid(columns, rows)};
    const core::GlyphId glyph = d.font->glyphs.at(40).id;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(rows); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(columns); ++x) {
            core::set_grid_cell(d.cels[0], x, y, core::Cell(core::CellGlyph{glyph, 5}, (x + y) % 7 == 0 ? 2 : 9));
            if ((x * y) % 5 == 1) core::set_grid_cell(d.cels[1], x, y, core::Cell(core::CellGlyph{glyph, 12}, 4));
        }
    }
    core::Session session = core::new_session(std::move(d));
    session.brush.has_glyph = false;
    session.brush.background = 3;
    return session;
}

void dab(core::Session& session, std::int32_t x, std::int32_t y) {
    core::tool_press(session, 0, x, y);
    core::tool_release(session, 0, x, y);
}

// Zoomed out, the canvas's texture and its first levels match a frame of
// the drawing made afresh.
void expect_fresh_levels(const Canvas& canvas, core::Session& session) {
    Canvas fresh(0);
    fresh.pass.zoom = 0.25f;
    fresh.settle(session);
    EXPECT_EQ(canvas.shown(), fresh.shown());
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(canvas.gpu.smaller_levels.at(k), fresh.gpu.smaller_levels.at(k)) << "level " << k + 1;
}

// The same drawing on a canvas that renders on a worker thread from any
// damage on and on one that renders everything in the pass.
struct Twins {
    core::Session session = two_layers();
    core::Session reference = session;
    Canvas on_worker{0};
    Canvas in_pass{std::nullopt};

    void dab_both(std::int32_t x, std::int32_t y) {
        dab(session, x, y);
        dab(reference, x, y);
    }
    void expect_same_pixels() {
        in_pass.refresh(reference);
        EXPECT_EQ(on_worker.shown(), in_pass.shown());
    }
    void expect_levels_of_a_fresh_frame() { expect_fresh_levels(on_worker, reference); }
};

TEST(WorkerRender, TheFinishedFrameAndTheEditsMadeMeanwhileMatchARenderInThePass) {
    Twins t;
    // The first frame: nothing is shown until it finishes.
    t.on_worker.refresh(t.session);
    ASSERT_TRUE(t.on_worker.textures.on_worker);
    EXPECT_FALSE(t.on_worker.textures.canvas.texture);
    t.on_worker.settle(t.session);
    t.expect_same_pixels();

    // A change of everything starts a render on a worker thread; a dab made
    // while it runs is drawn over it once it has finished.
    const PixelTextures::Image before = t.on_worker.shown();
    t.session.damage.front() = core::Damage::Everything{};
    t.on_worker.refresh(t.session);
    ASSERT_TRUE(t.on_worker.textures.on_worker);
    t.dab_both(7, 4);
    t.on_worker.refresh(t.session);
    if (t.on_worker.textures.on_worker) {
        EXPECT_EQ(t.on_worker.shown(), before) << "the old frame stays until the new one lands";
    }
    t.on_worker.settle(t.session);
    t.expect_same_pixels();

    // Undo renders on a worker thread too: any damage is over this threshold.
    ASSERT_EQ(core::undo_step(t.session), core::HistoryStep::Stepped);
    core::undo_step(t.reference);
    t.on_worker.settle(t.session);
    t.expect_same_pixels();
}

TEST(WorkerRender, AFrameForAnotherKeyIsDroppedAndSmallDamageStaysInThePass) {
    Twins t;
    t.on_worker.settle(t.session);

    // Showing one layer alone while the whole frame renders: the frame of
    // every layer is of no use and never shown.
    t.session.damage.front() = core::Damage::Everything{};
    t.on_worker.refresh(t.session);
    t.on_worker.pass.solo = 0;
    t.in_pass.pass.solo = 0;
    t.on_worker.settle(t.session);
    t.expect_same_pixels();

    // Damage under the threshold is rendered in the pass, in place.
    t.on_worker.pass.worker_texels = 64 * 64;
    const std::uint32_t uploads = t.on_worker.gpu.whole_uploads;
    t.dab_both(3, 3);
    t.on_worker.refresh(t.session);
    EXPECT_FALSE(t.on_worker.textures.on_worker);
    EXPECT_EQ(t.on_worker.gpu.whole_uploads, uploads);
    t.expect_same_pixels();
}

// An animation played with its frames rendered on a worker thread: steps
// taken while a frame renders are not lost, and once the steps stop the
// canvas shows the frame the playback stopped on.
TEST(WorkerRender, PlaybackStepsTakenWhileAFrameRendersEndOnTheCurrentFrame) {
    core::Session session = two_layers();
    core::Document& d = session.document;
    d.frames.assign(4, 40);
    d.cel_slots.clear();
    const std::vector<core::Grid> first = d.cels;
    d.cels.clear();
    for (std::size_t f = 0; f < d.frames.size(); ++f) {
        for (std::size_t l = 0; l < 2; ++l) {
            core::Grid cel = first[l];
            // Each frame its own: a column of cells moved along.
            core::set_grid_cell(cel, static_cast<std::int32_t>(3 + 5 * f), static_cast<std::int32_t>(2 + l),
                                core::Cell(std::nullopt, static_cast<core::ColorId>(6 + f)));
            d.cel_slots.push_back(static_cast<std::uint32_t>(d.cels.size()));
            d.cels.push_back(std::move(cel));
        }
    }
    core::Session reference = session;
    Canvas on_worker(0);
    on_worker.settle(session);
    for (const std::uint64_t frame : {1, 2, 3, 2}) {
        ASSERT_TRUE(core::set_current_frame(session, frame));
        on_worker.refresh(session);
    }
    on_worker.settle(session);
    ASSERT_TRUE(core::set_current_frame(reference, 2));
    Canvas in_pass(std::nullopt);
    in_pass.refresh(reference);
    EXPECT_EQ(on_worker.shown(), in_pass.shown());
    Canvas stale(std::nullopt);
    ASSERT_TRUE(core::set_current_frame(reference, 3));
    stale.refresh(reference);
    EXPECT_NE(on_worker.shown(), stale.shown()) << "the frames differ, or the test shows nothing";
}

// Shown smaller than its texels, the frame brings its mipmap levels from
// on a worker thread: each the mean of 2 x 2 texels of the one before.
TEST(WorkerRender, AFrameShownSmallBringsItsSmallerLevels) {
    Twins t;
    t.on_worker.pass.zoom = 0.25f;
    t.on_worker.settle(t.session);
    t.expect_same_pixels();
    const std::vector<PixelTextures::Image>& levels = t.on_worker.gpu.smaller_levels;
    ASSERT_EQ(levels.size(), 8u);  // 320 x 240 down to 1 x 1
    EXPECT_EQ(levels[0].width, 160u);
    EXPECT_EQ(levels[0].height, 120u);
    EXPECT_EQ(levels[5].width, 5u);
    EXPECT_EQ(levels[5].height, 3u);
    EXPECT_EQ(levels[6].width, 2u);
    EXPECT_EQ(levels[6].height, 1u);
    EXPECT_EQ(levels[7].width, 1u);
    EXPECT_EQ(levels[7].height, 1u);
    const PixelTextures::Image full = t.on_worker.shown();
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{37u, 81u}, std::pair{159u, 119u}}) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            std::uint32_t sum = 0;
            for (std::uint32_t dy = 0; dy < 2; ++dy)
                for (std::uint32_t dx = 0; dx < 2; ++dx)
                    sum += full.pixels[((2 * y + dy) * full.width + 2 * x + dx) * 4 + c];
            EXPECT_EQ(levels[0].pixels[(y * levels[0].width + x) * 4 + c], (sum + 2) / 4) << x << "," << y;
        }
    }
}

// Pieces drawn into such a frame bring their levels too, whole tiles at a
// time: the levels a view samples match those of a frame made afresh.
TEST(WorkerRender, PiecesKeepTheLevelsUpToDate) {
    Twins t;
    t.on_worker.pass.zoom = 0.25f;
    t.on_worker.settle(t.session);
    t.on_worker.pass.worker_texels = 64 * 64;
    for (const auto& [x, y] : {std::pair{7, 4}, std::pair{39, 29}}) {
        t.dab_both(x, y);
        t.on_worker.refresh(t.session);
        ASSERT_FALSE(t.on_worker.textures.on_worker);
    }
    t.expect_levels_of_a_fresh_frame();
}

// Shown at its size, the frame brings its levels all the same: zooming out
// later samples them as they are, and pieces keep them up to date.
TEST(WorkerRender, AFrameShownAtItsSizeHasItsLevelsReadyForALaterZoomOut) {
    Twins t;
    t.on_worker.settle(t.session);
    EXPECT_TRUE(t.on_worker.textures.own_levels);
    EXPECT_EQ(t.on_worker.gpu.smaller_levels.size(), 8u);
    const std::uint32_t uploads = t.on_worker.gpu.whole_uploads;
    t.on_worker.pass.zoom = 0.25f;
    t.on_worker.pass.worker_texels = 64 * 64;
    t.dab_both(7, 4);
    t.on_worker.refresh(t.session);
    EXPECT_EQ(t.on_worker.gpu.whole_uploads, uploads) << "zooming out renders nothing again";
    t.expect_levels_of_a_fresh_frame();
}

// A frame rendered in the pass brings its levels too, whatever the zoom.
// Edits made zoomed in go into the first level alone; once the view is
// zoomed out their tiles bring their levels, and nothing else is rendered.
TEST(WorkerRender, AFrameRenderedInThePassKeepsItsLevelsThroughEditsMadeZoomedIn) {
    core::Session session = two_layers();
    Canvas in_pass{std::nullopt};
    in_pass.refresh(session);
    EXPECT_TRUE(in_pass.textures.own_levels);
    EXPECT_EQ(in_pass.gpu.smaller_levels.size(), 8u);
    const std::uint32_t uploads = in_pass.gpu.whole_uploads;
    for (const auto& [x, y] : {std::pair{7, 4}, std::pair{39, 29}}) {
        dab(session, x, y);
        in_pass.refresh(session);
    }
    in_pass.pass.zoom = 0.25f;
    in_pass.refresh(session);
    in_pass.refresh(session);
    EXPECT_EQ(in_pass.gpu.whole_uploads, uploads) << "no whole frame is rendered again";
    expect_fresh_levels(in_pass, session);
}

// The first frame goes up a band at a time into a texture that shows once
// every band is in; edits made meanwhile are drawn then. A frame for another
// key is dropped with its texture. With a texture shown, a finished frame goes
// into it in one pass.
TEST(WorkerRender, TheFirstFrameGoesUpInBandsAndShowsOnceEveryBandIsIn) {
    Twins t;
    t.on_worker.pass.zoom = 0.25f;
    t.on_worker.pass.band_texels = 320 * 50;  // five rows of 320 x 240 at a time
    t.on_worker.refresh(t.session);
    t.on_worker.until_finished(t.session);
    int passes = 0;
    for (; t.on_worker.textures.band_upload && passes < 100; ++passes) {
        EXPECT_FALSE(t.on_worker.textures.canvas.texture) << "nothing is shown before every band is in";
        if (passes == 2) t.dab_both(7, 4);
        t.on_worker.refresh(t.session);
    }
    // 240 rows of 320, then 120 of 160 and the smaller levels.
    EXPECT_GE(passes, 5);
    EXPECT_LE(passes, 8);
    ASSERT_TRUE(t.on_worker.textures.canvas.texture);
    // The dab, over the threshold, renders on a worker thread in turn.
    t.on_worker.settle(t.session);
    t.expect_same_pixels();
    t.expect_levels_of_a_fresh_frame();

    const ui::TextureId shown = *t.on_worker.textures.canvas.texture;
    t.session.damage.front() = core::Damage::Everything{};
    t.on_worker.refresh(t.session);
    t.on_worker.until_finished(t.session);
    EXPECT_FALSE(t.on_worker.textures.band_upload);
    EXPECT_EQ(*t.on_worker.textures.canvas.texture, shown);
    t.expect_same_pixels();

    // Showing one layer alone while the first frame goes up.
    release_frame_textures(t.on_worker.textures, t.on_worker.gpu);
    t.on_worker.refresh(t.session);
    t.on_worker.until_finished(t.session);
    ASSERT_TRUE(t.on_worker.textures.band_upload);
    const std::uint32_t band_upload = t.on_worker.textures.band_upload->texture.value;
    t.on_worker.pass.solo = 1;
    t.in_pass.pass.solo = 1;
    t.on_worker.refresh(t.session);
    EXPECT_FALSE(t.on_worker.gpu.images.contains(band_upload));
    t.on_worker.settle(t.session);
    t.expect_same_pixels();
    EXPECT_EQ(t.on_worker.gpu.images.size(), 1u);
}

// A drawing opened over the one shown, of another size or the same: its
// frame goes up in bands into a texture of its own, like the first, while
// the old drawing stays shown; the old texture goes once the new one shows.
TEST(WorkerRender, AnotherDrawingGoesUpInBandsOverTheOneShown) {
    for (const auto& [columns, rows] : {std::pair{24u, 50u}, std::pair{40u, 30u}}) {
        SCOPED_TRACE(std::format("{} x {}", columns, rows));
        Twins t;
        t.on_worker.pass.zoom = 0.25f;
        t.on_worker.pass.band_texels = 320 * 50;
        t.on_worker.settle(t.session);
        const ui::TextureId old_texture = *t.on_worker.textures.canvas.texture;
        const PixelTextures::Image old_image = t.on_worker.shown();

        core::Session opened = two_layers(columns, rows);
        dab(opened, 3, 3);
        t.on_worker.pass.session_identity = 2;
        t.on_worker.refresh(opened);
        t.on_worker.until_finished(opened);
        ASSERT_TRUE(t.on_worker.textures.band_upload);
        int passes = 0;
        for (; t.on_worker.textures.band_upload && passes < 100; ++passes) {
            EXPECT_EQ(*t.on_worker.textures.canvas.texture, old_texture);
            EXPECT_EQ(t.on_worker.shown(), old_image) << "the old drawing shows until every band is in";
            t.on_worker.refresh(opened);
        }
        EXPECT_GE(passes, 2);
        t.on_worker.settle(opened);
        EXPECT_NE(*t.on_worker.textures.canvas.texture, old_texture);
        EXPECT_EQ(t.on_worker.gpu.images.size(), 1u);
        expect_fresh_levels(t.on_worker, opened);
    }
}

// Each level's rows go up once, in order, a pass's bands within the budget
// unless one row alone is more.
TEST(WorkerRender, BandsCoverEveryLevelOnceWithinTheBudget) {
    const std::vector<ui::LevelSize> pyramid{{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    const std::vector<ui::LevelSize> odd{{5, 3}, {2, 1}, {1, 1}};
    struct Case {
        std::vector<ui::LevelSize> sizes;
        std::uint64_t texels;
    };
    for (const Case& c : {Case{pyramid, 16}, Case{pyramid, 5}, Case{pyramid, 1000}, Case{odd, 7}, Case{odd, 1}}) {
        std::vector<std::uint32_t> next_row(c.sizes.size(), 0);
        BandCursor cursor;
        for (int pass = 0; pass < 100 && cursor.level < c.sizes.size(); ++pass) {
            const std::vector<Band> bands = next_bands(c.sizes, cursor, c.texels);
            ASSERT_FALSE(bands.empty());
            std::uint64_t texels = 0;
            for (const Band& band : bands) {
                ASSERT_LT(band.level, c.sizes.size());
                EXPECT_EQ(band.row, next_row[band.level]) << "level " << band.level;
                next_row[band.level] += band.rows;
                texels += std::uint64_t{band.rows} * c.sizes[band.level].width;
            }
            if (bands.size() > 1 || bands[0].rows > 1) {
                EXPECT_LE(texels, c.texels);
            }
        }
        for (std::size_t k = 0; k < c.sizes.size(); ++k) EXPECT_EQ(next_row[k], c.sizes[k].height) << k;
        EXPECT_TRUE(next_bands(c.sizes, cursor, c.texels).empty());
    }
    BandCursor cursor;
    std::vector<std::vector<Band>> passes;
    while (cursor.level < pyramid.size()) passes.push_back(next_bands(pyramid, cursor, 16));
    const std::vector<std::vector<Band>> expected{
        {{0, 0, 2}}, {{0, 2, 2}}, {{1, 0, 2}, {2, 0, 1}, {3, 0, 1}}};
    EXPECT_EQ(passes, expected);
}

// Memory is made ready on a worker thread only where the driver would fault
// it in: a large texture of a new size, in this process's memory.
TEST(WorkerRender, MemoryIsMadeReadyOnlyForALargeTextureOfANewSize) {
    struct Case {
        bool in_memory;
        ui::LevelSize now;
        ui::LevelSize next;
        std::uint64_t bytes;
    };
    // 4096 x 8192 and its levels down to 1 x 2 and 1 x 1.
    constexpr std::uint64_t pyramid = 44'739'243 * 4;
    for (const Case& c : {Case{true, {}, {4096, 8192}, pyramid}, Case{true, {64, 64}, {4096, 8192}, pyramid},
                          Case{false, {}, {4096, 8192}, 0}, Case{true, {4096, 8192}, {4096, 8192}, 0},
                          Case{true, {}, {1024, 1024}, 0}}) {
        PixelTextures gpu;
        gpu.in_memory = c.in_memory;
        EXPECT_EQ(prefault_bytes(gpu, c.now, c.next), c.bytes)
            << c.in_memory << " " << c.now.width << " " << c.next.width << "x" << c.next.height;
    }
}

}  // namespace
}  // namespace quillmere::app
