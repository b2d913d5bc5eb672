/*
 * Turns a reference picture into project text and back: a line of placement values, a line with
 * the PNG's byte count, then the PNG as base64 lines. Reading starts with read_reference_lines,
 * whose ReferenceProgress then goes through read_reference_step until that returns Done. The steps
 * collect the PNG bytes, open them with libpng, decode the rows in batches and build the finished
 * reference. The PNG reader borrows the collected bytes, so they must stay in place while it
 * exists. For writing, storable_png picks or makes a PNG within the reader's limits and
 * write_reference_block prints it.
 */
#include "quillmere_io/project/referenceblock.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "quillmere_core/numbers.hpp"
#include "quillmere_io/project/project.hpp"

namespace quillmere::io {

// libpng reports errors by longjmp: every call into it stands in a function
// whose frame holds nothing that needs destroying.
struct PngRowReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Borrowed from the collected PNG bytes; changing or freeing that vector while the reader
    // lives would leave this pointer dangling.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Never greater than size, because png_read_memory moves it only after checking that enough
    // bytes remain.
    std::size_t offset = 0;
    // Set before the error is raised, so that decode_rows can tell a PNG that stops early from one
    // with bad content.
    bool ended = false;
    char message[256] = {};
};

// Copes with a reader that png_start left half built: png may be null, and info may be null while
// png is not.
void PngRowReaderDeleter::operator()(PngRowReader* reader) const {
    if (!reader) return;
    if (reader->png) png_destroy_read_struct(&reader->png, reader->info ? &reader->info : nullptr, nullptr);
    delete reader;
}

namespace {

using text::ErrorMessageKind;

constexpr std::array<std::uint8_t, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate never expands more than this, so no picture needs more bytes per
// byte of PNG than this many.
constexpr std::uint64_t max_inflate_ratio = 1032;

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six-bit value of a base64 character, or -1 for anything else. '=' also gives -1, so padding
// is accepted only where decode_base64 handles it itself.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// libpng requires an error handler not to return. The text is copied into the reader first, cut to
// 255 characters if longer, because the jump drops the frames in between.
void png_error_to_message(png_structp png, png_const_charp text) {
    auto* reader = static_cast<PngRowReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", text ? text : "PNG error");
    png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

void png_read_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<PngRowReader*>(png_get_io_ptr(png));
    // The subtraction cannot wrap since offset never exceeds size, whereas offset + length could.
    // With size 100 and offset 90, a request for 20 bytes finds 10 left and fails.
    if (reader->size - reader->offset < length) {
        reader->ended = true;
        png_error(png, "the image data ends early");
    }
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

// NotRgba also covers bytes that libpng cannot read as a PNG header at all; Damaged comes only
// from the preparation after the header was accepted.
enum class HeaderResult : std::uint8_t { Good, NotRgba, Side, Damaged };

// Opens the PNG and checks its header before any row is decoded. Width and height are set only
// once format and size have passed. After any result the reader still owns its libpng structures,
// and its deleter frees them.
HeaderResult png_start(PngRowReader* r, std::uint32_t* width, std::uint32_t* height) {
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, png_error_to_message, png_ignore_warning);
    if (!r->png) return HeaderResult::NotRgba;
    r->info = png_create_info_struct(r->png);
    if (!r->info) return HeaderResult::NotRgba;
    // Our own limits decide about the size; libpng's would refuse first.
    png_set_user_limits(r->png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_read_fn(r->png, r, png_read_memory);
    // Errors while reading the chunks before the image data land here, an empty or cut-off PNG
    // among them.
    if (setjmp(png_jmpbuf(r->png))) return HeaderResult::NotRgba;
    png_read_info(r->png, r->info);
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(r->png, r->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth != 8 || colour != PNG_COLOR_TYPE_RGBA || interlace != PNG_INTERLACE_NONE) return HeaderResult::NotRgba;
    // One factor is widened to 64 bits so that the product of two large sides cannot wrap and slip
    // under the pixel limit.
    if (w > max_reference_side || h > max_reference_side || std::uint64_t{w} * h > max_reference_pixels) {
        return HeaderResult::Side;
    }
    *width = w;
    *height = h;
    // Sets a new return point, so that errors from here on are reported as damage with libpng's
    // message and not as a wrong format.
    if (setjmp(png_jmpbuf(r->png))) return HeaderResult::Damaged;
    png_read_update_info(r->png, r->info);
    return HeaderResult::Good;
}

std::size_t png_row_bytes(PngRowReader* r) { return png_get_rowbytes(r->png, r->info); }

// Rows into out, each width x 4 bytes; false with the message set on failure.
bool png_rows(PngRowReader* r, std::uint8_t* out, std::size_t row_bytes, std::uint32_t count) {
    // The jump target must belong to a function that is still running. The one set in png_start is
    // stale by now, so each function that reads sets its own.
    if (setjmp(png_jmpbuf(r->png))) return false;
    for (std::uint32_t i = 0; i < count; ++i) png_read_row(r->png, out + i * row_bytes, nullptr);
    return true;
}

// The caller owns both the output vector and the libpng structures, and destroys the structures
// after png_encode returns, whether it succeeded or jumped out on an error.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t>* out = nullptr;
    char message[256] = {};
};

void png_write_memory(png_structp png, png_bytep data, png_size_t length) {
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    writer->out->insert(writer->out->end(), data, data + length);
}

void png_flush_nothing(png_structp) {}

// Keeps no message: the caller learns only that encoding failed.
void png_write_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Expects rgba to hold width x height x 4 bytes without gaps between rows. On failure, out may
// already hold part of a PNG, which encode_rgba_png throws away.
bool png_encode(PngWriter* w, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
    w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w, png_write_error, png_ignore_warning);
    if (!w->png) return false;
    w->info = png_create_info_struct(w->png);
    if (!w->info) return false;
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_set_write_fn(w->png, w, png_write_memory, png_flush_nothing);
    png_set_IHDR(w->png, w->info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w->png, w->info);
    const std::size_t row_bytes = std::size_t{width} * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        png_write_row(w->png, const_cast<png_bytep>(rgba + y * row_bytes));
    }
    png_write_end(w->png, nullptr);
    return true;
}

