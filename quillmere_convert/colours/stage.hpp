#pragma once
// The colour stage: in the image colour mode, up to 65,536 samples gathered
// from all frames, their lightness adjusted, and the colours chosen from
// lightness quantiles refined by k-means in OKLab.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "quillmere_convert/adjust.hpp"
#include "quillmere_convert/colours.hpp"
#include "quillmere_convert/settings.hpp"
#include "quillmere_core/large_pages.hpp"

namespace quillmere::convert {

struct Engine;
struct WorkBudget;
struct SampleGrid;

inline constexpr std::uint64_t max_colour_picks = 65'536;

// One gathered sample, not adjusted, with the weighted mean lightness of its
// 3 x 3 neighbourhood for sharpening.
struct ColourPick {
    float L = 0;
    float a = 0;
    float b = 0;
    float mean = 0;
};
// Written whole before they are read: nothing is cleared ahead of them.
using PickList = core::UnfilledList<ColourPick>;

// The reading of the picture over all frames: a counting pass, then a
// picking pass that keeps every stride-th eligible sample.
struct GatherCounting {
    std::uint64_t frame = 0;
    std::uint64_t position = 0;
    std::uint64_t eligible = 0;  // weight at least 0.5
};
struct GatherPicking {
    std::uint64_t stride = 1;
    std::uint64_t total = 0;
    std::uint64_t frame = 0;
    std::uint64_t position = 0;
    std::uint64_t seen = 0;
    PickList picks;
    // The picks paid for: the first `taken` of the list. With a pool the
    // list holds the picks of a frame from `origin` on as well, found in one
    // go before the steps pay for them.
    std::uint64_t taken = 0;
    struct Ahead {
        std::uint64_t frame = 0;
        std::uint64_t origin = 0;
    };
    std::optional<Ahead> ahead{};
};
struct GatherDone {  // between picking and ready
    PickList picks;
};
struct GatherReady {
    PickList picks;
};
// The eligible samples of each block of 4,096 of one frame's samples, as
// the counting pass finds them, for the picking pass to pay whole blocks
// and find its picks without counting again: a frame's samples are always
// the same.
struct EligibleCounts {
    std::uint64_t frame = 0;
    std::vector<std::uint64_t> blocks;
    std::vector<char> known;  // per block, whether it is counted
};
struct GatherCursor {
    using Counting = GatherCounting;
    using Picking = GatherPicking;
    using Done = GatherDone;
    using Ready = GatherReady;
    std::variant<Counting, Picking, Done, Ready> state;
    std::uint64_t frames = 0;
    std::optional<EligibleCounts> counted;
};

// After a frame's pass: counting past the last frame starts picking, picking
// past the last frame is done.
void advance_gather(GatherCursor& cursor);

// What a choice or a result is made for.
struct ColourKey {
    std::uint8_t mode = 1;  // image
    std::uint8_t count = 16;
    AdjustBytes adjust;
    friend bool operator==(const ColourKey&, const ColourKey&) = default;
};

struct CentreSums {
    double L = 0;
    double a = 0;
    double b = 0;
    std::uint32_t count = 0;
};

enum class ChoicePhase : std::uint8_t { AdjustPicks = 0, Sort = 1, Seeds = 2, KMeans = 3 };

// Pick indices, written whole before they are read.
using SortOrder = core::UnfilledList<std::uint32_t>;

struct ColourChoice {
    ColourKey key;
    AdjustParams params;
    std::uint8_t count = 0;
    ChoicePhase phase = ChoicePhase::AdjustPicks;
    core::UnfilledList<core::Oklab> adjusted;  // per pick: adjusted L, a, b
    // The sort: pick indices, a scratch list, the merge width (0 while chunks
    // are sorted) and the position.
    std::optional<SortOrder> order;
    SortOrder scratch;
    std::uint64_t merge_width = 0;
    std::uint64_t position = 0;
    // The order is final already, or the seeds are found ahead (its list
    // then never written): the pieces are only paid for.
    bool sorted = false;
    std::vector<core::Oklab> colours;  // the current centres
    std::vector<std::uint8_t> labels;  // per pick
    // A k-means pass under way.
    using Sums = CentreSums;
    std::vector<Sums> sums;
    std::uint64_t pass_position = 0;
    bool pass_open = false;
    bool changed = false;
    std::uint64_t iterations = 0;
    bool converged = false;
    // With a pool, every pass worked out at once at the first pass: what
    // the passes end with depends on the picks and seeds alone, never on
    // the budget. The steps still pay pass by pass, and the centres and
    // labels are taken once the last pass is paid for.
    struct Settled {
        std::uint64_t passes = 0;  // the passes there are in all
        bool converged = false;
        std::vector<core::Oklab> colours;
        std::vector<std::uint8_t> labels;
    };
    std::optional<Settled> settled;
    // With a pool, the adjusted picks and the seeds found at once as the
    // choice starts (the passes going to `settled`); the steps take them as
    // they pay.
    struct Ahead {
        core::UnfilledList<core::Oklab> adjusted;
        std::vector<core::Oklab> seeds;
    };
    std::optional<Ahead> ahead;
};

struct ImageColours {
    ColourKey key;
    SharedPalette table;
};

ColourKey colour_key(const ImageColourKey& key);
// A choice in phase 0 with nothing adjusted.
ColourChoice fresh_colour_choice(const ColourKey& key);

ColourPick pick_neighbourhood(const SampleGrid& samples, std::uint64_t index);
// pick_neighbourhood of each index, into out.
void pick_neighbourhoods(const SampleGrid& samples, std::span<const std::uint64_t> indices, std::span<ColourPick> out);

bool run_colour_task(Engine& engine, WorkBudget& budget);

// Work units the choice still needs, from the number of gathered picks.
std::uint64_t colour_choice_work(const ColourChoice& choice, std::uint64_t picks);

}  // namespace quillmere::convert
