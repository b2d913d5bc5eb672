#include "quillmere_core/worker_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <memory>
#include <chrono>
#include <vector>

#include "quillmere_text/failure.hpp"

namespace quillmere::core {
namespace {

TEST(WorkerPool, EveryIndexRunsOnceWhateverTheThreadCount) {
    for (unsigned threads : {1u, 2u, 7u}) {
        WorkerPool pool(threads);
        EXPECT_EQ(pool.size(), threads);
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{999}}) {
            std::vector<int> seen(count, 0);
            pool.run(count, 10, [&](std::size_t begin, std::size_t end) {
                ASSERT_LE(end - begin, 10u);
                for (std::size_t i = begin; i < end; ++i) ++seen[i];
            });
            EXPECT_EQ(std::accumulate(seen.begin(), seen.end(), std::size_t{0}), count) << threads;
            for (int s : seen) EXPECT_EQ(s, 1);
        }
    }
}

// Guided pieces cover the range once, start long (a piece per index would
// make the threads fight over the counter) and end short (a long last piece
// leaves one thread working alone while the others wait).
TEST(WorkerPool, GuidedPiecesCoverTheRangeOnceLongFirstShortLast) {
    struct Case {
        unsigned threads;
        std::size_t count;
        std::size_t least;
    };
    for (const Case c : {Case{1, 999, 8}, Case{2, 0, 8}, Case{2, 5, 8}, Case{3, 999, 1}, Case{7, 32400, 8},
                         Case{7, 100, 8}}) {
        WorkerPool pool(c.threads);
        std::mutex mutex;
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        std::vector<int> seen(c.count, 0);
        pool.run_guided(c.count, c.least, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) ++seen[i];
            std::lock_guard lock(mutex);
            pieces.emplace_back(begin, end);
        });
        for (int s : seen) ASSERT_EQ(s, 1) << c.threads << " " << c.count;
        std::size_t covered = 0;
        for (const auto& [begin, end] : pieces) {
            ASSERT_LT(begin, end);
            covered += end - begin;
            // Shorter than the least only as the very last piece.
            if (end != c.count) EXPECT_GE(end - begin, c.least);
        }
        EXPECT_EQ(covered, c.count);
        if (c.count == 0) continue;
        std::sort(pieces.begin(), pieces.end());
        if (c.threads == 1) {
            EXPECT_EQ(pieces.size(), 1u);  // inline, in one go
            continue;
        }
        EXPECT_LE(pieces.back().second - pieces.back().first, c.least) << c.threads << " " << c.count;
        if (c.count >= 100 * c.least) {
            EXPECT_GE(pieces.front().second - pieces.front().first, c.count / (16 * c.threads));
        }
    }
    std::vector<std::size_t> inline_pieces;
    parallel_for_guided(nullptr, 25, 4, [&](std::size_t b, std::size_t e) { inline_pieces.push_back(e - b); });
    EXPECT_EQ(inline_pieces, std::vector<std::size_t>{25});
}

TEST(WorkerPool, ConcurrentAndNestedCallsFinish) {
    WorkerPool pool(4);
    std::atomic<std::size_t> total{0};
    auto outer = [&] {
        pool.run(8, 1, [&](std::size_t, std::size_t) {
            pool.run(100, 7, [&](std::size_t b, std::size_t e) { total += e - b; });
        });
    };
    std::thread a(outer), b(outer);
    a.join();
    b.join();
    EXPECT_EQ(total.load(), 2u * 8u * 100u);
}

TEST(WorkerPool, AFailingPieceIsThrownAfterTheOthersEnd) {
    WorkerPool pool(3);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.run(50, 1,
                          [&](std::size_t b, std::size_t) {
                              ++ran;
                              if (b == 13) throw std::runtime_error("piece");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 50);
    // The pool still works afterwards.
    std::atomic<int> again{0};
    pool.run(5, 1, [&](std::size_t, std::size_t) { ++again; });
    EXPECT_EQ(again.load(), 5);
}

// Where a piece fails: on one of the pool's threads, or on the caller's
// own share of the pieces.
enum class FailingThread { Pool, Caller };

// Runs 40 slow pieces, the first piece on the given side failing as `fail`
// does; what reaches the caller, with how many pieces had ended by then.
template <class Fail>
std::pair<std::exception_ptr, int> run_failing(WorkerPool& pool, FailingThread side, Fail fail) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> failed{false};
    std::atomic<int> ended{0};
    int ended_when_raised = -1;
    // The caller's thread treats an internal failure as a piece's would, so
    // that the test sees it rather than the end of the process.
    text::CatchFailures catching;
    try {
        pool.run(40, 1, [&](std::size_t, std::size_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const bool here = std::this_thread::get_id() == caller;
            if (here == (side == FailingThread::Caller) && !failed.exchange(true)) fail();
            ++ended;
        });
    } catch (...) {
        ended_when_raised = ended.load();
        return {std::current_exception(), ended_when_raised};
    }
    return {nullptr, ended.load()};
}

