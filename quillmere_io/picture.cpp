/*
 * Scales RGBA pictures, encodes them as PNG and packs both forms for storage. fit_picture is the
 * widest path: fit_within brings the picture under the side and pixel limits, make_picture tries
 * to encode it under the byte limit, and the two repeat at half the size while the PNG is too
 * large. Pixels are tightly packed rows of four bytes, and the entry points check the buffer's
 * length against the dimensions before they touch it. Row lists hold bare pointers into the
 * caller's pixels, so those must stay in place until the encoding is done. Running out of memory
 * comes back as an error value like other failures.
 */
#include "quillmere_io/picture.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace quillmere::io {
namespace {

// Holds products of two 64-bit values, which the square roots and the size estimate need.
__extension__ typedef unsigned __int128 u128;

std::uint64_t pixel_bytes(std::uint32_t width, std::uint32_t height) {
    // The first factor is 64 bits wide so that the product is too: 40000 x 30000 takes
    // 4,800,000,000 bytes, more than 32 bits hold.
    return std::uint64_t{width} * height * 4;
}

bool matches(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels) {
    // The tests for zero are needed because an empty buffer would otherwise match a picture
    // without width or height.
    return width != 0 && height != 0 && pixels.size() == pixel_bytes(width, height);
}

PictureError no_memory() { return PictureError::unreadable(text::ErrorMessageKind::ReadNoMemory); }

// The largest r with r * r <= n.
std::uint64_t isqrt(u128 n) {
    // With n = 0 the loop below would step x down to 0 and then divide by it.
    if (n == 0) return 0;
    int bits = 0;
    for (u128 v = n; v != 0; v >>= 1) ++bits;
    // 2^ceil(bits / 2) is at or above the root; Newton's steps fall from there.
    u128 x = u128{1} << ((bits + 1) / 2);
    while (true) {
        const u128 y = (x + n / x) / 2;
        // Coming from above, the steps fall until they reach the rounded-down root, and the first
        // one that doesn't fall ends the search. For n = 10: x starts at 4, goes to 3, and the
        // next step gives 3 again.
        if (y >= x) break;
        x = y;
    }
    return static_cast<std::uint64_t>(x);
}

std::uint32_t at_least_one(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, 1, std::numeric_limits<std::uint32_t>::max()));
}

// --- PNG writing --------------------------------------------------------------
// libpng reports errors by longjmp: the function that calls setjmp holds
// nothing that needs a destructor, and the output lives in the context.

struct PngWrite {
    Bytes out;
    std::array<char, 256> message{};
    bool out_of_memory = false;
};

void png_write_error(png_structp png, png_const_charp text) {
    auto* context = static_cast<PngWrite*>(png_get_error_ptr(png));
    // Copies at most 255 characters; the array starts out zeroed, so the last byte remains as the
    // terminator.
    std::strncpy(context->message.data(), text ? text : "", context->message.size() - 1);
    // libpng doesn't allow an error handler to return, so control jumps back to the setjmp in
    // write_png_rows.
    png_longjmp(png, 1);
}

// Swallows warnings, which libpng would print to stderr without a handler.
void png_write_warning(png_structp, png_const_charp) {}

void png_write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<PngWrite*>(png_get_io_ptr(png));
    try {
        context->out.insert(context->out.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        // The flag lets encode_rows report a lack of memory instead of passing on the text as a
        // codec error.
        context->out_of_memory = true;
        png_error(png, "out of memory");
    }
}

// The output sits in memory, so there is nothing to flush. The function must still be given: with
// a null pointer libpng falls back to a flush that takes the io pointer for a FILE.
void png_flush(png_structp) {}

