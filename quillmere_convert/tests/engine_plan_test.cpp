/*
 * Checks how the conversion engine turns a change of settings into a list of tasks, and that
 * working through that list in steps of any tested size gives equal results. The plan tests bring
 * an engine to rest with preview, alter a setting or the target frame through change_settings, and
 * compare plan_tasks with the expected stages. The step and progress tests follow cost, step count
 * and remaining work while the engine advances. The stepping tests flatten rankings, shades and
 * the finished layer into a byte Record and compare whole records. A new engine has no request, so
 * one must be made before a plan holds anything.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <thread>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/layer.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;
using Plan = std::vector<EngineTask>;

constexpr TaskKind kSample = TaskKind::Sample;
constexpr TaskKind kAdjust = TaskKind::Adjust;
constexpr TaskKind kColours = TaskKind::Colours;
constexpr TaskKind kEdges = TaskKind::EdgeMap;
constexpr TaskKind kRank = TaskKind::Rank;
constexpr TaskKind kSelect = TaskKind::Select;

std::vector<core::Rgb> small_palette() { return {{0, 0, 0}, {255, 255, 255}, {200, 40, 40}, {30, 90, 200}}; }

// The 4 x 3 grid gives 12 cells, a number the progress test below counts on. Each frame gets its
// own busy_frame argument, f + 1, and the placement starts at x = -3, left of the grid.
Engine busy_engine(std::uint32_t frames) {
    std::vector<SourceFrame> list;
    for (std::uint32_t f = 0; f < frames; ++f) list.push_back(busy_frame(37, 23, f + 1));
    EngineSource s = make_source(shapes_font(), std::move(list), 4, 3, {-3, 2, 30, 22});
    // The palette has to be in the source before make_engine takes it, because the engine builds
    // its palette table from there.
    s.palette = small_palette();
    return make_engine(std::move(s));
}

// Everything but the method and the colour source stays at its default, so in the cases below the
// change under test is the only difference between two requests.
ConvertSettings base_of(ConvertMethod method, ColourSource source) {
    ConvertSettings s;
    s.method = method;
    s.colour_source = source;
    return s;
}

TEST(PlanTest, AChangeRedoesOnlyTheStagesItReaches) {
    constexpr ColourSource drawing = ColourSource::Drawing;
    constexpr ColourSource image = ColourSource::Image;
    using M = ConvertMethod;
    // One change applied to a finished preview. An empty plan means that the change does not reach
    // the results already held, so they stay in use.
    struct Case {
        const char* name;
        ConvertSettings base;
        // The search quality is an argument of engine_settings and not a member of
        // ConvertSettings, so a change receives it separately by reference.
        std::function<void(ConvertSettings&, bool& fine)> change;
        Plan plan;
        bool restarts;  // the step count starts again
    };
    // Many cases pair one change with a method that reads it and one that ignores it: dither plans
    // a Rank for Shape and nothing for Edges. The colour source matters in the same way, as
    // colour_count plans Colours and Rank with the image and nothing with the drawing. Values that
    // count as equal, such as gamma 0 and 2 or a colour count of 1 and 2, must plan nothing.
    const Case cases[] = {
        {"seed", base_of(M::Shape, image), [](ConvertSettings& s, bool&) { s.seed = 5; }, {}, false},
        {"variants", base_of(M::Shape, image), [](ConvertSettings& s, bool&) { s.variants = 40; }, {}, false},
        {"brightness", base_of(M::Shape, drawing), [](ConvertSettings& s, bool&) { s.brightness = 20; },
         {{kAdjust, 0}, {kRank, 0}}, true},
        {"brightness with edges", base_of(M::Edges, drawing), [](ConvertSettings& s, bool&) { s.brightness = 20; },
         {{kAdjust, 0}, {kEdges, 0}, {kRank, 0}}, true},
        {"brightness with image colours", base_of(M::Shape, image),
         [](ConvertSettings& s, bool&) { s.sharpen = 20; }, {{kColours, 0}, {kAdjust, 0}, {kRank, 0}}, true},
        {"gamma 0 is gamma 2", [] { auto s = base_of(M::Shape, image); s.gamma = 2; return s; }(),
         [](ConvertSettings& s, bool&) { s.gamma = 0; }, {}, false},
        {"method becomes edges", base_of(M::Shape, drawing), [](ConvertSettings& s, bool&) { s.method = M::Edges; },
         {{kEdges, 0}, {kRank, 0}}, true},
        {"method becomes density", base_of(M::Shape, drawing),
         [](ConvertSettings& s, bool&) { s.method = M::Density; }, {{kRank, 0}}, true},
        {"texture with shape", base_of(M::Shape, drawing), [](ConvertSettings& s, bool&) { s.texture = 7; },
         {{kRank, 0}}, true},
        {"texture with blocks", base_of(M::Blocks, drawing), [](ConvertSettings& s, bool&) { s.texture = 7; },
         {{kRank, 0}}, true},
        {"texture with density", base_of(M::Density, drawing), [](ConvertSettings& s, bool&) { s.texture = 7; },
         {}, false},
        {"dither with shape", base_of(M::Shape, drawing), [](ConvertSettings& s, bool&) { s.dither = 50; },
         {{kRank, 0}}, true},
        {"dither with edges", base_of(M::Edges, drawing), [](ConvertSettings& s, bool&) { s.dither = 50; }, {},
         false},
        {"edge threshold with edges", base_of(M::Edges, drawing),
         [](ConvertSettings& s, bool&) { s.edge_threshold = 70; }, {{kRank, 0}}, true},
        {"edge threshold with shape", base_of(M::Shape, drawing),
         [](ConvertSettings& s, bool&) { s.edge_threshold = 70; }, {}, false},
        {"colours from the image", base_of(M::Shape, drawing),
         [](ConvertSettings& s, bool&) { s.colour_source = image; }, {{kColours, 0}, {kRank, 0}}, true},
        {"colour count with image", base_of(M::Shape, image), [](ConvertSettings& s, bool&) { s.colour_count = 5; },
         {{kColours, 0}, {kRank, 0}}, true},
        {"colour count with drawing", base_of(M::Shape, drawing),
         [](ConvertSettings& s, bool&) { s.colour_count = 5; }, {}, false},
        {"count 1 is count 2", [] { auto s = base_of(M::Shape, image); s.colour_count = 2; return s; }(),
         [](ConvertSettings& s, bool&) { s.colour_count = 1; }, {}, false},
        {"banned", base_of(M::Density, drawing), [](ConvertSettings& s, bool&) { s.banned = {3}; }, {{kRank, 0}},
         true},
        {"favourite with shape", base_of(M::Shape, drawing), [](ConvertSettings& s, bool&) { s.favourite = {3}; },
         {{kRank, 0}}, true},
        {"favourite with density", base_of(M::Density, drawing),
         [](ConvertSettings& s, bool&) { s.favourite = {3}; }, {}, false},
        {"ramp with density", base_of(M::Density, drawing),
         [](ConvertSettings& s, bool&) { s.ramp = std::vector<GlyphId>{3, 4}; }, {{kRank, 0}}, true},
        {"ramp with shape", base_of(M::Shape, drawing),
         [](ConvertSettings& s, bool&) { s.ramp = std::vector<GlyphId>{3, 4}; }, {}, false},
        {"quick search with shape", base_of(M::Shape, drawing), [](ConvertSettings&, bool& fine) { fine = false; },
         {{kRank, 0}}, true},
        {"quick search with density", base_of(M::Density, drawing),
         [](ConvertSettings&, bool& fine) { fine = false; }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps the results of one case from shortening the plan of the
        // next.
        Engine e = busy_engine(1);
        preview(e, c.base);
        // The preview has to be complete here; otherwise its leftover tasks would mix with those
        // caused by the change.
        ASSERT_TRUE(plan_tasks(e).empty());
        const std::uint32_t steps = e.steps;
        // With a step count of zero, the last check could not tell a restarted count from one that
        // was kept.
        ASSERT_GT(steps, 0u);
        ConvertSettings next = c.base;
        bool fine = true;
        c.change(next, fine);
        change_settings(e, engine_settings(next, fine, ConvertTarget::one_frame(0)));
        EXPECT_EQ(plan_tasks(e), c.plan);
        // In the cases above the count restarts exactly when the plan is not empty. A change that
        // needs no work leaves the count as it was.
        EXPECT_EQ(e.steps, c.restarts ? 0u : steps);
    }
}

// Rankings are held for the requested frame only. Frame 0 is previewed last and so has a ranking,
// which the request for frame 2 must drop. Frame 2 was never touched and needs all its stages.
TEST(PlanTest, ThePreviewedFrameIsRankedAlone) {
    Engine e = busy_engine(3);
    const ConvertSettings s = base_of(ConvertMethod::Shape, ColourSource::Drawing);
    preview(e, s, 1);
    preview(e, s, 0);
    change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(2)));
    EXPECT_FALSE(e.frames[0].ranking.has_value()) << "other frames' rankings are dropped";
    EXPECT_EQ(plan_tasks(e), (Plan{{kSample, 2}, {kAdjust, 2}, {kRank, 2}}));
    // The engine has frames 0 to 2, so 7 is out of range. Such a request is accepted and counts as
    // finished at once, without an error.
    change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(7)));
    EXPECT_TRUE(plan_tasks(e).empty()) << "a frame past the last plans nothing";
    EXPECT_TRUE(step_engine(e).finished);
}

TEST(PlanTest, ImageColoursComeFirstWithTheFrameTheyWaitFor) {
    Engine e = busy_engine(2);
    ConvertSettings s = base_of(ConvertMethod::Shape, ColourSource::Image);
    change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(1)));
    // The target is frame 1, yet frame 0 is sampled first: the Colours task stands at frame 0 and
    // reads its samples. Only then do the stages of frame 1 follow, with Rank last because it
    // needs both the colours and the adjusted samples.
    EXPECT_EQ(plan_tasks(e), (Plan{{kSample, 0}, {kColours, 0}, {kSample, 1}, {kAdjust, 1}, {kRank, 1}}));
    step_until_finished(e);
    // Colours made for another count: chosen again before any ranking.
    s.colour_count = 3;
    change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(0)));
    const Plan plan = plan_tasks(e);
    // Stops the test before front() is called on an empty plan, and shows that work follows the
    // new choice of colours. The rest of the plan is left open.
    ASSERT_GE(plan.size(), 2u);
    EXPECT_EQ(plan.front(), (EngineTask{kColours, 0}));
}

// An apply takes each frame through all its stages, Select included, before it starts the next.
// That order lets the engine drop a frame's data as soon as its selection is stored, so the data
// of all frames need not be held together.
TEST(PlanTest, TheApplySelectsFrameByFrame) {
    Engine e = busy_engine(2);
    ConvertSettings s = base_of(ConvertMethod::Density, ColourSource::Drawing);
    start_apply(s, {}, e);
    EXPECT_EQ(plan_tasks(e), (Plan{{kSample, 0}, {kAdjust, 0}, {kRank, 0}, {kSelect, 0}, {kSample, 1}, {kAdjust, 1},
                                   {kRank, 1}, {kSelect, 1}}));
    while (!e.apply->results.size()) step_engine(e, 1);
    EXPECT_EQ(plan_tasks(e).front().frame, 1u) << "the range starts after the selected frames";
    EXPECT_FALSE(e.frames[0].ranking.has_value()) << "a selected frame's data is dropped";
    // With the drawing as colour source, the apply works with the engine's own palette and not
    // with colours chosen from the image.
    EXPECT_EQ(e.apply->colours, e.palette);
    // Any new request cancels the apply.
    change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(0)));
    EXPECT_FALSE(e.apply.has_value());
}

// Without a request the plan is empty, so a step reports that it is finished, costs nothing and
// leaves the count at zero. A caller may therefore step an idle engine without changing its
// progress.
TEST(StepEngineTest, AFreshEngineHasNothingToDo) {
    Engine e = busy_engine(1);
    EXPECT_TRUE(plan_tasks(e).empty());
    const StepOutcome outcome = step_engine(e);
    EXPECT_EQ(outcome.cost, 0u);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(e.steps, 0u) << "a step without work does not count";
    EXPECT_EQ(engine_progress(e), (EngineProgress{0, 0}));
}

TEST(StepEngineTest, CostIsInHundredsRoundedUp) {
    Engine e = busy_engine(1);
    change_settings(e, engine_settings(base_of(ConvertMethod::Shape, ColourSource::Drawing), true,
                                       ConvertTarget::one_frame(0)));
    // The first piece of sampling: 10 + 10 x 32 + 10 x 24 units.
    const StepOutcome outcome = step_engine(e, 1);
    // The piece charges 10 + 320 + 240 = 570 units, which is 5.7 hundreds and so a cost of 6. A
    // budget of 1 does not stop it, because the first piece of a step runs whatever it charges.
    EXPECT_EQ(outcome.cost, 6u);
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(e.steps, 1u);
    const EngineProgress p = engine_progress(e);
    EXPECT_EQ(p.done, 1u);
    EXPECT_GT(p.total, p.done);
}

// Runs the plan task by task in pieces of `budget` units; gives the units spent.
std::uint64_t spend_plan(Engine& e, std::uint64_t budget) {
    std::uint64_t spent = 0;
    for (std::vector<EngineTask> plan = plan_tasks(e); !plan.empty(); plan = plan_tasks(e)) {
        WorkBudget b{budget, 0};
        run_task(e, plan.front(), b);
        spent += b.spent;
    }
    return spent;
}

// Where every charge is known in advance (an opaque picture of one pixel per
// sample, the drawing's colours, Density), the estimate is the charges exactly.
TEST(ProgressTest, TheEstimateFollowsTheCharges) {
    // Red and green vary with the position and wrap at 256 through the cast. Alpha is 255
    // everywhere, which makes the picture opaque as the exact estimate requires.
    EngineSource src = exact_source(shapes_font(), 4, 3, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 9), 80, 255};
    }, small_palette());
    Engine e = make_engine(std::move(src));
    ConvertSettings s = base_of(ConvertMethod::Density, ColourSource::Drawing);
    s.gamma = 13;
    start_apply(s, {}, e);
    // Read before any work is done, because remaining_work shrinks as the tasks run.
    const std::uint64_t estimate = remaining_work(e);
    EXPECT_EQ(spend_plan(e, 5000), estimate);
    EXPECT_EQ(remaining_work(e), 0u);

    // Half way through a stage the rest is estimated from where it stands.
    Engine again = busy_engine(1);
    change_settings(again, engine_settings(base_of(ConvertMethod::Shape, ColourSource::Drawing), true,
                                           ConvertTarget::one_frame(0)));
    while (plan_tasks(again).front().kind != kRank) step_engine(again, 1);
    // Each step with a budget of 1 runs at least its first piece, so these three leave the ranking
    // begun but not complete. The check below needs that state, as it reads rank_progress.
    step_engine(again, 1);
    step_engine(again, 1);
    step_engine(again, 1);
    ASSERT_TRUE(again.frames[0].rank_progress.has_value());
    const RankProgress& p = *again.frames[0].rank_progress;
    // The grid has 4 x 3 = 12 cells. With 3 of them ranked, for instance, the estimate must be 9
    // times the charge of one cell.
    EXPECT_EQ(remaining_work(again), (12 - p.ranked) * p.cell_charge);
}

// Everything a conversion produced, as bytes: the rankings of the preview
// and every frame's selection and cells of the apply.
struct Record {
    std::vector<std::uint8_t> bytes;
    void put(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Copies the object's own bytes, so it suits only trivially copyable types. Padding inside a
    // type would be copied too and could make equal values look different, which is why larger
    // structures are written field by field.
    template <class T>
    void value(const T& v) {
        put(&v, sizeof v);
    }
    void ranking(const FrameRanking& r) {
        value(r.colour_count);
        value(r.columns);
        value(r.rows);
        for (const auto& cell : r.cells) {
            // The flag, and the entry count after it, keep records unambiguous: a cell without a
            // ranking differs from one with an empty list, and entries cannot pass from one cell
            // to its neighbour unnoticed.
            value(cell.has_value());
            if (!cell) continue;
            value(cell->fallback);
            value(cell->entries.size());
            for (const RankedCandidate& e : cell->entries) {
                value(e.kind);
                value(e.glyph);
                // Recording the score's 32 bits asks for an identical bit pattern, which is
                // stricter than comparing with a tolerance.
                value(std::bit_cast<std::uint32_t>(e.score));
                value(e.fg);
                value(e.bg);
            }
        }
    }
    void shades(const FrameShades& f) {
        for (const Shade& s : f.shades) {
            value(s.kind);
            value(s.glyph);
            value(s.ink);
            value(s.background);
        }
        for (std::uint32_t c : f.counts) value(c);
    }
    void layer(const core::ConvertedLayer& l) {
        for (const core::Rgb& c : l.new_colours) value(c);
        for (const core::Grid& g : l.cels) {
            for (const core::Cell& c : g.cells()) {
                // A missing glyph still writes two filler values and a missing background one.
                // Every cell thus adds three values, and the cells after it stay in line.
                value(c.glyph().has_value() ? c.glyph()->id : 0xFFFFFFFFu);
                value(c.glyph().has_value() ? c.glyph()->color : 0xFFFFFFFFu);
                value(c.background().value_or(0xFFFFFFFFu));
            }
        }
        for (std::uint32_t d : l.new_durations) value(d);
    }
};

// Density takes the drawing's colours and the other methods take the image's, so a run over all
// methods covers both sources. Glyph 7 is banned and also stands in the ramp, which brings the two
// settings together in the Density run.
ConvertSettings pipeline_settings(ConvertMethod method) {
    ConvertSettings s;
    s.method = method;
    s.colour_source = method == ConvertMethod::Density ? ColourSource::Drawing : ColourSource::Image;
    s.colour_count = 5;
    s.sharpen = 30;
    s.gamma = 12;
    s.dither = 40;
    s.variants = 30;
    s.seed = 77;
    s.favourite = {5};
    s.banned = {7};
    s.ramp = std::vector<GlyphId>{8, 7, 3, 2};
    return s;
}

// Steps with the budget until finished, checking the progress on the way.
void run_checking_progress(Engine& e, std::uint64_t budget) {
    // The starting point is read after the request and before the first step, so the first step is
    // checked against it as well.
    EngineProgress last = engine_progress(e);
    for (;;) {
        const bool finished = step_engine(e, budget).finished;
        const EngineProgress p = engine_progress(e);
        ASSERT_GE(p.done, last.done) << "progress never goes back";
        ASSERT_GE(p.total, p.done);
        // Stored before the loop can end, so that the final check sees the progress after the last
        // step.
        last = p;
        if (finished) break;
    }
    EXPECT_EQ(last.done, last.total) << "it ends at its total";
}

// Runs a preview and then an apply on the same engine. The document repeats the engine's palette
// and its 4 x 3 size, because result_layer works with both.
Record convert_whole(ConvertMethod method, std::uint64_t budget) {
    Engine e = busy_engine(2);
    core::Document d;
    d.palette = small_palette();
    d.frames = {100};
    d.width = 4;
    d.height = 3;
    const ConvertSettings s = pipeline_settings(method);
    Record r;
    change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(1)));
    run_checking_progress(e, budget);
    // The ranking must be recorded before start_apply, as the apply drops a frame's data once that
    // frame is selected.
    r.ranking(*e.frames[1].ranking->ranking);
    const std::vector<Replacement> rules{{background_shade(0), background_shade(1)}};
    start_apply(s, rules, e);
    run_checking_progress(e, budget);
    for (const FrameShades& f : e.apply->results) r.shades(f);
    // Gives one duration for each of the two source frames, although the document itself has a
    // single frame.
    const auto layer = result_layer(e, d, "converted", std::vector<std::uint32_t>{40, 60});
    // ASSERT macros return without a value and so cannot stand in a function that returns a
    // Record. The failure is noted here, and the test on the next line keeps an empty result from
    // being dereferenced.
    EXPECT_TRUE(layer.has_value() && layer->has_value());
    if (layer && *layer) r.layer(**layer);
    return r;
}

// However small the steps, the conversion is the same to the bit.
TEST(SteppingTest, BudgetsGiveTheSameConversion) {
    for (ConvertMethod method : {ConvertMethod::Shape, ConvertMethod::Density, ConvertMethod::Edges, ConvertMethod::Blocks}) {
        SCOPED_TRACE(static_cast<int>(method));
        const Record whole = convert_whole(method, unlimited);
        // Guards the comparison below, since two nearly empty records would match without proving
        // anything.
        ASSERT_GT(whole.bytes.size(), 500u);
        for (std::uint64_t budget : {1u, 7u, 1000u}) {
            // Comparing inside EXPECT_TRUE keeps the long byte vectors out of the failure message,
            // which then names just the budget.
            EXPECT_TRUE(convert_whole(method, budget).bytes == whole.bytes) << "budget " << budget;
        }
    }
}

// The engine is moved whole to a worker and back.
TEST(SteppingTest, AnEngineStepsOnAnotherThread) {
    const ConvertSettings s = pipeline_settings(ConvertMethod::Shape);
    Engine here = busy_engine(1);
    change_settings(here, engine_settings(s, true, ConvertTarget::one_frame(0)));
    step_until_finished(here);
    Engine moved = busy_engine(1);
    change_settings(moved, engine_settings(s, true, ConvertTarget::one_frame(0)));
    // The lambda holds the engine by reference, so this thread must leave it alone until the join.
    // The worker moves it into a local, finishes it and moves it back before it ends.
    std::thread worker([&moved] {
        Engine mine = std::move(moved);
        step_until_finished(mine);
        moved = std::move(mine);
    });
    // Needed before the engine is read again: the join makes the worker's writes visible here and
    // ends its use of the reference.
    worker.join();
    Record a;
    a.ranking(*here.frames[0].ranking->ranking);
    Record b;
    b.ranking(*moved.frames[0].ranking->ranking);
    EXPECT_TRUE(a.bytes == b.bytes);
}

}  // namespace
}  // namespace quillmere::convert
