#include "quillmere_core/worker_pool.hpp"


#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "quillmere_text/failure.hpp"

namespace quillmere::core {

std::exception_ptr run_caught(const std::function<void()>& fn) {
    text::CatchFailures catching;
    try {
        fn();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void raise_here(const std::exception_ptr& error) {
    std::optional<text::CaughtFailure> failure;
    bool out_of_memory = false;
    try {
        std::rethrow_exception(error);
    } catch (const text::CaughtFailure& caught) {
        failure = caught;
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    if (failure) text::fail(failure->message, failure->where);
    if (out_of_memory) {
        if (const std::new_handler handler = std::get_new_handler()) handler();
        throw std::bad_alloc();
    }
    std::rethrow_exception(error);
}

struct WorkerPool::Job {
    const std::function<void(std::size_t, std::size_t)>* fn = nullptr;
    std::size_t count = 0;
    std::size_t chunk = 1;   // a piece's length, or with a spread the least one
    std::size_t spread = 0;  // 0: pieces of `chunk`; else what is left over this many
    std::atomic<std::size_t> next{0};  // the first index not handed out
    std::atomic<std::size_t> done{0};  // indices whose piece has ended
    std::mutex mutex;                  // guards error, and the end's signal
    std::condition_variable finished;
    std::exception_ptr error;
    std::function<void(std::size_t, std::size_t)> owned;  // a posted task
    bool waited = true;  // false for a posted task: nobody takes its failure

    bool handed_out() const { return next.load(std::memory_order_relaxed) >= count; }
    bool ended() const { return done.load(std::memory_order_acquire) == count; }
    // The next piece [begin, end), empty once all are handed out.
    std::pair<std::size_t, std::size_t> take() {
        if (spread == 0) {
            const std::size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= count) return {count, count};
            return {begin, std::min(count, begin + chunk)};
        }
        std::size_t begin = next.load(std::memory_order_relaxed);
        for (;;) {
            if (begin >= count) return {count, count};
            const std::size_t left = count - begin;
            const std::size_t length = std::min(left, std::max(chunk, left / spread));
            if (next.compare_exchange_weak(begin, begin + length, std::memory_order_relaxed)) {
                return {begin, begin + length};
            }
        }
    }
};

WorkerPool::WorkerPool(unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads_.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
        threads_.emplace_back([this] { work_loop(); });
        // Every worker of the program carries this name (the kernel keeps 15 bytes).
        pthread_setname_np(threads_.back().native_handle(), "quillmere-work");
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

namespace {

// Set while a thread runs a posted task: the jobs it waits on are work done
// ahead too, and queue behind those a caller waits on now.
thread_local bool in_posted_task = false;

}  // namespace

void WorkerPool::work_on(Job& job, const std::atomic<std::uint64_t>* newer) {
    const std::uint64_t seen = newer ? newer->load(std::memory_order_relaxed) : 0;
    for (;;) {
        // A job queued since goes first; this one stays queued for later.
        if (newer && newer->load(std::memory_order_relaxed) != seen) return;
        const auto [begin, end] = job.take();
        if (begin == end) return;
        std::exception_ptr error;
        if (job.waited) {
            error = run_caught([&] { (*job.fn)(begin, end); });
        } else {
            const bool outer = std::exchange(in_posted_task, true);
            (*job.fn)(begin, end);
            in_posted_task = outer;
        }
        if (error) {
            std::lock_guard lock(job.mutex);
            if (!job.error) job.error = error;
        }
        if (job.done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == job.count) {
            // Taken once, so that a waiter between its test and its sleep
            // cannot miss the signal.
            { std::lock_guard lock(job.mutex); }
            job.finished.notify_all();
        }
    }
}

void WorkerPool::work_loop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = queue_.front();
            // A job leaves the queue once all its pieces are handed out.
            if (job->handed_out()) {
                queue_.pop_front();
                continue;
            }
        }
        work_on(*job, &pushed_);
        std::lock_guard lock(mutex_);
        if (!queue_.empty() && queue_.front() == job && job->handed_out()) {
            queue_.pop_front();
        }
    }
}

void WorkerPool::run(std::size_t count, std::size_t chunk,
                     const std::function<void(std::size_t, std::size_t)>& fn) {
    chunk = std::max<std::size_t>(chunk, 1);
    if (threads_.empty() || count <= chunk) {
        for (std::size_t begin = 0; begin < count; begin += chunk) fn(begin, std::min(count, begin + chunk));
        return;
    }
    share(count, chunk, 0, fn);
}

void WorkerPool::run_guided(std::size_t count, std::size_t least,
                            const std::function<void(std::size_t, std::size_t)>& fn) {
    least = std::max<std::size_t>(least, 1);
    if (threads_.empty() || count <= least) {
        if (count != 0) fn(0, count);
        return;
    }
    // Each piece takes what is left over eight times the threads: shorter
    // ones as the work runs out, and none so long that a thread which loses
    // its core (for a scheduler tick of 4 ms on a busy machine) while it
    // holds it leaves much work to wait for at the end; twice the threads
    // made the worst photo's conversion beside other builds a tenth slower.
    share(count, least, 8 * std::size_t{size()}, fn);
}

void WorkerPool::share(std::size_t count, std::size_t chunk, std::size_t spread,
                       const std::function<void(std::size_t, std::size_t)>& fn) {
    auto job = std::make_shared<Job>();
    job->fn = &fn;
    job->count = count;
    job->chunk = chunk;
    job->spread = spread;
    {
        // A job that a caller waits on now goes ahead of those queued
        // before it (work done ahead, say, beside a serial stage), and the
        // threads on them turn to it; one of a posted task queues behind.
        std::lock_guard lock(mutex_);
        if (in_posted_task) {
            queue_.push_back(job);
        } else {
            queue_.push_front(job);
            pushed_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    wake_.notify_all();
    work_on(*job, nullptr);
    if (!job->ended()) {
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->ended(); });
    }
    {
        std::lock_guard lock(mutex_);
        std::erase(queue_, job);
    }
    if (job->error) raise_here(job->error);
}

void WorkerPool::post(std::function<void()> task) {
    if (threads_.empty()) {
        task();
        return;
    }
    auto job = std::make_shared<Job>();
    // Moved out before it runs, so that it ends on the worker whoever drops
    // the job last.
    job->owned = [task = std::move(task)](std::size_t, std::size_t) mutable {
        const std::function<void()> run = std::move(task);
        run();
    };
    job->fn = &job->owned;
    job->waited = false;
    job->count = 1;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void parallel_for(WorkerPool* pool, std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t, std::size_t)>& fn) {
    if (pool) {
        pool->run(count, chunk, fn);
        return;
    }
    chunk = std::max<std::size_t>(chunk, 1);
    for (std::size_t begin = 0; begin < count; begin += chunk) fn(begin, std::min(count, begin + chunk));
}

void parallel_for_guided(WorkerPool* pool, std::size_t count, std::size_t least,
                         const std::function<void(std::size_t, std::size_t)>& fn) {
    if (pool) {
        pool->run_guided(count, least, fn);
    } else if (count != 0) {
        fn(0, count);
    }
}

struct WorkerTask::State {
    std::function<void()> task;
    std::atomic<bool> claimed{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;  // guards error, and the end's signal
    std::condition_variable ended;
    std::exception_ptr error;

    bool claim() { return !claimed.load(std::memory_order_relaxed) && !claimed.exchange(true); }
    void wait_for_end() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return finished.load(std::memory_order_relaxed); });
    }
    void run() {
        const std::exception_ptr caught = run_caught(task);
        {
            std::lock_guard lock(mutex);
            error = caught;
            finished.store(true, std::memory_order_release);
        }
        ended.notify_all();
    }
};

