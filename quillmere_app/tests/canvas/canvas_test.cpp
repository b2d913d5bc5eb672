// The canvas: frame textures by damaged tiles, the stroke road from pointer
// events to tool calls, zoom and pan, and the keyboard cursor.
#include <gtest/gtest.h>

#include <cmath>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/canvas/frame.hpp"
#include "quillmere_app/canvas/key_cursor.hpp"
#include "quillmere_core/effects.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/tests/recording_textures.hpp"

namespace quillmere::app {
namespace {

using testing::RecordingTextures;
using Kind = RecordingTextures::Kind;
using core::CellPos;
using core::Damage;
using ui::Point;

// A drawing in the built-in 8 x 8 font; the pencil paints background 3.
core::Session drawing(std::uint32_t width, std::uint32_t height) {
    // With 8 x 8 glyphs a drawing of 80 x 25 cells is 640 x 200 pixels, and the pixel sizes and
    // positions expected in the tests below come from this factor of 8. The brush leaves glyphs
    // alone, so painted() needs to look at nothing but the background.
    core::Session session = core::new_session(*core::new_document(width, height, io::default_builtin_font()));
    session.brush.has_glyph = false;
    session.brush.background = 3;
    return session;
}

// False both where the cell cannot be read and where it has another background or none, so a
// negative check does not tell these apart. The value 3 has to match the brush background set in
// drawing().
bool painted(const core::Session& session, std::int32_t x, std::int32_t y) {
    const auto cell = core::grid_cell(*core::cel_at(session.document, 0, 0), x, y);
    return cell && cell->background() == core::ColorId{3};
}

// Each pair is a column, then a row, counted in tiles and not in cells. A row of the mask is one
// 32-bit word with the column as bit number, so columns must stay below 32.
Damage::Tiles tiles(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> bits) {
    Damage::Tiles t;
    for (auto [column, row] : bits) t.mask[row] |= 1u << column;
    return t;
}

// The textures, the session and its damage live as long as the fixture, so one run() sees what
// earlier ones left behind. The pass points at gpu and onion, and the onion lambda captures this,
// so a fixture has to stay where it was built and must not be copied or moved.
struct FrameFixture {
    RecordingTextures gpu;
    core::Session session = drawing(80, 25);
    FrameTextures textures;
    FramePass pass;
    std::vector<OnionRequest> onion_requests;
    // Stands in for the real onion renderer: it notes the request and answers with an all-zero
    // picture of the size asked for, at 8 pixels a cell and 4 bytes a pixel. A request for cells
    // {4, 4, 1, 1} gives an 8 x 8 picture at pixel (32, 32).
    OnionBuilder onion = [this](const core::Document&, const OnionRequest& request, core::LiveCache*) {
        onion_requests.push_back(request);
        render::Picture p{request.rect.width * 8, request.rect.height * 8, {}};
        p.pixels.assign(std::size_t{p.width} * p.height * 4, 0);
        return render::RenderResult<render::ReducedImage>(render::ReducedImage{request.rect.x * 8, request.rect.y * 8, p});
    };