std::uint32_t read_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The header of an 8-bit RGBA, not interlaced PNG of the picture's size.
bool png_header_fits(const std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height) {
    // 33 bytes are the signature (8) and the whole IHDR chunk: length (4), type (4), data (13) and
    // checksum (4).
    if (png.size() < 33 || !std::equal(png_signature.begin(), png_signature.end(), png.begin())) return false;
    const std::uint8_t* ihdr = png.data() + 8;
    // Offsets count from the chunk's length field: width at 8, height at 12, bit depth at 16,
    // colour type at 17, interlace at 20. The checksum and the image data are not looked at.
    return read_be32(ihdr) == 13 && std::memcmp(ihdr + 4, "IHDR", 4) == 0 && read_be32(ihdr + 8) == width &&
           read_be32(ihdr + 12) == height && ihdr[16] == 8 && ihdr[17] == PNG_COLOR_TYPE_RGBA &&
           ihdr[20] == PNG_INTERLACE_NONE;
}

// Appends decoded lines to p.png until the declared size is reached. The vector's size is the only
// progress kept, so a call that stops at the byte limit resumes at the next line. A declared size
// of 0 reads no lines, and start_picture then refuses the empty PNG.
std::expected<StepStatus, FormatError> read_base64_lines(ReferenceProgress& p, TextLines& lines,
                                                         std::size_t byte_limit) {
    while (p.png.size() < p.declared) {
        if (limit_reached(lines, byte_limit)) return StepStatus::NotFinished;
        auto line = next_line(lines);
        if (!line) return std::unexpected(line.error());
        const std::string_view text = trim_white_space(*line);
        // The length test below runs before decoding, so an overlong line never grows the vector.
        // With 1 byte left, 4 characters pass (3 is not more than 3), since padding may shorten
        // them; 8 characters are refused.
        const std::uint64_t left = p.declared - p.png.size();
        // Written as a sum: (n / 4) x 3 - 2 > left, with no wrap for short lines.
        if ((text.size() / 4) * 3 > left + 2) {
            return std::unexpected(error_here(lines, ErrorMessageKind::FileImageTooLong));
        }
        const std::size_t before = p.png.size();
        // A line that decodes to no bytes is refused too, so each accepted line brings the loop
        // nearer its end.
        if (!decode_base64(text, p.png) || p.png.size() == before) {
            return std::unexpected(error_here(lines, ErrorMessageKind::FileExpectedBase64));
        }
        const std::uint64_t decoded = p.png.size() - before;
        // Catches what the estimate let through: with 1 byte left, "AAAA" has no padding and
        // decodes to 3 bytes.
        if (decoded > left) return std::unexpected(error_here(lines, ErrorMessageKind::FileImageTooLong));
        // Padding marks the end of the data, so it is allowed only on the line that completes the
        // declared size.
        if (decoded < left && text.ends_with('=')) {
            return std::unexpected(error_here(lines, ErrorMessageKind::FileImagePadding));
        }
    }
    return StepStatus::Done;
}

