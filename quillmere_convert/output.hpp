#pragma once
// Selections turned into cells of the drawing: the colour-table indices of
// the shades mapped to palette ids, with the colours the palette lacks
// appended after it.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "quillmere_core/colour.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_convert/select.hpp"

namespace quillmere::convert {

// Every id up to the one a cell cannot store; the palette may not grow past it.
inline constexpr std::uint64_t max_palette_length = std::uint64_t{core::max_cell_color} + 1;

// Per colour-table index, its palette id when a cell uses it.
using ColourMapping = std::vector<std::optional<core::ColorId>>;

struct ResultColours {
    std::vector<core::Rgb> new_colours;
    ColourMapping mapping;
};

struct ConvertedOutput {
    std::vector<core::Rgb> new_colours;
    std::vector<core::Grid> grids;  // one per selection
};

// The id of a colour appended after `appended` others to a palette of this
// length; UnknownColor with that id when no cell could store it.
std::expected<core::ColorId, core::DocumentError> appended_colour_id(std::uint64_t palette_length,
                                                                     std::uint64_t appended);

// Refused with UnknownColor, naming the first id that could not be stored,
// when the palette would grow past its limit.
std::expected<ResultColours, core::DocumentError> map_result_colours(std::span<const FrameShades> selections,
                                                                     std::span<const core::Rgb> colours,
                                                                     std::span<const core::Rgb> palette,
                                                                     core::WorkerPool* pool = nullptr);

// The cells shared out over the pool when one is given.
std::expected<ConvertedOutput, core::DocumentError> output_grid(std::span<const FrameShades> selections,
                                                                std::span<const core::Rgb> colours,
                                                                std::span<const core::Rgb> palette,
                                                                core::WorkerPool* pool = nullptr);

// Only the colours an apply would add.
std::expected<std::vector<core::Rgb>, core::DocumentError> write_output(std::span<const FrameShades> selections,
                                                                        std::span<const core::Rgb> colours,
                                                                        std::span<const core::Rgb> palette);

}  // namespace quillmere::convert
