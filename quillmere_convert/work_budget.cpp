#include "quillmere_convert/work_budget.hpp"

#include <cstdint>
#include <limits>

#include "quillmere_core/large_pages.hpp"

namespace quillmere::convert {

bool WorkBudget::charge(std::uint64_t cost) {
    if (spent != 0 && cost > remaining) return false;
    remaining = cost > remaining ? 0 : remaining - cost;
    spent = cost > std::numeric_limits<std::uint64_t>::max() - spent ? std::numeric_limits<std::uint64_t>::max()
                                                                       : spent + cost;
    return true;
}

void reserve_large(void* data, std::size_t bytes, core::WorkerPool* pool) {
    core::reserve_large_pages(data, bytes, pool);
}

}  // namespace quillmere::convert