// Runs once all the PNG bytes are in, because the reader keeps a pointer into p.png. Setting
// p.reader is also what tells read_reference_step that the base64 phase is over.
std::expected<void, FormatError> start_picture(ReferenceProgress& p) {
    p.reader.reset(new PngRowReader);
    p.reader->data = p.png.data();
    p.reader->size = p.png.size();
    const auto at_png = [&](ErrorMessage message) { return std::unexpected(error_at(p.png_line, std::move(message))); };
    switch (png_start(p.reader.get(), &p.width, &p.height)) {
        case HeaderResult::Good: break;
        case HeaderResult::NotRgba: return at_png(ErrorMessageKind::ReferenceNotRgba);
        case HeaderResult::Side: return at_png(ErrorMessage::reference_side(max_reference_side, max_reference_pixels));
        case HeaderResult::Damaged: return at_png(ErrorMessage::reference_damaged(p.reader->message));
    }
    const std::uint64_t full = std::uint64_t{p.width} * p.height * 4;
    // Reserves no more than the PNG could expand to, so a tiny file claiming a huge picture does
    // not claim its memory. For 100 bytes declaring 1000 x 1000 pixels this is 103,200 bytes, not
    // 4,000,000.
    p.rgba.reserve(static_cast<std::size_t>(std::min(full, saturating_mul(p.png.size(), max_inflate_ratio))));
    return {};
}

std::expected<void, FormatError> decode_rows(ReferenceProgress& p, std::uint64_t& extra_work) {
    // The last batch may be shorter: with 100 rows and 96 done, at most 4 are read.
    const std::uint32_t count = std::min(reference_rows_per_step, p.height - p.rows_done);
    const std::size_t row_bytes = std::size_t{p.width} * 4;
    const auto at_png = [&](ErrorMessage message) { return std::unexpected(error_at(p.png_line, std::move(message))); };
    // png_rows places rows row_bytes apart, while libpng writes as many bytes as it computed
    // itself. If the two differed, rows would overlap or run past the buffer.
    if (png_row_bytes(p.reader.get()) != row_bytes) return at_png(ErrorMessageKind::ReferenceRowWidth);
    const std::size_t start = p.rgba.size();
    p.rgba.resize(start + row_bytes * count);
    if (!png_rows(p.reader.get(), p.rgba.data() + start, row_bytes, count)) {
        // The file can end early in two ways: the bytes run out, which sets ended, or another
        // chunk follows before all rows are filled, which libpng reports with this text.
        const bool ended = p.reader->ended || std::strcmp(p.reader->message, "Not enough image data") == 0;
        if (ended) return at_png(ErrorMessageKind::ReferenceEndsEarly);
        return at_png(ErrorMessage::reference_damaged(p.reader->message));
    }
    p.rows_done += count;
    // Work is counted in pixels here, and saturates rather than wrapping.
    extra_work = core::saturating_add<std::uint64_t>(extra_work, std::max<std::uint64_t>(1, std::uint64_t{p.width} * count));
    return {};
}

std::expected<void, FormatError> finish_picture(ReferenceProgress& p, std::uint64_t& extra_work) {
    // The reader must go before p.png is moved away below, as it points into those bytes.
    p.reader.reset();
    const std::uint64_t rgba_bytes = p.rgba.size();
    auto pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(p.rgba));
    auto encoded = std::make_shared<const std::vector<std::uint8_t>>(std::move(p.png));
    auto reference = core::new_reference(p.width, p.height, std::move(pixels), std::move(encoded));
    // Uses the line of the png keyword, since the lines have moved on past the data by now.
    if (!reference) return std::unexpected(error_at(p.png_line, document_error_message(reference.error())));
    reference->x = p.x;
    reference->y = p.y;
    reference->shown_width = p.shown_width;
    reference->opacity = p.opacity;
    reference->visible = p.visible;
    p.finished = std::move(*reference);
    // Counts one unit for each 16 bytes of pixels, rounded up: a 10 x 10 picture has 400 bytes and
    // counts 25.
    extra_work = core::saturating_add<std::uint64_t>(extra_work, std::max<std::uint64_t>(1, (rgba_bytes + 15) / 16));
    return {};
}

}  // namespace

