#include "quillmere_io/image_import.hpp"

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
// After jpeglib.h: the coefficient arrays of a decoder still at work.
#include <jpegint.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "quillmere_core/large_pages.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/gif/indices.hpp"

namespace quillmere::io {
namespace {

using text::ErrorMessageKind;

PictureError unreadable(ErrorMessage reason) { return PictureError::unreadable(std::move(reason)); }
PictureError no_memory() { return unreadable(ErrorMessageKind::ReadNoMemory); }
PictureError codec(const char* message) { return unreadable(ErrorMessage::read_codec(message ? message : "")); }

bool too_many_pixels(std::uint64_t width, std::uint64_t height) { return width * height > max_decoded_pixels; }

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A zero-filled buffer of `size` bytes, false when there is no memory for
// it. A photo's buffer is megabytes of fresh memory, which the system would
// otherwise bring in a 4 KiB page at a time as it is first written: large
// pages, made ready over the pool when there is one.
bool zeroed(Bytes& bytes, std::uint64_t size, core::WorkerPool* pool) {
    try {
        bytes.reserve(size);
        core::reserve_large_pages(bytes.data(), bytes.capacity(), pool);
        bytes.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Grey, grey with alpha, RGB or RGBA samples of 8 bits to RGBA.
PictureResult<Picture> to_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> samples,
                               int channels, core::WorkerPool* pool) {
    Picture picture{width, height, {}};
    if (!zeroed(picture.pixels, std::uint64_t{width} * height * 4, pool)) return std::unexpected(no_memory());
    std::uint8_t* out = picture.pixels.data();
    const std::size_t pixels = std::size_t{width} * height;
    const std::size_t whole = std::min(pixels, samples.size() / static_cast<std::size_t>(channels));
    const std::uint8_t* in = samples.data();
    for (std::size_t i = 0; i < whole; ++i, in += channels, out += 4) {
        switch (channels) {
            case 1: out[0] = out[1] = out[2] = in[0]; out[3] = 255; break;
            case 2: out[0] = out[1] = out[2] = in[0]; out[3] = in[1]; break;
            case 3: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out[3] = 255; break;
            default: std::memcpy(out, in, 4); break;
        }
    }
    return picture;
}

// --- PNG ------------------------------------------------------------------------
// libpng reports errors by longjmp. The functions that call setjmp hold
// nothing that needs a destructor; what lives across the jump is in PngJob.

struct PngJob {
    std::span<const std::uint8_t> input;
    std::size_t position = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::array<char, 256> message{};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::size_t row_bytes = 0;
    int channels = 0;
    int bit_depth = 0;
    int color_type = 0;

    PngJob() = default;
    PngJob(const PngJob&) = delete;
    PngJob& operator=(const PngJob&) = delete;
    ~PngJob() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void png_read_error(png_structp png, png_const_charp text) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::strncpy(job->message.data(), text ? text : "", job->message.size() - 1);
    png_longjmp(png, 1);
}

void png_read_warning(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (job->input.size() - job->position < length) png_error(png, "unexpected end of the PNG data");
    std::memcpy(data, job->input.data() + job->position, length);
    job->position += length;
}

// False after a reader error, with its text in the job.
bool png_read_header(PngJob& job) {
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, png_read_error, png_read_warning);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return false;
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_read_fn(job.png, &job, png_read_bytes);
    // Only the program's own pixel limit bounds the sides.
    png_set_user_limits(job.png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(job.png, png_allocation_limit);
    png_read_info(job.png, job.info);
    png_set_expand(job.png);
    png_set_scale_16(job.png);
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    job.width = png_get_image_width(job.png, job.info);
    job.height = png_get_image_height(job.png, job.info);
    job.row_bytes = png_get_rowbytes(job.png, job.info);
    job.channels = png_get_channels(job.png, job.info);
    job.bit_depth = png_get_bit_depth(job.png, job.info);
    job.color_type = png_get_color_type(job.png, job.info);
    return true;
}

bool png_read_rows(PngJob& job, png_bytepp rows) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_read_image(job.png, rows);
    png_read_end(job.png, nullptr);
    return true;
}

int png_rgba_channels(const PngJob& job) {
    if (job.bit_depth != 8) return 0;
    switch (job.color_type) {
        case PNG_COLOR_TYPE_GRAY: return job.channels == 1 ? 1 : 0;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return job.channels == 2 ? 2 : 0;
        case PNG_COLOR_TYPE_RGB: return job.channels == 3 ? 3 : 0;
        case PNG_COLOR_TYPE_RGB_ALPHA: return job.channels == 4 ? 4 : 0;
        default: return 0;
    }
}

// --- JPEG -----------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    int code = 0;
    std::array<char, JMSG_LENGTH_MAX> message{};  // the decoder's own text
};

void jpeg_error_exit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    error->code = info->err->msg_code;
    info->err->format_message(info, error->message.data());
    std::longjmp(error->jump, 1);
}

void jpeg_silent(j_common_ptr) {}

// Reads from memory and, unlike the library's own memory source, reports
// the end of the data as an error instead of inventing an end marker.
void jpeg_source_init(j_decompress_ptr) {}
boolean jpeg_source_fill(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}
void jpeg_source_skip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    const auto skip = std::min<std::size_t>(static_cast<std::size_t>(count), source->bytes_in_buffer);
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
    if (static_cast<std::size_t>(count) > skip) ERREXIT(info, JERR_INPUT_EOF);
}
void jpeg_source_term(j_decompress_ptr) {}

enum class JpegStatus : std::uint8_t { Ok, Error, NoHeader, TooManyPixels, NoMemory, SmallBuffer };

// The width and height of the frame header, found by walking the markers
// before it; none where the walk meets anything else (the decoder then says
// what is wrong). The decoder's own limit on a side is below the format's
// 65,535, so the pixel limit is checked on these first.
std::optional<std::array<std::uint32_t, 2>> jpeg_frame_size(std::span<const std::uint8_t> b) {
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at < b.size() && b[at] == 0xFF) {
        while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) return std::nullopt;
        const std::uint8_t marker = b[at++];
        const bool bare = marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7);
        if (bare) continue;
        if (marker == 0xD9 || marker == 0xDA || at + 2 > b.size()) return std::nullopt;
        const std::size_t length = std::size_t{b[at]} << 8 | b[at + 1];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 7 > b.size()) return std::nullopt;
            return std::array<std::uint32_t, 2>{std::uint32_t{b[at + 5]} << 8 | b[at + 6],
                                                std::uint32_t{b[at + 3]} << 8 | b[at + 4]};
        }
        if (length < 2) return std::nullopt;
        at += length;
    }
    return std::nullopt;
}

// The decoder gives CMYK (and YCCK, which it turns into CMYK) only as CMYK:
// turned into RGB here, in place. Files with Adobe's marker keep the inks
// inverted (255 for no ink), the others plain.
void cmyk_to_rgba(Bytes& pixels, bool inverted) {
    const auto clear = [inverted](std::uint8_t v) { return inverted ? unsigned{v} : 255u - v; };
    for (std::size_t at = 0; at + 4 <= pixels.size(); at += 4) {
        const unsigned k = clear(pixels[at + 3]);
        for (std::size_t i = 0; i < 3; ++i) pixels[at + i] = static_cast<std::uint8_t>((clear(pixels[at + i]) * k + 127) / 255);
        pixels[at + 3] = 255;
    }
}

