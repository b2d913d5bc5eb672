#include "quillmere_io/project/cel_records.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <utility>

#include "quillmere_core/large_pages.hpp"
#include "quillmere_io/project/cel_tokens.hpp"

namespace quillmere::io {
namespace {

using cel_tokens::GlyphCheck;
using cel_tokens::glyph_bit_set;
using cel_tokens::read_row;

// The record line of slot (layer, frame): a "same" line is done at once.
std::expected<bool, FormatError> read_record_line(CelProgress& progress, const CelSection& section,
                                                  TextLines& lines, std::uint64_t layer, std::uint64_t frame) {
    const auto next = peek_line(lines);
    const bool same = next && first_token_is(*next, "same");
    auto values = expect_keyword(lines, same ? "same" : "cel", 2);
    if (!values) return std::unexpected(values.error());
    const std::uint64_t line = current_line(lines);
    auto read_layer = read_u64_token(line, (*values)[0]);
    if (!read_layer) return std::unexpected(read_layer.error());
    auto read_frame = read_u64_token(line, (*values)[1]);
    if (!read_frame) return std::unexpected(read_frame.error());
    const bool in_place = *read_layer == layer && *read_frame == frame;
    if (!in_place || (same && (frame == 0 || section.version < 5))) {
        return std::unexpected(error_at(line, ErrorMessage::file_expected_cel(layer, frame)));
    }
    if (same) {
        progress.slots.push_back(progress.slots[(frame - 1) * section.layers + layer]);
        return true;
    }
    return false;
}

struct RowToRead {
    std::string_view text;
    std::uint64_t line = 0;
    CelBeingRead* cel = nullptr;
    std::uint32_t y = 0;
    core::Cell* cells = nullptr;  // the row's first, once the cel has its cells
};

}  // namespace

// A "cel" record: its cells and how far its rows got. Only the reading
// thread touches it; the pool writes its cells through the rows, each
// thread bringing in the pages of the rows it is about to write.
struct CelBeingRead {
    // Not cleared (every row is written before the cel is made, and a failed
    // read drops them), in large pages where the system gives them: millions
    // of cells written for the first time cost a page fault each 4 KiB
    // otherwise.
    core::FreshCells cells;
    core::LargePagesOnDemand pages;
    std::uint64_t filled = 0;
    std::uint32_t rows = 0;  // met so far
};

// One step's rows, read in pieces by whichever threads come first.
struct RowBatch {
    std::vector<RowToRead> rows;
    // The cels its rows go to, in order; the first `complete` have all their
    // rows in this batch or the ones before.
    std::vector<std::shared_ptr<CelBeingRead>> cels;
    std::size_t complete = 0;
    std::size_t first_fresh = 0;  // the cels begun in this batch
    std::size_t first_offset = 0;  // where in the text its gathering began
    std::vector<std::optional<FormatError>> errors;
    std::vector<std::uint32_t> filled;

    CelSection section;
    std::shared_ptr<const std::vector<std::uint64_t>> glyph_bits;
    const char* readable_end = nullptr;
    std::size_t rows_a_piece = 8;
    std::size_t pieces = 0;
    std::size_t text_bytes = 0;  // from the first row's start to the last's end
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;  // guards failure, and wakes the waiter for the last piece
    std::condition_variable finished;
    std::exception_ptr failure;  // the first piece's that failed, raised by the waiter

