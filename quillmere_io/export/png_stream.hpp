#pragma once
// A PNG writer whose image data is made in pieces on every core: each band
// of rows is filtered and deflated on its own, ending on a byte boundary,
// and the pieces are joined in order into one zlib stream whose Adler-32 is
// combined from theirs. Where a piece is cut depends on the picture only, so
// the bytes are the same with or without a pool.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_core/worker_pool.hpp"
#include "quillmere_text/render_error.hpp"

namespace quillmere::io {

// The bytes the writer has emitted; the only object shared with it.
struct PngSink {
    std::mutex mutex;
    std::vector<std::uint8_t> bytes;
    bool poisoned = false;  // an append failed under the lock
};

inline constexpr char png_poisoned_text[] = "PNG buffer poisoned";

// The rows of one band, RGBA, preceded by `context` rows that end the band
// before it (none for the first band): the first row's filter and the
// dictionary of its deflate come from them.
struct PngBandRows {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t context = 0;
    std::uint32_t rows = 0;
};

// One band's share of the stream: a whole IDAT chunk, and the Adler-32 and
// length of the filtered bytes it holds.
struct PngPiece {
    std::vector<std::uint8_t> chunk;
    std::uint32_t adler = 1;
    std::uint64_t length = 0;
    std::string error;  // set when the piece could not be made
    std::optional<text::RenderError> render_error;  // its rows could not be drawn
};

// Chooses each row's filter as the one whose bytes, taken as signed, have
// the least sum of magnitudes. `first` puts the zlib header in front.
PngPiece encode_png_band(const PngBandRows& band, bool first);

// One row filtered with the chosen filter: its type byte, then the bytes.
// Without `previous` the row is the picture's first, and `scratch` holds the
// row of zeros taken in its place.
void filter_png_row(const std::uint8_t* row, const std::uint8_t* previous, std::size_t length, std::uint8_t* out,
                    std::vector<std::uint8_t>& scratch);

// The signature and IHDR of an 8-bit RGBA picture.
std::vector<std::uint8_t> png_head(std::uint32_t width, std::uint32_t height);

// The stream's last block and Adler-32 in an IDAT, then IEND.
std::vector<std::uint8_t> png_tail(std::uint32_t adler);

// Keeps the pieces in flight on the pool and appends the finished ones to
// the sink in order, at most `max_bytes` of bands held at once (one band
// at least). Without a pool each piece is made as it is given.
class PngStreamWriter {
public:
    PngStreamWriter(std::shared_ptr<PngSink> sink, core::WorkerPool* pool, std::size_t max_bytes);
    PngStreamWriter(const PngStreamWriter&) = delete;
    PngStreamWriter& operator=(const PngStreamWriter&) = delete;
    ~PngStreamWriter();

    bool start(std::uint32_t width, std::uint32_t height);
    // `bytes`: what the piece holds while it is made.
    bool add(std::function<PngPiece()> make, std::size_t bytes);
    bool finish();
    const std::string& error() const { return error_; }
    // Why the rows of the piece that failed could not be drawn, if that was why.
    std::optional<text::RenderError> render_error() const { return render_error_; }

private:
    struct Pending;
    bool append(const std::vector<std::uint8_t>& bytes);
    bool take_oldest();

    std::shared_ptr<PngSink> sink_;
    core::WorkerPool* pool_ = nullptr;
    std::size_t max_bytes_ = 0;
    std::size_t held_ = 0;
    std::size_t slots_ = 1;
    std::deque<std::unique_ptr<Pending>> pending_;
    std::uint32_t adler_ = 1;
    std::string error_;
    std::optional<text::RenderError> render_error_;
};

}  // namespace quillmere::io