// A decoder with its error handler and its source; destroyed with it once
// created.
struct JpegDecoder {
    jpeg_decompress_struct info{};
    JpegError error;
    jpeg_source_mgr source{};
    bool created = false;

    JpegDecoder() = default;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    ~JpegDecoder() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

struct JpegJob : JpegDecoder {
    std::span<const std::uint8_t> input;
    Bytes rgba;
    Bytes exif;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    core::WorkerPool* pool = nullptr;
};

constexpr std::array<std::uint8_t, 6> exif_mark{'E', 'x', 'i', 'f', 0, 0};

// Keeps the TIFF data of the first EXIF block, if any.
bool keep_exif(JpegJob& job) {
    for (jpeg_saved_marker_ptr m = job.info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < exif_mark.size()) continue;
        if (!std::equal(exif_mark.begin(), exif_mark.end(), m->data)) continue;
        try {
            job.exif.assign(m->data + exif_mark.size(), m->data + m->data_length);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    return true;
}

bool allocate_rgba(JpegJob& job) { return zeroed(job.rgba, std::uint64_t{job.width} * job.height * 4, job.pool); }

void quiet_errors(jpeg_decompress_struct& info, JpegError& error) {
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_error_exit;
    error.manager.output_message = jpeg_silent;
}

void memory_source(jpeg_decompress_struct& info, jpeg_source_mgr& source, std::span<const std::uint8_t> input) {
    source.next_input_byte = input.data();
    source.bytes_in_buffer = input.size();
    source.init_source = jpeg_source_init;
    source.fill_input_buffer = jpeg_source_fill;
    source.skip_input_data = jpeg_source_skip;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = jpeg_source_term;
    info.src = &source;
}

// Rows first .. end - 1 of the decoder's output into the picture's bytes.
void read_rows(jpeg_decompress_struct& info, std::uint8_t* rgba, std::size_t stride, JDIMENSION end) {
    // Several rows a call: the decoder makes two at once for most photos.
    std::array<JSAMPROW, 16> rows{};
    while (info.output_scanline < end) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(static_cast<JDIMENSION>(rows.size()), end - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = rgba + stride * (first + i);
        jpeg_read_scanlines(&info, rows.data(), count);
    }
}

// One band of rows made by a decoder of its own. It passes over the rows
// before the band without making their pixels, which costs about half as
// much as making them: the entropy decoding of a sequential JPEG is serial,
// but the rest of the work shares out, and every row comes out as a single
// decoder makes it.
using JpegBand = JpegDecoder;

// False on any decoder error, or when the decoder sees another picture.
bool decode_band(JpegBand& band, const JpegJob& job, std::uint8_t* rgba, JDIMENSION first, JDIMENSION end) {
    quiet_errors(band.info, band.error);
    if (setjmp(band.error.jump)) return false;
    jpeg_create_decompress(&band.info);
    band.created = true;
    memory_source(band.info, band.source, job.input);
    if (jpeg_read_header(&band.info, FALSE) != JPEG_HEADER_OK) return false;
    band.info.out_color_space = job.info.out_color_space;
    jpeg_start_decompress(&band.info);
    if (band.info.output_components != 4 || band.info.output_width != job.width ||
        band.info.output_height != job.height) {
        return false;
    }
    if (first > 0 && jpeg_skip_scanlines(&band.info, first) != first) return false;
    if (band.info.output_scanline != first) return false;
    read_rows(band.info, rgba, std::size_t{job.width} * 4, end);
    jpeg_abort_decompress(&band.info);
    return true;
}

}  // namespace

std::vector<std::uint32_t> jpeg_band_starts(std::uint32_t height, std::uint32_t group, unsigned bands) {
    // With a passed-over row at half the cost of a made one, band k starts
    // at height x (2^n - 2^(n-k)) / (2^n - 1), so that every band's decoder
    // ends at about the same time; starts fall on whole row groups.
    bands = std::clamp(bands, 1u, 16u);
    group = std::max(group, 1u);
    const std::uint64_t whole = (std::uint64_t{1} << bands) - 1;
    std::vector<std::uint32_t> starts{0};
    for (unsigned k = 1; k < bands; ++k) {
        const std::uint64_t at = std::uint64_t{height} * (whole + 1 - (std::uint64_t{1} << (bands - k))) / whole;
        const auto start = static_cast<std::uint32_t>(at / group * group);
        if (start > starts.back() && start < height) starts.push_back(start);
    }
    return starts;
}

namespace {

// Every row in bands over the pool; false when the picture is not one to
// share out or some band failed (the caller then decodes it whole, which
// says what is wrong).
bool decode_in_bands(JpegJob& job) {
    if (!job.pool || job.pool->size() < 2 || job.info.arith_code) return false;
    if (std::uint64_t{job.width} * job.height < banded_jpeg_pixels) return false;
    int tallest = 1;
    for (int c = 0; c < job.info.num_components; ++c) tallest = std::max(tallest, job.info.comp_info[c].v_samp_factor);
    const std::vector<std::uint32_t> starts =
        jpeg_band_starts(job.height, static_cast<std::uint32_t>(8 * tallest), std::min(job.pool->size(), jpeg_bands));
    if (starts.size() < 2) return false;
    std::atomic<bool> failed{false};
    core::parallel_for(job.pool, starts.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            JpegBand band;
            const JDIMENSION end = i + 1 < starts.size() ? starts[i + 1] : job.height;
            if (!decode_band(band, job, job.rgba.data(), starts[i], end)) failed = true;
        }
    });
    return !failed;
}

// --- A JPEG in several scans over the pool ----------------------------------------
// A progressive picture's decoder takes in every scan before its first row,
// one after the other. Scans that fill different coefficients (the DC, each
// colour's AC bands with their refinements) do not depend on one another:
// they are decoded apart, each set by a decoder of its own reading the file
// without the other sets' scans. The coefficients then come together in
// bands of rows, each band written as a sequential picture of its own, with
// a row group of context above and below, and decoded from that: every row
// comes out as the whole file's decoder makes it, since that decoder too
// turns the same complete coefficients into rows. A band starts as soon as
// every set's last scan has passed its rows, beside the decoders still at
// work further down.

// At most this many decoders of coefficients, and bands of rows.
constexpr std::size_t jpeg_scan_sets_most = 4;
constexpr std::size_t jpeg_coefficient_bands = 16;

struct JpegScan {
    std::size_t from = 0;  // the scan's header and its data
    std::size_t to = 0;
    std::vector<std::uint64_t> coefficients;  // by component, a bit per coefficient
};

struct JpegScans {
    std::vector<std::array<std::size_t, 2>> segments;  // everything between the start and end markers
    std::vector<int> scan_of;                          // by segment: its scan, or -1
    std::vector<JpegScan> scans;
};

