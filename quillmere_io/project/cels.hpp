#pragma once
// The cel records of the project file: a "cel" record with its rows of cell
// tokens, or a "same" line for a slot that shows the cel of the frame before.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_io/text.hpp"

namespace quillmere::io {

// The cels read so far and the record in progress.
struct CelProgress {
    std::vector<std::uint32_t> slots;  // frame x layers + layer
    std::vector<core::Grid> cels;
    // The cells of a "cel" record between its rows, row-major; those of the
    // rows not read yet hold no value.
    std::optional<core::FreshCells> cells_in_progress;
    std::uint32_t next_row = 0;
    std::uint64_t filled = 0;  // of the record in progress
    // Which glyph identifiers the font holds, made once for the whole section.
    std::vector<std::uint64_t> glyph_bits;
    bool glyph_bits_ready = false;
};

struct CelSection {
    std::uint64_t layers = 0;
    std::uint64_t frames = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t version = 0;
    const core::Font* font = nullptr;
    std::uint64_t palette_size = 0;
};

// Reads records until every slot is filled or a stop point is past the limit;
// the rows of a record are read over the pool when there is one.
std::expected<StepStatus, FormatError> read_cel_records(CelProgress& progress, const CelSection& section,
                                                        TextLines& lines, std::size_t byte_limit,
                                                        core::WorkerPool* pool = nullptr);

void append_cell_token(std::string& out, const core::Cell& cell);

// Frames outer, layers inner; "same" where a slot repeats the frame before's.
// Formatted over the pool when there is one, into the same bytes.
void write_cel_records(std::string& out, const core::Document& document, core::WorkerPool* pool = nullptr);

}  // namespace quillmere::io