    FrameFixture() {
        pass.textures = &gpu;
        pass.session_identity = 1;
        pass.onion = &onion;
    }
    std::optional<std::pair<std::uint32_t, std::uint32_t>> run(OnionSwitches switches = {}) {
        return frame_textures(textures, switches, pass, session);
    }
    // A first pass, then only what later passes send.
    void settle(OnionSwitches switches = {}) {
        // The switches must be the ones the test uses afterwards. With others, the next pass would
        // create or destroy the onion texture and mix those calls with the ones under test.
        run(switches);
        gpu.calls.clear();
        onion_requests.clear();
    }
};

TEST(FrameTextures, FirstPassRendersTheWholeFrameThenOnlyChanges) {
    FrameFixture f;
    EXPECT_EQ(f.run(), std::pair(640u, 200u));
    ASSERT_EQ(f.gpu.calls.size(), 1u);
    const auto& made = f.gpu.calls[0];
    EXPECT_EQ(made.kind, Kind::Create);
    EXPECT_EQ(made.name, "canvas");
    EXPECT_EQ(made.width, 640u);
    EXPECT_EQ(made.height, 200u);
    EXPECT_EQ(made.options, (ui::TextureOptions{0, 1, 0, 2}));
    f.gpu.calls.clear();
    // Nothing was edited between the two passes, so the second must not touch the texture at all,
    // not even to set its options again.
    f.run();
    EXPECT_TRUE(f.gpu.calls.empty());
}

TEST(FrameTextures, EditsUploadOnlyTheirCellsInPlace) {
    FrameFixture f;
    f.settle();
    // One cell: exactly that cell, at its pixel position.
    core::tool_press(f.session, 0, 5, 3);
    core::tool_release(f.session, 0, 5, 3);
    f.run();
    ASSERT_EQ(f.gpu.calls.size(), 1u);
    EXPECT_EQ(f.gpu.calls[0].kind, Kind::Update);
    // Cell (5, 3) starts at pixel (5 * 8, 3 * 8) = (40, 24) and is 8 x 8 pixels large.
    EXPECT_EQ(std::tie(f.gpu.calls[0].x, f.gpu.calls[0].y, f.gpu.calls[0].width, f.gpu.calls[0].height),
              std::tuple(40u, 24u, 8u, 8u));
    f.gpu.calls.clear();
    // A short stroke over the border of two tiles stays one rectangle.
    core::tool_press(f.session, 0, 31, 3);
    core::tool_drag(f.session, 32, 3);
    core::tool_release(f.session, 0, 32, 3);
    f.run();
    ASSERT_EQ(f.gpu.calls.size(), 1u);
    // A tile is 32 cells wide, so cells 31 and 32 lie in different tiles. The upload still covers
    // just the two cells: it starts at 31 * 8 = 248 and is 2 * 8 = 16 pixels wide, not two tiles
    // of 256.
    EXPECT_EQ(std::tie(f.gpu.calls[0].x, f.gpu.calls[0].width), std::tuple(248u, 16u));
    f.gpu.calls.clear();
    // Far-apart cells mark their own tiles: two uploads of whole tiles,
    // the second clipped to the drawing's 25 rows.
    core::tool_press(f.session, 0, 2, 2);
    core::tool_drag(f.session, 2, 2);
    core::tool_release(f.session, 0, 2, 2);
    // No pass runs between the two strokes, so their damage adds up. Cell 2 is in tile column 0
    // and cell 70 in column 70 / 32 = 2, with the untouched column 1 between them, which is why
    // two separate pieces come out.
    core::tool_press(f.session, 0, 70, 20);
    core::tool_release(f.session, 0, 70, 20);
    f.run();
    const auto updates = f.gpu.of(Kind::Update);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(std::tie(updates[0].x, updates[0].y, updates[0].width, updates[0].height),
              std::tuple(0u, 0u, 256u, 200u));
    // The second tile starts at 2 * 32 * 8 = 512 pixels. It is clipped on the right as well: the
    // texture ends at 640, so 128 of its 256 pixels remain.
    EXPECT_EQ(std::tie(updates[1].x, updates[1].y, updates[1].width, updates[1].height),
              std::tuple(512u, 0u, 128u, 200u));
}

TEST(FrameTextures, FontAndPaletteChangesRenderEverything) {
    FrameFixture f;
    f.settle();
    const core::LiveCache* cache = f.textures.cache.live.get();
    // No cell changes here, but any cell may show palette entry 3, so damage by cells would not
    // cover it and the frame is rendered whole. The size stays the same, and the texture is still
    // replaced rather than updated in place.
    core::apply_edit(f.session, core::SetColor{3, 1, 2, 3});
    f.run();
    ASSERT_EQ(f.gpu.calls.size(), 1u);
    EXPECT_EQ(f.gpu.calls[0].kind, Kind::Replace);
    EXPECT_EQ(f.gpu.calls[0].width, 640u);
    EXPECT_NE(f.textures.cache.live.get(), cache);  // composed data of the old palette is gone
    f.gpu.calls.clear();

    // The new font takes over each glyph's id and character with a blank bitmap of 8 * 16 = 128
    // entries. The cells now are 16 pixels high, so the frame grows from 200 to 25 * 16 = 400
    // pixels while its width stays 640.
    core::FontHandle tall = *core::new_font(8, 16);
    for (const core::Glyph& g : f.session.document.font->glyphs)
        ASSERT_TRUE(core::insert_font_glyph(tall, g.id, g.character, core::Bitmap(128, 0)));
    core::apply_edit(f.session, core::SetFont{tall});
    EXPECT_EQ(f.run(), std::pair(640u, 400u));
    ASSERT_EQ(f.gpu.calls.size(), 1u);
    EXPECT_EQ(f.gpu.calls[0].kind, Kind::Replace);
    EXPECT_EQ(f.gpu.calls[0].height, 400u);
}

// Fitting a large drawing zooms out of its texture's size: the frame is
// not rendered again for that, the texture only samples another way.
TEST(FrameTextures, ZoomingAcrossTheTextureSizeChangesTheSamplingWithoutARender) {
    FrameFixture f;
    const OnionSwitches on{true, 1, 0};
    f.settle(on);
    // The order of the zooms matters, because each pass is compared with the sampling the one
    // before left. 0.5 changes it to 1, 0.25 finds it already at 1 and sends nothing, and 2.0
    // changes it back to 2.
    for (const auto& [zoom, mipmap] : {std::pair(0.5f, 1), std::pair(0.25f, 1), std::pair(2.0f, 2)}) {
        f.pass.zoom = zoom;
        f.run(on);
        if (zoom == 0.25f) {
            EXPECT_TRUE(f.gpu.calls.empty()) << "the sampling is already right at " << zoom;
            continue;
        }
        ASSERT_EQ(f.gpu.calls.size(), 2u) << "the frame and the onion skin at " << zoom;
        for (const auto& call : f.gpu.calls) {
            EXPECT_EQ(call.kind, Kind::Options);
            EXPECT_EQ(call.options.mipmap, mipmap);
        }
        // The onion builder not being asked shows that its picture was kept as well; the two
        // Options calls are all that the change of zoom costs.
        EXPECT_TRUE(f.onion_requests.empty());
        f.gpu.calls.clear();
    }
    // An edit while zoomed out uploads its piece as before.
    f.pass.zoom = 0.5f;
    // This pass takes the change of sampling from 2.0 back to 0.5, and its calls are dropped.
    // Otherwise the check below that an edit sends no Options call would fail on the zoom and not
    // on the edit.
    f.run(on);
    f.gpu.calls.clear();
    core::tool_press(f.session, 0, 5, 3);
    core::tool_release(f.session, 0, 5, 3);
    f.run(on);
    EXPECT_FALSE(f.gpu.of(Kind::Update).empty());
    EXPECT_TRUE(f.gpu.of(Kind::Replace).empty());
    EXPECT_TRUE(f.gpu.of(Kind::Options).empty());
}

TEST(FrameTextures, OnionSkinBuildsWholeThenByDamageAndWaitsDuringLiveEdits) {
    FrameFixture f;
    const OnionSwitches on{true, 2, 1};
    f.run(on);
    ASSERT_EQ(f.onion_requests.size(), 1u);
    EXPECT_EQ(f.onion_requests[0].rect, (core::ComposeRect{0, 0, 80, 25}));
    EXPECT_EQ(f.onion_requests[0].frames_before, 2);
    // One texture for the canvas and one for the onion skin, both made in the same first pass.
    EXPECT_EQ(f.gpu.of(Kind::Create).size(), 2u);
    f.gpu.calls.clear();
    f.onion_requests.clear();

    // Afterwards only what changed.
    core::tool_press(f.session, 0, 4, 4);
    core::tool_release(f.session, 0, 4, 4);
    f.run(on);
    ASSERT_EQ(f.onion_requests.size(), 1u);
    EXPECT_EQ(f.onion_requests[0].rect, (core::ComposeRect{4, 4, 1, 1}));
    // The first update of the pass goes to the onion texture, so the onion skin is brought up to
    // date ahead of the canvas. Looking for the canvas at the front would break this check.
    EXPECT_EQ(f.gpu.of(Kind::Update).front().id, *f.textures.onion.texture);
    f.onion_requests.clear();

    // A live layer being edited: the canvas renders whole, the onion waits.
    f.session.document.layers[0].settings.effects.push_back(core::default_effect_params(core::EffectKind::Wave));
    // The waiting tested below depends on the layer having a live effect. This stops the test
    // early if Wave no longer counts as one, instead of letting it fail further down for an
    // unclear reason.
    ASSERT_TRUE(core::has_live_effect(f.session.document, 0, std::nullopt));
    // Pressed but not released, so the stroke is still running during the next pass. That is the
    // state in which the onion skin is held back.
    core::tool_press(f.session, 0, 6, 6);
    f.run(on);
    EXPECT_TRUE(f.onion_requests.empty());
    // Waiting must leave the damage in the onion's tracker. If the pass cleared it here, the cell
    // painted at (6, 6) would be missing from the onion skin after the release, as nothing would
    // ask for it again.
    EXPECT_FALSE(f.session.damage[onion_tracker].is<Damage::None>());
    EXPECT_EQ(f.textures.canvas.key->live_layer, std::size_t{0});
    core::tool_release(f.session, 0, 6, 6);
    f.run(on);
    EXPECT_EQ(f.onion_requests.size(), 1u);  // what waited is rendered now
    EXPECT_TRUE(f.session.damage[onion_tracker].is<Damage::None>());

    // Switched off, its texture goes.
    const ui::TextureId onion_texture = *f.textures.onion.texture;
    // The id was copied beforehand because the next pass, run with the onion switched off, empties
    // f.textures.onion.texture, and the Destroy call could then no longer be matched to it.
    f.gpu.calls.clear();
    f.run();
    EXPECT_FALSE(f.textures.onion.texture);
    ASSERT_FALSE(f.gpu.of(Kind::Destroy).empty());
    EXPECT_EQ(f.gpu.of(Kind::Destroy)[0].id, onion_texture);
}

TEST(FrameTextures, FloatingPasteTrackerRaisesTheRefreshFlag) {
    FrameFixture f;
    f.run();
    EXPECT_TRUE(f.textures.floating_refresh);  // a new tracker starts as everything
    EXPECT_EQ(f.session.damage.size(), 4u);
    // The test lowers the flag by hand, taking the part of whoever uses it. The second pass finds
    // no new damage and must leave it down, so the flag reports changes and is not raised on every
    // pass.
    f.textures.floating_refresh = false;
    f.run();
    EXPECT_FALSE(f.textures.floating_refresh);
}

TEST(FramePainter, TileMasksWalkInRuns) {
    struct Case {
        const char* name;
        Damage::Tiles mask;
        std::vector<core::ComposeRect> pieces;
    };
    // The expected rectangles are in cells, 32 to a tile. Neighbouring tiles join into one piece
    // where they form a rectangle, across or down. In the L, column 0 runs down three rows and
    // becomes 32 x 96; the foot at tile (1, 2) is left over and starts at cell (32, 64).
    const std::vector<Case> cases{
        {"side by side", tiles({{0, 0}, {1, 0}}), {{0, 0, 64, 32}}},
        {"one above the other", tiles({{2, 0}, {2, 1}}), {{64, 0, 32, 64}}},
        {"an L: the column, then the foot", tiles({{0, 0}, {0, 1}, {0, 2}, {1, 2}}), {{0, 0, 32, 96}, {32, 64, 32, 32}}},
        {"two runs in a row", tiles({{0, 0}, {2, 0}}), {{0, 0, 32, 32}, {64, 0, 32, 32}}},
        {"the whole last row", [] {
             // The last row with all 32 bits set is the far corner of the mask. The run has to
             // stop at the word's end without running into a further column or row: 31 * 32 = 992
             // is its top and 32 * 32 = 1024 its width.
             Damage::Tiles t;
             t.mask[31] = 0xFFFF'FFFFu;
             return t;
         }(), {{0, 992, 1024, 32}}},
    };
    for (const Case& c : cases) {
        PieceWalk walk = piece_walk(c.mask);
        std::vector<core::ComposeRect> got;
        while (auto rect = next_render_piece(walk)) got.push_back(*rect);
        EXPECT_EQ(got, c.pieces) << c.name;
    }
}

TEST(FramePainter, RectanglesAndDivisors) {
    core::Session s = drawing(100, 50);
    const FramePixels whole = render_frame_pixels(s.document, false, 1, 0, Damage::Everything{}, {}, {}, nullptr);
    ASSERT_TRUE(std::holds_alternative<WholeFrame>(whole));
    EXPECT_EQ(std::get<WholeFrame>(whole).picture.width, 800u);
    // An undivided rectangle is exactly that rectangle at its pixel place.
    const FramePixels one = render_frame_pixels(s.document, false, 1, 0, Damage::Rect{3, 4, 5, 2}, {}, {}, nullptr);
    ASSERT_TRUE(std::holds_alternative<render::ReducedImage>(one));
    const auto& piece = std::get<render::ReducedImage>(one);
    // Cells {3, 4, 5, 2} times 8 give pixels {24, 32, 40, 16}. The rectangle is not widened to
    // whole tiles here, unlike damage given as a mask.
    EXPECT_EQ(std::tie(piece.x, piece.y, piece.picture.width, piece.picture.height), std::tuple(24u, 32u, 40u, 16u));
    // Nothing asked, nothing rendered; a mask off the drawing gives no piece.
    EXPECT_TRUE(std::holds_alternative<NoPixels>(
        render_frame_pixels(s.document, false, 1, 0, Damage::None{}, {}, {}, nullptr)));
    // Tile (10, 10) starts at cell (320, 320), beyond the 100 x 50 drawing. The answer is an empty
    // list of pieces and not NoPixels, so callers have to accept FramePieces that hold nothing.
    const FramePixels off = render_frame_pixels(s.document, false, 1, 0, tiles({{10, 10}}), {}, {}, nullptr);
    ASSERT_TRUE(std::holds_alternative<FramePieces>(off));
    EXPECT_TRUE(std::get<FramePieces>(off).pieces.empty());
    // A solo layer the drawing lacks fails the whole render.
    EXPECT_TRUE(std::holds_alternative<RenderFailed>(
        render_frame_pixels(s.document, false, 1, 0, Damage::Everything{}, std::size_t{9}, {}, nullptr)));
}

TEST(FramePainter, DivisorKeepsTexturesWithinTheLimits) {
    struct Case {
        std::uint32_t width, height, side, divisor;
    };
    // Two limits apply, the longest side and a cap of 4096 * 8192 = 33554432 texels, and the
    // smallest divisor meeting both is expected. For 16384 x 16384 with a side of 16384, a divisor
    // of 2 leaves 8192 x 8192, twice the cap; 3 leaves 5462 x 5462, rounded up, which fits. With a
    // side of 4096 the side decides: 3 would leave 5462, and 4 gives exactly 4096.
    const std::vector<Case> cases{
        {640, 200, 16384, 1},
        {8192, 16384, 8192, 2},    // 4096 x 8192 texels is exactly the cap
        {16384, 16384, 16384, 3},  // 5462 x 5462
        {16384, 16384, 4096, 4},
        {10, 10, 0, 10},  // a side of 0 counts as 1: one texel
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame_divisor(c.width, c.height, c.side), c.divisor) << c.width << "x" << c.height << " " << c.side;
}

// The canvas pass over an 800 x 600 area showing a 40 x 20 drawing at zoom
// 1: the drawing lies from (240, 220), 8 points a cell.
struct CanvasFixture {
    // The drawing is 320 x 160 points and centred, so its corner is at ((800 - 320) / 2, (600 -
    // 160) / 2) = (240, 220). The session, state and view carry over from pass to pass, which is
    // what lets a stroke span several calls of run().
    RecordingTextures gpu;
    core::Session session = drawing(40, 20);
    CanvasState state;
    CanvasView view;
    FramePass pass;
    bool allowed = true;