// The file's segments and its scans; none for anything but one progressive
// frame, with its tables ahead of its first scan, ending in an end marker.
std::optional<JpegScans> jpeg_scans(std::span<const std::uint8_t> b) {
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    JpegScans out;
    std::vector<std::uint8_t> ids;  // the frame's component ids, in order
    std::size_t at = 2;
    while (true) {
        if (at >= b.size() || b[at] != 0xFF) return std::nullopt;
        const std::size_t from = at;
        while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) return std::nullopt;
        const std::uint8_t marker = b[at++];
        if (marker == 0xD9) break;
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || at + 2 > b.size()) {
            return std::nullopt;
        }
        const std::size_t length = std::size_t{b[at]} << 8 | b[at + 1];
        if (length < 2 || at + length > b.size()) return std::nullopt;
        const std::span<const std::uint8_t> body = b.subspan(at + 2, length - 2);
        std::size_t to = at + length;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (marker != 0xC2 || !ids.empty() || body.size() < 6) return std::nullopt;
            const std::size_t count = body[5];
            if (count == 0 || body.size() < 6 + 3 * count) return std::nullopt;
            for (std::size_t c = 0; c < count; ++c) ids.push_back(body[6 + 3 * c]);
        } else if (marker == 0xDA) {
            if (ids.empty() || body.empty()) return std::nullopt;
            const std::size_t count = body[0];
            if (count == 0 || body.size() < 1 + 2 * count + 3) return std::nullopt;
            const unsigned first = body[1 + 2 * count];
            const unsigned last = body[2 + 2 * count];
            if (first > last || last > 63) return std::nullopt;
            const std::uint64_t band = (last == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1) &
                                       ~((std::uint64_t{1} << first) - 1);
            JpegScan scan{from, 0, std::vector<std::uint64_t>(ids.size(), 0)};
            for (std::size_t c = 0; c < count; ++c) {
                const auto id = std::find(ids.begin(), ids.end(), body[1 + 2 * c]);
                if (id == ids.end()) return std::nullopt;
                scan.coefficients[static_cast<std::size_t>(id - ids.begin())] |= band;
            }
            // The data runs to the next marker: 0xFF is followed by a zero
            // byte or a restart marker inside it.
            while (true) {
                const auto* next = static_cast<const std::uint8_t*>(std::memchr(b.data() + to, 0xFF, b.size() - to));
                if (!next) return std::nullopt;
                to = static_cast<std::size_t>(next - b.data());
                if (to + 1 >= b.size()) return std::nullopt;
                const std::uint8_t after = b[to + 1];
                if (after != 0x00 && !(after >= 0xD0 && after <= 0xD7)) break;
                to += 2;
            }
            scan.to = to;
            out.scan_of.push_back(static_cast<int>(out.scans.size()));
            out.scans.push_back(std::move(scan));
            out.segments.push_back({from, to});
            at = to;
            continue;
        } else if ((marker == 0xDB && !out.scans.empty()) || marker == 0xDC) {
            // Tables that change under way, or a height given after the data.
            return std::nullopt;
        }
        out.scan_of.push_back(-1);
        out.segments.push_back({from, to});
        at = to;
    }
    if (out.scans.empty()) return std::nullopt;
    return out;
}

// Chains of scans that fill the same coefficients, the heaviest first, each
// to the lightest set; as many sets as it takes for the heaviest chain to be
// the longest wait.
std::vector<std::vector<std::size_t>> scan_sets(const JpegScans& file, std::size_t most) {
    const std::size_t n = file.scans.size();
    std::vector<std::size_t> root(n);
    for (std::size_t i = 0; i < n; ++i) root[i] = i;
    const auto find = [&](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            bool shared = false;
            for (std::size_t c = 0; c < file.scans[i].coefficients.size(); ++c) {
                shared = shared || (file.scans[i].coefficients[c] & file.scans[j].coefficients[c]) != 0;
            }
            if (shared) root[find(i)] = find(j);
        }
    }
    struct Chain {
        std::size_t bytes = 0;
        std::vector<std::size_t> scans;
    };
    std::vector<Chain> chains(n);
    for (std::size_t i = 0; i < n; ++i) {
        Chain& chain = chains[find(i)];
        chain.bytes += file.scans[i].to - file.scans[i].from;
        chain.scans.push_back(i);
    }
    std::erase_if(chains, [](const Chain& c) { return c.scans.empty(); });
    std::stable_sort(chains.begin(), chains.end(), [](const Chain& a, const Chain& b) { return a.bytes > b.bytes; });
    if (chains.size() < 2 || most < 2) return {};
    std::size_t total = 0;
    for (const Chain& c : chains) total += c.bytes;
    const std::size_t sets = std::min({most, chains.size(), std::max<std::size_t>(2, total / chains.front().bytes)});
    std::vector<std::vector<std::size_t>> out(sets);
    std::vector<std::size_t> load(sets, 0);
    for (const Chain& chain : chains) {
        const std::size_t lightest = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        load[lightest] += chain.bytes;
        out[lightest].insert(out[lightest].end(), chain.scans.begin(), chain.scans.end());
    }
    for (auto& set : out) std::sort(set.begin(), set.end());
    return out;
}

struct JpegCoefficients;

// The rows that the sets' decoders have made final, and the bands started
// on them: a band is written and decoded as soon as every set has passed its
// rows in its last scan, beside the decoders still at work further down.
struct BandStarts {
    std::mutex mutex;
    std::vector<std::uint32_t> final_groups;  // by set, then the picture's buffer (all or none)
    std::vector<std::uint32_t> groups_needed;  // by band, ascending
    std::vector<std::unique_ptr<core::WorkerTask>> tasks;  // the bands started, in order
    std::function<void(std::size_t)> band;
    core::WorkerPool* pool = nullptr;

    // `who` has made its first `groups` row groups final. Safe from any
    // thread; a band that cannot be started here is started by the caller.
    void advance(std::size_t who, std::uint32_t groups) noexcept {
        const std::lock_guard lock(mutex);
        if (groups <= final_groups[who]) return;
        final_groups[who] = groups;
        const std::uint32_t ready = *std::min_element(final_groups.begin(), final_groups.end());
        try {
            while (tasks.size() < groups_needed.size() && groups_needed[tasks.size()] <= ready) {
                const std::size_t i = tasks.size();
                tasks.push_back(std::make_unique<core::WorkerTask>(pool, [this, i] { band(i); }));
            }
        } catch (const std::bad_alloc&) {
        }
    }
};

// A set's decoder reports each row group as it passes it.
struct SetProgress {
    jpeg_progress_mgr manager{};  // first, so that the decoder's pointer is this one's
    BandStarts* starts = nullptr;
    std::size_t set = 0;
    int scans = 0;  // in the set
    jvirt_barray_ptr** arrays = nullptr;  // the set's, given to the bands before the decoder returns them
};

void set_progress(j_common_ptr common) {
    auto* progress = reinterpret_cast<SetProgress*>(common->progress);
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number != progress->scans || !info->coef || !info->coef->coef_arrays) return;
    *progress->arrays = info->coef->coef_arrays;
    progress->starts->advance(progress->set, info->input_iMCU_row);
}

