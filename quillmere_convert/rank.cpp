#include "quillmere_convert/rank.hpp"

#include <algorithm>

#include "quillmere_convert/engine.hpp"

namespace quillmere::convert {
namespace {

std::uint64_t ceil_hundredths(std::uint64_t x) { return x / 100 + (x % 100 != 0 ? 1 : 0); }

}  // namespace

std::uint64_t rank_cell_cost(const StageKey& key, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                             std::uint32_t d, std::uint64_t e) {
    const std::uint64_t p = key.candidate_limit ? std::min(a, *key.candidate_limit) : a;
    const std::uint64_t k = 2 * static_cast<std::uint64_t>(d) + 1150;
    switch (static_cast<ConvertMethod>(key.method)) {
        case ConvertMethod::Density:
            return ceil_hundredths(70 * static_cast<std::uint64_t>(d) + 17 * e + 12'000);
        case ConvertMethod::Edges:
            return ceil_hundredths(180 * a + 5 * c + 125 * static_cast<std::uint64_t>(d) + 17 * e + 500);
        case ConvertMethod::Blocks:
            return ceil_hundredths(a * k + 150 * static_cast<std::uint64_t>(d) + 50 * e + 25'000) +
                   ceil_hundredths(b * k);
        case ConvertMethod::Shape:
        default: {
            std::uint64_t t = 150 * static_cast<std::uint64_t>(d) + 50 * e + p * k + 25'000;
            if (p < a) t += 1000 * p + (26 * ((static_cast<std::uint64_t>(d) + 63) / 64) + 60) * a;
            return ceil_hundredths(t) + ceil_hundredths(b * k);
        }
    }
}

bool rank_frame(Engine&, std::uint64_t, WorkBudget&) {
    // The ranking stage is not part of this build yet; a plan never reaches it.
    engine_failure("the ranking stage is not built yet");
}

}  // namespace quillmere::convert
