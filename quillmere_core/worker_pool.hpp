#pragma once
// A fixed set of threads that the hot paths (composition, rendering,
// conversion) split their work over. The caller's own thread takes part, so a
// pool of one thread runs everything inline. Work is cut into chunks by index
// range only: which thread runs a chunk never changes a result.
#include <condition_variable>
#include <cstddef>
#include <deque>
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
    // threads at once and from inside a piece. The first exception a piece
    // throws is thrown again here once every started piece has ended.
    void run(std::size_t count, std::size_t chunk,
             const std::function<void(std::size_t, std::size_t)>& fn);

private:
    struct Job;
    void work_loop();
    static void work_on(Job& job);

    std::mutex mutex_;  // guards queue_ and stopping_
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Runs fn over [0, count) in chunks: through the pool when there is one,
// inline otherwise.
void parallel_for(WorkerPool* pool, std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t, std::size_t)>& fn);

}  // namespace quillmere::core