// One set's decoder, its coefficients read whole.
struct JpegCoefficients : JpegDecoder {
    Bytes file;  // the file without the other sets' scans
    std::vector<bool> fills;  // by component: whether any scan of the set fills it
    SetProgress progress;
    jvirt_barray_ptr* arrays = nullptr;
};

bool read_coefficients(JpegCoefficients& set, const JpegJob& job) {
    quiet_errors(set.info, set.error);
    if (setjmp(set.error.jump)) return false;
    jpeg_create_decompress(&set.info);
    set.created = true;
    memory_source(set.info, set.source, set.file);
    if (jpeg_read_header(&set.info, FALSE) != JPEG_HEADER_OK) return false;
    if (set.info.image_width != job.width || set.info.image_height != job.height ||
        set.info.num_components != job.info.num_components || !set.info.progressive_mode) {
        return false;
    }
    set.progress.manager.progress_monitor = set_progress;
    set.info.progress = &set.progress.manager;
    jvirt_barray_ptr* const arrays = jpeg_read_coefficients(&set.info);
    if (!arrays) return false;
    // Bands may be reading them already.
    if (!set.arrays) set.arrays = arrays;
    return true;
}

// A growing buffer as the sequential band's destination.
struct BandOutput {
    jpeg_destination_mgr manager{};
    Bytes bytes;
};

void band_output_init(j_compress_ptr info) {
    auto* out = reinterpret_cast<BandOutput*>(info->dest);
    out->manager.next_output_byte = out->bytes.data();
    out->manager.free_in_buffer = out->bytes.size();
}
boolean band_output_grow(j_compress_ptr info) {
    auto* out = reinterpret_cast<BandOutput*>(info->dest);
    const std::size_t used = out->bytes.size();
    bool grown = true;
    try {
        out->bytes.resize(std::max<std::size_t>(2 * used, 4096));
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) ERREXIT(info, JERR_OUT_OF_MEMORY);
    out->manager.next_output_byte = out->bytes.data() + used;
    out->manager.free_in_buffer = out->bytes.size() - used;
    return TRUE;
}
void band_output_term(j_compress_ptr info) {
    auto* out = reinterpret_cast<BandOutput*>(info->dest);
    out->bytes.resize(out->bytes.size() - out->manager.free_in_buffer);
}

// One band of rows: its coefficients written as a sequential picture and
// decoded from it.
struct CoefficientBand {
    jpeg_compress_struct writer{};
    JpegError writer_error;
    bool writer_created = false;
    BandOutput output;
    JpegBand reader;

    CoefficientBand() = default;
    CoefficientBand(const CoefficientBand&) = delete;
    CoefficientBand& operator=(const CoefficientBand&) = delete;
    ~CoefficientBand() {
        if (writer_created) jpeg_destroy_compress(&writer);
    }
};

// Rows first .. end - 1 (whole row groups, end the picture's height or a
// group's start), written from row `top` to row `bottom`: the groups around
// the band are there for the colours made on fewer rows, which the decoder
// stretches over their neighbours' rows; the other components' blocks are
// left blank in them, which costs less to write and to decode.
bool write_band(CoefficientBand& band, const std::vector<std::unique_ptr<JpegCoefficients>>& sets, const JpegJob& job,
                std::uint32_t group, std::uint32_t top, std::uint32_t first, std::uint32_t end, std::uint32_t bottom) {
    jpeg_compress_struct& w = band.writer;
    w.err = jpeg_std_error(&band.writer_error.manager);
    band.writer_error.manager.error_exit = jpeg_error_exit;
    band.writer_error.manager.output_message = jpeg_silent;
    if (setjmp(band.writer_error.jump)) return false;
    jpeg_create_compress(&w);
    band.writer_created = true;
    jpeg_decompress_struct& source = sets.front()->info;
    jpeg_copy_critical_parameters(&source, &w);
    w.image_height = bottom - top;
    w.dest = &band.output.manager;
    band.output.manager.init_destination = band_output_init;
    band.output.manager.empty_output_buffer = band_output_grow;
    band.output.manager.term_destination = band_output_term;
    band.output.bytes.resize(job.input.size() / job.height * (bottom - top) * 5 / 4 + 4096);
    const std::uint32_t group_row = top / group;  // the band's first row group
    std::array<jvirt_barray_ptr, MAX_COMPONENTS> arrays{};
    const int components = source.num_components;
    for (int c = 0; c < components; ++c) {
        const jpeg_component_info& comp = source.comp_info[c];
        const auto across = static_cast<JDIMENSION>((comp.width_in_blocks + comp.h_samp_factor - 1) /
                                                     comp.h_samp_factor * comp.h_samp_factor);
        const auto groups = static_cast<JDIMENSION>((bottom - top + group - 1) / group);
        arrays[c] = (*w.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&w), JPOOL_IMAGE, FALSE, across,
                                                  groups * comp.v_samp_factor, comp.v_samp_factor);
    }
    (*w.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&w));
    const auto common = reinterpret_cast<j_common_ptr>(&w);
    for (int c = 0; c < components; ++c) {
        const jpeg_component_info& comp = source.comp_info[c];
        const auto v = static_cast<JDIMENSION>(comp.v_samp_factor);
        const auto across = static_cast<std::size_t>((comp.width_in_blocks + comp.h_samp_factor - 1) /
                                                     comp.h_samp_factor * comp.h_samp_factor);
        const JDIMENSION rows = static_cast<JDIMENSION>((bottom - top + group - 1) / group) * v;
        const bool stretched = comp.v_samp_factor < source.max_v_samp_factor;
        for (JDIMENSION row = 0; row < rows; row += v) {
            JBLOCKARRAY to = (*w.mem->access_virt_barray)(common, arrays[c], row, v, TRUE);
            const std::uint32_t at = top + row / v * group;
            const bool needed = stretched || (at >= first && at < end);
            bool blank = true;
            for (const auto& set : sets) {
                if (!needed || !set->fills[static_cast<std::size_t>(c)]) continue;
                JBLOCKARRAY from =
                    (*w.mem->access_virt_barray)(common, set->arrays[c], group_row * v + row, v, FALSE);
                for (JDIMENSION r = 0; r < v; ++r) {
                    if (blank) {
                        std::memcpy(to[r], from[r], across * sizeof(JBLOCK));
                        continue;
                    }
                    JCOEF* out = to[r][0];
                    const JCOEF* in = from[r][0];
                    for (std::size_t i = 0; i < across * DCTSIZE2; ++i) out[i] = static_cast<JCOEF>(out[i] + in[i]);
                }
                blank = false;
            }
            if (blank) {
                for (JDIMENSION r = 0; r < v; ++r) std::memset(to[r], 0, across * sizeof(JBLOCK));
            }
        }
    }
    jpeg_write_coefficients(&w, arrays.data());
    jpeg_finish_compress(&w);
    return true;
}

