#include "quillmere_io/export/png_stream.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace quillmere::io {

namespace {

constexpr std::size_t pixel_bytes = 4;
constexpr std::size_t window_bytes = 32'768;
constexpr int deflate_level = 6;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void store_u32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// A chunk's data is already in place after its 8-byte head: fill the head
// and append the CRC.
void close_chunk(std::vector<std::uint8_t>& chunk, std::size_t start, const char (&type)[5]) {
    const std::size_t length = chunk.size() - start - 8;
    store_u32(chunk.data() + start, static_cast<std::uint32_t>(length));
    std::memcpy(chunk.data() + start + 4, type, 4);
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32_z(0, chunk.data() + start + 4, length + 4));
    put_u32(chunk, crc);
}

void append_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t length) {
    const std::size_t start = out.size();
    out.resize(start + 8);
    out.insert(out.end(), data, data + length);
    close_chunk(out, start, type);
}

// A filtered byte taken as signed, by its magnitude.
inline std::uint32_t magnitude(std::uint8_t v) { return std::min<std::uint8_t>(v, static_cast<std::uint8_t>(-v)); }

std::uint64_t row_cost(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += magnitude(bytes[i]);
    return sum;
}

inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int pa = std::abs(int{b} - int{c});
    const int pb = std::abs(int{a} - int{c});
    const int pc = std::abs(int{a} + int{b} - 2 * int{c});
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Each filter over the whole row, into its own line of the scratch.
void sub_row(const std::uint8_t* x, std::size_t n, std::uint8_t* out) {
    for (std::size_t i = 0; i < pixel_bytes && i < n; ++i) out[i] = x[i];
    for (std::size_t i = pixel_bytes; i < n; ++i) out[i] = static_cast<std::uint8_t>(x[i] - x[i - pixel_bytes]);
}

void up_row(const std::uint8_t* x, const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(x[i] - p[i]);
}

void average_row(const std::uint8_t* x, const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    for (std::size_t i = 0; i < pixel_bytes && i < n; ++i) out[i] = static_cast<std::uint8_t>(x[i] - (p[i] >> 1));
    for (std::size_t i = pixel_bytes; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(x[i] - ((unsigned{x[i - pixel_bytes]} + p[i]) >> 1));
    }
}

void paeth_row(const std::uint8_t* x, const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    for (std::size_t i = 0; i < pixel_bytes && i < n; ++i) out[i] = static_cast<std::uint8_t>(x[i] - p[i]);
    for (std::size_t i = pixel_bytes; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(x[i] - paeth(x[i - pixel_bytes], p[i], p[i - pixel_bytes]));
    }
}

// The filtered rows of a band: a type byte and the row's bytes each.
struct FilteredRows {
    std::vector<std::uint8_t> bytes;
    std::size_t dictionary = 0;  // leading bytes that only prime the deflate
};

FilteredRows filter_band(const PngBandRows& band) {
    const std::size_t row_bytes = std::size_t{band.width} * pixel_bytes;
    const std::size_t line = row_bytes + 1;
    // Context rows after the first are filtered as their own band did; the
    // first is not, since the row before it is not here.
    const std::uint32_t primed = band.context > 0 ? band.context - 1 : 0;
    const std::size_t primed_rows = std::min<std::size_t>(primed, (window_bytes + line - 1) / line);
    const std::uint32_t from = band.context - static_cast<std::uint32_t>(primed_rows);
    FilteredRows out;
    out.bytes.resize((primed_rows + band.rows) * line);
    std::vector<std::uint8_t> scratch;
    for (std::uint32_t y = from; y < band.context + band.rows; ++y) {
        const std::uint8_t* row = band.pixels + y * row_bytes;
        const std::uint8_t* previous = y > 0 ? row - row_bytes : nullptr;
        filter_png_row(row, previous, row_bytes, out.bytes.data() + (y - from) * line, scratch);
    }
    out.dictionary = std::min(primed_rows * line, window_bytes);
    if (primed_rows * line > out.dictionary) {
        out.bytes.erase(out.bytes.begin(), out.bytes.begin() + static_cast<std::ptrdiff_t>(primed_rows * line - out.dictionary));
    }
    return out;
}