// Strict decoding: the length must be a multiple of 4, and white space inside is refused. Bytes
// are appended as groups are decoded, so after a failure out may hold the groups before the bad
// one.
bool decode_base64(std::string_view text, std::vector<std::uint8_t>& out) {
    if (text.size() % 4 != 0) return false;
    const std::size_t groups = text.size() / 4;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::string_view group = text.substr(g * 4, 4);
        const bool last = g + 1 == groups;
        std::size_t padding = 0;
        // Only the last group may be padded. Elsewhere '=' reaches base64_value and fails, as it
        // does in "A===", where the second character is not counted as padding.
        if (last && group[3] == '=') padding = group[2] == '=' ? 2 : 1;
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int value = i >= 4 - padding ? 0 : base64_value(group[i]);
            if (value < 0) return false;
            bits = (bits << 6) | static_cast<std::uint32_t>(value);
        }
        // The bits the padding leaves over must be 0.
        if ((padding == 1 && (bits & 0xFF) != 0) || (padding == 2 && (bits & 0xFFFF) != 0)) return false;
        // "QQ==" gives bits 0x410000, so the single byte 0x41 comes out. "QR==" gives 0x411000,
        // whose leftover bits are not 0, and was refused above; thus each byte sequence has just
        // one accepted spelling.
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(bits));
    }
    return true;
}

void append_base64(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 3) {
        // A final group of 1 or 2 bytes is filled up with '=': the byte 0x41 alone becomes "QQ==".
        const std::size_t n = std::min<std::size_t>(3, count - i);
        std::uint32_t bits = std::uint32_t{bytes[i]} << 16;
        if (n > 1) bits |= std::uint32_t{bytes[i + 1]} << 8;
        if (n > 2) bits |= bytes[i + 2];
        out += base64_alphabet[(bits >> 18) & 63];
        out += base64_alphabet[(bits >> 12) & 63];
        out += n > 1 ? base64_alphabet[(bits >> 6) & 63] : '=';
        out += n > 2 ? base64_alphabet[bits & 63] : '=';
    }
}

// Reads and checks the two header lines only; the base64 lines are left for read_reference_step.
// The values are checked here because finish_picture copies them into the reference unchanged.
std::expected<ReferenceProgress, FormatError> read_reference_lines(TextLines& lines) {
    auto values = expect_keyword(lines, "reference", 5);
    if (!values) return std::unexpected(values.error());
    const std::uint64_t line = current_line(lines);
    auto x = read_i32_token(line, (*values)[0]);
    if (!x) return std::unexpected(x.error());
    auto y = read_i32_token(line, (*values)[1]);
    if (!y) return std::unexpected(y.error());
    auto width = read_u32_token(line, (*values)[2]);
    if (!width) return std::unexpected(width.error());
    auto opacity = read_u32_token(line, (*values)[3]);
    if (!opacity) return std::unexpected(opacity.error());
    const std::string_view shown = (*values)[4];
    if (shown != "visible" && shown != "hidden") {
        return std::unexpected(error_at(line, ErrorMessage::file_visibility(std::string(shown))));
    }
    if (*opacity > 100) return std::unexpected(error_at(line, ErrorMessageKind::FileOpacity));
    if (*width == 0 || *width > core::max_reference_width) {
        return std::unexpected(error_at(line, ErrorMessage::file_reference_width(core::max_reference_width)));
    }
    const auto outside = [](std::int32_t v) { return v < -core::max_reference_offset || v > core::max_reference_offset; };
    if (outside(*x) || outside(*y)) {
        return std::unexpected(error_at(line, ErrorMessage::file_reference_position(core::max_reference_offset)));
    }
    ReferenceProgress progress;
    progress.x = *x;
    progress.y = *y;
    progress.shown_width = *width;
    progress.opacity = static_cast<std::uint8_t>(*opacity);
    progress.visible = shown == "visible";

    auto png = expect_keyword(lines, "png", 1);
    if (!png) return std::unexpected(png.error());
    // Kept because errors in the picture show up in later steps, when the current line is no
    // longer this one.
    progress.png_line = current_line(lines);
    auto declared = read_u64_token(progress.png_line, (*png)[0]);
    if (!declared) return std::unexpected(declared.error());
    // Checked before any data is read, so the declared size also bounds how far p.png can grow.
    if (*declared > max_reference_png_bytes) {
        return std::unexpected(error_at(progress.png_line, ErrorMessage::reference_too_large(32)));
    }
    progress.declared = *declared;
    return progress;
}