bool read_band(JpegBand& band, const Bytes& file, const JpegJob& job, std::uint8_t* rgba, std::uint32_t top,
               std::uint32_t first, std::uint32_t end) {
    quiet_errors(band.info, band.error);
    if (setjmp(band.error.jump)) return false;
    jpeg_create_decompress(&band.info);
    band.created = true;
    memory_source(band.info, band.source, file);
    if (jpeg_read_header(&band.info, FALSE) != JPEG_HEADER_OK) return false;
    band.info.out_color_space = job.info.out_color_space;
    jpeg_start_decompress(&band.info);
    if (band.info.output_components != 4 || band.info.output_width != job.width ||
        band.info.output_height < end - top) {
        return false;
    }
    // The context rows above land in the band's own first rows, which the
    // band's rows then replace.
    const std::size_t stride = std::size_t{job.width} * 4;
    const JDIMENSION context = first - top;
    if (context > 0) read_rows(band.info, rgba + stride * first, stride, context);
    read_rows(band.info, rgba + stride * top, stride, end - top);
    jpeg_abort_decompress(&band.info);
    return true;
}

// The set's file: the tables, the frame and every other segment as they
// come, with the set's scans only.
bool keep_scans(JpegCoefficients& set, const JpegScans& file, std::span<const std::uint8_t> input,
                const std::vector<std::size_t>& scans) {
    try {
        set.fills.assign(file.scans.front().coefficients.size(), false);
        for (const std::size_t scan : scans) {
            for (std::size_t c = 0; c < set.fills.size(); ++c) {
                if (file.scans[scan].coefficients[c] != 0) set.fills[c] = true;
            }
        }
        std::size_t size = 4;
        for (std::size_t s = 0; s < file.segments.size(); ++s) {
            const int scan = file.scan_of[s];
            if (scan < 0 || std::binary_search(scans.begin(), scans.end(), static_cast<std::size_t>(scan))) {
                size += file.segments[s][1] - file.segments[s][0];
            }
        }
        set.file.reserve(size);
        set.file.assign({0xFF, 0xD8});
        for (std::size_t s = 0; s < file.segments.size(); ++s) {
            const int scan = file.scan_of[s];
            if (scan < 0 || std::binary_search(scans.begin(), scans.end(), static_cast<std::size_t>(scan))) {
                set.file.insert(set.file.end(), input.begin() + static_cast<std::ptrdiff_t>(file.segments[s][0]),
                                input.begin() + static_cast<std::ptrdiff_t>(file.segments[s][1]));
            }
        }
        set.file.insert(set.file.end(), {0xFF, 0xD9});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Every coefficient filled by exactly one set, to its last bit: the whole
// file's decoder then turns them into rows as they are (one with bits
// still to come would smooth its blocks).
bool every_coefficient_once(const std::vector<std::unique_ptr<JpegCoefficients>>& sets, int components) {
    for (int c = 0; c < components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            int filled = 0;
            for (const auto& set : sets) {
                const int bits = set->info.coef_bits[c][k];
                if (bits > 0) return false;
                if (bits == 0) ++filled;
            }
            if (filled != 1) return false;
        }
    }
    return true;
}

// Every row of a progressive picture over the pool; false when it is not
// one to share out or some part failed (the caller then decodes it whole,
// which says what is wrong).
bool decode_scans_apart(JpegJob& job) {
    if (!job.pool || job.pool->size() < 2 || job.info.arith_code || !job.info.progressive_mode) return false;
    if (std::uint64_t{job.width} * job.height < banded_jpeg_pixels) return false;
    if (job.info.jpeg_color_space != JCS_YCbCr && job.info.jpeg_color_space != JCS_GRAYSCALE) return false;
    const std::optional<JpegScans> file = jpeg_scans(job.input);
    if (!file) return false;
    const auto sets = scan_sets(*file, std::min<std::size_t>(job.pool->size(), jpeg_scan_sets_most));
    if (sets.empty()) return false;
    const int components = job.info.num_components;
    const auto group = static_cast<std::uint32_t>(8 * job.info.max_v_samp_factor);
    const std::uint32_t groups = job.height / group;  // whole ones
    const std::uint32_t all_groups = (job.height + group - 1) / group;
    const std::size_t bands = std::min<std::size_t>({job.pool->size(), groups, jpeg_coefficient_bands});
    if (bands < 1) return false;
    const auto band_start = [&](std::size_t i) {
        return i >= bands ? job.height : static_cast<std::uint32_t>(i * groups / bands) * group;
    };
    bool stretched = false;  // some colour made on fewer rows
    for (int c = 0; c < components; ++c) {
        stretched = stretched || job.info.comp_info[c].v_samp_factor < job.info.max_v_samp_factor;
    }
    const std::uint32_t context = stretched ? group : 0;

    std::vector<std::unique_ptr<JpegCoefficients>> coefficients(sets.size());
    std::atomic<bool> failed{false};
    BandStarts starts;
    starts.pool = job.pool;
    starts.final_groups.assign(sets.size() + 1, 0);
    for (std::size_t i = 0; i < bands; ++i) {
        starts.groups_needed.push_back((std::min(job.height, band_start(i + 1) + context) + group - 1) / group);
    }
    starts.band = [&](std::size_t i) {
        const std::uint32_t first = band_start(i);
        const std::uint32_t end = band_start(i + 1);
        const std::uint32_t top = first > 0 ? first - context : 0;
        const std::uint32_t bottom = std::min(job.height, end + context);
        try {
            CoefficientBand band;
            if (!write_band(band, coefficients, job, group, top, first, end, bottom) ||
                !read_band(band.reader, band.output.bytes, job, job.rgba.data(), top, first, end)) {
                failed = true;
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    for (std::size_t i = 0; i < sets.size(); ++i) {
        try {
            coefficients[i] = std::make_unique<JpegCoefficients>();
        } catch (const std::bad_alloc&) {
            return false;
        }
        coefficients[i]->progress.starts = &starts;
        coefficients[i]->progress.set = i;
        coefficients[i]->progress.scans = static_cast<int>(sets[i].size());
        coefficients[i]->progress.arrays = &coefficients[i]->arrays;
    }
    // The picture's buffer is made ready beside the coefficients; the bands
    // start as the rows they need come out of every set.
    core::parallel_for(job.pool, sets.size() + 1, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i == sets.size() ? !allocate_rgba(job)
                                 : !keep_scans(*coefficients[i], *file, job.input, sets[i]) ||
                                       !read_coefficients(*coefficients[i], job)) {
                failed = true;
                continue;
            }
            starts.advance(i, all_groups);
        }
    });
    if (failed || !every_coefficient_once(coefficients, components)) {
        // The bands begun end before the whole decoder writes the rows again.
        const std::lock_guard lock(starts.mutex);
        starts.tasks.clear();
        return false;
    }
    {
        const std::lock_guard lock(starts.mutex);
        while (starts.tasks.size() < bands) {
            const std::size_t i = starts.tasks.size();
            starts.tasks.push_back(std::make_unique<core::WorkerTask>(job.pool, [&starts, i] { starts.band(i); }));
        }
    }
    for (const auto& task : starts.tasks) task->wait();
    // Megabytes of coefficients, freed off the caller's way.
    core::free_on_worker(job.pool, std::move(coefficients));
    return !failed;
}

JpegStatus jpeg_decode(JpegJob& job) {
    quiet_errors(job.info, job.error);
    if (setjmp(job.error.jump)) return JpegStatus::Error;
    jpeg_create_decompress(&job.info);
    job.created = true;
    memory_source(job.info, job.source, job.input);
    jpeg_save_markers(&job.info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&job.info, FALSE) != JPEG_HEADER_OK) return JpegStatus::NoHeader;
    job.width = job.info.image_width;
    job.height = job.info.image_height;
    if (too_many_pixels(job.width, job.height)) return JpegStatus::TooManyPixels;
    if (!keep_exif(job)) return JpegStatus::NoMemory;
    // Straight into the picture's bytes, opaque: the colours are those of
    // plain RGB output, or CMYK to be turned into them.
    const bool cmyk = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
    job.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // A picture in several scans (progressive ones among them) is decoded
    // whole before its first row comes out, so each band would do it again:
    // its scans are shared out instead.
    const bool one_scan = !jpeg_has_multiple_scans(&job.info);
    if (one_scan && !allocate_rgba(job)) return JpegStatus::NoMemory;
    // The bands' decoders have their own error handling; nothing of this
    // one's runs meanwhile.
    if (one_scan ? decode_in_bands(job) : decode_scans_apart(job)) {
        if (cmyk) cmyk_to_rgba(job.rgba, job.info.saw_Adobe_marker);
        return JpegStatus::Ok;
    }
    if (job.rgba.size() != std::size_t{job.width} * job.height * 4 && !allocate_rgba(job)) return JpegStatus::NoMemory;
    jpeg_start_decompress(&job.info);
    const std::size_t stride = std::size_t{job.info.output_width} * static_cast<unsigned>(job.info.output_components);
    if (job.info.output_components != 4 || stride * job.info.output_height > job.rgba.size()) {
        return JpegStatus::SmallBuffer;
    }
    read_rows(job.info, job.rgba.data(), stride, job.info.output_height);
    // Whatever follows the last row (the end marker included) is not needed.
    jpeg_abort_decompress(&job.info);
    if (cmyk) cmyk_to_rgba(job.rgba, job.info.saw_Adobe_marker);
    return JpegStatus::Ok;
}

