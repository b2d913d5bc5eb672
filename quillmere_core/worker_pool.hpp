#pragma once
// A fixed set of threads that the hot paths (composition, rendering,
// conversion) split their work over. The caller's own thread takes part, so a
// pool of one thread runs everything inline. Work is cut into chunks by index
// range only: which thread runs a chunk never changes a result.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmere::core {

class WorkerPool {
public:
    // `threads` counts the caller: 0 takes the machine's cores, 1 starts none.
    explicit WorkerPool(unsigned threads = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // Calls fn(begin, end) for [0, count) cut into pieces of at most `chunk`
    // indices and returns when every piece has run. Safe to call from several
    // threads at once and from inside a piece. The first failure of a piece
    // (on whichever thread) is raised here, as by raise_here, once every
    // started piece has ended.
    void run(std::size_t count, std::size_t chunk,
             const std::function<void(std::size_t, std::size_t)>& fn);

    // As run, but the pieces shrink as the work runs out, none shorter than
    // `least` but the very last: long ones while there is plenty, short ones
    // at the end, so that the threads end together and one that loses its
    // core near the end holds little. For work whose indices cost alike or
    // not; a result must not depend on where the pieces are cut.
    void run_guided(std::size_t count, std::size_t least,
                    const std::function<void(std::size_t, std::size_t)>& fn);

    // Runs the task on one of the threads and returns at once (a pool of one
    // thread runs it here); what the task holds is destroyed on that thread
    // too. The pool's end waits for every task given. A task does not throw.
    void post(std::function<void()> task);

private:
    struct Job;
    void work_loop();
    // Queues the job, works on it here too, and waits for its end.
    void share(std::size_t count, std::size_t chunk, std::size_t spread,
               const std::function<void(std::size_t, std::size_t)>& fn);
    // Works on the job's pieces until they are all handed out or, given
    // `newer`, until it changes: a worker then takes the newer job first.
    static void work_on(Job& job, const std::atomic<std::uint64_t>* newer);

    std::mutex mutex_;  // guards queue_ and stopping_
    std::condition_variable wake_;
    // Jobs that a caller waits on go in front, newest first; posted tasks
    // at the back.
    std::deque<std::shared_ptr<Job>> queue_;
    std::atomic<std::uint64_t> pushed_{0};  // jobs that a caller waits on, queued so far
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Runs fn as a piece of work that another thread waits on, and returns what
// it failed with: an exception, or an internal failure caught as such
// rather than ending this thread or the program.
std::exception_ptr run_caught(const std::function<void()>& fn);
// Raises what a piece failed with as this thread's own failure, once every
// piece has stopped: an internal failure goes to this thread's failure
// report, an allocation that failed to its own answer to running out of
// memory, any other exception is thrown again.
[[noreturn]] void raise_here(const std::exception_ptr& error);

// Runs fn over [0, count) in chunks: through the pool when there is one,
// inline otherwise.
void parallel_for(WorkerPool* pool, std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t, std::size_t)>& fn);

// As parallel_for with pieces that shrink as the work runs out; the whole
// range in one go without a pool.
void parallel_for_guided(WorkerPool* pool, std::size_t count, std::size_t least,
                         const std::function<void(std::size_t, std::size_t)>& fn);

// Runs `on_worker` on one of the pool's threads while `here` runs on the
// caller's, and returns when both have ended: a long serial task keeps its
// thread (and its cache) and wakes one thread only. When no thread has begun
// `on_worker` by the time `here` ends (all busy, or no pool, or a pool of one
// thread), the caller runs it then. The first exception either throws is
// thrown again here once both have ended.
void run_on_worker(WorkerPool* pool, const std::function<void()>& here, const std::function<void()>& on_worker);

// A task started on one of the pool's threads, whose end the caller waits
// for only where it needs it. Whoever needs it first while no thread has
// begun it runs it there: a caller whose pool is busy (inside the pieces of
// an outer job, say) never waits on a task that nobody runs. Without a pool,
// or with one of one thread, it runs at the first wait.
class WorkerTask {
public:
    WorkerTask(WorkerPool* pool, std::function<void()> task);
    // Waits for the task if a thread has begun it; one not begun is dropped.
    ~WorkerTask();
    WorkerTask(const WorkerTask&) = delete;
    WorkerTask& operator=(const WorkerTask&) = delete;

    bool done() const;
    // Runs the task here if no thread has begun it; false, at once, when one
    // has. What it threw is thrown by wait().
    bool try_run() const;
    // Returns once the task has ended, having run it here if no thread had
    // begun it; safe from several threads at once. Throws what it threw.
    void wait() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// While `wanted` runs on another thread, runs here, in order, those of the
// tasks `next(0)`, `next(1)`, ... (a null one ends them) that no thread has
// begun: a caller that would only wait does the work queued behind it.
void work_while_waiting(const WorkerTask& wanted, const std::function<const WorkerTask*(std::size_t)>& next);

// Destroys the value on one of the pool's threads, inline without a pool:
// freeing a buffer of many megabytes that several cores have touched costs
// tens of milliseconds that a waiting caller should not pay.
template <class T>
void free_on_worker(WorkerPool* pool, T value) {
    if (!pool || pool->size() < 2) return;
    pool->post([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
}

}  // namespace quillmere::core
