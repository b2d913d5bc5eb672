// The engine splits the work inside a step over a pool of threads: whatever
// the number of threads, the cells, the colours and even the steps are the
// ones a single thread gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/tests/fixture.hpp"

namespace quillmere::convert {
namespace {

using namespace testing_support;

// Everything a conversion produced, as bytes.
struct Outcome {
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> steps;  // per engine call, the steps it took

    void ranking(const FrameRanking& r) {
        for (const auto& cell : r.cells) {
            words.push_back(cell ? static_cast<std::uint32_t>(cell->entries.size()) : 0xFFFFFFFFu);
            if (!cell) continue;
            words.push_back(cell->fallback);
            for (const RankedCandidate& e : cell->entries) {
                words.insert(words.end(), {e.kind, e.glyph, std::bit_cast<std::uint32_t>(e.score), e.fg, e.bg});
            }
        }
    }
    void shades(const FrameShades& f) {
        for (const Shade& s : f.shades) {
            words.insert(words.end(), {static_cast<std::uint32_t>(s.kind), s.glyph, s.ink, s.background});
        }
    }
    void palette(const PaletteTable& t) {
        for (const core::Rgb& c : t.colours) words.push_back(c.red << 16 | c.green << 8 | c.blue);
    }
};

// Two frames stretched over the grid with a crop on the left: the spans of
// the sampling differ from sample to sample.
Engine busy_two_frames(std::shared_ptr<core::WorkerPool> pool) {
    EngineSource s = make_source(shapes_font(), {busy_frame(70, 45, 1), busy_frame(53, 61, 2)}, 37, 11,
                                 {-9, 3, 320, 90});
    Engine e = make_engine(std::move(s));
    e.pool = std::move(pool);
    return e;
}

ConvertSettings busy_settings(ConvertMethod method) {
    ConvertSettings s;
    s.method = method;
    s.colour_source = method == ConvertMethod::Density ? ColourSource::Drawing : ColourSource::Image;
    s.colour_count = 6;
    s.sharpen = 35;
    s.gamma = 13;
    s.brightness = 8;
    s.dither = 50;
    s.variants = 20;
    s.seed = 5;
    s.favourite = {6};
    return s;
}

// Fresh: the stages make their own lists. Ready: lists made ready ahead.
// Stale: those lists holding what their memory held before, as memory the
// heap hands back does; their length is set without writing them.
enum class Lists { Fresh, Ready, Stale };

Outcome convert(const ConvertSettings& s, std::shared_ptr<core::WorkerPool> pool, std::uint64_t budget,
                Lists lists = Lists::Fresh) {
    Engine e = busy_two_frames(std::move(pool));
    if (lists != Lists::Fresh) e.spare = ready_grid_lists(sample_columns(e) * sample_rows(e), e.pool.get());
    if (lists == Lists::Stale) {
        const float stale = std::numeric_limits<float>::quiet_NaN();
        std::fill(e.spare.colours.begin(), e.spare.colours.end(), core::LinearRgb{stale, 0.7f, stale});
        std::fill(e.spare.sample_weights.begin(), e.spare.sample_weights.end(), 0.25f);
        std::fill(e.spare.adjusted.begin(), e.spare.adjusted.end(), core::Oklab{0.5f, stale, -0.2f});
    }
    Outcome out;
    for (bool fine : {false, true}) {
        change_settings(e, engine_settings(s, fine, ConvertTarget::one_frame(1)));
        out.steps.push_back(static_cast<std::uint32_t>(step_until_finished(e, budget)));
        out.steps.push_back(engine_progress(e).total);
        out.ranking(*e.frames[1].ranking->ranking);
        out.palette(*e.frames[1].ranking->palette);
    }
    start_apply(s, {}, e);
    out.steps.push_back(static_cast<std::uint32_t>(step_until_finished(e, budget)));
    for (const FrameShades& f : e.apply->results) out.shades(f);
    return out;
}

TEST(ThreadsTest, AnyNumberOfThreadsGivesTheSameConversion) {
    const auto two = std::make_shared<core::WorkerPool>(2);
    const auto seven = std::make_shared<core::WorkerPool>(7);
    std::vector<ConvertSettings> settings;
    for (ConvertMethod method :
         {ConvertMethod::Shape, ConvertMethod::Density, ConvertMethod::Edges, ConvertMethod::Blocks}) {
        settings.push_back(busy_settings(method));
    }
    // Unsharpened, the pool maps the edges beside the adjustment ahead.
    settings.push_back(busy_settings(ConvertMethod::Edges));
    settings.back().sharpen = 0;
    for (const ConvertSettings& s : settings) {
        for (std::uint64_t budget : {std::uint64_t{3000}, std::uint64_t{200'000}, step_budget}) {
            SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(s.method) << " sharpen "
                                            << int{s.sharpen} << " budget " << budget);
            const Outcome one = convert(s, nullptr, budget);
            ASSERT_GT(one.words.size(), 1000u);
            for (const auto& pool : {two, seven}) {
                const Outcome many = convert(s, pool, budget);
                EXPECT_TRUE(many.words == one.words) << pool->size() << " threads";
                EXPECT_EQ(many.steps, one.steps) << pool->size() << " threads";
            }
        }
    }
}

// Lists made ready before the picture is there, as while it is read, give
// the conversion of fresh ones, in small steps and in whole ones, whatever
// their memory held: no stage reads a value before writing it.
TEST(ThreadsTest, ListsMadeReadyAheadGiveTheSameConversion) {
    const auto seven = std::make_shared<core::WorkerPool>(7);
    // Density takes the drawing's colours, so the first frame sampled is
    // the one converted.
    for (ConvertMethod method : {ConvertMethod::Shape, ConvertMethod::Density}) {
        for (std::uint64_t budget : {std::uint64_t{3000}, step_budget}) {
            const Outcome fresh = convert(busy_settings(method), nullptr, budget);
            for (const auto& pool : {std::shared_ptr<core::WorkerPool>{}, seven}) {
                for (Lists lists : {Lists::Ready, Lists::Stale}) {
                    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method) << " budget " << budget
                                                    << (pool ? " seven threads" : " one thread")
                                                    << (lists == Lists::Stale ? " stale lists" : ""));
                    const Outcome ready = convert(busy_settings(method), pool, budget, lists);
                    EXPECT_TRUE(ready.words == fresh.words);
                    EXPECT_EQ(ready.steps, fresh.steps);
                }
            }
        }
    }
}

// With a pool the first adjustment pass is worked out while the colours are
// chosen. A request whose adjustment changes in the meantime, or that is
// dropped for another frame, is converted from its own samples all the same.
TEST(ThreadsTest, WorkDoneAheadForAnOldRequestIsNotTaken) {
    struct Case {
        const char* name;
        ConvertMethod method;
        std::uint8_t sharpen;
        std::int8_t brightness_after;
        std::uint64_t frame_after;
    };
    const Case cases[] = {
        {"brightness changed", ConvertMethod::Shape, 0, -20, 1},
        {"brightness changed, sharpened", ConvertMethod::Shape, 35, 30, 1},
        {"same request", ConvertMethod::Shape, 0, 8, 1},
        {"another frame", ConvertMethod::Shape, 35, 8, 0},
        // The edge map worked out ahead too.
        {"edges, brightness changed", ConvertMethod::Edges, 0, -20, 1},
        {"edges, same request", ConvertMethod::Edges, 0, 8, 1},
        {"edges, another frame", ConvertMethod::Edges, 0, 8, 0},
    };
    const auto seven = std::make_shared<core::WorkerPool>(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvertSettings before = busy_settings(c.method);
        before.sharpen = c.sharpen;
        ConvertSettings after = before;
        after.brightness = c.brightness_after;
        auto finish = [&](Engine& e) {
            change_settings(e, engine_settings(after, true, ConvertTarget::one_frame(c.frame_after)));
            step_until_finished(e, 200'000);
            Outcome out;
            out.ranking(*e.frames[c.frame_after].ranking->ranking);
            out.palette(*e.frames[c.frame_after].ranking->palette);
            return out;
        };
        Engine fresh = busy_two_frames(nullptr);
        const Outcome wanted = finish(fresh);
        ASSERT_GT(wanted.words.size(), 1000u);

        Engine e = busy_two_frames(seven);
        change_settings(e, engine_settings(before, true, ConvertTarget::one_frame(1)));
        // Into the colour choice, where the pool starts on the adjustment.
        while (!(e.choosing && e.choosing->phase == ChoicePhase::KMeans)) {
            ASSERT_FALSE(step_engine(e, 200'000).finished);
        }
        EXPECT_TRUE(finish(e).words == wanted.words);
    }
}

// The first adjustment pass runs ahead over the pool, reading the frame's
// samples, while the colours are chosen. An engine copied, moved, assigned
// over or dropped meanwhile converts its own picture: the pass never
// outlives the samples it reads, and a pass over one picture is never taken
// for another.
TEST(ThreadsTest, EnginesCopiedMovedOrAssignedOverWhileThePoolAdjustsConvertTheirOwnPicture) {
    const auto seven = std::make_shared<core::WorkerPool>(7);
    const ConvertSettings s = busy_settings(ConvertMethod::Shape);
    // Enough samples that the pass is still running when the test goes on.
    auto picture = [](std::shared_ptr<core::WorkerPool> pool, std::uint32_t salt) {
        Engine e = make_engine(make_source(shapes_font(), {busy_frame(400, 240, salt)}, 100, 60, {0, 0, 800, 480}));
        e.pool = std::move(pool);
        return e;
    };
    auto finish = [&](Engine& e) {
        change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(0)));
        step_until_finished(e);
        Outcome out;
        out.ranking(*e.frames[0].ranking->ranking);
        out.palette(*e.frames[0].ranking->palette);
        return out;
    };
    auto into_pass = [&](Engine& e) {
        change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(0)));
        // Steps small enough that the one starting the pass returns at once.
        for (int i = 0; i < 1'000'000 && !e.adjust_ahead.has_pass(); ++i) {
            ASSERT_FALSE(step_engine(e, 200'000).finished);
        }
        ASSERT_TRUE(e.adjust_ahead.has_pass());
    };
    Engine fresh_a = picture(nullptr, 1);
    Engine fresh_b = picture(nullptr, 2);
    const Outcome a = finish(fresh_a);
    const Outcome b = finish(fresh_b);
    ASSERT_FALSE(a.words == b.words);

    enum class Op { Copy, Move, AssignCopy, AssignMove, AssignFresh, Drop };
    struct Case {
        const char* name;
        Op op;
        bool keeps_pass;  // the engine converted goes on with a pass under way
    };
    const Case cases[] = {
        {"copied", Op::Copy, false},
        {"moved", Op::Move, true},
        {"assigned a copy of another picture's engine", Op::AssignCopy, false},
        {"assigned another picture's engine by move", Op::AssignMove, true},
        {"assigned a fresh engine", Op::AssignFresh, false},
        {"dropped", Op::Drop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = std::make_unique<Engine>(picture(seven, 1));
        into_pass(*e);
        Engine other = picture(seven, 2);
        if (c.op == Op::AssignCopy || c.op == Op::AssignMove) into_pass(other);
        std::optional<Engine> result;
        const Outcome* wanted = &b;
        switch (c.op) {
            case Op::Copy:
                result.emplace(*e);
                wanted = &a;
                break;
            case Op::Move:
                result.emplace(std::move(*e));
                wanted = &a;
                break;
            case Op::AssignCopy:
                *e = other;
                EXPECT_TRUE(finish(other).words == b.words);
                break;
            case Op::AssignMove:
                *e = std::move(other);
                break;
            case Op::AssignFresh:
                *e = picture(seven, 2);
                break;
            case Op::Drop:
                e.reset();
                continue;
        }
        Engine& converted = result ? *result : *e;
        EXPECT_EQ(converted.adjust_ahead.has_pass(), c.keeps_pass);
        EXPECT_TRUE(finish(converted).words == wanted->words);
        // The engine copied from converts its own picture too.
        if (c.op == Op::Copy) {
            EXPECT_TRUE(finish(*e).words == a.words);
        }
    }
}

// How far each stage of a frame under way stands beyond what is paid for.
struct Ahead {
    std::uint64_t sampled = 0;
    std::uint64_t adjusted = 0;
    std::uint64_t edges = 0;
    std::uint64_t ranked = 0;
};

Ahead ahead_of(const FrameState& f) {
    auto beyond = [](std::uint64_t there, std::uint64_t paid) { return there > paid ? there - paid : 0; };
    Ahead a;
    if (const auto* s = std::get_if<Sampling>(&f.sampling)) a.sampled = beyond(s->worked_out, s->position);
    if (const auto* d = std::get_if<Adjusting>(&f.adjusted)) a.adjusted = beyond(d->worked_out, d->position);
    if (const auto* m = std::get_if<EdgeMapping>(&f.edges)) a.edges = beyond(m->values.size(), m->paid);
    if (const auto& r = f.rank_progress) a.ranked = beyond(r->results.size(), r->ranked);
    return a;
}

// On a grid that takes several meetings of the pool in each stage, no step
// leaves more than a thread's share for each thread worked out beyond what
// is paid for, in the sampling, the first adjustment pass, the edge map and
// the ranking, so that a stop never waits for a whole stage; and the cells and
// steps are still those of one thread. The drawing's colours and sharpening
// keep the pass that runs beside the colour stage out of the way.
TEST(ThreadsTest, APoolWorksOutABoundedShareAheadOnLargeGrids) {
    const auto pool = std::make_shared<core::WorkerPool>(2);
    const std::uint64_t sample_bound = samples_ahead_per_thread * pool->size();
    const std::uint64_t cell_bound = cells_ahead_per_thread * pool->size();
    // Three meetings' worth of each at least, in cells of 8 x 8 samples.
    const std::uint32_t columns = 240;
    const std::uint64_t cells = 3 * std::max(cell_bound, sample_bound / 64 + 1);
    const auto rows = static_cast<std::uint32_t>((cells + columns - 1) / columns);
    ConvertSettings s = drawing_settings(ConvertMethod::Edges);
    s.sharpen = 35;
    s.gamma = 13;
    auto convert = [&](std::shared_ptr<core::WorkerPool> with, Ahead& most) {
        Engine e = make_engine(make_source(simple_font(8, 8), {busy_frame(300, 170, 4)}, columns, rows,
                                           {0, 0, columns * 8, rows * 8}));
        e.pool = std::move(with);
        change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(0)));
        Outcome out;
        std::uint32_t steps = 1;
        for (; !step_engine(e).finished; ++steps) {
            const Ahead a = ahead_of(e.frames[0]);
            most = {std::max(most.sampled, a.sampled), std::max(most.adjusted, a.adjusted),
                    std::max(most.edges, a.edges), std::max(most.ranked, a.ranked)};
        }
        out.steps.push_back(steps);
        out.ranking(*e.frames[0].ranking->ranking);
        return out;
    };
    Ahead none;
    const Outcome one = convert(nullptr, none);
    EXPECT_EQ(none.sampled + none.adjusted + none.edges + none.ranked, 0u);
    Ahead most;
    const Outcome many = convert(pool, most);
    EXPECT_TRUE(many.words == one.words);
    EXPECT_EQ(many.steps, one.steps);
    // Some work ahead in every stage, never more than the bound.
    for (const auto& [stage, ahead, bound] : {std::tuple{"sampling", most.sampled, sample_bound},
                                              std::tuple{"adjustment", most.adjusted, sample_bound},
                                              std::tuple{"edge map", most.edges, sample_bound},
                                              std::tuple{"ranking", most.ranked, cell_bound}}) {
        EXPECT_GT(ahead, 0u) << stage;
        EXPECT_LE(ahead, bound) << stage;
    }
}

// An engine ending on a pool: a ranking another holder still shows (the
// preview's) keeps every cell, and one ended halfway through its cells, or
// its own alone, simply goes.
TEST(ThreadsTest, AnEngineEndingOnAPoolLeavesARankingStillHeldWhole) {
    const auto seven = std::make_shared<core::WorkerPool>(7);
    const ConvertSettings s = busy_settings(ConvertMethod::Shape);
    auto picture = [&] {
        Engine e = make_engine(make_source(shapes_font(), {busy_frame(300, 180, 3)}, 90, 50, {0, 0, 720, 400}));
        e.pool = seven;
        return e;
    };
    SharedFrameRanking held;
    Outcome before;
    {
        Engine e = picture();
        preview(e, s);
        held = e.frames[0].ranking->ranking;
        before.ranking(*held);
        ASSERT_GT(held->cells.size(), 4000u);
    }
    // The engine's frames are let go on one of the pool's threads.
    while (held.use_count() > 1) std::this_thread::yield();
    Outcome after;
    after.ranking(*held);
    EXPECT_TRUE(after.words == before.words);

    Engine halfway = picture();
    change_settings(halfway, engine_settings(s, true, ConvertTarget::one_frame(0)));
    while (!halfway.frames[0].rank_progress || halfway.frames[0].rank_progress->results.size() < 2000) {
        ASSERT_FALSE(step_engine(halfway, 200'000).finished);
    }
    { const Engine gone = std::move(halfway); }
    Engine alone = picture();
    preview(alone, s);
}

// Where the pixels of an engine's one frame were let go: only its frames
// hold them, so they go with the frames' samples and rankings.
struct FramesEnd {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<std::thread::id> on;

    bool seen() {
        std::lock_guard lock(mutex);
        return on.has_value();
    }
    std::thread::id wait() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return on.has_value(); });
        return *on;
    }
};

