// The floating paste overlay: which parts of the frame it renders again,
// what the renders hold, and when they are made again.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "quillmere_app/canvas/canvas_overlay/floating.hpp"
#include "quillmere_app/tests/ui/recording_painter.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_render/reduced.hpp"

namespace quillmere::app {
namespace {

using ui::Rect;

// Keeps each texture's last pixels and name.
class PixelTextures final : public ui::Textures {
public:
    struct Texture {
        std::string name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> rgba;
    };
    std::map<std::uint32_t, Texture> live;
    int created = 0, replaced = 0, destroyed = 0;

    ui::TextureId create(std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> rgba, ui::TextureOptions,
                         std::string_view name) override {
        live[++next_] = {std::string(name), w, h, {rgba.begin(), rgba.end()}};
        ++created;
        return {next_};
    }
    void update(ui::TextureId, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                std::span<const std::uint8_t>) override {}
    void replace(ui::TextureId id, std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> rgba,
                 ui::TextureOptions) override {
        Texture& t = live.at(id.value);
        t = {t.name, w, h, {rgba.begin(), rgba.end()}};
        ++replaced;
    }
    void set_options(ui::TextureId, ui::TextureOptions) override {}
    void destroy(ui::TextureId id) override {
        live.erase(id.value);
        ++destroyed;
    }
    std::uint32_t max_side() const override { return 16384; }

private:
    std::uint32_t next_ = 0;
};

TEST(FloatingPieces, VisiblePartWidenedToTheDivisor) {
    const Rect doc{{0, 0}, {100, 50}};  // 10 x 5 cells of 10 points
    const Rect view{{0, 0}, {400, 300}};
    struct Case {
        const char* name;
        CellBlock block;
        Rect clip;
        std::uint32_t divisor;
        std::optional<core::ComposeRect> piece;
    };
    const std::vector<Case> cases{
        {"whole cells at divisor 1", {4, 1, 4, 2}, view, 1, core::ComposeRect{4, 1, 4, 2}},
        {"cells 4..7 at divisor 3 render 3..8", {4, 0, 4, 1}, view, 3, core::ComposeRect{3, 0, 6, 3}},
        {"held to the canvas", {8, 3, 6, 6}, view, 1, core::ComposeRect{8, 3, 2, 2}},
        {"only what the clip shows", {0, 0, 10, 5}, {{0, 0}, {35, 50}}, 1, core::ComposeRect{0, 0, 4, 5}},
        {"wholly outside the view", {0, 0, 3, 3}, {{60, 0}, {100, 50}}, 1, std::nullopt},
        {"off the drawing", {-6, 0, 4, 2}, view, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(floating_piece_rect(c.block, doc, c.clip, 10, 5, c.divisor), c.piece) << c.name;
}

// A 10 x 5 drawing in the 8 x 8 font, shown at (100, 100) with 10-point cells.
struct FloatingFixture {
    core::Session session = core::new_session(*core::new_document(10, 5, io::default_builtin_font()));
    PixelTextures gpu;
    TextureSlot canvas;
    std::optional<FloatingPieceCache> cache;
    bool refresh = false;
    Rect doc{{100, 100}, {200, 150}};
    Rect clip{{0, 0}, {400, 300}};
    core::GlyphId letter = *core::glyph_for_character(*session.document.font, U'A');

    FloatingFixture() {
        RenderKey key;
        key.width = 80;
        key.height = 40;
        canvas.key = key;
        canvas.texture = ui::TextureId{999};
    }
    void paste_letter(std::int32_t x, std::int32_t y) {
        core::FloatingPaste paste;
        paste.content = core::Clip{{core::Cell(core::CellGlyph{letter, 1}, std::nullopt)}, session.document.font,
                                   *core::rect_region(0, 0, 1, 1), 1, 1};
        paste.x = x;
        paste.y = y;
        session.floating = paste;
        ++session.floating_revision;
    }
    std::optional<double> update() {
        return update_floating_pieces(cache, refresh, session, canvas, gpu, doc, clip,
                                      FloatingPass{now, frame_pending, worker_cells});
    }
    double now = 0;  // the input clock
    bool frame_pending = false;
    std::uint64_t worker_cells = floating_worker_cells;
};

TEST(FloatingPieces, ThePasteIsRenderedAtItsPlaceWithItsGlyphs) {
    FloatingFixture f;
    f.paste_letter(3, 2);
    f.update();
    ASSERT_TRUE(f.cache);
    const FloatingPiece& piece = f.cache->slots[floating_slot];
    ASSERT_TRUE(piece.texture);
    EXPECT_EQ(piece.piece, (core::ComposeRect{3, 2, 1, 1}));
    EXPECT_FALSE(f.cache->slots[lifted_slot].texture);
    const PixelTextures::Texture& t = f.gpu.live.at(piece.texture->value);
    EXPECT_EQ(t.name, "floating-selection");
    ASSERT_EQ(std::pair(t.width, t.height), std::pair(8u, 8u));
    // Every set pixel of the glyph takes the glyph colour, the rest is clear.
    const core::Glyph& glyph = *core::find_glyph(*f.session.document.font, f.letter);
    const core::Rgb colour = f.session.document.palette[1];
    for (std::size_t i = 0; i < 64; ++i) {
        const bool set = (*glyph.bitmap)[i] != 0;
        const std::uint8_t* px = &t.rgba[i * 4];
        if (set) EXPECT_EQ(std::tuple(px[0], px[1], px[2], px[3]), std::tuple(colour.red, colour.green, colour.blue, 255));
        else EXPECT_EQ(px[3], 0) << i;
    }
    // No background: the backdrop shows under the glyph, not the old frame.
    EXPECT_EQ(piece.backdrop_runs, (std::vector<core::ComposeRect>{{3, 2, 1, 1}}));

    ui::RecordingPainter painter;
    paint_floating_pieces(painter, f.cache, Backdrop{}, f.doc, 10, 5);
    ASSERT_EQ(painter.calls.size(), 1u);
    const auto& image = std::get<ui::ImageCall>(painter.calls[0]);
    EXPECT_EQ(image.texture, *piece.texture);
    EXPECT_EQ(image.rect, (Rect{{130, 120}, {140, 130}}));
    ASSERT_EQ(painter.meshes.size(), 1u);  // the backdrop run, before the texture
    EXPECT_EQ(painter.meshes[0].after, 0u);
}

TEST(FloatingPieces, RendersAgainOnlyWhenTheKeyChangesAndDropsWithThePaste) {
    FloatingFixture f;
    f.paste_letter(3, 2);
    f.update();
    EXPECT_EQ(f.gpu.created, 1);
    f.update();
    EXPECT_EQ(f.gpu.created + f.gpu.replaced, 1);
    // A move shows the last render moved along until the paste has rested;
    // then it is rendered again into the same texture.
    core::move_floating_paste(f.session, 2, 0);
    EXPECT_NEAR(f.update().value_or(0), floating_rest_seconds, 1e-9);
    EXPECT_EQ(f.gpu.replaced, 0);
    ui::RecordingPainter dragged;
    paint_floating_pieces(dragged, f.cache, Backdrop{}, f.doc, 10, 5);
    ASSERT_EQ(dragged.calls.size(), 1u);
    EXPECT_EQ(std::get<ui::ImageCall>(dragged.calls[0]).rect, (Rect{{150, 120}, {160, 130}}));
    f.now = 0.1;
    EXPECT_NEAR(f.update().value_or(0), floating_rest_seconds - 0.1, 1e-9) << "resting, not long enough";
    EXPECT_EQ(f.gpu.replaced, 0);
    f.now = 0.2;
    EXPECT_FALSE(f.update());
    EXPECT_EQ(f.gpu.created, 1);
    EXPECT_EQ(f.gpu.replaced, 1);
    EXPECT_EQ(f.cache->slots[floating_slot].piece, (core::ComposeRect{5, 2, 1, 1}));
    EXPECT_EQ(f.cache->shift_x, 0);
    // An edit of the drawing raises the refresh flag: rendered again, flag down.
    f.refresh = true;
    f.update();
    EXPECT_EQ(f.gpu.replaced, 2);
    EXPECT_FALSE(f.refresh);
    // The frame textures reduced by 2: the piece widens to whole pairs of cells.
    f.canvas.key->divisor = 2;
    f.update();
    EXPECT_EQ(f.cache->slots[floating_slot].piece, (core::ComposeRect{4, 2, 2, 2}));
    // Moved out of view: the slot lets its texture go.
    core::move_floating_paste(f.session, 100, 0);
    f.update();
    f.now += 1;
    f.update();
    EXPECT_FALSE(f.cache->slots[floating_slot].texture);
    EXPECT_EQ(f.gpu.destroyed, 1);
    // The paste gone, the cache goes with its textures.
    f.paste_letter(0, 0);
    f.update();
    ASSERT_EQ(f.gpu.live.size(), 1u);
    core::drop_floating_paste(f.session);
    f.update();
    EXPECT_FALSE(f.cache);
    EXPECT_TRUE(f.gpu.live.empty());
}

TEST(FloatingPieces, ALiftedPasteMovedAwayShowsTwoPieces) {
    FloatingFixture f;
    core::Grid& cel = *core::cel_at_mut(f.session.document, 0, 0);
    core::set_grid_cell(cel, 1, 1, core::Cell(core::CellGlyph{f.letter, 2}, core::ColorId{4}));
    f.session.tool = core::Tool::Select;
    f.session.selection = core::rect_region(1, 1, 1, 1);
    core::lift_selection(f.session);
    ASSERT_TRUE(f.session.floating);
    core::move_floating_paste(f.session, 4, 2);
    f.update();
    ASSERT_TRUE(f.cache);
    EXPECT_EQ(f.cache->slots[floating_slot].piece, (core::ComposeRect{5, 3, 1, 1}));
    EXPECT_EQ(f.cache->slots[lifted_slot].piece, (core::ComposeRect{1, 1, 1, 1}));
    // The lifted place shows emptied: nothing drawn, the backdrop under it.
    const auto& lifted = f.gpu.live.at(f.cache->slots[lifted_slot].texture->value);
    EXPECT_TRUE(std::all_of(lifted.rgba.begin(), lifted.rgba.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(f.cache->slots[lifted_slot].backdrop_runs, (std::vector<core::ComposeRect>{{1, 1, 1, 1}}));
    // The paste keeps its background: no backdrop run there.
    EXPECT_TRUE(f.cache->slots[floating_slot].backdrop_runs.empty());
}


// Updates until no render is on its way, as the canvas does once a pass;
// false if the worker never answers.
bool until_finished(FloatingFixture& f) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        f.update();
        if (!f.cache || !f.cache->pending) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Large pieces are rendered on a worker: until its render comes in the last
// one stays, moved along; what comes in is what the window would have made.
TEST(FloatingPieces, ALargePieceIsRenderedOnAWorkerAndTheLastRenderStays) {
    FloatingFixture inline_made;
    inline_made.paste_letter(3, 2);
    inline_made.update();
    const PixelTextures::Texture expected = inline_made.gpu.live.at(inline_made.cache->slots[floating_slot].texture->value);

    FloatingFixture f;
    f.worker_cells = 0;
    f.paste_letter(3, 2);
    EXPECT_NEAR(f.update().value_or(0), job_repaint_seconds, 1e-9) << "a repaint is asked for while it renders";
    ASSERT_TRUE(f.cache);
    EXPECT_FALSE(f.cache->slots[floating_slot].texture) << "nothing rendered yet in the window";
    ASSERT_TRUE(until_finished(f));
    const FloatingPiece& piece = f.cache->slots[floating_slot];
    ASSERT_TRUE(piece.texture);
    EXPECT_EQ(piece.piece, (core::ComposeRect{3, 2, 1, 1}));
    const PixelTextures::Texture& made = f.gpu.live.at(piece.texture->value);
    EXPECT_EQ(std::tuple(made.width, made.height, made.rgba), std::tuple(expected.width, expected.height, expected.rgba));
    EXPECT_EQ(piece.backdrop_runs, inline_made.cache->slots[floating_slot].backdrop_runs);

    // Moved and rested: the worker renders it again while the old render
    // shows where the paste is now.
    core::move_floating_paste(f.session, 2, 0);
    f.update();
    f.now = 1;
    f.update();
    ASSERT_TRUE(f.cache->pending);
    ui::RecordingPainter waiting;
    paint_floating_pieces(waiting, f.cache, Backdrop{}, f.doc, 10, 5);
    ASSERT_EQ(waiting.calls.size(), 1u);
    EXPECT_EQ(std::get<ui::ImageCall>(waiting.calls[0]).rect, (Rect{{150, 120}, {160, 130}}));
    ASSERT_TRUE(until_finished(f));
    EXPECT_EQ(f.cache->slots[floating_slot].piece, (core::ComposeRect{5, 2, 1, 1}));
    EXPECT_EQ(std::pair(f.cache->shift_x, f.cache->shift_y), std::pair(0, 0));
    EXPECT_EQ(f.gpu.created, 1) << "the texture is replaced in place";
    EXPECT_FALSE(f.update()) << "nothing more to render";

    // Moved again while the worker renders: what comes in is shown moved
    // along, and rendered again once the paste has rested.
    f.refresh = true;
    f.update();
    ASSERT_TRUE(f.cache->pending);
    core::move_floating_paste(f.session, -1, 0);
    f.update();
    ASSERT_TRUE(until_finished(f));
    EXPECT_EQ(f.cache->slots[floating_slot].piece, (core::ComposeRect{5, 2, 1, 1}));
    EXPECT_EQ(f.cache->shift_x, -1);
    f.now = 2;
    f.update();
    ASSERT_TRUE(until_finished(f));
    EXPECT_EQ(f.cache->slots[floating_slot].piece, (core::ComposeRect{4, 2, 1, 1}));
}

// A paste set down while the frame texture waits for a frame rendered on a
// worker stays shown until that frame is in; one dropped goes at once.
TEST(FloatingPieces, ASetDownPasteStaysUntilTheFrameHoldingItIsIn) {
    FloatingFixture f;
    f.paste_letter(3, 2);
    f.update();
    ASSERT_TRUE(f.cache);
    f.frame_pending = true;
    ASSERT_EQ(core::set_floating_down(f.session), core::SetDown::Done);
    f.update();
    ASSERT_TRUE(f.cache) << "held while the frame renders";
    ui::RecordingPainter held;
    paint_floating_pieces(held, f.cache, Backdrop{}, f.doc, 10, 5);
    EXPECT_EQ(held.calls.size(), 1u);
    f.update();
    EXPECT_TRUE(f.cache);
    f.frame_pending = false;
    f.update();
    EXPECT_FALSE(f.cache) << "the frame shows it now";
    EXPECT_TRUE(f.gpu.live.empty());

    f.paste_letter(1, 1);
    f.update();
    f.frame_pending = true;
    core::drop_floating_paste(f.session);
    f.update();
    EXPECT_FALSE(f.cache) << "nothing was set down: nothing to wait for";

    // A paste floating again ends the hold.
    f.paste_letter(5, 3);
    f.update();
    ASSERT_EQ(core::set_floating_down(f.session), core::SetDown::Done);
    f.update();
    ASSERT_TRUE(f.cache && f.cache->held);
    f.paste_letter(6, 1);
    f.update();
    ASSERT_TRUE(f.cache);
    EXPECT_FALSE(f.cache->held);
    EXPECT_EQ(f.cache->slots[floating_slot].piece, (core::ComposeRect{6, 1, 1, 1}));
}

// A layer above at half opacity: the preview is the drawing as it will look
// once the paste is set down, blended, not the top layer drawn solid.
TEST(FloatingPieces, ATranslucentLayerAboveBlendsOverThePaste) {
    FloatingFixture f;
    ASSERT_TRUE(core::add_layer(f.session));
    const std::size_t above = f.session.current_layer;
    core::set_grid_cell(*core::cel_at_mut(f.session.document, above, 0), 3, 2,
                        core::Cell(std::nullopt, core::ColorId{4}));
    f.session.document.layers[above].settings.opacity.static_value = 50;
    f.session.current_layer = 1 - above;  // the paste goes into the layer below
    f.paste_letter(3, 2);
    f.update();
    ASSERT_TRUE(f.cache);
    const FloatingPiece& piece = f.cache->slots[floating_slot];
    ASSERT_TRUE(piece.texture);
    const PixelTextures::Texture& t = f.gpu.live.at(piece.texture->value);

    core::Session set_down = f.session;
    core::set_floating_down(set_down);
    const auto expected = render::render_reduced(set_down.document, 0, core::ComposeRect{3, 2, 1, 1}, false, 1);
    ASSERT_TRUE(expected);
    ASSERT_EQ(std::pair(t.width, t.height), std::pair(expected->picture.width, expected->picture.height));
    EXPECT_EQ(t.rgba, expected->picture.pixels);
    EXPECT_NE(t.rgba[3], 255) << "the half-opaque background lets the backdrop through";
    EXPECT_EQ(piece.backdrop_runs, (std::vector<core::ComposeRect>{{3, 2, 1, 1}}));
}

}  // namespace
}  // namespace quillmere::app
