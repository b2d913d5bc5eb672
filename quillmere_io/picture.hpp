#pragma once
// Pictures as 8-bit RGBA, the errors of reading them, and the stored form of
// a reference picture: its pixels together with a PNG of them, both within
// fixed limits, fitted down by area averaging when they are larger.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere_core/picture.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::io {

using text::ErrorMessage;

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

// Limits of an import, all inclusive.
inline constexpr std::uint64_t max_picture_file_bytes = 67'108'864;
inline constexpr std::uint64_t max_picture_file_mib = 64;
inline constexpr std::uint64_t max_decoded_pixels = 67'108'864;
inline constexpr std::uint64_t max_decoded_pixels_millions = 67;
inline constexpr std::uint32_t max_stored_side = 8'192;
inline constexpr std::uint64_t max_stored_pixels = 16'777'216;
inline constexpr std::uint64_t max_stored_png_bytes = 33'554'432;
inline constexpr std::uint64_t max_stored_png_mib = 32;
// A probe estimate up to 5 % over the limit is still worth a whole encoding.
inline constexpr std::uint64_t stored_png_estimate_limit = 35'232'153;

using core::Picture;

// A reference picture as it is held and saved: the pixels and an 8-bit RGBA,
// non-interlaced PNG of exactly those pixels, within the stored limits.
// Copies share both buffers.
struct StoredPicture {
    SharedBytes pixels;
    SharedBytes png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct FittedPicture {
    StoredPicture picture;
    bool scaled = false;  // its size differs from the decoded one
    std::uint32_t decoded_width = 0;
    std::uint32_t decoded_height = 0;
};

struct PictureError {
    enum class Kind : std::uint8_t {
        NotAnImage,
        Unreadable,  // with a reason
        TooManyPixels,
        ReferenceTooLarge,
        TooManyFrames,
        AnimationTooLarge,
    };
    Kind kind = Kind::NotAnImage;
    std::optional<ErrorMessage> reason;  // Unreadable only

    PictureError(Kind k) : kind(k) {  // NOLINT: implicit for the plain kinds
        if (k == Kind::Unreadable) text::fail();
    }
    static PictureError unreadable(ErrorMessage reason);
    friend bool operator==(const PictureError&, const PictureError&) = default;

private:
    PictureError(Kind k, ErrorMessage r) : kind(k), reason(std::move(r)) {}
};

template <class T>
using PictureResult = std::expected<T, PictureError>;

ErrorMessage to_error_message(const PictureError& error);
// The message in the current language.
std::string picture_error_text(const PictureError& error);

// How hard the PNG writer works: a quick setting first, a stronger second.
enum class PngEffort : std::uint8_t { Fast, Balanced };

// An 8-bit RGBA, non-interlaced PNG without text chunks. A writer error is
// Unreadable with the writer's text.
PictureResult<Bytes> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> pixels, PngEffort effort);

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The largest size within the side and pixel limits that keeps the
// proportions; never larger than the given one. Limits of 0 count as 1.
PictureSize fitted_size(std::uint32_t width, std::uint32_t height, std::uint64_t max_side,
                        std::uint64_t max_pixels);

// The source pixels that one target pixel of an axis covers, with their
// weights in units of 1/target length of a source pixel; the weights of one
// target pixel add up to the source length.
struct ResampleSpans {
    std::vector<std::uint32_t> first;   // per target pixel: its first source pixel
    std::vector<std::size_t> offsets;   // per target pixel, and one past the last
    std::vector<std::uint32_t> weights; // all target pixels' weights, in order
};

ResampleSpans resample_spans(std::uint32_t source_length, std::uint32_t target_length);

// Area averaging, colours weighted by alpha. Fails only when memory runs out.
PictureResult<Bytes> resample(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                              std::uint32_t target_width, std::uint32_t target_height);

// The size rule and, when it changes the size, the resampled pixels; the
// bytes unchanged otherwise.
PictureResult<Picture> fit_within(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                                  std::uint64_t max_side, std::uint64_t max_pixels);

// The stored form of pixels already within the stored limits.
PictureResult<StoredPicture> make_picture(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> pixels);

// Pixels of any size brought within the stored limits, the longest side
// halved while no PNG within 32 MiB can be had.
PictureResult<FittedPicture> fit_picture(std::uint32_t width, std::uint32_t height,
                                         std::span<const std::uint8_t> pixels);

}  // namespace quillmere::io