bool deflate_into(std::vector<std::uint8_t>& out, const FilteredRows& rows, std::string& error) {
    z_stream z{};
    if (deflateInit2(&z, deflate_level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "cannot start the compression";
        return false;
    }
    // Shorter match searches than the level's own: on drawn pictures a third
    // less time for about 1.5 % more bytes, still smaller than libpng's file
    // at its default level.
    bool ok = deflateTune(&z, 8, 16, 32, 16) == Z_OK;
    if (ok && rows.dictionary > 0 &&
        deflateSetDictionary(&z, rows.bytes.data(), static_cast<uInt>(rows.dictionary)) != Z_OK) {
        ok = false;
    }
    const std::uint8_t* in = rows.bytes.data() + rows.dictionary;
    std::size_t left = rows.bytes.size() - rows.dictionary;
    std::size_t at = out.size();
    out.resize(at + deflateBound(&z, static_cast<uLong>(std::min<std::size_t>(left, 1u << 30))) + 64);
    while (ok) {
        const std::size_t take = std::min<std::size_t>(left, std::numeric_limits<uInt>::max() / 2);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(take);
        const int flush = take == left ? Z_FULL_FLUSH : Z_NO_FLUSH;
        do {
            if (out.size() - at < 64) out.resize(out.size() + out.size() / 2 + 4096);
            z.next_out = out.data() + at;
            z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - at, std::numeric_limits<uInt>::max()));
            const std::size_t room = z.avail_out;
            if (deflate(&z, flush) == Z_STREAM_ERROR) ok = false;
            at += room - z.avail_out;
        } while (ok && z.avail_out == 0);
        in += take;
        left -= take;
        if (flush == Z_FULL_FLUSH) break;
    }
    deflateEnd(&z);
    out.resize(at);
    if (!ok) error = z.msg != nullptr ? z.msg : "the compression failed";
    return ok;
}

}  // namespace

void filter_png_row(const std::uint8_t* row, const std::uint8_t* previous, std::size_t length, std::uint8_t* out,
                    std::vector<std::uint8_t>& scratch) {
    if (scratch.size() < length * 5) scratch.resize(length * 5);
    if (previous == nullptr) {
        if (scratch.size() < length * 6) scratch.resize(length * 6);
        std::fill_n(scratch.data() + length * 5, length, std::uint8_t{0});
        previous = scratch.data() + length * 5;
    }
    std::array<const std::uint8_t*, 5> lines{row, scratch.data(), scratch.data() + length,
                                            scratch.data() + 2 * length, scratch.data() + 3 * length};
    sub_row(row, length, scratch.data());
    up_row(row, previous, length, scratch.data() + length);
    average_row(row, previous, length, scratch.data() + 2 * length);
    paeth_row(row, previous, length, scratch.data() + 3 * length);
    std::size_t best = 0;
    std::uint64_t best_cost = row_cost(row, length);
    for (std::size_t f = 1; f < lines.size(); ++f) {
        const std::uint64_t cost = row_cost(lines[f], length);
        if (cost < best_cost) {
            best = f;
            best_cost = cost;
        }
    }
    out[0] = static_cast<std::uint8_t>(best);
    std::memcpy(out + 1, lines[best], length);
}

PngPiece encode_png_band(const PngBandRows& band, bool first) {
    PngPiece piece;
    const FilteredRows rows = filter_band(band);
    const std::uint8_t* data = rows.bytes.data() + rows.dictionary;
    piece.length = rows.bytes.size() - rows.dictionary;
    piece.adler = static_cast<std::uint32_t>(adler32_z(1, data, piece.length));
    piece.chunk.resize(8);
    if (first) {
        // Deflate with a 32 KiB window at the default level.
        piece.chunk.push_back(0x78);
        piece.chunk.push_back(0x9C);
    }
    if (!deflate_into(piece.chunk, rows, piece.error)) return piece;
    close_chunk(piece.chunk, 0, "IDAT");
    return piece;
}