TEST(WorkerPool, AFailureInAnyPieceIsRaisedOnTheCallerAsItsOwnAfterThePiecesEnd) {
    WorkerPool pool(4);
    for (const FailingThread side : {FailingThread::Pool, FailingThread::Caller}) {
        const int line = __LINE__ + 1;
        auto [error, ended] = run_failing(pool, side, [] { text::fail("broken piece"); });
        ASSERT_TRUE(error) << static_cast<int>(side);
        // Every other piece has ended before the failure reaches the caller.
        EXPECT_EQ(ended, 39) << static_cast<int>(side);
        try {
            std::rethrow_exception(error);
        } catch (const text::CaughtFailure& failure) {
            EXPECT_EQ(failure.message, "broken piece");
            EXPECT_EQ(failure.where.line(), static_cast<unsigned>(line));
        } catch (...) {
            ADD_FAILURE() << "not an internal failure";
        }
        auto [thrown, after] = run_failing(pool, side, [] { throw std::runtime_error("thrown"); });
        EXPECT_EQ(after, 39);
        EXPECT_THROW(std::rethrow_exception(thrown), std::runtime_error);
    }
    // The pool's threads outlived the failures.
    std::atomic<int> again{0};
    pool.run(20, 1, [&](std::size_t, std::size_t) { ++again; });
    EXPECT_EQ(again.load(), 20);
}

// An allocation that fails in a piece is the caller's: its own new handler
// runs on its thread, as for an allocation of its own.
std::atomic<std::thread::id> g_handler_thread;
void recording_new_handler() {
    g_handler_thread = std::this_thread::get_id();
    throw std::bad_alloc();
}

TEST(WorkerPool, AnAllocationThatFailsInAPieceReachesTheCallersNewHandler) {
    WorkerPool pool(4);
    const std::new_handler before = std::set_new_handler(&recording_new_handler);
    for (const FailingThread side : {FailingThread::Pool, FailingThread::Caller}) {
        g_handler_thread = std::thread::id{};
        auto [error, ended] = run_failing(pool, side, [] { throw std::bad_alloc(); });
        EXPECT_EQ(ended, 39);
        EXPECT_THROW(std::rethrow_exception(error), std::bad_alloc);
        EXPECT_EQ(g_handler_thread.load(), std::this_thread::get_id()) << static_cast<int>(side);
    }
    std::set_new_handler(before);
}

TEST(WorkerPool, AFailureOnTheWorkerIsRaisedOnTheCaller) {
    WorkerPool pool(3);
    text::CatchFailures catching;
    for (const bool here_fails : {true, false}) {
        std::atomic<bool> other_ended{false};
        const auto fail = [] { text::fail("on the worker"); };
        const auto slow = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            other_ended = true;
        };
        EXPECT_THROW(here_fails ? run_on_worker(&pool, fail, slow) : run_on_worker(&pool, slow, fail), text::CaughtFailure);
        EXPECT_TRUE(other_ended.load());
    }
    WorkerTask task(&pool, [] { text::fail("task"); });
    EXPECT_THROW(task.wait(), text::CaughtFailure);
}

TEST(WorkerPool, WithoutAPoolParallelForRunsInline) {
    std::vector<std::size_t> begins;
    parallel_for(nullptr, 25, 10, [&](std::size_t b, std::size_t) { begins.push_back(b); });
    EXPECT_EQ(begins, (std::vector<std::size_t>{0, 10, 20}));
}