    CanvasFixture() {
        pass.textures = &gpu;
        // A pending fit would be carried out in the first pass, since input() reports finished
        // frames, and would set the zoom to 2. The points from at() hold for zoom 1 and no pan.
        state.fit_request = false;
    }
    // The middle of a cell, so that rounding cannot push the point into a neighbour. Cell (2, 2)
    // gives (260, 240). Negative or large cells give points beside the drawing.
    static Point at(std::int32_t x, std::int32_t y) { return {240.0f + 8.0f * x + 4.0f, 220.0f + 8.0f * y + 4.0f}; }
    CanvasInput input(Point pointer) const {
        CanvasInput in;
        in.area = {{0, 0}, {800, 600}};
        in.hovered = true;
        in.hover_pos = pointer;
        in.frames_done = 5;
        return in;
    }
    CanvasOutcome run(const CanvasInput& in) { return canvas_pass(in, session, state, view, pass, allowed); }
    // A press is described twice, as it is in a real frame: by the drag flags and the held button,
    // and by the button event. The helpers drag() and release() each set just one side: a drag has
    // no event, and a release has no drag flags and no held button.
    CanvasOutcome press(Point p, std::uint8_t button = 0) {
        CanvasInput in = input(p);
        in.drag_started = in.dragged = true;
        in.interact_pos = p;
        in.events.push_back(ui::ButtonEvent{button, true});
        in.down[button] = true;
        return run(in);
    }
    CanvasOutcome drag(Point p, std::uint8_t button = 0) {
        CanvasInput in = input(p);
        in.dragged = true;
        in.interact_pos = p;
        in.down[button] = true;
        return run(in);
    }
    CanvasOutcome release(Point p, std::uint8_t button = 0) {
        CanvasInput in = input(p);
        in.events.push_back(ui::ButtonEvent{button, false});
        return run(in);
    }
    // An interaction can be of other kinds too, so being set is not enough; it has to be a tool
    // stroke.
    bool stroke_runs() const {
        return session.interaction && std::holds_alternative<core::ToolStroke>(*session.interaction);
    }
};

TEST(StrokeRoad, PressDragReleaseOverSeveralPassesIsOneUndoStep) {
    CanvasFixture f;
    f.press(CanvasFixture::at(2, 2));
    EXPECT_TRUE(f.stroke_runs());
    EXPECT_TRUE(painted(f.session, 2, 2));
    EXPECT_EQ(f.state.hover, (CellPos{2, 2}));
    f.drag(CanvasFixture::at(5, 2));
    f.drag(CanvasFixture::at(5, 4));
    f.release(CanvasFixture::at(5, 4));
    EXPECT_FALSE(f.stroke_runs());
    // The pointer was seen in columns 2 and 5 and nowhere between, so columns 3 and 4 are painted
    // by the drag joining the two positions.
    for (std::int32_t x = 2; x <= 5; ++x) EXPECT_TRUE(painted(f.session, x, 2)) << x;
    EXPECT_TRUE(painted(f.session, 5, 4));
    EXPECT_EQ(f.session.undo.size(), 1u);
    // The session saw where the pointer was, unfloored.
    ASSERT_TRUE(f.session.pointer);
    // The pointer was at 240 + 5 * 8 + 4 = 284 points, and (284 - 240) / 8 = 5.5 cells. Hover and
    // painting use the floored cell 5.
    EXPECT_FLOAT_EQ(f.session.pointer->x, 5.5f);
}

TEST(StrokeRoad, PressAndReleaseInOnePassPressThenRelease) {
    CanvasFixture f;
    CanvasInput in = f.input(CanvasFixture::at(7, 3));
    // Neither dragged nor a held button is set, because the button is already up when the pass
    // runs. The press is found through the event list, whose order decides that it comes before
    // the release.
    in.drag_started = true;
    in.events = {ui::ButtonEvent{0, true}, ui::ButtonEvent{0, false}};
    f.run(in);
    EXPECT_TRUE(painted(f.session, 7, 3));
    EXPECT_FALSE(f.stroke_runs());
    EXPECT_EQ(f.session.undo.size(), 1u);
}

TEST(StrokeRoad, ARepressOfTheSameButtonEndsTheRunningStrokeFirst) {
    CanvasFixture f;
    // A rectangle drag abandoned by a second press draws nothing: it was
    // ended, not released.
    f.session.tool = core::Tool::Rectangle;
    f.press(CanvasFixture::at(1, 1));
    f.drag(CanvasFixture::at(6, 6));
    f.press(CanvasFixture::at(10, 10));
    EXPECT_TRUE(f.stroke_runs());
    EXPECT_FALSE(painted(f.session, 1, 1));
    // The abandoned rectangle must not leave an empty undo step either.
    EXPECT_TRUE(f.session.undo.empty());
    f.release(CanvasFixture::at(12, 12));
    EXPECT_TRUE(painted(f.session, 10, 10));
    EXPECT_FALSE(painted(f.session, 1, 1));
    EXPECT_EQ(f.session.undo.size(), 1u);
    // A pencil stroke cut short keeps what it drew as its own step.
    f.session.tool = core::Tool::Pencil;
    f.press(CanvasFixture::at(20, 1));
    f.press(CanvasFixture::at(22, 1));
    f.release(CanvasFixture::at(22, 1));
    EXPECT_TRUE(painted(f.session, 20, 1));
    EXPECT_FALSE(painted(f.session, 21, 1));
    // One step from the released rectangle and one for each of the two pencil strokes. Cell 21
    // staying empty shows that the second press began a new stroke and did not continue the first
    // from 20 to 22.
    EXPECT_EQ(f.session.undo.size(), 3u);
}

TEST(StrokeRoad, SecondaryButton) {
    CanvasFixture f;
    // The right-click tool (the eraser) with any tool but select.
    f.press(CanvasFixture::at(3, 3));
    f.release(CanvasFixture::at(3, 3));
    ASSERT_TRUE(painted(f.session, 3, 3));
    f.press(CanvasFixture::at(3, 3), 1);
    f.release(CanvasFixture::at(3, 3), 1);
    EXPECT_FALSE(painted(f.session, 3, 3));
    // With the select tool it asks for the selection menu and presses nothing.
    f.session.tool = core::Tool::Select;
    // The steps so far are counted so that the check below proves the right click added none,
    // whatever number the pencil and eraser strokes left.
    const std::size_t steps = f.session.undo.size();
    f.press(CanvasFixture::at(4, 4), 1);
    EXPECT_FALSE(f.stroke_runs());
    ASSERT_TRUE(f.state.selection_menu_request);
    EXPECT_EQ(*f.state.selection_menu_request, CanvasFixture::at(4, 4));
    EXPECT_EQ(f.session.undo.size(), steps);
}

TEST(StrokeRoad, BlockedPointerStillHoversAndChoosesACursor) {
    CanvasFixture f;
    f.allowed = false;
    const CanvasOutcome blocked = f.press(CanvasFixture::at(2, 2));
    EXPECT_FALSE(f.stroke_runs());
    EXPECT_EQ(blocked.cursor, ui::Cursor::Crosshair);
    EXPECT_EQ(f.state.hover, (CellPos{2, 2}));
    // Over the selection bar: no hover cell and no press.
    f.allowed = true;
    // at(2, 2) is (260, 240), which lies exactly on the bar's lower edge, so this also checks that
    // the edge still belongs to the bar.
    f.state.bar = {true, {{200, 200}, {300, 240}}};
    const CanvasOutcome over_bar = f.press(CanvasFixture::at(2, 2));
    EXPECT_FALSE(f.stroke_runs());
    EXPECT_FALSE(f.state.hover);
    EXPECT_EQ(over_bar.cursor, ui::Cursor::Crosshair);
}

TEST(CanvasView, CellsAndTheDocumentRectangle) {
    const ui::Rect doc{{240, 220}, {560, 380}};
    struct Case {
        Point p;
        CellPos cell;
    };
    // The division by 8 points a cell is floored, not truncated: 239.9 is just left of the drawing
    // and must give -1, where truncation would give 0. Cells outside the drawing are not clamped
    // to it, but values beyond 32 bits stop at the ends of the range, and NaN counts as 0.
    const std::vector<Case> cases{
        {{240, 220}, {0, 0}},     {{247.9f, 227.9f}, {0, 0}}, {{248, 228}, {1, 1}},
        {{239.9f, 219.9f}, {-1, -1}}, {{1e30f, -1e30f}, {2147483647, -2147483647 - 1}},
        {{NAN, 300}, {0, 10}},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_at(c.p, doc, 40, 20), c.cell) << c.p.x << "," << c.p.y;
    // The origin lands on whole physical pixels, rounded half away from zero.
    const ui::Rect r = document_rect_for({{0, 0}, {801, 600}}, {0.25f, 0}, 1.0f, 2.0f, 40, 20);
    EXPECT_FLOAT_EQ(r.min.x, 391.0f);  // 390.75 is 781.5 physical pixels
    // At two pixels a point, the 40 pixels of the drawing take up 20 points at zoom 1. The
    // unrounded origin is (801 - 20) / 2 + 0.25 = 390.75.
    EXPECT_FLOAT_EQ(r.width(), 20.0f);
}

TEST(CanvasView, FitWaitsForTheFirstFrameAndUsesTheVisiblePart) {
    CanvasFixture f;
    f.state.fit_request = true;
    CanvasInput in = f.input({0, 0});
    in.hovered = false;
    in.frames_done = 0;
    f.run(in);
    EXPECT_TRUE(f.state.fit_request);
    EXPECT_EQ(f.state.zoom, 1.0f);
    in.frames_done = 1;
    f.run(in);
    EXPECT_FALSE(f.state.fit_request);
    EXPECT_EQ(f.state.zoom, 2.0f);  // min(772 / 320, 572 / 160) = 2.41
    // A right bound leaving 400 points: centred in them.
    f.state.fit_request = true;
    f.state.right_bound = 400.0f;
    f.run(in);
    // The width available is 400 - 28 = 372 points, and 372 / 320 = 1.16 is taken down to zoom
    // step 1. The middle of the visible part is at 200 instead of 400, hence the pan of -200
    // below.
    EXPECT_EQ(f.state.zoom, 1.0f);  // (400 - 28) / 320
    EXPECT_FLOAT_EQ(f.state.pan.x, -200.0f);
    // Less than 96 points left: the whole area counts.
    f.state.fit_request = true;
    f.state.right_bound = 50.0f;
    f.run(in);
    EXPECT_EQ(f.state.zoom, 2.0f);
    EXPECT_FLOAT_EQ(f.state.pan.x, 0.0f);
}

TEST(CanvasView, FitOfALargeDrawingGivesAHalfOrAQuarter) {
    struct Case {
        std::uint32_t columns, rows;
        float zoom;
    };
    // 120 columns are 960 pixels, and 772 / 960 = 0.80 goes down to the step 0.5. 400 columns are
    // 3200 pixels, and 772 / 3200 = 0.24 lies below the smallest step, so the zoom stays at 0.25
    // although the drawing then takes up all 800 points. With 300 x 300 the height decides: 572 /
    // 2400 = 0.24.
    for (const Case& c : std::vector<Case>{{120, 20, 0.5f}, {400, 20, 0.25f}, {300, 300, 0.25f}}) {
        CanvasFixture f;
        f.session = drawing(c.columns, c.rows);
        f.state.fit_request = true;
        f.run(f.input({0, 0}));
        EXPECT_EQ(f.state.zoom, c.zoom) << c.columns;
    }
}

// The pointer sits in the middle of the area, where zooming towards it needs no pan. Tests that
// care about the pan move hover_pos elsewhere.
CanvasInput wheel_input(std::vector<ui::WheelEvent> wheels) {
    CanvasInput in;
    in.area = {{0, 0}, {800, 600}};
    in.hovered = true;
    in.hover_pos = Point{400, 300};
    for (const auto& w : wheels) in.events.emplace_back(w);
    return in;
}

TEST(ZoomPan, WheelStepsAndRemainders) {
    struct Case {
        const char* name;
        float zoom;
        std::vector<ui::WheelEvent> wheels;
        float zoom_after;
        float remainder;
    };
    using ui::WheelUnit;
    // A step takes 50 points, and a line counts as 50: three moves of 20 give 60, one step with 10
    // left, and 1.5 lines give 75, one step with 25 left. The zooms go 0.25, 0.5, 1, 2, 3 and on
    // by whole numbers to 32. Steps past either end are used up and leave no remainder. NaN and
    // infinity must be dropped before adding, as they would spoil the remainder for good.
    const std::vector<Case> cases{
        {"three small moves make one step", 1, {{0, 20, WheelUnit::Points}, {0, 20, WheelUnit::Points}, {0, 20, WheelUnit::Points}}, 2, 10},
        {"a line and a half", 1, {{0, 1.5f, WheelUnit::Lines}}, 2, 25},
        {"the other way cancels first", 1, {{0, 30, WheelUnit::Points}, {0, -30, WheelUnit::Points}}, 1, 0},
        {"ignored deltas", 1, {{0, NAN, WheelUnit::Lines}, {0, INFINITY, WheelUnit::Points}, {0, 0, WheelUnit::Lines}}, 1, 0},
        {"in from a quarter", 0.25f, {{0, 4, WheelUnit::Lines}}, 3, 0},
        {"out from three, held at a quarter", 3, {{0, -6, WheelUnit::Lines}}, 0.25f, 0},
        {"ten in from 30 stop at 32", 30, {{0, 10, WheelUnit::Lines}}, 32, 0},
        {"a page is one step", 2, {{0, -1, WheelUnit::Pages}}, 1, 0},
    };
    const core::Session session = drawing(10, 10);
    for (const Case& c : cases) {
        CanvasState state;
        state.zoom = c.zoom;
        canvas_zoom_pan(wheel_input(c.wheels), session, state, {{0, 0}, {800, 600}}, 80, 80, 1.0f);
        EXPECT_EQ(state.zoom, c.zoom_after) << c.name;
        EXPECT_FLOAT_EQ(state.wheel_remainder, c.remainder) << c.name;
    }
}

TEST(ZoomPan, WheelZoomKeepsThePointUnderThePointer) {
    const core::Session session = drawing(10, 10);
    CanvasState state;
    state.zoom = 30;
    state.pan = {30, -15};
    CanvasInput in = wheel_input({{0, 10, ui::WheelUnit::Lines}});
    in.hover_pos = Point{500, 250};
    const ui::Rect canvas{{0, 0}, {800, 600}};
    const auto drawing_point = [&](const CanvasState& s) {
        const ui::Rect doc = document_rect_for(canvas, s.pan, s.zoom, 1.0f, 80, 80);
        return (*in.hover_pos - doc.min) * (1.0f / s.zoom);
    };
    const Point before = drawing_point(state);
    canvas_zoom_pan(in, session, state, canvas, 80, 80, 1.0f);
    EXPECT_EQ(state.zoom, 32.0f);
    // The pan is measured from the centred position, and the pointer is 100 points right of the
    // canvas centre. The distance from the drawing's centre to the pointer, 100 - 30 = 70, grows
    // by 32 / 30 to 74.67, which leaves a pan of 25.33.
    EXPECT_FLOAT_EQ(state.pan.x, 100 - (32.0f / 30.0f) * (100 - 30));
    const Point after = drawing_point(state);
    // The match is not exact because the drawing's origin is rounded to whole pixels. The
    // tolerance is one point on screen, which at zoom 32 is 1 / 32 of a drawing pixel.
    EXPECT_NEAR(after.x, before.x, 1.0f / 32);
    EXPECT_NEAR(after.y, before.y, 1.0f / 32);
}

TEST(ZoomPan, DragPanAndItsLimits) {
    core::Session session = drawing(10, 10);
    const ui::Rect canvas{{0, 0}, {800, 600}};
    auto drag = [&](CanvasState& state, std::array<bool, 3> down, bool space, Point delta) {
        CanvasInput in = wheel_input({});
        in.dragged = true;
        in.down = down;
        in.space_down = space;
        in.pointer_delta = delta;
        return canvas_zoom_pan(in, session, state, canvas, 80, 80, 1.0f);
    };
    CanvasState state;
    EXPECT_TRUE(drag(state, {false, false, true}, false, {10, 5}));
    EXPECT_EQ(state.pan, (Point{10, 5}));
    EXPECT_TRUE(drag(state, {true, false, false}, true, {1, 1}));
    EXPECT_FALSE(drag(state, {true, false, false}, false, {1, 1}));
    // Space while the text tool types does not pan; the middle button always does.
    session.tool = core::Tool::Text;
    session.typing.active = 1;
    EXPECT_FALSE(drag(state, {true, false, false}, true, {1, 1}));
    EXPECT_TRUE(drag(state, {false, false, true}, true, {1, 1}));
    // Only 32 points of the drawing may stay in view: (80 + 800) / 2 - 32.
    EXPECT_TRUE(drag(state, {false, false, true}, false, {5000, -5000}));
    EXPECT_EQ(state.pan, (Point{408, -308}));
    // Small on both sides, the limit is 0 and the drawing stays centred.
    CanvasInput still = wheel_input({});
    // This pass has no drag, yet it corrects the pan of (408, -308) left from before, so the limit
    // is applied on every pass and follows a smaller canvas. The formula gives (20 + 40) / 2 - 32
    // = -2, which is raised to 0.
    canvas_zoom_pan(still, session, state, {{0, 0}, {40, 40}}, 20, 20, 1.0f);
    EXPECT_EQ(state.pan, (Point{0, 0}));
}

TEST(ZoomPan, ZoomActionsScaleThePan) {
    CanvasState state;
    state.zoom = 2;
    state.pan = {10, -4};
    // The pan grows with the zoom so that the point in the middle of the canvas stays there: from
    // 2 to 3 it is multiplied by 1.5, and (10, -4) becomes (15, -6). Going down to 1 divides that
    // by 3.
    step_zoom(state, true);
    EXPECT_EQ(state.zoom, 3.0f);
    EXPECT_EQ(state.pan, (Point{15, -6}));
    step_zoom(state, false);
    step_zoom(state, false);
    EXPECT_EQ(state.zoom, 1.0f);
    EXPECT_FLOAT_EQ(state.pan.x, 5);
    EXPECT_FLOAT_EQ(state.pan.y, -2);
}

// The keyboard cursor over the same canvas, after one pass stored its rectangles.
struct KeyFixture : CanvasFixture {
    KeyFixture() {
        // The key actions work from the rectangles kept in the state, so one pass has to come
        // first. It runs without the pointer over the canvas, to leave no hover cell or stroke
        // behind.
        CanvasInput in = input({0, 0});
        in.hovered = false;
        run(in);
    }
    std::optional<Action> key(Action action, bool shifted = false) {
        return run_shortcut_action(session, state, action, shifted);
    }
};

TEST(KeyCursor, NothingBeforeTheCanvasWasShown) {
    // The plain fixture has run no pass, so there is no view in whose middle the cursor could be
    // placed.
    CanvasFixture f;
    run_shortcut_action(f.session, f.state, Action::CursorRight, false);
    EXPECT_FALSE(f.state.cursor.active);
}

TEST(KeyCursor, FirstKeyPlacesThenKeysStepAndStopAtTheEdge) {
    KeyFixture f;
    f.key(Action::CursorRight);
    ASSERT_TRUE(f.state.cursor.active);
    // (400, 300) lies in cell (20, 10); the first key does not step.
    EXPECT_EQ(std::pair(f.state.cursor.x, f.state.cursor.y), std::pair(20, 10));
    f.key(Action::CursorRight, true);
    EXPECT_EQ(f.state.cursor.x, 28);
    // With Shift a key moves 8 cells: 20, 28, 36, and the last one would reach 44 but stops at 39,
    // the last of 40 columns.
    f.key(Action::CursorRight, true);
    f.key(Action::CursorRight, true);
    EXPECT_EQ(f.state.cursor.x, 39);
    f.key(Action::CursorUp);
    EXPECT_EQ(f.state.cursor.y, 9);
}

TEST(KeyCursor, EnterPressesHoldsDragsAndReleases) {
    KeyFixture f;
    f.key(Action::PressRelease);
    EXPECT_EQ(f.state.cursor.held, 0);
    // Unlike an arrow key, the first Enter does its work at once: it places the cursor in the
    // middle of the view, at (20, 10), and presses there. The button then stays held, so the arrow
    // keys below drag the stroke along.
    EXPECT_TRUE(painted(f.session, 20, 10));
    f.key(Action::CursorRight);
    f.key(Action::CursorRight);
    EXPECT_TRUE(painted(f.session, 22, 10));
    f.key(Action::PressRelease);
    EXPECT_EQ(f.state.cursor.held, no_key_button);
    EXPECT_FALSE(f.stroke_runs());
    EXPECT_EQ(f.session.undo.size(), 1u);
    // A pointer pass over the canvas no longer moves a keyboard-held stroke,
    // and a pointer press there releases it.
    f.key(Action::PressRelease);
    f.press(CanvasFixture::at(1, 1));
    EXPECT_EQ(f.state.cursor.held, no_key_button);
    EXPECT_FALSE(f.state.cursor.active);
}

TEST(KeyCursor, PressesThatReleaseAtOnceAndTheRightClickTool) {
    KeyFixture f;
    f.session.tool = core::Tool::Fill;
    f.key(Action::PressRelease);
    EXPECT_EQ(f.state.cursor.held, no_key_button);
    EXPECT_FALSE(f.stroke_runs());
    EXPECT_TRUE(painted(f.session, 0, 0));  // the fill reached every empty cell
    f.key(Action::PressRelease, true);      // Shift+Enter: the eraser
    EXPECT_EQ(f.state.cursor.held, 1);
    // Cell (20, 10) was filled a moment ago and is now erased. The eraser is held as button 1, the
    // same number as the right mouse button, while the fill tool above let go at once.
    EXPECT_FALSE(painted(f.session, 20, 10));
}

TEST(KeyCursor, SelectionsFloatingPastesAndOtherActions) {
    KeyFixture f;
    f.session.tool = core::Tool::Select;
    core::set_grid_cell(*core::cel_at_mut(f.session.document, 0, 0), 12, 1, core::Cell(std::nullopt, 5));
    f.session.selection = core::Region{nullptr, 12, 1, 3, 3};
    // With Shift the selected cells move 8 to the left; the cursor stays off.
    EXPECT_EQ(f.key(Action::CursorLeft, true), std::nullopt);
    EXPECT_FALSE(f.state.cursor.active);
    ASSERT_TRUE(f.session.selection);
    // 12 - 8 = 4. The cell with background 5 was at the selection's corner and has to arrive there
    // together with it.
    EXPECT_EQ(f.session.selection->x, 4);
    EXPECT_EQ(core::grid_cell(*core::cel_at(f.session.document, 0, 0), 4, 1)->background(), core::ColorId{5});
    // Enter sets a floating paste down instead of pressing.
    core::FloatingPaste paste;
    paste.content = core::Clip{{core::Cell(std::nullopt, 6)}, f.session.document.font, core::Region{}, 1, 1};
    paste.x = 2;
    paste.y = 7;
    f.session.floating = paste;
    f.key(Action::PressRelease);
    // The paste is gone and its one cell lies in the drawing at (2, 7), while the cursor stays
    // off: Enter was used up by the paste and must not also place the cursor or press.
    EXPECT_FALSE(f.session.floating);
    EXPECT_EQ(core::grid_cell(*core::cel_at(f.session.document, 0, 0), 2, 7)->background(), core::ColorId{6});
    EXPECT_FALSE(f.state.cursor.active);
    EXPECT_EQ(f.key(Action::Copy), Action::Copy);  // the runner copies, as for any key bound to it
    EXPECT_EQ(f.key(Action::Undo), Action::Undo);
    EXPECT_EQ(f.key(Action::Deselect), Action::Deselect);
    EXPECT_EQ(run_shortcut_action(f.session, f.state, Action::Deselect, false, {true, false}), std::nullopt);
}

TEST(KeyCursor, MovingPastTheVisibleEdgeScrollsTheCellIntoView) {
    KeyFixture f;
    // Zoomed so that the drawing is wider than the view: 8 x 40 cells = 2560.
    f.state.zoom = 8;
    CanvasInput in = f.input({0, 0});
    in.hovered = false;
    f.run(in);
    const ui::Rect doc = *f.state.document_rect;
    // At zoom 8 a cell is 64 points wide, and (800 - 2560) / 2 = -880. The edges used below follow
    // from this: cell 26 starts at -880 + 26 * 64 = 784.
    ASSERT_FLOAT_EQ(doc.min.x, -880.0f);
    // Cell 26 runs from 784 to 848: its right edge is brought to 800.
    f.state.cursor = {1, 25, 5, no_key_button};
    f.key(Action::CursorRight);
    EXPECT_FLOAT_EQ(f.state.pan.x, -48.0f);
    // Stepping left out of view brings the cell's left edge to 0.
    f.state.cursor = {1, 13, 5, no_key_button};
    f.key(Action::CursorLeft);
    // Cell 12 starts at -880 + 12 * 64 = -112, so 112 is added to the pan. No pass has run since
    // the first scroll, so the stored rectangle still begins at -880; both steps are measured from
    // it and not from the new pan.
    EXPECT_FLOAT_EQ(f.state.pan.x, -48.0f + 112.0f);
}

}  // namespace
}  // namespace quillmere::app