bool jpeg_ran_out(int code) {
    return code == JERR_INPUT_EOF || code == JERR_INPUT_EMPTY || code == JERR_FILE_READ;
}

std::uint32_t read_u32(std::span<const std::uint8_t> b, std::size_t at, bool big) {
    return big ? (std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3])
               : (std::uint32_t{b[at + 3]} << 24 | std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 1]} << 8 | b[at]);
}

std::uint16_t read_u16(std::span<const std::uint8_t> b, std::size_t at, bool big) {
    return static_cast<std::uint16_t>(big ? (b[at] << 8 | b[at + 1]) : (b[at + 1] << 8 | b[at]));
}

// --- GIF ------------------------------------------------------------------------

struct GifInput {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

int gif_read(GifFileType* gif, GifByteType* out, int length) {
    auto* input = static_cast<GifInput*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)),
                                                input->bytes.size() - input->position);
    if (n == 0) return 0;
    std::memcpy(out, input->bytes.data() + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

PictureError gif_error(int code) { return codec(GifErrorString(code)); }

}  // namespace

std::vector<std::vector<std::size_t>> jpeg_scan_sets(std::span<const std::uint8_t> bytes, std::size_t most) {
    const std::optional<JpegScans> file = jpeg_scans(bytes);
    return file ? scan_sets(*file, most) : std::vector<std::vector<std::size_t>>{};
}

// --- Format and readers -----------------------------------------------------------

PictureResult<PictureFormat> sniff_picture_format(std::span<const std::uint8_t> bytes) {
    std::optional<PictureFormat> format;
    if (bytes.size() >= 4) {
        if (starts_with(bytes, {0x89, 'P', 'N', 'G'})) {
            format = PictureFormat::Png;
        } else if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) {
            format = PictureFormat::Jpeg;
        } else if (starts_with(bytes, {'G', 'I', 'F', '8', '7', 'a'}) ||
                   starts_with(bytes, {'G', 'I', 'F', '8', '9', 'a'})) {
            format = PictureFormat::Gif;
        }
    } else if (bytes.size() == 3 && starts_with(bytes, {0xFF, 0xD8, 0xFF})) {
        format = PictureFormat::Jpeg;
    }
    if (!format) return std::unexpected(PictureError::Kind::NotAnImage);
    if (bytes.size() > max_picture_file_bytes) {
        return std::unexpected(unreadable(ErrorMessage::read_too_big(max_picture_file_mib)));
    }
    return *format;
}

PictureResult<Picture> read_png_pixels(std::span<const std::uint8_t> bytes, core::WorkerPool* pool) {
    PngJob job;
    job.input = bytes;
    if (!png_read_header(job)) {
        if (!job.png || !job.info) return std::unexpected(no_memory());
        return std::unexpected(codec(job.message.data()));
    }
    if (too_many_pixels(job.width, job.height)) return std::unexpected(PictureError::Kind::TooManyPixels);
    Bytes samples;
    std::vector<png_bytep> rows;
    if (!zeroed(samples, std::uint64_t{job.row_bytes} * job.height, pool)) return std::unexpected(no_memory());
    try {
        rows.resize(job.height);
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
    for (png_uint_32 y = 0; y < job.height; ++y) rows[y] = samples.data() + job.row_bytes * y;
    if (!png_read_rows(job, rows.data())) return std::unexpected(codec(job.message.data()));
    const int channels = png_rgba_channels(job);
    if (channels == 0) return std::unexpected(unreadable(ErrorMessageKind::ReadColorKind));
    return to_rgba(job.width, job.height, samples, channels, pool);
}

PictureResult<Picture> read_jpeg_pixels(std::span<const std::uint8_t> bytes, core::WorkerPool* pool) {
    if (const auto size = jpeg_frame_size(bytes); size && too_many_pixels((*size)[0], (*size)[1])) {
        return std::unexpected(PictureError::Kind::TooManyPixels);
    }
    JpegJob job;
    job.input = bytes;
    job.pool = pool;
    switch (jpeg_decode(job)) {
        case JpegStatus::Ok: break;
        case JpegStatus::Error:
            if (job.error.code == JERR_OUT_OF_MEMORY) return std::unexpected(no_memory());
            // A side past the decoder's own limit, which the file may have.
            if (job.error.code == JERR_IMAGE_TOO_BIG) return std::unexpected(codec(job.error.message.data()));
            return std::unexpected(unreadable(jpeg_ran_out(job.error.code) ? ErrorMessageKind::ReadCutShort
                                                                            : ErrorMessageKind::ReadJpegDamaged));
        case JpegStatus::NoHeader: return std::unexpected(unreadable(ErrorMessageKind::ReadHeader));
        case JpegStatus::TooManyPixels: return std::unexpected(PictureError::Kind::TooManyPixels);
        case JpegStatus::NoMemory: return std::unexpected(no_memory());
        case JpegStatus::SmallBuffer: return std::unexpected(unreadable(ErrorMessageKind::ReadJpegDamaged));
    }
    return apply_orientation(Picture{job.width, job.height, std::move(job.rgba)}, exif_orientation(job.exif).value_or(1));
}

std::optional<std::uint8_t> exif_orientation(std::span<const std::uint8_t> exif) {
    if (exif.size() < 8) return std::nullopt;
    bool big = false;
    if (exif[0] == 'M' && exif[1] == 'M') {
        big = true;
    } else if (!(exif[0] == 'I' && exif[1] == 'I')) {
        return std::nullopt;
    }
    if (read_u16(exif, 2, big) != 42) return std::nullopt;
    const std::uint64_t directory = read_u32(exif, 4, big);
    if (directory + 2 > exif.size()) return std::nullopt;
    const std::uint16_t entries = read_u16(exif, directory, big);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = directory + 2 + 12 * i;
        if (at + 12 > exif.size()) return std::nullopt;
        if (read_u16(exif, at, big) != 0x0112) continue;
        const std::uint16_t type = read_u16(exif, at + 2, big);
        const std::uint32_t count = read_u32(exif, at + 4, big);
        const std::uint16_t value = read_u16(exif, at + 8, big);
        if (type != 3 || count != 1 || value < 1 || value > 8) return std::nullopt;
        return static_cast<std::uint8_t>(value);
    }
    return std::nullopt;
}