Engine watched_engine(std::shared_ptr<core::WorkerPool> pool, const std::shared_ptr<FramesEnd>& end) {
    SourceFrame frame = busy_frame(300, 180, 3);
    frame.pixels = std::shared_ptr<const std::vector<std::uint8_t>>(
        new std::vector<std::uint8_t>(*frame.pixels), [end](const std::vector<std::uint8_t>* bytes) {
            delete bytes;
            {
                std::lock_guard lock(end->mutex);
                end->on = std::this_thread::get_id();
            }
            end->ended.notify_all();
        });
    Engine e = make_engine(make_source(shapes_font(), {std::move(frame)}, 90, 50, {0, 0, 720, 400}));
    e.pool = std::move(pool);
    return e;
}

// An engine on a pool leaves the freeing of its frames and lists to one of
// the pool's threads, and another conversion on that pool meanwhile is the
// one of a single thread; an engine moved from frees nothing, the one moved
// to converts on and ends the same way. Without a pool, or on a pool of one
// thread, the caller frees them before the end returns.
TEST(ThreadsTest, AnEngineOnAPoolIsFreedByThePoolWhileTheNextConverts) {
    const ConvertSettings s = busy_settings(ConvertMethod::Shape);
    Outcome alone;
    {
        Engine e = watched_engine(nullptr, std::make_shared<FramesEnd>());
        alone.ranking(preview(e, s));
    }
    ASSERT_GT(alone.words.size(), 4000u);
    const auto seven = std::make_shared<core::WorkerPool>(7);
    for (const auto& pool : {std::shared_ptr<core::WorkerPool>{}, std::make_shared<core::WorkerPool>(1)}) {
        const auto end = std::make_shared<FramesEnd>();
        {
            Engine e = watched_engine(pool, end);
            // Lists made ready ahead but never taken are among what goes.
            e.spare = ready_grid_lists(12345, nullptr);
            preview(e, s);
        }
        ASSERT_TRUE(end->seen()) << (pool ? "a pool of one thread" : "no pool");
        EXPECT_EQ(end->wait(), std::this_thread::get_id());
    }
    for (bool halfway : {false, true}) {
        SCOPED_TRACE(halfway ? "ended in the ranking" : "ended converted");
        const auto end = std::make_shared<FramesEnd>();
        {
            Engine e = watched_engine(seven, end);
            e.spare = ready_grid_lists(sample_columns(e) * sample_rows(e), seven.get());
            change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(0)));
            if (halfway) {
                while (!e.frames[0].rank_progress) ASSERT_FALSE(step_engine(e, 200'000).finished);
            } else {
                step_until_finished(e);
            }
        }
        Engine next = watched_engine(seven, std::make_shared<FramesEnd>());
        Outcome meanwhile;
        meanwhile.ranking(preview(next, s));
        EXPECT_TRUE(meanwhile.words == alone.words);
        EXPECT_NE(end->wait(), std::this_thread::get_id());
    }
    const auto end = std::make_shared<FramesEnd>();
    Engine moved_to;
    {
        Engine e = watched_engine(seven, end);
        change_settings(e, engine_settings(s, true, ConvertTarget::one_frame(0)));
        while (!e.frames[0].rank_progress) ASSERT_FALSE(step_engine(e, 200'000).finished);
        moved_to = std::move(e);
    }
    EXPECT_FALSE(end->seen());
    step_until_finished(moved_to);
    Outcome moved;
    moved.ranking(*moved_to.frames[0].ranking->ranking);
    EXPECT_TRUE(moved.words == alone.words);
    { const Engine gone = std::move(moved_to); }
    EXPECT_NE(end->wait(), std::this_thread::get_id());
}

// The stages alone, each run to its end in small steps: the sampled,
// adjusted and edge values and the colour picks do not depend on the pool.
TEST(ThreadsTest, StagesGiveTheSameValuesOnSevenThreads) {
    auto run = [](std::shared_ptr<core::WorkerPool> pool) {
        Engine e = busy_two_frames(std::move(pool));
        set_settings(e, busy_settings(ConvertMethod::Edges));
        std::vector<float> values;
        choose_colours(e, 5000);
        run_to_end(e, {TaskKind::Sample, 0}, 5000);
        run_to_end(e, {TaskKind::Adjust, 0}, 5000);
        run_to_end(e, {TaskKind::EdgeMap, 0}, 5000);
        for (const core::LinearRgb& c : samples_of(e, 0).colours) values.insert(values.end(), {c.r, c.g, c.b});
        for (const core::Oklab& c : adjusted_of(e, 0).samples) values.insert(values.end(), {c.L, c.a, c.b});
        values.insert(values.end(), edges_of(e, 0).values.begin(), edges_of(e, 0).values.end());
        for (const core::Rgb& c : e.image_colours->table->colours) values.push_back(c.red + c.green * 256.0f + c.blue * 65536.0f);
        std::vector<std::uint32_t> bits;
        for (float v : values) bits.push_back(std::bit_cast<std::uint32_t>(v));
        return bits;
    };
    const auto one = run(nullptr);
    ASSERT_GT(one.size(), 10'000u);
    EXPECT_TRUE(run(std::make_shared<core::WorkerPool>(7)) == one);
}

// Lists taken before their pages are all in, as when the picture comes
// first: the sampling and the adjustment bring in the pages left as they
// come to them and give the values of one thread's fresh lists, whether no
// page was in yet or the lists were wanted while the pool brought pages in
// and held what their memory held before.
TEST(ThreadsTest, ListsTakenBeforeTheirPagesAreInGiveTheValuesOfFreshOnes) {
    enum class Taken { Fresh, AtOnce, Midway };
    auto run = [](std::shared_ptr<core::WorkerPool> pool, Taken taken) {
        // A grid of whole large pages in each list, wherever the lists start.
        Engine e = make_engine(make_source(shapes_font(), {busy_frame(400, 230, 4)}, 180, 100, {-5, 2, 1450, 810}));
        e.pool = pool;
        const std::uint64_t samples = sample_columns(e) * sample_rows(e);
        if (taken == Taken::AtOnce) {
            const std::atomic<bool> enough{true};
            e.spare = ready_grid_lists(samples, pool.get(), &enough);
            EXPECT_TRUE(e.spare.pages && e.spare.pages->colours.pages() >= 2 &&
                        e.spare.pages->sample_weights.pages() >= 1 && e.spare.pages->adjusted.pages() >= 2);
        } else if (taken == Taken::Midway) {
            std::atomic<bool> enough{false};
            std::thread wanted([&] {
                std::this_thread::yield();
                enough.store(true);
            });
            e.spare = ready_grid_lists(samples, pool.get(), &enough);
            wanted.join();
            const float stale = std::numeric_limits<float>::quiet_NaN();
            std::fill(e.spare.colours.begin(), e.spare.colours.end(), core::LinearRgb{stale, 0.7f, stale});
            std::fill(e.spare.sample_weights.begin(), e.spare.sample_weights.end(), 0.25f);
            std::fill(e.spare.adjusted.begin(), e.spare.adjusted.end(), core::Oklab{0.5f, stale, -0.2f});
        }
        set_settings(e, busy_settings(ConvertMethod::Shape));
        choose_colours(e, 200'000);
        run_to_end(e, {TaskKind::Adjust, 0}, 200'000);
        std::vector<float> values;
        for (const core::LinearRgb& c : samples_of(e, 0).colours) values.insert(values.end(), {c.r, c.g, c.b});
        const SampleWeights& weights = samples_of(e, 0).weights;
        values.insert(values.end(), weights.data(), weights.data() + weights.size());
        for (const core::Oklab& c : adjusted_of(e, 0).samples) values.insert(values.end(), {c.L, c.a, c.b});
        std::vector<std::uint32_t> bits;
        for (float v : values) bits.push_back(std::bit_cast<std::uint32_t>(v));
        return bits;
    };
    const auto one = run(nullptr, Taken::Fresh);
    ASSERT_EQ(one.size(), 7u * 180 * 100 * 64);
    const auto seven = std::make_shared<core::WorkerPool>(7);
    for (Taken taken : {Taken::AtOnce, Taken::Midway}) {
        EXPECT_TRUE(run(seven, taken) == one) << (taken == Taken::AtOnce ? "taken at once" : "taken midway");
    }
}

// The adjustment taken the moment a thread of the pool begins it: the taker and
// the whole pool join the pieces left, the edge values only once every
// first-pass value is there, and the adjusted and edge values are those of
// one thread.
TEST(ThreadsTest, PassAheadTakenWhileUnderWayGivesTheValuesOfOneThread) {
    // `helped`: this thread also runs pieces of the pass, as the threads of
    // the colour choice do while they wait, until none is left.
    auto run = [](std::shared_ptr<core::WorkerPool> pool, ConvertMethod method, bool helped) {
        Engine e = busy_two_frames(pool);
        ConvertSettings s = busy_settings(method);
        s.sharpen = 0;
        set_settings(e, s);
        choose_colours(e, 5000);
        run_to_end(e, {TaskKind::Sample, 0}, 5000);
        drop_adjust_ahead(e);
        start_adjust_ahead(e);
        EXPECT_EQ(e.adjust_ahead.has_pass(), pool != nullptr);
        if (pool && e.adjust_ahead.has_pass()) {
            EXPECT_EQ(e.adjust_ahead.pass()->frame, 0u);
            // Taken once a thread is on it, so that the taker joins it.
            for (int i = 0; i < 10'000'000 && !pass_ahead_begun(*e.adjust_ahead.pass()); ++i) std::this_thread::yield();
            if (helped) {
                const std::shared_ptr<AheadPieces> pieces = pieces_ahead_to_help(e.adjust_ahead);
                EXPECT_TRUE(pieces != nullptr);
                while (pieces && help_pass_ahead(*pieces)) {
                }
            }
        }
        run_to_end(e, {TaskKind::Adjust, 0}, unlimited);
        if (method == ConvertMethod::Edges) run_to_end(e, {TaskKind::EdgeMap, 0}, unlimited);
        std::vector<std::uint32_t> bits;
        for (const core::Oklab& c : adjusted_of(e, 0).samples) {
            for (float v : {c.L, c.a, c.b}) bits.push_back(std::bit_cast<std::uint32_t>(v));
        }
        if (method == ConvertMethod::Edges) {
            for (float v : edges_of(e, 0).values) bits.push_back(std::bit_cast<std::uint32_t>(v));
        }
        return bits;
    };
    const auto two = std::make_shared<core::WorkerPool>(2);
    const auto seven = std::make_shared<core::WorkerPool>(7);
    for (ConvertMethod method : {ConvertMethod::Shape, ConvertMethod::Edges}) {
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method));
        const auto one = run(nullptr, method, false);
        ASSERT_GT(one.size(), 10'000u);
        // Repeated, since where the pool stands when the pass is taken varies.
        for (int round = 0; round < 10; ++round) {
            for (const auto& pool : {two, seven}) {
                for (const bool helped : {false, true}) {
                    ASSERT_TRUE(run(pool, method, helped) == one)
                        << pool->size() << " threads, helped " << helped << ", round " << round;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillmere::convert

namespace quillmere::convert {
namespace {

using namespace testing_support;

// Where the k-means stands after a call.
struct PassPoint {
    std::uint64_t iterations = 0;
    bool converged = false;
    std::uint64_t position = 0;
    friend bool operator==(const PassPoint&, const PassPoint&) = default;
};

struct PassRun {
    std::vector<PassPoint> points;  // after each call that ends in the k-means
    std::vector<core::Oklab> colours;
    std::vector<std::uint8_t> labels;
    std::vector<core::Rgb> table;
};

// A busy picture of the given size, one sample a cell, sampled, with sixteen
// colours to choose.
Engine sampled_for_colours(std::uint32_t width, std::uint32_t height, std::uint32_t salt,
                           std::shared_ptr<core::WorkerPool> pool) {
    Engine e = make_engine(
        make_source(simple_font(1, 1), {busy_frame(width, height, salt)}, width, height, {0, 0, width, height}));
    e.pool = std::move(pool);
    ConvertSettings s;
    s.colour_count = 16;
    set_settings(e, s);
    run_to_end(e, {TaskKind::Sample, 0}, unlimited);
    return e;
}

// With a pool the k-means passes are all worked out at the first pass and
// then paid for pass by pass: the passes counted, the convergence, the
// centres and the labels are those of one pass at a time, at every point of
// the stepping, also in an engine copied between the passes.
TEST(ThreadsTest, ColourPassesWorkedOutAheadEndAsOnePassAtATime) {
    // 12,000 picks of many colours in many blocks of the passes; sixteen
    // centres take several passes to settle.
    auto run = [](std::shared_ptr<core::WorkerPool> pool, std::uint64_t budget, bool copy_midway) {
        Engine e = sampled_for_colours(120, 100, 7, std::move(pool));
        PassRun out;
        bool copied = false;
        while (!e.image_colours) {
            WorkBudget b{budget, 0};
            run_task(e, {TaskKind::Colours, 0}, b);
            if (e.choosing && e.choosing->phase == ChoicePhase::KMeans) {
                const ColourChoice& c = *e.choosing;
                out.points.push_back({c.iterations, c.converged, c.pass_position});
                if (c.converged || c.iterations == 12) {
                    out.colours = c.colours;
                    out.labels = c.labels;
                }
                if (copy_midway && !copied && c.iterations == 2) {
                    e = Engine(e);  // the copy goes on, the original is gone
                    copied = true;
                }
            }
        }
        out.table = e.image_colours->table->colours;
        return out;
    };
    const auto seven = std::make_shared<core::WorkerPool>(7);
    for (std::uint64_t budget : {std::uint64_t{1}, std::uint64_t{50'000}, step_budget}) {
        SCOPED_TRACE(testing::Message() << "budget " << budget);
        const PassRun one = run(nullptr, budget, false);
        ASSERT_GT(one.points.size(), 1u);
        ASSERT_GT(one.points.back().iterations, 2u);
        for (bool copy_midway : {false, true}) {
            const PassRun many = run(seven, budget, copy_midway);
            EXPECT_TRUE(many.points == one.points) << copy_midway;
            EXPECT_EQ(many.labels, one.labels) << copy_midway;
            EXPECT_EQ(many.table, one.table) << copy_midway;
            ASSERT_EQ(many.colours.size(), one.colours.size());
            for (std::size_t j = 0; j < one.colours.size(); ++j) {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(many.colours[j].L), std::bit_cast<std::uint32_t>(one.colours[j].L));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(many.colours[j].a), std::bit_cast<std::uint32_t>(one.colours[j].a));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(many.colours[j].b), std::bit_cast<std::uint32_t>(one.colours[j].b));
            }
        }
    }
}


// The colours of a busy picture of the given size, and the passes they took.
struct Chosen {
    std::vector<core::Rgb> table;
    std::uint64_t passes = 0;
    friend bool operator==(const Chosen&, const Chosen&) = default;
};

Chosen choose_for(std::uint32_t width, std::uint32_t height, std::shared_ptr<core::WorkerPool> pool) {
    Engine e = sampled_for_colours(width, height, 3, std::move(pool));
    Chosen out;
    while (!e.image_colours) {
        WorkBudget b{step_budget, 0};
        run_task(e, {TaskKind::Colours, 0}, b);
        if (e.choosing) out.passes = e.choosing->iterations;
    }
    out.table = e.image_colours->table->colours;
    return out;
}

// The threads of a pool meet once for all the passes and wait on pieces, not
// on each other: with every other thread of the pool held by other work the
// thread that chooses works all the passes alone, and ends.
TEST(ThreadsTest, ColourPassesEndWhenThePoolsOtherThreadsAreBusy) {
    const Chosen alone = choose_for(160, 120, nullptr);
    ASSERT_GT(alone.passes, 2u);
    const auto pool = std::make_shared<core::WorkerPool>(4);
    std::atomic<bool> chosen{false};
    Chosen held;
    pool->run(pool->size(), 1, [&](std::size_t piece, std::size_t) {
        if (piece == 0) {
            held = choose_for(160, 120, pool);
            chosen = true;
        } else {
            while (!chosen) std::this_thread::yield();
        }
    });
    EXPECT_EQ(held, alone);
}

// The lists a choice leaves on its thread for the next one carry nothing
// over: after choices of larger and smaller pictures, each picture's colours
// are those a fresh thread chooses for it.
TEST(ThreadsTest, ChoicesOneAfterAnotherOnAThreadAreThoseOfFreshThreads) {
    const auto seven = std::make_shared<core::WorkerPool>(7);
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{200, 160}, {40, 30}, {120, 100}, {200, 160}};
    for (const auto& pool : {std::shared_ptr<core::WorkerPool>{}, seven}) {
        std::vector<Chosen> fresh;
        for (const auto& [w, h] : sizes) {
            std::thread([&, w = w, h = h] { fresh.push_back(choose_for(w, h, pool)); }).join();
        }
        std::vector<Chosen> after;
        std::thread([&] {
            for (const auto& [w, h] : sizes) after.push_back(choose_for(w, h, pool));
        }).join();
        EXPECT_TRUE(after == fresh) << (pool ? "seven threads" : "one thread");
    }
}


// With a pool the seeds are found at their ranks among runs of the
// lightness order sorted each on its own: they are the picks of the one
// whole order, equal lightness going by pick order, also where the picks
// are fewer than the colours.
TEST(ThreadsTest, SeedsFoundOverThePoolAreThoseOfTheWholeOrder) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        std::uint8_t count;
        std::uint32_t greys;  // distinct lightnesses, repeated over the picture
    };
    const Case cases[] = {
        {"many greys", 120, 100, 16, 200},
        {"three greys over several runs", 90, 70, 64, 3},
        {"one grey", 70, 40, 5, 1},
        {"fewer picks than colours", 3, 2, 16, 4},
        {"one pick", 1, 1, 16, 1},
    };
    auto seeds = [](const Case& c, std::shared_ptr<core::WorkerPool> pool) {
        const SourceFrame frame = make_frame(c.width, c.height, [&](std::uint32_t x, std::uint32_t y) {
            const auto v = static_cast<std::uint8_t>((x * 31 + y * 17) % c.greys * 250 / c.greys);
            return std::array<std::uint8_t, 4>{v, v, v, 255};
        });
        Engine e = make_engine(make_source(simple_font(1, 1), {frame}, c.width, c.height, {0, 0, c.width, c.height}));
        e.pool = std::move(pool);
        ConvertSettings s;
        s.colour_count = c.count;
        set_settings(e, s);
        run_to_end(e, {TaskKind::Sample, 0}, unlimited);
        while (!e.choosing || e.choosing->phase != ChoicePhase::KMeans) {
            WorkBudget b{1, 0};
            run_task(e, {TaskKind::Colours, 0}, b);
        }
        std::vector<std::uint32_t> bits;
        for (const core::Oklab& centre : e.choosing->colours) {
            bits.insert(bits.end(), {std::bit_cast<std::uint32_t>(centre.L), std::bit_cast<std::uint32_t>(centre.a),
                                     std::bit_cast<std::uint32_t>(centre.b)});
        }
        return bits;
    };
    const auto seven = std::make_shared<core::WorkerPool>(7);
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> one = seeds(c, nullptr);
        EXPECT_EQ(one.size(), 3u * c.count) << c.name;
        EXPECT_EQ(seeds(c, seven), one) << c.name;
    }
}

}  // namespace
}  // namespace quillmere::convert
