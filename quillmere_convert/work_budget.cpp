/*
 * Forwards the buffer, its size in bytes and the pool to the core helper.
 */
#include "quillmere_convert/work_budget.hpp"

#include "quillmere_core/large_pages.hpp"

namespace quillmere::convert {

void reserve_large(void* data, std::size_t bytes, core::WorkerPool* pool) {
    core::reserve_large_pages(data, bytes, pool);
}

}  // namespace quillmere::convert
