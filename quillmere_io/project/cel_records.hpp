#pragma once
// The cel records of the project file: a "cel" record with its rows of cell
// tokens, or a "same" line for a slot that shows the cel of the frame before.
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_io/tokeniser.hpp"

namespace quillmere::io {

struct CelBeingRead;
struct RowBatch;

// The rows one step handed to the pool, checked by the next step. Dropping
// them waits for them: they read the text and write the cells.
class RowsInFlight {
public:
    RowsInFlight() = default;
    RowsInFlight(RowsInFlight&& other) noexcept = default;
    RowsInFlight& operator=(RowsInFlight&& other) noexcept;
    ~RowsInFlight();

    explicit operator bool() const { return batch_ != nullptr; }
    std::size_t text_bytes() const;
    std::size_t first_offset() const;  // where in the text its rows begin
    std::size_t rows() const;
    void start(std::shared_ptr<RowBatch> batch, core::WorkerPool* pool);
    // Waits for the rows, helping with those not begun; a piece's failure
    // is raised here as this thread's own.
    std::shared_ptr<RowBatch> finish();

private:
    void wait();
    std::shared_ptr<RowBatch> batch_;
};

// The cels read so far and the record in progress.
struct CelProgress {
    std::vector<std::uint32_t> slots;  // frame x layers + layer
    std::vector<core::Grid> cels;
    std::uint32_t cels_begun = 0;  // "cel" records met
    // The "cel" record whose rows are not all met yet.
    std::shared_ptr<CelBeingRead> unfinished;
    // Which glyph identifiers the font holds, made once for the whole section.
    std::shared_ptr<const std::vector<std::uint64_t>> glyph_bits;
    // Rows gathered by earlier steps and not yet handed to the pool.
    std::shared_ptr<RowBatch> gathering;
    // The batches handed to the pool and not yet checked, oldest first;
    // last, so that they end first.
    std::deque<RowsInFlight> in_flight;
};

// Where the text still read by the rows of the progress begins: none before
// it is looked at again. `next` is where the reading of lines has come to.
std::size_t first_text_in_use(const CelProgress& progress, std::size_t next);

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

// How rows of plain tokens are decoded: both ways give the same cells and
// the same errors; the vector way only where the processor has it.
enum class TokenDecoder { Plain, Vector };
TokenDecoder fastest_token_decoder();

// Rows of a cel, one after the other from `line` on, each of `width` tokens
// into its part of `cells`, read with the decoder given as read_cel_records
// reads them; `readable_end` is where the text holding them ends. The
// first fault in line order.
std::optional<FormatError> read_cel_rows(std::span<const std::string_view> rows, const char* readable_end,
                                         std::uint64_t line, std::uint32_t width, std::span<core::Cell> cells,
                                         const core::Font& font, std::uint64_t palette_size, TokenDecoder decoder);

// Frames outer, layers inner; "same" where a slot repeats the frame before's.
// Formatted over the pool when there is one, into the same bytes.
void write_cel_records(std::string& out, const core::Document& document, core::WorkerPool* pool = nullptr);

}  // namespace quillmere::io
