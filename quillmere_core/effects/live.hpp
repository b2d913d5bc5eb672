#pragma once
// The live effects that move cells: wave, jitter and scatter, and the fill
// step of trails. Their offsets come from integer formulas and an integer
// hash of the seed, the cell and the time step, so every composition of a
// drawing moves the same cells the same way on every machine.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "quillmere_core/effects.hpp"
#include "quillmere_core/grid.hpp"

namespace quillmere::core {

// round(1024 x sin(2 pi i / 256)).
extern const std::array<std::int16_t, 256> SIN256;

// Wrapping 32-bit arithmetic throughout.
std::uint32_t hash_step(std::uint32_t h, std::uint32_t v);
// The MurmurHash3 32-bit finaliser.
std::uint32_t fmix(std::uint32_t h);
// A value in -1000..1000.
std::int32_t hash_draw(std::uint32_t s, std::uint32_t k);
// S0 of an effect's Seed.
std::uint32_t seed_state(std::int32_t seed);

struct CellOffset {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    friend bool operator==(const CellOffset&, const CellOffset&) = default;
};

// Direction: 0 rows, 1 columns. The phase sum is in hundredths of a cell.
CellOffset wave_offset(std::uint8_t direction, std::int32_t amplitude, std::int32_t wavelength,
                       std::int64_t phase_sum, std::int32_t x, std::int32_t y);
// Unit: 0 layer, 1 rows, 2 cells.
CellOffset jitter_offset(std::uint8_t unit, std::int32_t amount, std::int32_t hold,
                         std::int32_t seed, std::uint64_t frame, std::int32_t x, std::int32_t y);
// Direction: 0 all, 1 up, 2 down, 3 left, 4 right.
CellOffset scatter_offset(std::int32_t amount, std::int32_t distance, std::uint8_t direction,
                          std::int32_t seed, std::int32_t x, std::int32_t y);

// Enabled, live, and moving cells at the frame: trails always; wave, jitter
// and scatter when their amplitude or amount is not 0.
bool effect_moves_at(const EffectInstance& effect, std::uint64_t frame);

// The sum of a wave's Speed over the frames 0 to frame - 1. Stretches where
// the Speed holds still are summed by multiplication, so only frames between
// two eased keys of different values are read one by one.
std::int64_t wave_phase_sum(const EffectInstance& wave, std::uint64_t frame);

// Remembers phase sums of one wave at a few frames, so that a run of
// compositions (an export, playback) reads each eased frame about once. It
// checks the Speed track on every use and starts over when it changed.
class WavePhaseMemo {
public:
    static constexpr std::size_t max_checkpoints = 64;
    std::int64_t sum(const EffectInstance& wave, std::uint64_t frame);

private:
    bool primed_ = false;
    std::optional<ParamTrack> speed_;  // none: the wave has no Speed track
    std::map<std::uint64_t, std::int64_t> checkpoints_;
};

// A new grid with every filled cell moved by the effect; the grid itself
// when the effect moves nothing. Kind wave, jitter or scatter.
Grid move_cells(EffectKind kind, const EffectValues& values, std::uint64_t frame,
                std::int64_t phase_sum, const Grid& grid);

// Fade: 0 solid, 1 thin out.
inline constexpr std::uint8_t trails_solid = 0;
inline constexpr std::uint8_t trails_thin_out = 1;

// Fills the empty cells of the grid from the earlier grids, earlier[0]
// being age 1; every earlier grid has the grid's size.
Grid fill_trails(const Grid& grid, std::span<const Grid> earlier, std::int32_t length,
                 std::uint8_t fade);

}  // namespace quillmere::core