TEST(WorkerPool, PostedTasksRunOnAWorkerBeforeThePoolEnds) {
    for (unsigned threads : {1u, 3u}) {
        std::mutex mutex;
        std::vector<std::thread::id> where;
        {
            WorkerPool pool(threads);
            for (int i = 0; i < 20; ++i) {
                pool.post([&] {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    std::lock_guard lock(mutex);
                    where.push_back(std::this_thread::get_id());
                });
            }
        }
        ASSERT_EQ(where.size(), 20u) << threads;
        for (std::thread::id id : where) EXPECT_EQ(id == std::this_thread::get_id(), threads == 1) << threads;
    }
}

// Work done ahead in a posted task (a long job of its own) gives way to a
// job that a caller waits on now: the threads on it turn to the new job
// after their piece, rather than once every piece of the long one is
// handed out.
TEST(WorkerPool, AJobACallerWaitsOnGoesAheadOfWorkDoneAhead) {
    WorkerPool pool(4);
    constexpr int long_pieces = 300;
    std::atomic<int> long_done{0};
    std::atomic<bool> long_started{false};
    pool.post([&] {
        pool.run(long_pieces, 1, [&](std::size_t, std::size_t) {
            long_started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++long_done;
        });
    });
    while (!long_started) std::this_thread::yield();
    // Two pieces, the first waiting for the second to begin elsewhere.
    std::atomic<bool> second_begun{false};
    pool.run(2, 1, [&](std::size_t b, std::size_t) {
        if (b == 1) {
            second_begun = true;
            return;
        }
        while (!second_begun) std::this_thread::yield();
    });
    EXPECT_LT(long_done.load(), long_pieces / 2);
}

// Notes the thread that destroys it; a moved-from one notes nothing.
struct EndMark {
    std::thread::id* where = nullptr;
    explicit EndMark(std::thread::id* w) : where(w) {}
    EndMark(EndMark&& other) noexcept : where(std::exchange(other.where, nullptr)) {}
    EndMark(const EndMark&) = delete;
    ~EndMark() {
        if (where) *where = std::this_thread::get_id();
    }
};

TEST(WorkerPool, FreeOnWorkerDestroysTheValueOnAWorkerOrInlineWithout) {
    const std::thread::id here = std::this_thread::get_id();
    for (unsigned threads : {0u, 1u, 4u}) {
        std::thread::id where;
        {
            std::unique_ptr<WorkerPool> pool = threads ? std::make_unique<WorkerPool>(threads) : nullptr;
            free_on_worker(pool.get(), EndMark(&where));
            if (threads < 2) {
                EXPECT_EQ(where, here) << threads;
            }
        }
        EXPECT_NE(where, std::thread::id{}) << threads;
        EXPECT_EQ(where == here, threads < 2) << threads;
    }
}