namespace quillmere::app {
namespace {

// The canvas in a headless ImGui frame: ImGui's item state and the frame's
// own pointer events together give the tools their press, drags and release.
struct HeadlessCanvas {
    testing::HeadlessUi ui;
    RecordingTextures gpu;
    core::Session session = drawing(40, 20);
    CanvasState state;
    CanvasView view;
    FramePass pass;

    HeadlessCanvas() {
        pass.textures = &gpu;
        state.fit_request = false;
        // One empty frame lays out the canvas and stores document_rect, which cell() reads without
        // checking it.
        step({}, {});
    }
    // The canvas takes its button events and held buttons from this tick, while ImGui gets its
    // pointer through the ui member. The two are not linked here: a test that wants an ordinary
    // press has to report it to both.
    std::optional<CanvasRects> step(std::vector<ui::PointerEvent> events, std::array<bool, 3> down) {
        ui::Tick frame;
        frame.input.pointer_events = std::move(events);
        frame.input.buttons_down = down;
        std::optional<CanvasRects> rects;
        ui.frame([&] { rects = show_canvas(frame, session, state, view, pass, true); });
        return rects;
    }
    // Measured from the stored rectangle, so it does not matter where the window places the
    // canvas. The 8 points a cell hold at zoom 1.
    Point cell(std::int32_t x, std::int32_t y) const {
        const ui::Rect doc = *state.document_rect;
        return {doc.min.x + 8.0f * x + 4.0f, doc.min.y + 8.0f * y + 4.0f};
    }
    void move(Point p) { ui.pointer(p.x, p.y); }
};

TEST(CanvasInImGui, StrokesOverSeveralFramesAndWithinOne) {
    HeadlessCanvas c;
    ASSERT_TRUE(c.state.document_rect);
    ASSERT_FALSE(c.gpu.of(Kind::Create).empty());
    c.move(c.cell(3, 3));
    c.step({}, {});
    c.ui.primary(true);
    c.step({ui::ButtonEvent{0, true}}, {true, false, false});
    EXPECT_TRUE(painted(c.session, 3, 3));
    c.move(c.cell(6, 3));
    c.step({}, {true, false, false});
    c.ui.primary(false);
    c.step({ui::ButtonEvent{0, false}}, {});
    for (std::int32_t x = 3; x <= 6; ++x) EXPECT_TRUE(painted(c.session, x, 3)) << x;
    EXPECT_EQ(c.session.undo.size(), 1u);
    EXPECT_FALSE(c.session.interaction);
    // A click shorter than a frame: ImGui never sees the button down.
    c.move(c.cell(10, 8));
    c.step({}, {});
    // ImGui is told nothing about the button, and no button is held in the tick. The pair of
    // events alone has to produce the press and the release, at the place the pointer reached the
    // frame before.
    c.step({ui::ButtonEvent{0, true}, ui::ButtonEvent{0, false}}, {});
    EXPECT_TRUE(painted(c.session, 10, 8));
    EXPECT_EQ(c.session.undo.size(), 2u);
    // The next frame uploads just the painted cell into the canvas texture.
    c.gpu.calls.clear();
    // The click's damage is still waiting after the frame that took it, so the calls of that frame
    // can be dropped without losing the upload. Cell (10, 8) then goes to pixel (80, 64).
    c.step({}, {});
    const auto updates = c.gpu.of(Kind::Update);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(std::tie(updates[0].x, updates[0].y), std::tuple(80u, 64u));
}

}  // namespace
}  // namespace quillmere::app
