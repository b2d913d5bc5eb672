/*
 * Checks the ground the engine stands on: the cell limit, the refusals when it is built, the state
 * it starts in, the picture taken from a document, the charging of work and the order of tasks.
 * Sources from make_source go to new_engine where a refusal is possible and to make_engine where
 * the engine simply has to exist. The later tests call run_task and run_to_end without a plan, so
 * they must keep the order Sample, Adjust, EdgeMap, Rank themselves. The last test repeats the
 * stages under several budgets and compares their bytes.
 */
#include "quillmere_convert/engine/engine.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "quillmere_core/document.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

// The expected values agree with 536,870,912 / (36 x area + 12 x frames), rounded down. For an
// area of 128 and one frame the divisor is 4,620 and the result 116,205; for 64 and 100 frames it
// is 3,504, which gives 153,216. Once the divisor passes the dividend the limit is 0 and no cell
// fits.
TEST(MaxCellsTest, WorkedValues) {
    struct Case {
        std::uint64_t area, frames, cells;
    };
    const Case cases[] = {
        {128, 1, 116'205},   // 8 x 16
        {256, 1, 58'178},    // 8 x 16 with square cells
        {4096, 1, 3'640},    // 64 x 64
        {64, 100, 153'216},  // more frames lower the limit
        {64, 1, 231'809},    // 8 x 8
        {67'108'864, 1, 0},
        {67'108'865, 1, 0},
        {1, 44'739'243, 0},  // the divisor passes 536,870,912
        {std::numeric_limits<std::uint64_t>::max(), 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(max_cells(c.area, c.frames), c.cells) << c.area << " " << c.frames;
}

// Gives a frame one byte less than its size calls for, such as 15 bytes for 2 x 2 pixels. The
// shared pixels are const, so the bytes are copied, shortened and put into a new vector. Both
// sides must be above zero, since pop_back needs a byte to remove.
SourceFrame short_frame(std::uint32_t w, std::uint32_t h) {
    SourceFrame f = solid_frame(w, h, {1, 2, 3, 255});
    auto bytes = *f.pixels;
    bytes.pop_back();
    f.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return f;
}

// Several sources break two rules at once, and the expected error shows which rule is checked
// first: missing frames before an empty grid, bad frame bytes before a grid that is too large, and
// an empty grid before one that is too large.
TEST(NewEngineTest, RefusalsComeInTheirOrder) {
    const core::FontHandle font8 = simple_font(8, 8);
    const core::FontHandle font64 = simple_font(64, 64);
    const Placement place{0, 0, 8, 8};
    struct Case {
        const char* name;
        EngineSource source;
        std::optional<EngineError> error;
    };
    std::vector<Case> cases;
    cases.push_back({"no frames, no columns", make_source(font8, {}, 0, 1, place), EngineError::NoFrames});
    cases.push_back({"second frame short, grid too large",
                     make_source(font8, {solid_frame(2, 2, {0, 0, 0, 255}), short_frame(2, 2)}, 2000, 1, place),
                     EngineError::BadFrameBytes});
    cases.push_back({"frame without bytes", make_source(font8, {SourceFrame{nullptr, 1, 1}}, 1, 1, place),
                     EngineError::BadFrameBytes});
    // 2^31 x 2^31 pixels of 4 bytes make 2^64, which wraps to 0 in 64 bits. A size check that
    // wrapped would match the missing pixels and let the frame through.
    cases.push_back({"size overflows", make_source(font8, {SourceFrame{nullptr, 0x8000'0000u, 0x8000'0000u}}, 1, 1, place),
                     EngineError::BadFrameBytes});
    // A width of 0 needs no bytes, so missing pixels are accepted here, unlike in the 1 x 1 case
    // above.
    cases.push_back({"empty frame is fine", make_source(font8, {SourceFrame{nullptr, 0, 5}}, 1, 1, place), std::nullopt});
    cases.push_back({"empty grid before too large", make_source(font8, {solid_frame(1, 1, {})}, 0, 2000, place),
                     EngineError::EmptyGrid});
    // A side may have at most 1024 cells. With cells of 8 x 8 the cell limit is 231,809, so the
    // next two cases are refused for their side and not for their cell count.
    cases.push_back({"1024 x 1", make_source(font8, {solid_frame(1, 1, {})}, 1024, 1, place), std::nullopt});
    cases.push_back({"1025 x 1", make_source(font8, {solid_frame(1, 1, {})}, 1025, 1, place), EngineError::TooLarge});
    cases.push_back({"1 x 1025", make_source(font8, {solid_frame(1, 1, {})}, 1, 1025, place), EngineError::TooLarge});
    // One frame of 64 x 64 cells allows 3,640 cells: 60 x 60 = 3,600 pass and 61 x 60 = 3,660 do
    // not, although both sides are far below 1024.
    cases.push_back({"60 x 60 of 64 x 64", make_source(font64, {solid_frame(1, 1, {})}, 60, 60, place), std::nullopt});
    cases.push_back({"61 x 60 of 64 x 64", make_source(font64, {solid_frame(1, 1, {})}, 61, 60, place),
                     EngineError::TooLarge});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = new_engine(std::move(c.source));
        if (c.error) {
            // Has to be fatal, because error() may be read only when there is no engine.
            ASSERT_FALSE(engine.has_value());
            EXPECT_EQ(engine.error(), *c.error);
        } else {
            EXPECT_TRUE(engine.has_value());
        }
    }
}

TEST(NewEngineTest, SquareCellsUseTheLargerSideForTheLimit) {
    // 8 x 16 with square cells allows 58,178 cells: 241 x 241 = 58,081 pass, 242 x 241 = 58,322 fail.
    const core::FontHandle font = simple_font(8, 16);
    EXPECT_TRUE(new_engine(make_source(font, {solid_frame(1, 1, {})}, 241, 241, {}, true)).has_value());
    auto refused = new_engine(make_source(font, {solid_frame(1, 1, {})}, 242, 241, {}, true));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), EngineError::TooLarge);
    // Without square cells the area is 8 x 16 = 128 and the limit 116,205, so the same 58,322
    // cells now pass.
    EXPECT_TRUE(new_engine(make_source(font, {solid_frame(1, 1, {})}, 242, 241, {}, false)).has_value());
}

TEST(NewEngineTest, BuildsItsTablesAndFrameRecords) {
    EngineSource source = make_source(simple_font(8, 16), {solid_frame(3, 2, {9, 9, 9, 255}), solid_frame(1, 1, {})},
                                      5, 4, {-3, 2, 40, 30}, true);
    // The palette is longer than the engine keeps. Marking entry 65,535 shows that the first
    // 65,536 colours are kept in place and the rest cut off.
    source.palette.assign(70'000, core::Rgb{1, 2, 3});
    source.palette[65'535] = {7, 8, 9};
    const Engine e = make_engine(std::move(source));
    EXPECT_EQ(e.palette->colours.size(), 65'536u);
    EXPECT_EQ(e.palette->colours.back(), (core::Rgb{7, 8, 9}));
    // Square cells take the larger side of the 8 x 16 font, hence 16 x 16. The sample grid follows
    // from that: 5 x 16 = 80 columns and 4 x 16 = 64 rows.
    EXPECT_EQ(e.atlas.width, 16u);
    EXPECT_EQ(e.atlas.height, 16u);
    EXPECT_EQ(e.total_ink, 64u);  // the top half of 8 x 16
    EXPECT_EQ(sample_columns(e), 80u);
    EXPECT_EQ(sample_rows(e), 64u);
    EXPECT_EQ(e.placement, (Placement{-3, 2, 40, 30}));
    ASSERT_EQ(e.frames.size(), 2u);
    EXPECT_EQ(e.frames[0].source.width, 3u);
    // An empty variant means that sampling of this frame has not begun.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(e.frames[0].sampling));
    EXPECT_FALSE(e.frames[1].ranking.has_value());
    // A new engine is already set to gather colours, with its cursor at frame 0 and both frames
    // ahead of it, though no settings have been given.
    const auto* counting = std::get_if<GatherCursor::Counting>(&e.gathering.state);
    ASSERT_NE(counting, nullptr);
    EXPECT_EQ(counting->frame, 0u);
    EXPECT_EQ(e.gathering.frames, 2u);
    EXPECT_FALSE(e.key.has_value());
    EXPECT_FALSE(e.settings.has_value());
    EXPECT_EQ(e.candidate_set, nullptr);
    EXPECT_EQ(e.steps, 0u);
}

core::Document document_with_reference(std::uint32_t pw, std::uint32_t ph, std::uint32_t shown) {
    core::Document d;
    d.palette = {{1, 2, 3}, {4, 5, 6}};
    d.frames = {250, 40};
    d.font = simple_font(8, 8);
    d.width = 10;
    d.height = 6;
    d.cell_shape = core::cell_shape_square;
    core::Reference ref;
    // The cast comes first so that the product is worked out in size_t and not in 32 bits.
    ref.pixels = std::make_shared<const std::vector<std::uint8_t>>(static_cast<std::size_t>(pw) * ph * 4, 0);
    ref.pixel_width = pw;
    ref.pixel_height = ph;
    ref.x = -5;
    ref.y = 7;
    ref.shown_width = shown;
    d.reference = ref;
    return d;
}

// The height is shown x picture height / picture width, rounded to the nearest whole number. A 300
// x 200 picture shown 90 wide gives 90 x 200 / 300 = 60, and a 4 x 2 picture shown 3 wide gives
// 1.5, which becomes 2.
TEST(PictureSourceTest, PlacementHeightFollowsThePicture) {
    struct Case {
        std::uint32_t pw, ph, shown, height;
    };
    const Case cases[] = {
        {300, 200, 90, 60}, {300, 200, 1, 1}, {1, 1000, 3, 3000}, {3, 1, 2, 1},  // 0.67 rounds to 1
        {4, 2, 3, 2},                                                              // 1.5 rounds up
        {0, 5, 2, 10},                                                             // width 0 counts as 1
    };
    for (const Case& c : cases) {
        const auto source = picture_source(document_with_reference(c.pw, c.ph, c.shown));
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->placement, (Placement{-5, 7, c.shown, c.height})) << c.pw << "x" << c.ph;
        // The document has durations of 250 and 40, but the still picture is a single frame and
        // takes just the first.
        EXPECT_EQ(source->durations, (std::vector<std::uint32_t>{250}));
        ASSERT_EQ(source->frames.size(), 1u);
        EXPECT_EQ(source->frames[0].width, c.pw);
    }
    core::Document plain = document_with_reference(1, 1, 1);
    plain.reference.reset();
    EXPECT_FALSE(picture_source(plain).has_value());
}

TEST(PictureSourceTest, EngineSourceTakesTheDrawing) {
    const core::Document d = document_with_reference(2, 2, 2);
    const auto picture = picture_source(d);
    const EngineSource s = engine_source(d, picture->frames, picture->placement);
    EXPECT_EQ(s.palette, d.palette);
    EXPECT_TRUE(s.font.shares_with(d.font));
    EXPECT_EQ(s.columns, 10u);
    EXPECT_EQ(s.rows, 6u);
    EXPECT_TRUE(s.square);
    // Compares the pointers, so the engine source must share the reference's pixels instead of
    // copying them.
    EXPECT_EQ(s.frames[0].pixels, d.reference->pixels);
    EXPECT_TRUE(new_engine(s).has_value());
}

// A charge passes if it fits in what remains or if nothing has been spent yet. That exception lets
// a step with a tiny budget still do one piece, so the work cannot stall.
TEST(WorkBudgetTest, ChargeRule) {
    WorkBudget b{100, 0};
    EXPECT_TRUE(b.charge(1000)) << "the first piece of a step always runs";
    EXPECT_EQ(b.remaining, 0u);
    EXPECT_EQ(b.spent, 1000u);
    EXPECT_FALSE(b.charge(1));
    // A refused charge must leave the total alone, since the piece it stood for was not done.
    EXPECT_EQ(b.spent, 1000u);
    EXPECT_TRUE(b.charge(0));

    // Starting with 5 units spent rules out the first piece exception, so the charge of 100 passes
    // because it fits exactly.
    WorkBudget fits{100, 5};
    EXPECT_TRUE(fits.charge(100));
    EXPECT_EQ(fits.remaining, 0u);
    EXPECT_FALSE(fits.charge(1));

    // One below the maximum plus 10 would wrap to a small number; the total stops at the maximum
    // instead.
    WorkBudget full{unlimited, unlimited - 1};
    EXPECT_TRUE(full.charge(10));
    EXPECT_EQ(full.spent, unlimited) << "spent saturates";
}

// EXPECT_DEATH runs its statement in a child process, so the engine here stays as it was and can
// serve all the checks. Between them the test moves the real engine on by one condition at a time,
// so that the next check fails for the reason named in its message.
TEST(RunTaskDeathTest, BrokenOrdersStopTheProgram) {
    Engine e = make_engine(make_source(simple_font(2, 2), {solid_frame(2, 2, {9, 9, 9, 255})}, 2, 2, {0, 0, 4, 4}));
    WorkBudget b{unlimited, 0};
    EXPECT_DEATH(run_task(e, {TaskKind::Adjust, 0}, b), "a task comes from a plan");
    set_settings(e, ConvertSettings{});
    EXPECT_DEATH(run_task(e, {TaskKind::Adjust, 0}, b), "a frame is sampled before it is adjusted");
    EXPECT_DEATH(run_task(e, {TaskKind::EdgeMap, 0}, b), "a frame is adjusted before its edges are mapped");
    EXPECT_DEATH(run_task(e, {TaskKind::Colours, 0}, b), "a frame is sampled before the colours read it");
    EXPECT_DEATH(run_task(e, {TaskKind::Sample, 1}, b), "internal failure");
    // The frame is not adjusted either, but the missing colours are reported first. With the
    // drawing's colours below, the same task gets as far as the complaint about adjusting.
    EXPECT_DEATH(run_task(e, {TaskKind::Rank, 0}, b), "the colours are ready before a frame is ranked");
    EXPECT_DEATH(run_task(e, {TaskKind::Select, 0}, b), "a frame is ranked before it is selected");
    ConvertSettings drawing;
    drawing.colour_source = ColourSource::Drawing;
    set_settings(e, drawing);
    EXPECT_DEATH(run_task(e, {TaskKind::Colours, 0}, b), "the colours of the drawing are always ready");
    EXPECT_DEATH(run_task(e, {TaskKind::Rank, 0}, b), "a frame is adjusted before it is ranked");
    drawing.method = ConvertMethod::Edges;
    set_settings(e, drawing);
    // These calls run in the test process itself and do change the engine. Afterwards the edge map
    // is the one thing that Rank still lacks.
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
    EXPECT_DEATH(run_task(e, {TaskKind::Rank, 0}, b), "the edge map is made before Edges ranks");
    run_to_end(e, {TaskKind::EdgeMap, 0}, unlimited);
    run_to_end(e, {TaskKind::Rank, 0}, unlimited);
    // The frame is ranked by now, so the stop comes from the missing apply: set_settings alone
    // does not start one.
    EXPECT_DEATH(run_task(e, {TaskKind::Select, 0}, b), "only the apply work selects");
}

}  // namespace
}  // namespace quillmere::convert

namespace quillmere::convert {
namespace {

using namespace testing_support;

template <class List>
std::vector<std::uint8_t> bytes_of(const List& v) {
    std::vector<std::uint8_t> out(v.size() * sizeof(*v.data()));
    // The data pointer of an empty list may be null, and memcpy does not allow that even for a
    // length of zero.
    if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
    return out;
}

// Everything the stages produced, as bytes.
struct StageRecord {
    // Keeping each result as its own part lets a failure name the one that differs.
    std::vector<std::vector<std::uint8_t>> parts;
    friend bool operator==(const StageRecord&, const StageRecord&) = default;
};

// The two frames differ in size and shape, and the square option widens the 3 x 5 glyph's cell to
// 5 x 5. Each result is copied right after its stage, before the next one runs.
StageRecord run_stages(std::uint64_t budget) {
    Engine e = make_engine(make_source(make_font(3, 5, {{U'a', {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}}}),
                                       {busy_frame(97, 61, 1), busy_frame(40, 90, 2)}, 30, 20, {-7, 5, 160, 93}, true));
    ConvertSettings s;
    s.method = ConvertMethod::Edges;
    s.sharpen = 40;
    s.brightness = 10;
    s.contrast = -20;
    s.gamma = 13;
    s.colour_count = 6;
    set_settings(e, s);
    StageRecord r;
    choose_colours(e, budget);
    const PaletteTable& t = *e.image_colours->table;
    r.parts.push_back(bytes_of(t.colours));
    r.parts.push_back(bytes_of(t.points));
    r.parts.push_back(bytes_of(t.levels));
    // A table without a darkest entry is recorded as 0xFFFF, so the part has two numbers either
    // way.
    r.parts.push_back(bytes_of(std::vector<std::uint64_t>{t.fingerprint, t.darkest.value_or(0xFFFF)}));
    for (std::uint64_t f = 0; f < e.frames.size(); ++f) {
        run_to_end(e, {TaskKind::Sample, f}, budget);
        r.parts.push_back(bytes_of(samples_of(e, f).colours));
        r.parts.push_back(bytes_of(samples_of(e, f).weights));
        run_to_end(e, {TaskKind::Adjust, f}, budget);
        r.parts.push_back(bytes_of(adjusted_of(e, f).samples));
        r.parts.push_back(bytes_of(adjusted_of(e, f).weights));
        run_to_end(e, {TaskKind::EdgeMap, f}, budget);
        r.parts.push_back(bytes_of(edges_of(e, f).values));
    }
    return r;
}

// The stages keep all their progress in the engine: however small the
// steps, the results are the same to the bit.
TEST(SteppingTest, BudgetsDoNotChangeTheResults) {
    const StageRecord whole = run_stages(unlimited);
    // The palette gives 4 parts and each of the two frames 5: colours and weights of the samples,
    // the adjusted samples and their weights, and the edge values. That makes 4 + 2 x 5 = 14.
    ASSERT_EQ(whole.parts.size(), 14u);
    EXPECT_GT(whole.parts[0].size(), 3u) << "some colours were chosen";
    for (std::uint64_t budget : {1u, 7u, 1000u}) {
        const StageRecord stepped = run_stages(budget);
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(stepped.parts.size(), whole.parts.size());
        for (std::size_t i = 0; i < whole.parts.size(); ++i) EXPECT_TRUE(stepped.parts[i] == whole.parts[i]) << budget << " part " << i;
    }
}

}  // namespace
}  // namespace quillmere::convert