TEST(WorkerPool, RunOnWorkerEndsBothAndThrowsTheirFailureAfterward) {
    const std::thread::id caller = std::this_thread::get_id();
    for (unsigned threads : {0u, 1u, 3u}) {
        std::unique_ptr<WorkerPool> pool = threads ? std::make_unique<WorkerPool>(threads) : nullptr;
        std::thread::id here_on, worker_on;
        std::atomic<bool> begun{false};
        // With a thread free, `here` lasts until the other has begun there.
        run_on_worker(
            pool.get(),
            [&] {
                here_on = std::this_thread::get_id();
                for (int i = 0; threads > 1 && !begun && i < 5000; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            },
            [&] {
                worker_on = std::this_thread::get_id();
                begun = true;
            });
        EXPECT_EQ(here_on, caller) << threads;
        EXPECT_EQ(worker_on == caller, threads < 2) << threads;
        // Whichever fails, the other has ended when the failure comes back.
        for (const bool here_fails : {true, false}) {
            std::atomic<bool> other_ended{false};
            const auto fail = [] { throw std::runtime_error("task"); };
            const auto slow = [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                other_ended = true;
            };
            EXPECT_THROW(here_fails ? run_on_worker(pool.get(), fail, slow) : run_on_worker(pool.get(), slow, fail),
                         std::runtime_error)
                << threads;
            EXPECT_TRUE(other_ended.load()) << threads << here_fails;
        }
    }
}

// Holds the pool's one worker in a posted task until released.
struct HeldWorker {
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    explicit HeldWorker(WorkerPool& pool) {
        pool.post([this] {
            holding = true;
            while (!released) std::this_thread::sleep_for(std::chrono::microseconds(100));
        });
        while (!holding) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
};

// The only worker is busy (as when called from inside an outer job's
// piece): the caller runs the other task itself once its own has ended.
TEST(WorkerPool, RunOnWorkerRunsBothWhenNoThreadIsFree) {
    WorkerPool pool(2);
    HeldWorker held(pool);
    std::vector<std::string> order;
    run_on_worker(&pool, [&] { order.push_back("here"); }, [&] { order.push_back("on the worker"); });
    EXPECT_EQ(order, (std::vector<std::string>{"here", "on the worker"}));
    held.released = true;
}

TEST(WorkerTask, RunsOnceForAllItsWaitersAndOnTheFirstWhenNoThreadIsFree) {
    const std::thread::id caller = std::this_thread::get_id();
    for (unsigned threads : {0u, 1u, 4u}) {
        std::unique_ptr<WorkerPool> pool = threads ? std::make_unique<WorkerPool>(threads) : nullptr;
        std::atomic<int> runs{0};
        WorkerTask task(pool.get(), [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++runs;
        });
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i) waiters.emplace_back([&] {
            task.wait();
            EXPECT_TRUE(task.done());
        });
        task.wait();
        for (std::thread& w : waiters) w.join();
        EXPECT_EQ(runs.load(), 1) << threads;
    }
    // The only worker is busy (as inside an outer job's piece): the task is
    // run by its waiter instead of waiting for ever, and left alone after.
    WorkerPool pool(2);
    HeldWorker held(pool);
    std::atomic<int> runs{0};
    std::thread::id ran_on;
    {
        WorkerTask task(&pool, [&] {
            ran_on = std::this_thread::get_id();
            ++runs;
        });
        EXPECT_FALSE(task.done());
        task.wait();
        EXPECT_EQ(ran_on, caller);
        // One not begun when it goes is dropped.
        WorkerTask dropped(&pool, [&] { ++runs; });
    }
    held.released = true;
    pool.run(4, 1, [](std::size_t, std::size_t) {});
    EXPECT_EQ(runs.load(), 1);
}

TEST(WorkerTask, EveryWaiterGetsItsFailure) {
    for (unsigned threads : {0u, 3u}) {
        std::unique_ptr<WorkerPool> pool = threads ? std::make_unique<WorkerPool>(threads) : nullptr;
        WorkerTask task(pool.get(), [] { throw std::runtime_error("task"); });
        EXPECT_THROW(task.wait(), std::runtime_error) << threads;
        EXPECT_THROW(task.wait(), std::runtime_error) << threads;
        EXPECT_TRUE(task.done());
    }
}

}  // namespace
}  // namespace quillmere::core

namespace quillmere::core {
namespace {

// The only worker runs the task waited for: the caller runs the tasks
// queued behind it, in order, until that task ends, and no task twice.
TEST(WorkerTask, AWaiterWorksOnTheTasksBehindWhileItsOwnRuns) {
    const std::thread::id caller = std::this_thread::get_id();
    WorkerPool pool(2);
    std::atomic<bool> running{false};
    std::atomic<bool> released{false};
    WorkerTask wanted(&pool, [&] {
        running = true;
        while (!released) std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    while (!running) std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_FALSE(wanted.try_run()) << "begun by the worker";

    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> ran;
    std::vector<std::unique_ptr<WorkerTask>> behind;
    for (int k = 0; k < 3; ++k) {
        behind.push_back(std::make_unique<WorkerTask>(&pool, [&, k] {
            std::lock_guard lock(mutex);
            ran.emplace_back(k, std::this_thread::get_id());
            if (k == 1) released = true;
        }));
    }
    work_while_waiting(wanted, [&](std::size_t i) { return i < behind.size() ? behind[i].get() : nullptr; });
    wanted.wait();
    for (const auto& task : behind) task->wait();
    for (const auto& task : behind) EXPECT_FALSE(task->try_run()) << "ended";
    ASSERT_EQ(ran.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(ran[static_cast<std::size_t>(k)].first, k);
        EXPECT_EQ(ran[static_cast<std::size_t>(k)].second, caller) << k;
    }
}

}  // namespace
}  // namespace quillmere::core