PictureResult<Picture> apply_orientation(Picture picture, std::uint8_t orientation) {
    if (orientation < 2 || orientation > 8) return picture;
    const std::uint32_t w = picture.width;
    const std::uint32_t h = picture.height;
    const bool swapped = orientation >= 5;
    Picture out{swapped ? h : w, swapped ? w : h, {}};
    try {
        out.pixels.resize(picture.pixels.size());
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            std::uint32_t sx = x;
            std::uint32_t sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; sy = y; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sx = x; sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                default: sx = w - 1 - y; sy = x; break;
            }
            std::memcpy(&out.pixels[(std::size_t{y} * out.width + x) * 4],
                        &picture.pixels[(std::size_t{sy} * w + sx) * 4], 4);
        }
    }
    return out;
}

// --- GIF import -------------------------------------------------------------------

struct GifImport::State {
    GifInput input;
    std::unique_ptr<GifFileType, GifCloser> gif;
    bool descriptor_next = false;  // the next record is an image, its type byte read
    std::uint16_t delay = 0;
    std::uint8_t disposal = 0;
    int transparent = -1;

    // Takes in extensions up to the next image: true at an image, false at
    // the end of the file.
    PictureResult<bool> to_next_image();
    PictureResult<GifImportFrame> read_image();
};

PictureResult<bool> GifImport::State::to_next_image() {
    if (descriptor_next) return true;
    GifFileType* file = gif.get();
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(file, &record) == GIF_ERROR) return std::unexpected(gif_error(file->Error));
        if (record == IMAGE_DESC_RECORD_TYPE) {
            descriptor_next = true;
            return true;
        }
        if (record == TERMINATE_RECORD_TYPE) return false;
        if (record != EXTENSION_RECORD_TYPE) return std::unexpected(gif_error(D_GIF_ERR_WRONG_RECORD));
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(file, &code, &block) == GIF_ERROR) return std::unexpected(gif_error(file->Error));
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            GraphicsControlBlock control{};
            DGifExtensionToGCB(block[0], block + 1, &control);
            delay = static_cast<std::uint16_t>(control.DelayTime);
            disposal = static_cast<std::uint8_t>(control.DisposalMode);
            transparent = control.TransparentColor;
        }
        while (block) {
            if (DGifGetExtensionNext(file, &block) == GIF_ERROR) return std::unexpected(gif_error(file->Error));
        }
    }
}

PictureResult<GifImportFrame> GifImport::State::read_image() {
    GifFileType* file = gif.get();
    descriptor_next = false;
    if (DGifGetImageDesc(file) == GIF_ERROR) return std::unexpected(gif_error(file->Error));
    const GifImageDesc& desc = file->Image;
    GifImportFrame frame;
    frame.left = static_cast<std::uint32_t>(desc.Left);
    frame.top = static_cast<std::uint32_t>(desc.Top);
    frame.width = static_cast<std::uint32_t>(desc.Width);
    frame.height = static_cast<std::uint32_t>(desc.Height);
    frame.delay = delay;
    frame.disposal = disposal;
    const int transparent_index = transparent;
    // The control extension speaks for the one image after it.
    delay = 0;
    disposal = 0;
    transparent = -1;
    const std::uint64_t pixels = std::uint64_t{frame.width} * frame.height;
    if (pixels * 4 > gif_memory_limit) return std::unexpected(codec("the image needs more memory than is allowed"));
    if (pixels == 0) {
        // Nothing to draw, but its data must still be passed over.
        int size = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(file, &size, &block) == GIF_ERROR) return std::unexpected(gif_error(file->Error));
        while (block) {
            if (DGifGetCodeNext(file, &block) == GIF_ERROR) return std::unexpected(gif_error(file->Error));
        }
        return frame;
    }
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : file->SColorMap;
    if (!colours) return std::unexpected(codec("the image has no color table"));
    Bytes indices;
    try {
        indices.resize(pixels);
        frame.pixels.resize(pixels * 4);
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
    auto read_row = [&](std::uint32_t y) {
        return DGifGetLine(file, indices.data() + std::size_t{y} * frame.width, static_cast<int>(frame.width));
    };
    if (desc.Interlace) {
        for (std::size_t pass = 0; pass < gif_interlace_start.size(); ++pass) {
            for (std::uint32_t y = gif_interlace_start[pass]; y < frame.height; y += gif_interlace_step[pass]) {
                if (read_row(y) == GIF_ERROR) return std::unexpected(gif_error(file->Error));
            }
        }
    } else {
        for (std::uint32_t y = 0; y < frame.height; ++y) {
            if (read_row(y) == GIF_ERROR) return std::unexpected(gif_error(file->Error));
        }
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        gif_index_rgba(*colours, transparent_index, indices[i], &frame.pixels[i * 4]);
    }
    return frame;
}

GifImport::GifImport(std::unique_ptr<State> state) : state_(std::move(state)) {}
GifImport::GifImport(GifImport&&) noexcept = default;
GifImport& GifImport::operator=(GifImport&&) noexcept = default;
GifImport::~GifImport() = default;

std::uint32_t GifImport::screen_width() const { return static_cast<std::uint32_t>(state_->gif->SWidth); }
std::uint32_t GifImport::screen_height() const { return static_cast<std::uint32_t>(state_->gif->SHeight); }

PictureResult<std::optional<GifImportFrame>> GifImport::next_frame() {
    auto at_image = state_->to_next_image();
    if (!at_image) return std::unexpected(at_image.error());
    if (!*at_image) return std::optional<GifImportFrame>{};
    auto frame = state_->read_image();
    if (!frame) return std::unexpected(frame.error());
    return std::optional<GifImportFrame>(std::move(*frame));
}

