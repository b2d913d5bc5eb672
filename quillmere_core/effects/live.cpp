/*
 * Works out how live effects displace cells at a frame and builds the moved grid. Wave, jitter and
 * scatter each have a function from a position to a CellOffset, and move_cells picks one and hands
 * it to one of two grid movers. A wave also needs the sum of its speed over all earlier frames,
 * which the caller gets from wave_phase_sum or a WavePhaseMemo and passes in. Trails are separate:
 * fill_trails fills empty cells from earlier grids. Offsets come from integer arithmetic and
 * seeded hashes, so equal inputs give equal pictures.
 */
#include "quillmere_core/effects/live.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <vector>

#include "quillmere_core/numbers.hpp"

namespace quillmere::core {

// wave_offset reads this with an index from 0 to 255 and divides by 1024, so an entry of 1024
// stands for the full amplitude.
const std::array<std::int16_t, 256> SIN256 = {
    0, 25, 50, 75, 100, 125, 150, 175, 200, 224, 249, 273, 297, 321, 345, 369,
    392, 415, 438, 460, 483, 505, 526, 548, 569, 590, 610, 630, 650, 669, 688, 706,
    724, 742, 759, 775, 792, 807, 822, 837, 851, 865, 878, 891, 903, 915, 926, 936,
    946, 955, 964, 972, 980, 987, 993, 999, 1004, 1009, 1013, 1016, 1019, 1021, 1023, 1024,
    1024, 1024, 1023, 1021, 1019, 1016, 1013, 1009, 1004, 999, 993, 987, 980, 972, 964, 955,
    946, 936, 926, 915, 903, 891, 878, 865, 851, 837, 822, 807, 792, 775, 759, 742,
    724, 706, 688, 669, 650, 630, 610, 590, 569, 548, 526, 505, 483, 460, 438, 415,
    392, 369, 345, 321, 297, 273, 249, 224, 200, 175, 150, 125, 100, 75, 50, 25,
    0, -25, -50, -75, -100, -125, -150, -175, -200, -224, -249, -273, -297, -321, -345, -369,
    -392, -415, -438, -460, -483, -505, -526, -548, -569, -590, -610, -630, -650, -669, -688, -706,
    -724, -742, -759, -775, -792, -807, -822, -837, -851, -865, -878, -891, -903, -915, -926, -936,
    -946, -955, -964, -972, -980, -987, -993, -999, -1004, -1009, -1013, -1016, -1019, -1021, -1023, -1024,
    -1024, -1024, -1023, -1021, -1019, -1016, -1013, -1009, -1004, -999, -993, -987, -980, -972, -964, -955,
    -946, -936, -926, -915, -903, -891, -878, -865, -851, -837, -822, -807, -792, -775, -759, -742,
    -724, -706, -688, -669, -650, -630, -610, -590, -569, -548, -526, -505, -483, -460, -438, -415,
    -392, -369, -345, -321, -297, -273, -249, -224, -200, -175, -150, -125, -100, -75, -50, -25,
};

namespace {

// Positions of each kind's parameters, used alike for its values, its tracks and its descriptors,
// so they must follow the descriptors' order.
constexpr std::size_t wave_direction = 0;
constexpr std::size_t wave_amplitude = 1;
constexpr std::size_t wave_wavelength = 2;
constexpr std::size_t wave_speed = 3;
constexpr std::size_t jitter_unit = 0;
constexpr std::size_t jitter_amount = 1;
constexpr std::size_t jitter_hold = 2;
constexpr std::size_t jitter_seed = 3;
constexpr std::size_t scatter_amount = 0;
constexpr std::size_t scatter_distance = 1;
constexpr std::size_t scatter_direction = 2;
constexpr std::size_t scatter_seed = 3;

// Option numbers of the choice parameters. The options without a constant are the fall-through
// cases: wave by columns, jitter by single cells and scatter to the right.
constexpr std::uint8_t wave_rows = 0;
constexpr std::uint8_t jitter_layer = 0;
constexpr std::uint8_t jitter_rows = 1;
constexpr std::uint8_t scatter_all = 0;
constexpr std::uint8_t scatter_up = 1;
constexpr std::uint8_t scatter_down = 2;
constexpr std::uint8_t scatter_left = 3;

std::int32_t int_param_at(const EffectInstance& effect, std::size_t row, std::uint64_t frame) {
    const std::optional<ParamValue> value = effect_param_at(effect, row, frame);
    // A missing or non-integer value reads as 0, which for an amount or amplitude means no
    // movement and for a speed no advance.
    if (!value) return 0;
    const auto* i = std::get_if<std::int32_t>(&*value);
    return i ? *i : 0;
}

std::int32_t to_i32(std::int64_t v) {
    // Clamping keeps a huge offset huge and on its own side; a plain cast could wrap it back into
    // the grid.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A wave's Speed over the frames first..end-1.
std::int64_t speed_sum(const EffectInstance& wave, std::uint64_t first, std::uint64_t end) {
    if (first >= end) return 0;
    auto stretch = [&](std::uint64_t from, std::uint64_t to) {
        // The count is capped before the cast because an unsigned distance between frames may not
        // fit a signed 64-bit number.
        const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(
            to - from, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
        return saturating_mul<std::int64_t>(count, int_param_at(wave, wave_speed, from));
    };
    if (wave.tracks.size() <= wave_speed || wave.tracks[wave_speed].keys.empty()) {
        return stretch(first, end);
    }
    const ParamDescriptor& d = effect_params(EffectKind::Wave)[wave_speed];
    const std::vector<ParamKey>& keys = wave.tracks[wave_speed].keys;
    auto key_number = [&](const ParamKey& key) {
        const auto* i = std::get_if<std::int32_t>(&key.value);
        return i ? *i : d.min;
    };
    std::int64_t sum = 0;
    std::uint64_t f = first;
    while (f < end) {
        std::uint64_t to = end;
        bool constant = true;
        if (f <= keys.front().frame) {
            // The first key's value also holds before that key, so this stretch runs through the
            // key's own frame.
            to = std::min(end, keys.front().frame + 1);
        } else if (f >= keys.back().frame) {
            to = end;
        } else {
            // Here f lies strictly between the first and last key, so with keys sorted by frame
            // there is a key on either side.
            const std::size_t at = key_insert_point(keys, f);
            if (keys[at].frame == f) {
                to = f + 1;  // on a key: its own value
            } else {
                const ParamKey& k0 = keys[at - 1];
                const ParamKey& k1 = keys[at];
                to = std::min(end, k1.frame);
                // Between two keys the value holds unless it eases from one
                // number to another.
                constant = d.stepped || k0.easing != easing_bezier || key_number(k0) == key_number(k1);
            }
        }
        if (constant) {
            sum = saturating_add(sum, stretch(f, to));
        } else {
            // An eased value differs from frame to frame, so each one is evaluated; long eased
            // stretches are the costly case that WavePhaseMemo shortens.
            for (std::uint64_t g = f; g < to; ++g) {
                sum = saturating_add<std::int64_t>(sum, int_param_at(wave, wave_speed, g));
            }
        }
        f = to;
    }
    return sum;
}

// A new grid of the same size with every filled cell moved by offset(x, y);
// a later cell landing on an earlier one replaces it.
template <class Offset>
Grid move_by(const Grid& grid, Offset offset) {
    const std::int64_t width = grid.width();
    const std::int64_t height = grid.height();
    const std::span<const Cell> in = grid.cells();
    std::vector<Cell> out(in.size());
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            const Cell& cell = in[static_cast<std::size_t>(y * width + x)];
            if (!cell.is_filled()) continue;
            const CellOffset d = offset(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            // The sum saturates because an offset may be as large as a 32-bit number allows;
            // overflow would be undefined.
            const std::int64_t tx =
                saturating_add<std::int32_t>(static_cast<std::int32_t>(x), d.dx);
            const std::int64_t ty =
                saturating_add<std::int32_t>(static_cast<std::int32_t>(y), d.dy);
            // Cells pushed over an edge are dropped and do not come back in on the other side.
            if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            out[static_cast<std::size_t>(ty * width + tx)] = cell;
        }
    }
    return grid_from_cells(grid.width(), grid.height(), std::move(out));
}

// move_by for an offset that holds along each row and keeps cells in their
// row: no two cells land on one place, so each row lands shifted whole
// (empty cells on empty ones) in one copy.
Grid shift_rows(const Grid& grid, std::span<const CellOffset> by_row) {
    const std::int64_t width = grid.width();
    const std::span<const Cell> in = grid.cells();
    std::vector<Cell> out(in.size());
    for (std::size_t y = 0; y < grid.height(); ++y) {
        // Just dx is read, so callers must pass one entry per row with a dy of 0.
        const std::int64_t dx = by_row[y].dx;
        // A shift of a full width or more leaves the row empty. Skipping it also keeps the range
        // below from ending before it starts.
        if (dx <= -width || dx >= width) continue;
        // The source range is cut so that the copy stays in its row. With width 10, a dx of 3
        // copies cells 0 to 6 to 3 to 9, and a dx of -3 copies cells 3 to 9 to 0 to 6.
        const std::int64_t from = std::max<std::int64_t>(0, -dx);
        const std::int64_t to = std::min(width, width - dx);
        const auto row = static_cast<std::ptrdiff_t>(y) * width;
        std::copy(in.begin() + row + from, in.begin() + row + to, out.begin() + row + from + dx);
    }
    return grid_from_cells(grid.width(), grid.height(), std::move(out));
}

}  // namespace

// Folds one value into a running hash. The order of the steps counts, so x then y differs from y
// then x. The unsigned arithmetic wraps by definition, which keeps results the same everywhere.
std::uint32_t hash_step(std::uint32_t h, std::uint32_t v) {
    return (std::rotl((h ^ v) * 0x85EBCA6Bu, 13) ^ (h >> 15)) * 0xC2B2AE35u;
}

std::uint32_t fmix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Turns a hash state into a draw from -1000 to 1000, read as thousandths. Different k give
// separate draws from one state: jitter takes 0 and 1, scatter 2 and 3.
std::int32_t hash_draw(std::uint32_t s, std::uint32_t k) {
    return static_cast<std::int32_t>(fmix(hash_step(s, k)) % 2001u) - 1000;
}

std::uint32_t seed_state(std::int32_t seed) {
    return hash_step(0x9E3779B9u, static_cast<std::uint32_t>(seed));
}

// Amplitude 4, wavelength 20, phase 0 and row 5 give 500 * 256 / 2000 = 64, where the table holds
// 1024, so the row moves by 4. The phase is in hundredths of a cell: a sum of 100 carries the
// pattern one row or column on.
CellOffset wave_offset(std::uint8_t direction, std::int32_t amplitude, std::int32_t wavelength,
                       std::int64_t phase_sum, std::int32_t x, std::int32_t y) {
    const std::int64_t p = direction == wave_rows ? y : x;
    // A wavelength below 2 counts as 1, which also keeps the divisor from being zero.
    const std::int64_t w = wavelength < 2 ? 1 : wavelength;
    // Saturated sums only come from frames no drawing has; keep them defined.
    const std::int64_t minus_phase = phase_sum == std::numeric_limits<std::int64_t>::min()
                                         ? std::numeric_limits<std::int64_t>::max()
                                         : -phase_sum;
    const std::int64_t shifted =
        saturating_mul<std::int64_t>(saturating_add<std::int64_t>(p * 100, minus_phase), 256);
    // Floor division and modulo keep the index within 0 to 255 when the phase has made the
    // position negative; C++'s own operators could give a negative index.
    const std::int64_t i = floor_mod<std::int64_t>(floor_div<std::int64_t>(shifted, w * 100), 256);
    // Rounding halves away from zero makes the swing equally wide on both sides.
    const std::int32_t d = to_i32(div_round_half_away<std::int64_t>(
        std::int64_t{amplitude} * SIN256[static_cast<std::size_t>(i)], 1024));
    return direction == wave_rows ? CellOffset{d, 0} : CellOffset{0, d};
}

CellOffset jitter_offset(std::uint8_t unit, std::int32_t amount, std::int32_t hold,
                         std::int32_t seed, std::uint64_t frame, std::int32_t x, std::int32_t y) {
    const std::uint64_t steps = static_cast<std::uint64_t>(hold < 1 ? 1 : hold);
    // With a hold of 3, frames 0 to 2 share step 0 and frame 3 starts step 1, so the offset stays
    // put for three frames. A hold below 1 counts as 1, which avoids dividing by zero.
    const auto t = static_cast<std::uint32_t>(frame / steps);
    // Zeroing a coordinate makes all cells that differ just in it draw the same offset: both for
    // the whole layer, x alone for rows.
    const std::uint32_t cx = unit == jitter_layer || unit == jitter_rows ? 0 : static_cast<std::uint32_t>(x);
    const std::uint32_t cy = unit == jitter_layer ? 0 : static_cast<std::uint32_t>(y);
    const std::uint32_t s4 = hash_step(hash_step(hash_step(seed_state(seed), cx), cy), t);
    // The draw scales the amount: 500 with an amount of 3 is 1.5 and rounds to 2, and -500 gives
    // -2.
    const std::int32_t dx = to_i32(
        div_round_half_away<std::int64_t>(std::int64_t{hash_draw(s4, 0)} * amount, 1000));
    const std::int32_t dy = to_i32(
        div_round_half_away<std::int64_t>(std::int64_t{hash_draw(s4, 1)} * amount, 1000));
    // Rows get no vertical part, which shift_rows depends on.
    return CellOffset{dx, unit == jitter_rows ? 0 : dy};
}

CellOffset scatter_offset(std::int32_t amount, std::int32_t distance, std::uint8_t direction,
                          std::int32_t seed, std::int32_t x, std::int32_t y) {
    // The frame is not part of the hash, so with unchanged values a cell keeps its offset from
    // frame to frame. The last step takes a constant 0 where jitter puts its time step.
    const std::uint32_t s4 = hash_step(
        hash_step(hash_step(seed_state(seed), static_cast<std::uint32_t>(x)),
                  static_cast<std::uint32_t>(y)),
        0);
    const std::int64_t u = hash_draw(s4, 2);
    const std::int64_t v = hash_draw(s4, 3);
    // The amount acts as a percentage and the draw as thousandths, hence the division by 100000:
    // distance 10, amount 50 and a draw of 600 give 600 * 500 / 100000 = 3.
    const std::int64_t reach = std::int64_t{distance} * amount;
    if (direction == scatter_all) {
        return CellOffset{to_i32(div_round_half_away<std::int64_t>(u * reach, 100000)),
                          to_i32(div_round_half_away<std::int64_t>(v * reach, 100000))};
    }
    const bool vertical = direction == scatter_up || direction == scatter_down;
    // Drops the sign, since the direction decides it, and maps 0 to 1000 onto 1 to 1000, so a draw
    // of 0 still counts as 1. Rounding can nevertheless bring a short reach down to no movement.
    const std::int64_t m = std::llabs(vertical ? v : u) * 999 / 1000 + 1;
    const std::int32_t e = to_i32(div_round_half_away<std::int64_t>(m * reach, 100000));
    if (direction == scatter_up) return CellOffset{0, -e};
    if (direction == scatter_down) return CellOffset{0, e};
    if (direction == scatter_left) return CellOffset{-e, 0};
    return CellOffset{e, 0};
}

// Tells whether the effect counts as moving at this frame; for wave, jitter and scatter a zero
// amplitude or amount means no, matching the early returns in move_cells.
bool effect_moves_at(const EffectInstance& effect, std::uint64_t frame) {
    if (!effect.enabled) return false;
    switch (effect.kind) {
        case EffectKind::Trails:
            return true;
        case EffectKind::Wave:
            return int_param_at(effect, wave_amplitude, frame) != 0;
        case EffectKind::Jitter:
            return int_param_at(effect, jitter_amount, frame) != 0;
        case EffectKind::Scatter:
            return int_param_at(effect, scatter_amount, frame) != 0;
        default:
            return false;
    }
}

std::int64_t wave_phase_sum(const EffectInstance& wave, std::uint64_t frame) {
    // The frame itself is left out, so a wave starts at phase 0 on frame 0.
    return speed_sum(wave, 0, frame);
}

// Continues from the nearest known sum at or before the frame: with a checkpoint at 100, asking
// for 103 adds just frames 100 to 102. Checkpoints are valid for one speed track, so a different
// track clears them.
std::int64_t WavePhaseMemo::sum(const EffectInstance& wave, std::uint64_t frame) {
    const ParamTrack* speed = wave.tracks.size() > wave_speed ? &wave.tracks[wave_speed] : nullptr;
    const bool same = primed_ && (speed ? speed_ && track_eq(*speed, *speed_) : !speed_);
    if (!same) {
        primed_ = true;
        // Keeps a copy of the track and not a pointer, so that a later edit to the wave shows up
        // in the comparison.
        speed_ = speed ? std::optional<ParamTrack>(*speed) : std::nullopt;
        checkpoints_.clear();
    }
    std::uint64_t from = 0;
    std::int64_t total = 0;
    // upper_bound finds the first checkpoint after the frame, so the one before it, if there is
    // one, is at or before the frame.
    if (auto after = checkpoints_.upper_bound(frame); after != checkpoints_.begin()) {
        const auto& [at, known] = *std::prev(after);
        from = at;
        total = known;
    }
    total = saturating_add(total, speed_sum(wave, from, frame));
    checkpoints_[frame] = total;
    if (checkpoints_.size() > max_checkpoints) {
        // Drop the checkpoint farthest from where compositions are now.
        auto farthest = checkpoints_.begin();
        // The checkpoint for this frame was stored just above, so the first key is at most frame
        // and the last at least frame; neither unsigned subtraction can wrap.
        const std::uint64_t low = frame - checkpoints_.begin()->first;
        const std::uint64_t high = std::prev(checkpoints_.end())->first - frame;
        if (high > low) farthest = std::prev(checkpoints_.end());
        checkpoints_.erase(farthest);
    }
    return total;
}

// Returns the grid as it is when the values belong to another kind, the amount or amplitude is 0,
// or the kind does not move cells. The phase sum matters to wave alone and the frame to jitter
// alone.
Grid move_cells(EffectKind kind, const EffectValues& values, std::uint64_t frame,
                std::int64_t phase_sum, const Grid& grid) {
    if (values.kind != kind) return grid;
    switch (kind) {
        case EffectKind::Wave: {
            const std::uint8_t direction = effect_choice_at(values, wave_direction);
            const std::int32_t amplitude = effect_int_at(values, wave_amplitude);
            const std::int32_t wavelength = effect_int_at(values, wave_wavelength);
            if (amplitude == 0) return grid;
            // One offset per row (rows) or per column (columns).
            const std::uint32_t count = direction == wave_rows ? grid.height() : grid.width();
            std::vector<CellOffset> by_place(count);
            for (std::uint32_t p = 0; p < count; ++p) {
                const auto at = static_cast<std::int32_t>(p);
                // The place is passed as both x and y because wave_offset reads just the one its
                // direction calls for.
                by_place[p] = wave_offset(direction, amplitude, wavelength, phase_sum, at, at);
            }
            if (direction == wave_rows) return shift_rows(grid, by_place);
            return move_by(grid, [&](std::int32_t x, std::int32_t y) {
                return by_place[static_cast<std::size_t>(direction == wave_rows ? y : x)];
            });
        }
        case EffectKind::Jitter: {
            const std::uint8_t unit = effect_choice_at(values, jitter_unit);
            const std::int32_t amount = effect_int_at(values, jitter_amount);
            const std::int32_t hold = effect_int_at(values, jitter_hold);
            const std::int32_t seed = effect_int_at(values, jitter_seed);
            if (amount == 0) return grid;
            if (unit == jitter_layer) {
                // The layer moves as one piece, so a single draw serves all cells.
                const CellOffset d = jitter_offset(unit, amount, hold, seed, frame, 0, 0);
                return move_by(grid, [&](std::int32_t, std::int32_t) { return d; });
            }
            if (unit == jitter_rows) {
                std::vector<CellOffset> by_row(grid.height());
                for (std::uint32_t y = 0; y < grid.height(); ++y) {
                    by_row[y] = jitter_offset(unit, amount, hold, seed, frame, 0,
                                              static_cast<std::int32_t>(y));
                }
                return shift_rows(grid, by_row);
            }
            // Neighbouring cells draw separately and may land on the same place, so this needs
            // move_by and its rule for collisions.
            return move_by(grid, [&](std::int32_t x, std::int32_t y) {
                return jitter_offset(unit, amount, hold, seed, frame, x, y);
            });
        }
        case EffectKind::Scatter: {
            const std::int32_t amount = effect_int_at(values, scatter_amount);
            const std::int32_t distance = effect_int_at(values, scatter_distance);
            const std::uint8_t direction = effect_choice_at(values, scatter_direction);
            const std::int32_t seed = effect_int_at(values, scatter_seed);
            if (amount == 0) return grid;
            return move_by(grid, [&](std::int32_t x, std::int32_t y) {
                return scatter_offset(amount, distance, direction, seed, x, y);
            });
        }
        default:
            return grid;
    }
}

// Puts older pictures behind the current one: filled cells stay, and an empty one looks back
// through earlier, where entry 0 has age 1. The cells are matched by index, so each earlier grid
// must have this grid's size.
Grid fill_trails(const Grid& grid, std::span<const Grid> earlier, std::int32_t length,
                 std::uint8_t fade) {
    if (earlier.empty()) return grid;
    const std::uint32_t width = grid.width();
    const std::span<const Cell> in = grid.cells();
    std::vector<Cell> out(in.begin(), in.end());
    bool wrote = false;
    const std::int64_t weight = std::int64_t{length} + 1;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].is_filled()) continue;
        const std::size_t x = width == 0 ? 0 : i % width;
        const std::size_t y = width == 0 ? 0 : i / width;
        for (std::size_t age = 1; age <= earlier.size(); ++age) {
            const Cell& old = earlier[age - 1].cells()[i];
            if (!old.is_filled()) continue;
            // The dither test thins out older cells. With length 4 the weight is 5, so age 1 needs
            // a dither value of at least 4 (4 * 5 >= 16) and age 4 one of at least 13 (13 * 5 >=
            // 64). A solid fade skips the test.
            const bool shown = fade == trails_solid ||
                               ordered_dither[y % 4][x % 4] * weight >= 16 * static_cast<std::int64_t>(age);
            if (shown) {
                out[i] = old;
                wrote = true;
            }
            // The first filled cell found settles the matter even when the dither hides it, so a
            // still older one does not show through the gap.
            break;
        }
    }
    if (!wrote) return grid;
    return grid_from_cells(grid.width(), grid.height(), std::move(out));
}

}  // namespace quillmere::core