// Each call does one phase at most: collect base64 and open the PNG, decode one batch of rows, or
// finish. The phase follows from p.reader and p.rows_done. Do not call it again after Done:
// finishing clears the reader, which would send it back to reading base64.
std::expected<StepStatus, FormatError> read_reference_step(ReferenceProgress& p, TextLines& lines,
                                                           std::size_t byte_limit, std::uint64_t& extra_work) {
    if (!p.reader) {
        auto bytes = read_base64_lines(p, lines, byte_limit);
        if (!bytes || *bytes == StepStatus::NotFinished) return bytes;
        if (auto started = start_picture(p); !started) return std::unexpected(started.error());
        return StepStatus::NotFinished;
    }
    if (p.rows_done < p.height) {
        if (auto rows = decode_rows(p, extra_work); !rows) return std::unexpected(rows.error());
        return StepStatus::NotFinished;
    }
    if (auto done = finish_picture(p, extra_work); !done) return std::unexpected(done.error());
    return StepStatus::Done;
}

// Gives none when libpng fails. The write structures are destroyed here on both paths, since
// png_encode can leave by a jump.
std::optional<std::vector<std::uint8_t>> encode_rgba_png(const std::uint8_t* rgba, std::uint32_t width,
                                                         std::uint32_t height) {
    std::vector<std::uint8_t> out;
    PngWriter writer;
    writer.out = &out;
    const bool good = png_encode(&writer, rgba, width, height);
    if (writer.png) png_destroy_write_struct(&writer.png, writer.info ? &writer.info : nullptr);
    if (!good) return std::nullopt;
    return out;
}

// Gives none when the picture cannot be stored within the limits that reading enforces, so the
// caller has to handle a reference without a PNG.
std::optional<core::SharedBytes> storable_png(const core::Reference& r) {
    const std::uint64_t pixels = std::uint64_t{r.pixel_width} * r.pixel_height;
    if (r.pixel_width == 0 || r.pixel_height == 0 || r.pixel_width > max_reference_side ||
        r.pixel_height > max_reference_side || pixels > max_reference_pixels) {
        return std::nullopt;
    }
    // Existing bytes are shared, not copied or encoded again, if their header matches the picture;
    // otherwise a new PNG is made from the pixels.
    if (r.encoded && r.encoded->size() <= max_reference_png_bytes &&
        png_header_fits(*r.encoded, r.pixel_width, r.pixel_height)) {
        return r.encoded;
    }
    // The exact size matters because png_encode reads height rows of width x 4 bytes without
    // checking the buffer.
    if (!r.pixels || r.pixels->size() != pixels * 4) return std::nullopt;
    auto png = encode_rgba_png(r.pixels->data(), r.pixel_width, r.pixel_height);
    if (!png || png->size() > max_reference_png_bytes) return std::nullopt;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(*png));
}

// Clamps each value to the range read_reference_lines accepts, so a shown width of 0 is written as
// 1 and an opacity of 120 as 100. The PNG is written as given; its size must already be within the
// limit.
void write_reference_block(std::string& out, const core::Reference& r, const std::vector<std::uint8_t>& png) {
    const std::int32_t limit = core::max_reference_offset;
    out += "reference ";
    append_number(out, std::clamp(r.x, -limit, limit));
    out += ' ';
    append_number(out, std::clamp(r.y, -limit, limit));
    out += ' ';
    append_number(out, std::clamp<std::uint32_t>(r.shown_width, 1, core::max_reference_width));
    out += ' ';
    append_number(out, std::uint32_t{std::min<std::uint8_t>(r.opacity, 100)});
    out += r.visible ? " visible\n" : " hidden\n";
    out += "png ";
    append_number(out, static_cast<std::uint64_t>(png.size()));
    out += '\n';
    // base64_piece_bytes has to be a multiple of 3: any other length would pad the lines before
    // the last, and read_base64_lines refuses padding there.
    for (std::size_t at = 0; at < png.size(); at += base64_piece_bytes) {
        out += "  ";
        append_base64(out, png.data() + at, std::min(base64_piece_bytes, png.size() - at));
        out += '\n';
    }
}

}  // namespace quillmere::io