std::vector<std::uint8_t> png_head(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, adaptive filters, not interlaced
    append_chunk(out, "IHDR", header.data(), header.size());
    return out;
}

std::vector<std::uint8_t> png_tail(std::uint32_t adler) {
    // A last, empty block with fixed codes closes the deflate stream.
    std::vector<std::uint8_t> end{0x03, 0x00};
    put_u32(end, adler);
    std::vector<std::uint8_t> out;
    append_chunk(out, "IDAT", end.data(), end.size());
    append_chunk(out, "IEND", nullptr, 0);
    return out;
}

struct PngStreamWriter::Pending {
    std::shared_ptr<PngPiece> piece = std::make_shared<PngPiece>();
    std::size_t bytes = 0;
    std::unique_ptr<core::WorkerTask> task;
};

PngStreamWriter::PngStreamWriter(std::shared_ptr<PngSink> sink, core::WorkerPool* pool, std::size_t max_bytes)
    : sink_(std::move(sink)), pool_(pool), max_bytes_(max_bytes) {
    // A piece in flight for each thread, so that none waits while the next
    // band is drawn; none without threads.
    slots_ = pool_ != nullptr && pool_->size() > 1 ? pool_->size() : 0;
}

PngStreamWriter::~PngStreamWriter() = default;

bool PngStreamWriter::append(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(sink_->mutex);
    if (sink_->poisoned) return false;
    try {
        sink_->bytes.insert(sink_->bytes.end(), bytes.begin(), bytes.end());
    } catch (...) {
        sink_->poisoned = true;
        return false;
    }
    return true;
}

bool PngStreamWriter::start(std::uint32_t width, std::uint32_t height) {
    if (append(png_head(width, height))) return true;
    error_ = png_poisoned_text;
    return false;
}

bool PngStreamWriter::take_oldest() {
    std::unique_ptr<Pending> oldest = std::move(pending_.front());
    pending_.pop_front();
    held_ -= oldest->bytes;
    try {
        if (oldest->task) oldest->task->wait();
    } catch (const std::bad_alloc&) {
        oldest->piece->error = "out of memory";
    } catch (...) {
        oldest->piece->error = "the image data could not be made";
    }
    const PngPiece& piece = *oldest->piece;
    if (piece.render_error) {
        render_error_ = piece.render_error;
        return false;
    }
    if (!piece.error.empty()) {
        error_ = piece.error;
        return false;
    }
    adler_ = static_cast<std::uint32_t>(adler32_combine64(adler_, piece.adler, static_cast<z_off64_t>(piece.length)));
    if (append(piece.chunk)) return true;
    error_ = png_poisoned_text;
    return false;
}

bool PngStreamWriter::add(std::function<PngPiece()> make, std::size_t bytes) {
    auto pending = std::make_unique<Pending>();
    pending->bytes = bytes;
    const auto ready = [](const Pending& p) { return !p.task || p.task->done(); };
    const auto busy = static_cast<std::size_t>(
        std::count_if(pending_.begin(), pending_.end(), [&](const auto& p) { return !ready(*p); }));
    // With every thread busy, this one makes the piece itself rather than
    // wait for the oldest; it is appended in its turn.
    if (busy < slots_) {
        pending->task = std::make_unique<core::WorkerTask>(
            pool_, [piece = pending->piece, make = std::move(make)] { *piece = make(); });
    } else {
        *pending->piece = make();
    }
    held_ += bytes;
    pending_.push_back(std::move(pending));
    while (!pending_.empty() &&
           (ready(*pending_.front()) || pending_.size() > 2 * slots_ + 1 || (held_ > max_bytes_ && pending_.size() > 1))) {
        if (!take_oldest()) return false;
    }
    return true;
}

bool PngStreamWriter::finish() {
    while (!pending_.empty()) {
        if (!take_oldest()) return false;
    }
    if (append(png_tail(adler_))) return true;
    error_ = png_poisoned_text;
    return false;
}

}  // namespace quillmere::io