WorkerTask::WorkerTask(WorkerPool* pool, std::function<void()> task) : state_(std::make_shared<State>()) {
    state_->task = std::move(task);
    if (pool && pool->size() > 1) {
        // The task stays here when the caller has taken it first.
        pool->post([state = state_] {
            if (state->claim()) state->run();
        });
    }
}

WorkerTask::~WorkerTask() {
    if (!state_->claim()) state_->wait_for_end();
}

bool WorkerTask::done() const { return state_->finished.load(std::memory_order_acquire); }

bool WorkerTask::try_run() const {
    if (done() || !state_->claim()) return false;
    state_->run();
    return true;
}

void work_while_waiting(const WorkerTask& wanted, const std::function<const WorkerTask*(std::size_t)>& next) {
    for (std::size_t i = 0; !wanted.done(); ++i) {
        const WorkerTask* task = next(i);
        if (task == nullptr) return;
        task->try_run();
    }
}

void WorkerTask::wait() const {
    if (!done()) {
        if (state_->claim()) {
            state_->run();
        } else {
            state_->wait_for_end();
        }
    }
    std::exception_ptr error;
    {
        std::lock_guard lock(state_->mutex);
        error = state_->error;
    }
    if (error) raise_here(error);
}

void run_on_worker(WorkerPool* pool, const std::function<void()>& here, const std::function<void()>& on_worker) {
    WorkerTask task(pool, [&on_worker] { on_worker(); });
    const std::exception_ptr here_error = run_caught(here);
    const std::exception_ptr worker_error = run_caught([&task] { task.wait(); });
    if (here_error) raise_here(here_error);
    if (worker_error) raise_here(worker_error);
}

}  // namespace quillmere::core
