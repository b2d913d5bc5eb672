#include "quillmere_convert/work.hpp"

#include <limits>

namespace quillmere::convert {

bool WorkBudget::charge(std::uint64_t cost) {
    if (spent != 0 && cost > remaining) return false;
    remaining = cost > remaining ? 0 : remaining - cost;
    spent = cost > std::numeric_limits<std::uint64_t>::max() - spent ? std::numeric_limits<std::uint64_t>::max()
                                                                       : spent + cost;
    return true;
}

}  // namespace quillmere::convert
