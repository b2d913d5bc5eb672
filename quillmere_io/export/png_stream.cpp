#include "quillmere_io/export/png_stream.hpp"

#include <cxxabi.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int pa = std::abs(int{b} - int{c});
    const int pb = std::abs(int{a} - int{c});
    const int pc = std::abs(int{a} + int{b} - 2 * int{c});
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

constexpr std::size_t filters = 5;

// What filter f predicts from the byte to the left (a), above (b) and above
// to the left (c).
inline std::uint8_t predict(std::size_t f, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    switch (f) {
        case 1: return a;
        case 2: return b;
        case 3: return static_cast<std::uint8_t>((unsigned{a} + b) >> 1);
        case 4: return paeth(a, b, c);
        default: return 0;
    }
}

// Bytes [from, n) one at a time: each filter's cost, or the chosen one's bytes.
void costs_from(const std::uint8_t* x, const std::uint8_t* p, std::size_t from, std::size_t n,
                std::array<std::uint64_t, filters>& cost) {
    for (std::size_t i = from; i < n; ++i) {
        const std::uint8_t a = i >= pixel_bytes ? x[i - pixel_bytes] : 0;
        const std::uint8_t c = i >= pixel_bytes ? p[i - pixel_bytes] : 0;
        for (std::size_t f = 0; f < filters; ++f) {
            cost[f] += magnitude(static_cast<std::uint8_t>(x[i] - predict(f, a, p[i], c)));
        }
    }
}

void filter_from(std::size_t f, const std::uint8_t* x, const std::uint8_t* p, std::size_t from, std::size_t n,
                 std::uint8_t* out) {
    for (std::size_t i = from; i < n; ++i) {
        const std::uint8_t a = i >= pixel_bytes ? x[i - pixel_bytes] : 0;
        const std::uint8_t c = i >= pixel_bytes ? p[i - pixel_bytes] : 0;
        out[i] = static_cast<std::uint8_t>(x[i] - predict(f, a, p[i], c));
    }
}

#if defined(__SSE2__)
// Sixteen bytes at a time: the filters are worked out for every row, five
// times over, and the compiler does not do it by itself at every level.
struct Lanes {
    __m128i x, a, b, c;
};

// The lanes at byte i; before the fourth byte, a and c are 0.
inline Lanes lanes_at(const std::uint8_t* x, const std::uint8_t* p, std::size_t i) {
    Lanes l;
    l.x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    l.b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (i >= pixel_bytes) {
        l.a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - pixel_bytes));
        l.c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - pixel_bytes));
    } else {
        l.a = _mm_slli_si128(l.x, pixel_bytes);
        l.c = _mm_slli_si128(l.b, pixel_bytes);
    }
    return l;
}

inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Paeth over eight 16-bit lanes.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i to_b = _mm_sub_epi16(b, c);
    const __m128i to_a = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(to_b);
    const __m128i pb = abs16(to_a);
    const __m128i pc = abs16(_mm_add_epi16(to_b, to_a));
    const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i not_b = _mm_cmpgt_epi16(pb, pc);
    const __m128i b_or_c = _mm_or_si128(_mm_and_si128(not_b, c), _mm_andnot_si128(not_b, b));
    return _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
}

inline __m128i paeth_lanes(const Lanes& l) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = paeth16(_mm_unpacklo_epi8(l.a, zero), _mm_unpacklo_epi8(l.b, zero), _mm_unpacklo_epi8(l.c, zero));
    const __m128i high = paeth16(_mm_unpackhi_epi8(l.a, zero), _mm_unpackhi_epi8(l.b, zero), _mm_unpackhi_epi8(l.c, zero));
    return _mm_packus_epi16(low, high);
}

inline __m128i predict_lanes(std::size_t f, const Lanes& l) {
    switch (f) {
        case 1: return l.a;
        case 2: return l.b;
        case 3: {
            // The rounded-up average less the bit it rounded up by.
            const __m128i odd = _mm_and_si128(_mm_xor_si128(l.a, l.b), _mm_set1_epi8(1));
            return _mm_sub_epi8(_mm_avg_epu8(l.a, l.b), odd);
        }
        case 4: return paeth_lanes(l);
        default: return _mm_setzero_si128();
    }
}

// The sum of the magnitudes of sixteen filtered bytes, in two 64-bit lanes.
inline __m128i magnitudes(__m128i d) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_sad_epu8(_mm_min_epu8(d, _mm_sub_epi8(zero, d)), zero);
}

void row_costs(const std::uint8_t* x, const std::uint8_t* p, std::size_t n, std::array<std::uint64_t, filters>& cost) {
    __m128i sums[filters];
    for (__m128i& sum : sums) sum = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const Lanes l = lanes_at(x, p, i);
        for (std::size_t f = 0; f < filters; ++f) {
            sums[f] = _mm_add_epi64(sums[f], magnitudes(_mm_sub_epi8(l.x, predict_lanes(f, l))));
        }
    }
    for (std::size_t f = 0; f < filters; ++f) {
        alignas(16) std::uint64_t halves[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(halves), sums[f]);
        cost[f] = halves[0] + halves[1];
    }
    costs_from(x, p, i, n, cost);
}

void filter_row(std::size_t f, const std::uint8_t* x, const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const Lanes l = lanes_at(x, p, i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(l.x, predict_lanes(f, l)));
    }
    filter_from(f, x, p, i, n, out);
}
#else
void row_costs(const std::uint8_t* x, const std::uint8_t* p, std::size_t n, std::array<std::uint64_t, filters>& cost) {
    costs_from(x, p, 0, n, cost);
}

void filter_row(std::size_t f, const std::uint8_t* x, const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
    filter_from(f, x, p, 0, n, out);
}
#endif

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
    if (previous == nullptr) {
        if (scratch.size() < length) scratch.resize(length);
        std::fill_n(scratch.data(), length, std::uint8_t{0});
        previous = scratch.data();
    }
    std::array<std::uint64_t, filters> cost{};
    row_costs(row, previous, length, cost);
    // The first of equal costs.
    std::size_t best = 0;
    for (std::size_t f = 1; f < filters; ++f) {
        if (cost[f] < cost[best]) best = f;
    }
    out[0] = static_cast<std::uint8_t>(best);
    filter_row(best, row, previous, length, out + 1);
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
    } catch (const abi::__forced_unwind&) {
        throw;  // a job thread ending on a failure: it must unwind whole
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
        if (oldest->task && !oldest->task->try_run()) {
            // Rather than only wait, this thread makes the pieces behind
            // that no thread has begun (a busy machine leaves some unbegun).
            std::vector<const core::WorkerTask*> behind;
            for (const auto& p : pending_) {
                if (p->task) behind.push_back(p->task.get());
            }
            core::work_while_waiting(*oldest->task, [&](std::size_t i) -> const core::WorkerTask* {
                return i < behind.size() ? behind[i] : nullptr;
            });
        }
        if (oldest->task) oldest->task->wait();
    } catch (const abi::__forced_unwind&) {
        // A failure raised here ends a job thread by unwinding it; caught
        // and dropped, that unwinding aborts the whole program.
        throw;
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
