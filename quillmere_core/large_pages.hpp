#pragma once
// Large pages for big fresh buffers: fewer page faults when millions of
// values are first written.
#include <cstddef>

#include "quillmere_core/worker_pool.hpp"

namespace quillmere::core {

// Asks for large pages over the whole 2 MiB pages inside [data, data +
// bytes) and makes them ready at once, over the pool's threads when there
// is one. Only advice: where the system declines, pages come as they are
// written.
void reserve_large_pages(void* data, std::size_t bytes, WorkerPool* pool);

}  // namespace quillmere::core