// False after a writer error, with the reason in the context.
bool write_png_rows(PngWrite& context, std::uint32_t width, std::uint32_t height, const png_bytep* rows,
                    PngEffort effort) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, png_write_error, png_write_warning);
    if (!png) {
        context.out_of_memory = true;
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        context.out_of_memory = true;
        return false;
    }
    // Set before the calls below, since any of them may end in png_write_error. png and info get
    // their values before this point and keep them, so they can still be used for the cleanup
    // after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &context, png_write_bytes, png_flush);
    // Fast uses the lowest compression level above none and a single filter; Balanced lets libpng
    // choose among all filters row by row, which takes longer but usually gives a smaller file.
    if (effort == PngEffort::Fast) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    } else {
        png_set_compression_level(png, 6);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    }
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The cast drops const because libpng's signature lacks it; writing leaves the rows as they
    // are.
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// --- Stored form --------------------------------------------------------------

// The rows of the probe: `rows` rows from each of `strips` places spread
// over the picture.
PictureResult<std::vector<const std::uint8_t*>> probe_rows(std::uint32_t width, std::uint32_t height,
                                                           std::span<const std::uint8_t> pixels) {
    const std::uint32_t rows = std::min<std::uint32_t>(height, 32);
    // One strip for every 512 rows or part of them. A height of 1000 gives 2 strips of 32 rows,
    // centred on rows 250 and 750, so starting at 234 and 734.
    const std::uint32_t strips = (height + 511) / 512;
    const std::size_t stride = std::size_t{width} * 4;
    std::vector<const std::uint8_t*> out;
    try {
        out.reserve(std::size_t{strips} * rows);
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
    for (std::uint32_t i = 0; i < strips; ++i) {
        const std::int64_t middle = (std::int64_t{2} * i + 1) * height / (std::int64_t{2} * strips);
        // The clamp keeps a strip inside the picture. At 32 rows or fewer the single strip is the
        // whole picture.
        const std::int64_t start = std::clamp<std::int64_t>(middle - rows / 2, 0, height - rows);
        for (std::uint32_t r = 0; r < rows; ++r) out.push_back(pixels.data() + (start + r) * stride);
    }
    return out;
}

PictureResult<Bytes> encode_rows(std::uint32_t width, std::span<const std::uint8_t* const> rows,
                                 PngEffort effort) {
    PngWrite context;
    // The height is the number of pointers, not that of the source picture, so the same function
    // encodes a probe's scattered rows as a small picture of their own.
    const auto height = static_cast<std::uint32_t>(rows.size());
    if (!write_png_rows(context, width, height, const_cast<const png_bytep*>(rows.data()), effort)) {
        if (context.out_of_memory) return std::unexpected(no_memory());
        return std::unexpected(PictureError::unreadable(ErrorMessage::read_codec(context.message.data())));
    }
    // The explicit move is needed because out is a member of a local; without it the whole PNG
    // would be copied.
    return std::move(context.out);
}

PictureResult<std::vector<const std::uint8_t*>> all_rows(std::uint32_t width, std::uint32_t height,
                                                         std::span<const std::uint8_t> pixels) {
    try {
        std::vector<const std::uint8_t*> rows(height);
        for (std::uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + std::size_t{y} * width * 4;
        return rows;
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
}

// A PNG within the limit at this effort, none when the probe or the whole
// encoding says it is too large.
PictureResult<std::optional<Bytes>> png_within_limit(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> pixels, PngEffort effort) {
    auto probe = probe_rows(width, height, pixels);
    if (!probe) return std::unexpected(probe.error());
    auto probe_png = encode_rows(width, *probe, effort);
    if (!probe_png) return std::unexpected(probe_png.error());
    // Scales the probe's size up to the full height: 40,000 bytes for 64 of 1000 rows make an
    // estimate of 625,000. Past the estimate limit the full encoding is spared.
    const u128 estimate = u128{probe_png->size()} * height / probe->size();
    if (estimate > stored_png_estimate_limit) return std::optional<Bytes>{};
    auto rows = all_rows(width, height, pixels);
    if (!rows) return std::unexpected(rows.error());
    auto png = encode_rows(width, *rows, effort);
    if (!png) return std::unexpected(png.error());
    // The estimate may be too low, so the finished PNG is measured against the real limit. Too
    // large is an empty optional, not an error, so that make_picture can go on to the next effort.
    if (png->size() > max_stored_png_bytes) return std::optional<Bytes>{};
    return std::optional<Bytes>(std::move(*png));
}

}  // namespace

PictureError PictureError::unreadable(ErrorMessage reason) { return PictureError(Kind::Unreadable, std::move(reason)); }

ErrorMessage to_error_message(const PictureError& error) {
    using K = PictureError::Kind;
    switch (error.kind) {
        case K::NotAnImage: return text::ErrorMessageKind::NotAnImage;
        case K::Unreadable:
            // An Unreadable error must carry its reason, because the message is built around it.
            if (!error.reason) text::fail();
            return ErrorMessage::unreadable(*error.reason);
        case K::TooManyPixels: return ErrorMessage::too_many_pixels(max_decoded_pixels_millions);
        case K::ReferenceTooLarge: return ErrorMessage::reference_too_large(max_stored_png_mib);
        case K::TooManyFrames: return ErrorMessage::too_many_frames(1'000);
        case K::AnimationTooLarge: return text::ErrorMessageKind::AnimationTooLarge;
    }
    // A kind without a case above ends here. No value is returned, so the function counts on
    // text::fail() not coming back.
    text::fail();
}

std::string picture_error_text(const PictureError& error) {
    std::string out;
    text::fmt_error(out, to_error_message(error));
    return out;
}

PictureResult<Bytes> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> pixels, PngEffort effort) {
    // A wrong buffer length is returned as an error here, whereas resample and fit_within treat it
    // as a broken precondition and call text::fail().
    if (!matches(width, height, pixels)) {
        return std::unexpected(
            PictureError::unreadable(ErrorMessage::picture_bytes(pixels.size(), width, height)));
    }
    auto rows = all_rows(width, height, pixels);
    if (!rows) return std::unexpected(rows.error());
    return encode_rows(width, *rows, effort);
}

PictureSize fitted_size(std::uint32_t width, std::uint32_t height, std::uint64_t max_side,
                        std::uint64_t max_pixels) {
    // Limits of zero count as 1, which keeps the divisions and the comparisons below meaningful.
    const std::uint64_t m = std::max<std::uint64_t>(max_side, 1);
    const std::uint64_t p = std::max<std::uint64_t>(max_pixels, 1);
    std::uint64_t w = width;
    std::uint64_t h = height;
    const std::uint64_t longest = std::max(w, h);
    if (longest > m) {
        // Rounds to the nearest pixel: 4000 x 3000 with a side of 1000 gives 1000 x 750. Here m is
        // below longest, which fits 32 bits, so the products stay within 64 bits.
        w = std::max<std::uint64_t>((w * m + longest / 2) / longest, 1);
        h = std::max<std::uint64_t>((h * m + longest / 2) / longest, 1);
    }
    if (w * h > p) {
        // Keeps the aspect ratio and rounds both sides down, so that the product stays within p:
        // 1000 x 750 with 480,000 pixels becomes 800 x 600. As w * h is above p, neither side is
        // zero and both divisions hold.
        std::uint64_t w2 = std::max<std::uint64_t>(isqrt(u128{w} * p / h), 1);
        std::uint64_t h2 = std::max<std::uint64_t>(isqrt(u128{h} * p / w), 1);
        // For a very thin picture the short side is lifted to 1, and the long one alone could then
        // exceed the limit. 1 x 1000 with 100 pixels gives a height of 316, which is cut to 100.
        if (w2 <= 1 && h2 > p) h2 = p;
        if (h2 == 1 && w2 > p) w2 = p;
        w = w2;
        h = h2;
    }
    return {at_least_one(w), at_least_one(h)};
}

// Works out which source pixels each target pixel overlaps and by how much, in whole numbers: a
// source pixel is target_length units wide and a target pixel source_length units. From 3 to 2
// pixels the weights are 2, 1 and 1, 2, so they sum to the source length each time. Both lengths
// must be above zero.
ResampleSpans resample_spans(std::uint32_t source_length, std::uint32_t target_length) {
    const std::uint64_t s = source_length;
    const std::uint64_t d = target_length;
    ResampleSpans spans;
    spans.first.reserve(target_length);
    spans.offsets.reserve(std::size_t{target_length} + 1);
    spans.offsets.push_back(0);
    for (std::uint64_t e = 0; e < d; ++e) {
        const std::uint64_t begin = e * s / d;
        // The minus one leaves out a source pixel that merely touches the end of the span and
        // would get weight 0.
        const std::uint64_t last = ((e + 1) * s - 1) / d;
        spans.first.push_back(static_cast<std::uint32_t>(begin));
        for (std::uint64_t u = begin; u <= last; ++u) {
            const std::uint64_t weight = std::min((u + 1) * d, (e + 1) * s) - std::max(u * d, e * s);
            spans.weights.push_back(static_cast<std::uint32_t>(weight));
        }
        // Closes the span: the weights of target pixel e run from offsets[e] up to, but not
        // including, offsets[e + 1].
        spans.offsets.push_back(spans.weights.size());
    }
    return spans;
}

PictureResult<Bytes> resample(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                              std::uint32_t target_width, std::uint32_t target_height) {
    if (!matches(width, height, pixels) || target_width == 0 || target_height == 0) text::fail();
    try {
        const ResampleSpans columns = resample_spans(width, target_width);
        const ResampleSpans rows = resample_spans(height, target_height);
        // The row weights sum to the height and the column weights to the width, so this is the
        // total weight behind one target pixel.
        const std::uint64_t total = std::uint64_t{width} * height;
        Bytes out(pixel_bytes(target_width, target_height));
        std::size_t at = 0;
        for (std::uint32_t ty = 0; ty < target_height; ++ty) {
            for (std::uint32_t tx = 0; tx < target_width; ++tx) {
                std::uint64_t alpha = 0;
                std::array<std::uint64_t, 3> by_alpha{};
                std::array<std::uint64_t, 3> plain{};
                std::uint32_t sy = rows.first[ty];
                for (std::size_t r = rows.offsets[ty]; r < rows.offsets[ty + 1]; ++r, ++sy) {
                    const std::uint8_t* row = pixels.data() + std::size_t{sy} * width * 4;
                    std::uint32_t sx = columns.first[tx];
                    for (std::size_t c = columns.offsets[tx]; c < columns.offsets[tx + 1]; ++c, ++sx) {
                        const std::uint64_t w = std::uint64_t{rows.weights[r]} * columns.weights[c];
                        const std::uint8_t* p = row + std::size_t{sx} * 4;
                        alpha += w * p[3];
                        for (int k = 0; k < 3; ++k) {
                            // Colour counts in proportion to alpha, so the hidden colour of
                            // transparent pixels doesn't bleed into the edges. An opaque red and a
                            // transparent black pixel of equal weight give red 255 at alpha 128,
                            // not a darkened red.
                            by_alpha[k] += w * p[3] * p[k];
                            plain[k] += w * p[k];
                        }
                    }
                }
                for (int k = 0; k < 3; ++k) {
                    // Where the whole area is transparent there is no alpha to divide by, so the
                    // plain average keeps the hidden colour. Adding half the divisor rounds to
                    // nearest.
                    out[at + k] = static_cast<std::uint8_t>(alpha != 0 ? (by_alpha[k] + alpha / 2) / alpha
                                                                       : (plain[k] + total / 2) / total);
                }
                out[at + 3] = static_cast<std::uint8_t>((alpha + total / 2) / total);
                at += 4;
            }
        }
        return out;
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
}

PictureResult<Picture> fit_within(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                                  std::uint64_t max_side, std::uint64_t max_pixels) {
    if (!matches(width, height, pixels)) text::fail();
    const PictureSize size = fitted_size(width, height, max_side, max_pixels);
    // The picture already fits, so its pixels are copied; the result owns its bytes on either
    // path.
    if (size == PictureSize{width, height}) {
        try {
            return Picture{width, height, Bytes(pixels.begin(), pixels.end())};
        } catch (const std::bad_alloc&) {
            return std::unexpected(no_memory());
        }
    }
    auto out = resample(width, height, pixels, size.width, size.height);
    if (!out) return std::unexpected(out.error());
    return Picture{size.width, size.height, std::move(*out)};
}

PictureResult<StoredPicture> make_picture(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> pixels) {
    if (!matches(width, height, pixels)) {
        return std::unexpected(
            PictureError::unreadable(ErrorMessage::picture_bytes(pixels.size(), width, height)));
    }
    // Checked before any encoding, so an oversized picture costs no work. fit_picture scales to
    // these same limits first.
    if (width > max_stored_side || height > max_stored_side || std::uint64_t{width} * height > max_stored_pixels) {
        return std::unexpected(PictureError::unreadable(
            ErrorMessage::picture_too_big(width, height, max_stored_side, max_stored_pixels)));
    }
    std::optional<Bytes> png;
    // The cheap effort goes first, and the slower one runs only if that result is too large. A
    // real error ends the loop at once.
    for (const PngEffort effort : {PngEffort::Fast, PngEffort::Balanced}) {
        auto attempt = png_within_limit(width, height, pixels, effort);
        if (!attempt) return std::unexpected(attempt.error());
        if (*attempt) {
            png = std::move(*attempt);
            break;
        }
    }
    // fit_picture looks for exactly this kind to decide whether a smaller try makes sense.
    if (!png) return std::unexpected(PictureError::Kind::ReferenceTooLarge);
    try {
        // The pixels are copied and the PNG is moved. Both are shared as const, so copies of the
        // result can point to the same bytes.
        return StoredPicture{std::make_shared<const Bytes>(pixels.begin(), pixels.end()),
                             std::make_shared<const Bytes>(std::move(*png)), width, height};
    } catch (const std::bad_alloc&) {
        return std::unexpected(no_memory());
    }
}

PictureResult<FittedPicture> fit_picture(std::uint32_t width, std::uint32_t height,
                                         std::span<const std::uint8_t> pixels) {
    if (!matches(width, height, pixels)) {
        return std::unexpected(
            PictureError::unreadable(ErrorMessage::read_pixel_bytes(pixels.size(), width, height)));
    }
    auto fitted = fit_within(width, height, pixels, max_stored_side, max_stored_pixels);
    if (!fitted) return std::unexpected(fitted.error());
    while (true) {
        auto stored = make_picture(fitted->width, fitted->height, fitted->pixels);
        if (stored) {
            // Compared with the size passed in, so it covers the first fitting as well as the
            // halvings; the original size goes along in the result.
            const bool scaled = PictureSize{fitted->width, fitted->height} != PictureSize{width, height};
            return FittedPicture{std::move(*stored), scaled, width, height};
        }
        const std::uint32_t longest = std::max(fitted->width, fitted->height);
        // Only a PNG that is too large is worth another try; a lack of memory, for example, goes
        // straight back. A picture of 1 x 1 can't be halved, which bounds the loop.
        if (stored.error().kind != PictureError::Kind::ReferenceTooLarge || longest < 2) {
            return std::unexpected(stored.error());
        }
        // Halves the longest side and keeps the aspect ratio: 3000 x 2000, then 1500 x 1000, then
        // 750 x 500. Each round scales the previous result, not the caller's pixels.
        auto smaller = fit_within(fitted->width, fitted->height, fitted->pixels, longest / 2, max_stored_pixels);
        if (!smaller) return std::unexpected(smaller.error());
        fitted = std::move(smaller);
    }
}

}  // namespace quillmere::io