PictureResult<GifImport> open_gif_import(std::span<const std::uint8_t> bytes) {
    std::unique_ptr<GifImport::State> state;
    try {
        state = std::make_unique<GifImport::State>();
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
    state->input.bytes = bytes;
    int error = 0;
    state->gif.reset(DGifOpen(&state->input, gif_read, &error));
    if (!state->gif) return std::unexpected(gif_error(error));
    auto at_image = state->to_next_image();
    if (!at_image) return std::unexpected(at_image.error());
    if (!*at_image) return std::unexpected(codec("file does not contain any image data"));
    const auto width = static_cast<std::uint32_t>(state->gif->SWidth);
    const auto height = static_cast<std::uint32_t>(state->gif->SHeight);
    if (width == 0 || height == 0) return std::unexpected(unreadable(ErrorMessageKind::ReadNoScreen));
    if (too_many_pixels(width, height)) return std::unexpected(PictureError::Kind::TooManyPixels);
    return GifImport(std::move(state));
}

namespace {

// A transparent black canvas of the screen's size.
PictureResult<Bytes> gif_canvas(const GifImport& gif) {
    try {
        return Bytes(std::uint64_t{gif.screen_width()} * gif.screen_height() * 4, 0);
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
}

// Calls `pixel(canvas offset, frame offset)` for each pixel of the frame
// that lies on the screen.
template <class F>
void each_screen_pixel(const GifImport& gif, const GifImportFrame& frame, F pixel) {
    const std::uint32_t sw = gif.screen_width();
    const std::uint32_t sh = gif.screen_height();
    if (frame.left >= sw || frame.top >= sh) return;
    const std::uint32_t columns = std::min(frame.width, sw - frame.left);
    const std::uint32_t rows = std::min(frame.height, sh - frame.top);
    if (columns == 0 || rows == 0) return;  // an empty frame has no pixel buffer
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::size_t to = ((std::size_t{frame.top} + y) * sw + frame.left) * 4;
        const std::size_t from = std::size_t{y} * frame.width * 4;
        pixel(to, from, columns);
    }
}

PictureResult<Picture> first_gif_frame(std::span<const std::uint8_t> bytes) {
    auto gif = open_gif_import(bytes);
    if (!gif) return std::unexpected(gif.error());
    auto frame = gif->next_frame();
    if (!frame) return std::unexpected(frame.error());
    if (!*frame) return std::unexpected(unreadable(ErrorMessageKind::ReadNoImage));
    auto canvas = gif_canvas(*gif);
    if (!canvas) return std::unexpected(canvas.error());
    each_screen_pixel(*gif, **frame, [&](std::size_t to, std::size_t from, std::uint32_t columns) {
        std::memcpy(canvas->data() + to, (*frame)->pixels.data() + from, std::size_t{columns} * 4);
    });
    return Picture{gif->screen_width(), gif->screen_height(), std::move(*canvas)};
}

PictureResult<std::vector<PictureFrame>> gif_frames(std::span<const std::uint8_t> bytes) {
    auto gif = open_gif_import(bytes);
    if (!gif) return std::unexpected(gif.error());
    auto canvas = gif_canvas(*gif);
    if (!canvas) return std::unexpected(canvas.error());
    const std::uint64_t frame_bytes = canvas->size();
    std::vector<PictureFrame> frames;
    try {
        while (true) {
            auto next = gif->next_frame();
            if (!next) return std::unexpected(next.error());
            if (!*next) break;
            const GifImportFrame& frame = **next;
            if (frames.size() >= max_picture_frames) return std::unexpected(PictureError::Kind::TooManyFrames);
            if ((frames.size() + 1) * frame_bytes > max_animation_bytes) {
                return std::unexpected(PictureError::Kind::AnimationTooLarge);
            }
            std::optional<Bytes> saved;
            if (frame.disposal == DISPOSE_PREVIOUS) saved = *canvas;
            each_screen_pixel(*gif, frame, [&](std::size_t to, std::size_t from, std::uint32_t columns) {
                for (std::uint32_t x = 0; x < columns; ++x) {
                    const std::uint8_t* p = frame.pixels.data() + from + std::size_t{x} * 4;
                    if (p[3] != 0) std::memcpy(canvas->data() + to + std::size_t{x} * 4, p, 4);
                }
            });
            const std::uint32_t delay_ms = frame.delay <= 1 ? default_frame_delay_ms : std::uint32_t{frame.delay} * 10;
            frames.push_back(PictureFrame{std::make_shared<const Bytes>(*canvas), gif->screen_width(),
                                          gif->screen_height(), delay_ms});
            if (frame.disposal == DISPOSE_BACKGROUND) {
                each_screen_pixel(*gif, frame, [&](std::size_t to, std::size_t, std::uint32_t columns) {
                    std::memset(canvas->data() + to, 0, std::size_t{columns} * 4);
                });
            } else if (saved) {
                *canvas = std::move(*saved);
            }
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
    if (frames.empty()) return std::unexpected(unreadable(ErrorMessageKind::ReadNoImage));
    return frames;
}

PictureResult<std::vector<PictureFrame>> one_frame(Picture picture) {
    try {
        std::vector<PictureFrame> frames;
        frames.push_back(PictureFrame{std::make_shared<const Bytes>(std::move(picture.pixels)), picture.width,
                                      picture.height, default_frame_delay_ms});
        return frames;
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
}

}  // namespace

PictureResult<FittedPicture> read_picture(std::span<const std::uint8_t> bytes, core::WorkerPool* pool) {
    auto format = sniff_picture_format(bytes);
    if (!format) return std::unexpected(format.error());
    PictureResult<Picture> picture = *format == PictureFormat::Png    ? read_png_pixels(bytes, pool)
                                     : *format == PictureFormat::Jpeg ? read_jpeg_pixels(bytes, pool)
                                                                      : first_gif_frame(bytes);
    if (!picture) return std::unexpected(picture.error());
    return fit_picture(picture->width, picture->height, picture->pixels);
}

PictureResult<std::vector<PictureFrame>> read_picture_frames(std::span<const std::uint8_t> bytes,
                                                             core::WorkerPool* pool) {
    auto format = sniff_picture_format(bytes);
    if (!format) return std::unexpected(format.error());
    if (*format == PictureFormat::Gif) return gif_frames(bytes);
    auto picture = *format == PictureFormat::Png ? read_png_pixels(bytes, pool) : read_jpeg_pixels(bytes, pool);
    if (!picture) return std::unexpected(picture.error());
    return one_frame(std::move(*picture));
}

PictureResult<std::vector<PictureFrame>> picture_from_rgba(std::uint32_t width, std::uint32_t height,
                                                           std::span<const std::uint8_t> pixels) {
    if (width == 0 || height == 0 || pixels.size() != std::uint64_t{width} * height * 4) {
        return std::unexpected(unreadable(ErrorMessage::read_pixel_bytes(pixels.size(), width, height)));
    }
    try {
        return one_frame(Picture{width, height, Bytes(pixels.begin(), pixels.end())});
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
}

}  // namespace quillmere::io