    void work() {
        const GlyphCheck glyphs{section.font, glyph_bits.get()};
        const TokenDecoder decoder = fastest_token_decoder();
        for (;;) {
            const std::size_t piece = next.fetch_add(1, std::memory_order_relaxed);
            if (piece >= pieces) return;
            const std::size_t end = std::min(rows.size(), (piece + 1) * rows_a_piece);
            const std::exception_ptr error = core::run_caught([&] {
                for (std::size_t i = piece * rows_a_piece; i < end; ++i) {
                    const RowToRead& row = rows[i];
                    row.cel->pages.ready(row.cells, row.cells + section.width);
                    errors[i] = read_row(row.text, readable_end, row.line, {row.cells, section.width}, section,
                                         glyphs, decoder, filled[i]);
                }
            });
            if (error) {
                std::lock_guard lock(mutex);
                if (!failure) failure = error;
            }
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) {
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }
};

RowsInFlight& RowsInFlight::operator=(RowsInFlight&& other) noexcept {
    if (this != &other) {
        wait();
        batch_ = std::move(other.batch_);
    }
    return *this;
}

RowsInFlight::~RowsInFlight() { wait(); }

void RowsInFlight::start(std::shared_ptr<RowBatch> batch, core::WorkerPool* pool) {
    wait();
    RowBatch& b = *batch;
    b.errors.resize(b.rows.size());
    b.filled.resize(b.rows.size());
    // Pieces small enough for every thread to take several: a thread held
    // up elsewhere then delays the batch less.
    b.rows_a_piece = pool ? std::clamp<std::size_t>(b.rows.size() / (4 * pool->size()), 1, 8) : 8;
    b.pieces = (b.rows.size() + b.rows_a_piece - 1) / b.rows_a_piece;
    batch_ = std::move(batch);
    if (!pool || pool->size() < 2) return;  // read when finished
    // The new cels' pages are brought in by the first threads free, ahead
    // of the rows: threads reaching a cel's first rows together would
    // otherwise wait for them one after another.
    for (std::size_t i = b.first_fresh; i < b.cels.size(); ++i) {
        const std::size_t pages = std::min<std::size_t>(b.cels[i]->pages.pages(), pool->size() - 1);
        for (std::size_t k = 0; k < pages; ++k) {
            pool->post([cel = b.cels[i]] {
                while (cel->pages.bring_in_unclaimed()) {
                }
            });
        }
    }
    if (b.pieces < 2) return;
    const std::size_t helpers = std::min<std::size_t>(pool->size() - 1, b.pieces);
    for (std::size_t i = 0; i < helpers; ++i) pool->post([held = batch_] { held->work(); });
}

std::size_t RowsInFlight::text_bytes() const { return batch_ ? batch_->text_bytes : 0; }
std::size_t RowsInFlight::first_offset() const { return batch_ ? batch_->first_offset : 0; }

std::size_t first_text_in_use(const CelProgress& progress, std::size_t next) {
    // Batches are in text order, the gathering after those in flight.
    std::size_t first = next;
    if (progress.gathering) first = std::min(first, progress.gathering->first_offset);
    if (!progress.in_flight.empty()) first = std::min(first, progress.in_flight.front().first_offset());
    return first;
}
std::size_t RowsInFlight::rows() const { return batch_ ? batch_->rows.size() : 0; }

void RowsInFlight::wait() {
    if (!batch_) return;
    RowBatch& b = *batch_;
    b.work();
    if (b.done.load(std::memory_order_acquire) != b.pieces) {
        std::unique_lock lock(b.mutex);
        b.finished.wait(lock, [&] { return b.done.load(std::memory_order_acquire) == b.pieces; });
    }
}

std::shared_ptr<RowBatch> RowsInFlight::finish() {
    wait();
    if (!batch_) return nullptr;
    std::shared_ptr<RowBatch> batch = std::move(batch_);
    std::exception_ptr failure;
    {
        std::lock_guard lock(batch->mutex);
        failure = batch->failure;
    }
    if (failure) core::raise_here(failure);
    return batch;
}

namespace {

// The first fault of a finished batch in line order; otherwise its filled
// counts go to their cels and the cels it ends become grids.
std::optional<FormatError> take_batch(CelProgress& progress, RowBatch& batch) {
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
        if (batch.errors[i]) return std::move(*batch.errors[i]);
        batch.rows[i].cel->filled += batch.filled[i];
    }
    const CelSection& section = batch.section;
    for (std::size_t i = 0; i < batch.complete; ++i) {
        CelBeingRead& cel = *batch.cels[i];
        progress.cels.push_back(
            core::grid_from_fresh_cells(section.width, section.height, std::move(cel.cells), cel.filled));
    }
    return std::nullopt;
}

// A read with a far limit (the whole text at once) hands its rows to the
// pool in pieces of this much text, so the pool starts on the first rows
// while the record lines after them are still being read.
constexpr std::size_t batch_bytes = std::size_t{8} << 20;
// How much text, and how many rows, the batches begun before the newest
// may hold unchecked (tiny rows cost more to hold than their text).
constexpr std::size_t bytes_in_flight = std::size_t{32} << 20;
constexpr std::size_t rows_in_flight = 16384;

// The rows up to `limit` and the cels they go to, added to the batch that
// earlier steps began gathering, or to a new one; a fault in a record line
// ends the gathering.
struct GatheredRows {
    std::shared_ptr<RowBatch> batch;
    std::optional<FormatError> ended;
};

GatheredRows gather_rows(CelProgress& progress, const CelSection& section, TextLines& lines, std::size_t limit) {
    const std::uint64_t slot_count = section.layers * section.frames;
    GatheredRows out;
    out.batch = std::move(progress.gathering);
    if (!out.batch) {
        out.batch = std::make_shared<RowBatch>();
        out.batch->section = section;
        out.batch->glyph_bits = progress.glyph_bits;
        out.batch->first_offset = next_line_offset(lines);
        if (progress.unfinished) out.batch->cels.push_back(std::move(progress.unfinished));
        out.batch->first_fresh = out.batch->cels.size();
    }
    RowBatch& batch = *out.batch;
    std::vector<std::shared_ptr<CelBeingRead>>& cels = batch.cels;
    const std::size_t first_fresh = cels.size();
    const std::size_t first_row = batch.rows.size();
    bool in_record = !cels.empty();
    for (;;) {
        if (in_record && cels.back()->rows == section.height) in_record = false;
        if (!in_record) {
            if (progress.slots.size() >= slot_count || limit_reached(lines, limit)) break;
            const std::uint64_t k = progress.slots.size();
            auto done = read_record_line(progress, section, lines, k % section.layers, k / section.layers);
            if (!done) {
                out.ended = std::move(done.error());
                break;
            }
            if (*done) continue;
            progress.slots.push_back(progress.cels_begun++);
            cels.push_back(std::make_shared<CelBeingRead>());
            in_record = true;
            continue;
        }
        if (limit_reached(lines, limit)) break;
        auto line = next_line(lines);
        if (!line) {
            out.ended = std::move(line.error());
            break;
        }
        batch.rows.push_back({*line, current_line(lines), cels.back().get(), cels.back()->rows++});
    }

    // Rows read past their end stop where the text in place ends.
    batch.readable_end = readable_end(lines);
    const std::size_t cel_cells = std::size_t{section.width} * section.height;
    for (std::size_t i = first_fresh; i < cels.size(); ++i) {
        CelBeingRead& cel = *cels[i];
        cel.cells = core::FreshCells(cel_cells);
        cel.pages = core::LargePagesOnDemand(cel.cells.data(), cel_cells * sizeof(core::Cell));
    }
    for (std::size_t i = first_row; i < batch.rows.size(); ++i) {
        RowToRead& row = batch.rows[i];
        row.cells = row.cel->cells.data() + std::size_t{row.y} * section.width;
    }
    if (!batch.rows.empty()) {
        batch.text_bytes = static_cast<std::size_t>(batch.rows.back().text.data() + batch.rows.back().text.size() -
                                                    batch.rows.front().text.data());
    }
    return out;
}

// The batch is handed to the pool: the cel whose rows go on past it is
// carried to the next.
void seal_batch(CelProgress& progress, RowBatch& batch, const CelSection& section) {
    batch.complete = batch.cels.size();
    if (!batch.cels.empty() && batch.cels.back()->rows < section.height) {
        progress.unfinished = batch.cels.back();
        --batch.complete;
    }
}

}  // namespace

// The record lines are read in order up to the byte limit and the rows
// they hold are gathered, over as many steps as it takes, into batches of
// about batch_bytes of text handed to the pool; the next batch checks them
// while the pool reads its own. The first fault in line order is the one
// reported, as if the rows had been read one by one.
std::expected<StepStatus, FormatError> read_cel_records(CelProgress& progress, const CelSection& section,
                                                        TextLines& lines, std::size_t byte_limit,
                                                        core::WorkerPool* pool) {
    const std::uint64_t slot_count = section.layers * section.frames;
    if (!progress.glyph_bits) {
        progress.glyph_bits = std::make_shared<const std::vector<std::uint64_t>>(glyph_bit_set(*section.font));
    }
    const auto fault = [&](RowsInFlight& rows) -> std::optional<FormatError> {
        auto finished = rows.finish();
        if (!finished) return std::nullopt;
        return take_batch(progress, *finished);
    };
    for (;;) {
        const std::size_t start = progress.gathering ? progress.gathering->first_offset : next_line_offset(lines);
        const std::size_t limit =
            start >= byte_limit || byte_limit - start <= batch_bytes ? byte_limit : start + batch_bytes;
        GatheredRows gathered = gather_rows(progress, section, lines, limit);
        // Every slot begun and the last cel's rows all met.
        const bool last = progress.slots.size() >= slot_count &&
                          (gathered.batch->cels.empty() || gathered.batch->cels.back()->rows == section.height);
        // A step short of the limit keeps its rows for the next: handing
        // the pool a few rows at a time costs more than reading them.
        if (!gathered.ended && !last && next_line_offset(lines) - start < batch_bytes) {
            progress.gathering = std::move(gathered.batch);
            if (limit_reached(lines, byte_limit)) return StepStatus::NotFinished;
            continue;
        }
        seal_batch(progress, *gathered.batch, section);
        // These rows start before the earlier batches are checked, so the
        // pool never waits for the reading of the record lines; several
        // batches stay in flight, so that it has rows to read while the
        // last pieces of the oldest end.
        RowsInFlight now;
        now.start(std::move(gathered.batch), pool);
        // Without a pool nothing reads them meanwhile.
        const bool overlap = pool && pool->size() > 1;
        std::size_t unchecked = 0;
        std::size_t unchecked_rows = 0;
        for (const RowsInFlight& rows : progress.in_flight) {
            unchecked += rows.text_bytes();
            unchecked_rows += rows.rows();
        }
        while (!progress.in_flight.empty() && (gathered.ended || last || !overlap || unchecked > bytes_in_flight ||
                                               unchecked_rows > rows_in_flight)) {
            unchecked -= progress.in_flight.front().text_bytes();
            unchecked_rows -= progress.in_flight.front().rows();
            auto error = fault(progress.in_flight.front());
            progress.in_flight.pop_front();
            if (error) return std::unexpected(std::move(*error));
        }
        if (gathered.ended || last) {
            if (auto error = fault(now)) return std::unexpected(std::move(*error));
            if (gathered.ended) return std::unexpected(std::move(*gathered.ended));
            return StepStatus::Done;
        }
        progress.in_flight.push_back(std::move(now));
        if (limit_reached(lines, byte_limit)) return StepStatus::NotFinished;
    }
}

}  // namespace quillmere::io
